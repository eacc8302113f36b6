/*
 * Runs HTTP exchanges over one libcurl easy handle per connection. HttpOpen puts on that handle
 * what stays the same for a host, and HttpRequest then sets address, headers, method and body for
 * a single transfer. During the transfer libcurl calls WriteBody and TransferProgress, which share
 * one Transfer on HttpRequest's stack: it collects the body, carries the size limit and the cancel
 * flag. A finished reply is checked for NUL bytes, brought to UTF-8 and given CR LF line ends
 * before it is appended to the caller's text. A connection reads its options through a pointer to
 * its session, so the session has to outlive its requests.
 */
#include "model/acquisition/Http.h"

#include "model/core/HostNames.h"
#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

class HttpSession {
public:
    explicit HttpSession(const HttpOptions& options) : options(options) {}
    // A copy, so the caller's HttpOptions may go out of scope after HttpOpen. The cancel flag
    // inside is still a plain pointer and must stay valid for as long as requests are sent.
    HttpOptions options;
};

class HttpConnection {
public:
    ~HttpConnection()
    {
        // The handle goes first: it still refers to the connectTo list, which libcurl does not
        // copy. Freeing a null list is allowed.
        if (curl)
            curl_easy_cleanup(curl);
        curl_slist_free_all(connectTo);
    }
    CURL* curl = nullptr;
    curl_slist* connectTo = nullptr; // lives as long as the handle
    std::string host;
    uint16_t port = 0;
    bool secure = false;
    // Not owned. HttpRequest reads the size limit and the cancel flag through it.
    const HttpSession* session = nullptr;
};

// The deleters are defined here because only this file sees the complete classes; the header can
// then hold unique_ptrs to types it merely declares.
void HttpSessionDeleter::operator()(HttpSession* session) const
{
    delete session;
}

void HttpConnectionDeleter::operator()(HttpConnection* connection) const
{
    delete connection;
}

namespace {

constexpr const char* kUserAgent = "QVN Skyvane";
constexpr int kMaxRedirects = 5;

void InitCurlOnce()
{
    // Connections may be opened from several threads, and global initialisation must have finished
    // before the first handle is made; call_once makes late comers wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that cannot stand in a request target as they are.
std::string EncodePath(const std::string& path)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size() + 1);
    if (path.empty() || path[0] != '/')
        out += '/';
    for (const char ch : path) {
        const auto b = static_cast<unsigned char>(ch);
        // The control-character test comes first because strchr also matches the terminating NUL
        // of its list. '%' is not in the list, so escapes already in a path, such as "%20", pass
        // unchanged. A UTF-8 "é" (C3 A9) becomes "%C3%A9".
        if (b <= 0x20 || b >= 0x7F || std::strchr("\"<>\\^`{|}", ch)) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

bool IsToken(const std::string& verb)
{
    // Capital letters only, as the verb is written into the request line as it stands: "get" or
    // anything with a blank or line break is refused.
    return !verb.empty() && std::all_of(verb.begin(), verb.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// State of one transfer, shared by the two libcurl callbacks and by HttpRequest, which reads it
// once the transfer has ended.
struct Transfer {
    std::string body;
    size_t limit = 0;
    bool oversized = false;
    const CancelFlag* cancel = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never grows past the limit; a reply of exactly limit
    // bytes is still accepted. The oversized flag lets HttpRequest tell this case from other write
    // errors.
    if (transfer->body.size() + bytes > transfer->limit) {
        transfer->oversized = true;
        return 0; // makes libcurl stop with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

int TransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<const Transfer*>(user);
    // A non-zero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // HttpRequest reports as "cancelled".
    return transfer->cancel && transfer->cancel->IsCancelled() ? 1 : 0;
}

std::string CurlMessage(CURLcode code, const char* detail)
{
    // The error buffer can stay empty, and then the general text for the code is used. Line breaks
    // are removed to keep the suffix on one line.
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    return text;
}

} // namespace

std::string HttpFormEncode(const std::string& text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte turns into three characters. A blank becomes "%20", not "+".
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || ch == '-' || ch == '.' ||
            ch == '_' || ch == '~') {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

HttpOptions ReadHttpOptions(const ProfileStore& profile)
{
    HttpOptions options;
    options.caFile = profile.GetString("HTTP", "CA_FILE", "");
    options.connectTimeoutSeconds = std::clamp(profile.GetInt("HTTP", "CONNECT_TIMEOUT_S", 30), 1, 600);
    options.lowSpeedTimeSeconds = std::clamp(profile.GetInt("HTTP", "LOW_SPEED_TIME_S", 60), 1, 3600);
    // The upper bound keeps the product below 2^32: 4095 MB are 4293918720 bytes, which fits even
    // a 32-bit size_t. Options not read here keep their defaults for the caller to fill in.
    const int megabytes = std::clamp(profile.GetInt("HTTP", "MAX_REPLY_MB", 256), 1, 4095);
    options.maxReplyBytes = static_cast<size_t>(megabytes) * 1024u * 1024u;
    return options;
}

bool HttpOpen(const std::string& host, HttpSessionPtr& session,
              HttpConnectionPtr& connection, std::string& error, uint16_t port, bool secure,
              const HttpOptions& options)
{
    session.reset();
    connection.reset();
    InitCurlOnce();
    session = HttpSessionPtr(new HttpSession(options));
    // HttpRequest puts the name into the URL unescaped, so a name that could change the URL's
    // meaning has to be stopped here. The session already exists at this point and stays with the
    // caller when this fails.
    if (!IsUsableHostName(host)) {
        error += StrFormat(" [host name not usable: '%s': 0x%X]", host.c_str(), static_cast<unsigned>(CURLE_URL_MALFORMAT));
        return false;
    }
    // Held locally until the set-up is complete: an early return frees it and leaves the caller's
    // connection null.
    HttpConnectionPtr made(new HttpConnection());
    made->curl = curl_easy_init();
    if (!made->curl) {
        error += StrFormat(" [%s: 0x%X]", curl_easy_strerror(CURLE_FAILED_INIT), static_cast<unsigned>(CURLE_FAILED_INIT));
        return false;
    }
    made->host = host;
    made->port = port != 0 ? port : (secure ? 443 : 80);
    made->secure = secure;
    made->session = session.get();

    // What stays the same for every request of the connection. The handle
    // keeps its connection and the session's cookies between requests.
    CURL* curl = made->curl;
    const HttpOptions& settings = session->options;
    for (const std::string& entry : settings.connectTo)
        made->connectTo = curl_slist_append(made->connectTo, entry.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A connection opened with TLS must not be redirected to plain http; one opened without it may
    // move up to https.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    // Keeps libcurl from using signals for time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // session cookies on
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    // The lower bound of 1 matters for options that did not come through ReadHttpOptions: to
    // libcurl a 0 means its own default connect time-out, and a 0 in either low-speed setting
    // switches that check off.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::max(1L, settings.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, settings.lowSpeedTimeSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, settings.lowSpeedLimitBytes));
    if (made->connectTo)
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, made->connectTo);
    if (!settings.noProxy.empty())
        curl_easy_setopt(curl, CURLOPT_NOPROXY, settings.noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    // Progress calls are off by default; without this line TransferProgress would never run and a
    // transfer could not be cancelled.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferProgress);
    connection = std::move(made);
    return true;
}

void HttpClose(HttpSessionPtr& session, HttpConnectionPtr& connection)
{
    connection.reset();
    session.reset();
}

bool HttpRequest(HttpConnection* connection, const std::string& objectPath, std::string& reply,
                 const std::string& headers, const std::string& body, const std::string& verb, std::string& error,
                 uint32_t& status, bool secure, bool /*ignoreCertificateName: checks always stay on*/,
                 HttpReplyNotes* notes)
{
    if (!connection || !connection->curl || !connection->session)
        return false;
    const HttpOptions& options = connection->session->options;
    CURL* curl = connection->curl;

    // Either flag is enough for https, so a connection opened as secure never sends a plain
    // request.
    const bool useTls = secure || connection->secure;
    const std::string url = StrFormat("%s://%s:%u", useTls ? "https" : "http", connection->host.c_str(),
                                      static_cast<unsigned>(connection->port)) + EncodePath(objectPath);

    Transfer transfer;
    transfer.limit = options.maxReplyBytes;
    transfer.cancel = options.cancel;
    // libcurl writes here during the transfer, so the buffer must exist until the option is
    // cleared below. Zeroed, it reads as "no detail".
    char detail[CURL_ERROR_SIZE] = {};

    curl_slist* headerList = nullptr;
    bool hasPragma = false;
    size_t start = 0;
    // The last line needs no line feed. Empty lines are dropped, and an empty headers text passes
    // once and adds nothing.
    while (start <= headers.size()) {
        size_t end = headers.find('\n', start);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty()) {
            if (line.compare(0, 7, "Pragma:") == 0)
                hasPragma = true;
            headerList = curl_slist_append(headerList, line.c_str());
        }
        start = end + 1;
    }
    if (!hasPragma) {
        headerList = curl_slist_append(headerList, "Pragma: no-cache");
        headerList = curl_slist_append(headerList, "Cache-Control: no-cache");
    }

    const std::string method = verb.empty() ? std::string("GET") : verb;
    // Refused before the handle is touched; the header list has been built by now and must be
    // freed on this way out.
    if (!IsToken(method)) {
        curl_slist_free_all(headerList);
        error += StrFormat(" [request method not usable: 0x%X, %d]", static_cast<unsigned>(CURLE_BAD_FUNCTION_ARGUMENT),
                           static_cast<int>(CURLE_BAD_FUNCTION_ARGUMENT));
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // The method: every request sets it afresh.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // A body sent with another verb also takes the POST route, and the verb is replaced below:
    // "PUT" with a body is set up as a POST whose request line says PUT.
    if (method == "POST" || (!body.empty() && method != "HEAD")) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size has to be set before COPYPOSTFIELDS, which copies that many bytes; otherwise it
        // would stop at the first NUL.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (method != "GET" && method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());

    const CURLcode code = curl_easy_perform(curl);
    long responseCode = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &responseCode);
    // The handle lives on for the next request, while the list, the buffer and the Transfer end
    // with this call. Clearing the options leaves no pointer to them behind.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_slist_free_all(headerList);

    if (code != CURLE_OK) {
        std::string message;
        // Asked first, because libcurl itself only knows of a write error here. A cancelled
        // transfer gives " [cancelled: 0x2A, 42]".
        if (transfer.oversized)
            message = StrFormat("reply larger than %zu bytes", transfer.limit);
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            message = "cancelled";
        else
            message = CurlMessage(code, detail);
        error += StrFormat(" [%s: 0x%X, %d]", message.c_str(), static_cast<unsigned>(code), static_cast<int>(code));
        return false;
    }
    status = static_cast<uint32_t>(responseCode);

    std::string& text = transfer.body;
    HttpReplyNotes noted;
    // Counted before the byte-order mark is dropped and the text converted, so it can differ from
    // what is added to reply.
    noted.bytes = text.size();
    // Kept, as a file's are: the readers refuse the record that holds one,
    // where a text cut there would end that record early.
    noted.hadNul = text.find('\0') != std::string::npos;
    // Dropped before the UTF-8 check: if the rest turns out to be Windows-1252, the mark would
    // otherwise be converted into three visible characters.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3); // a byte-order mark is not part of the data
    if (!IsWellFormedUtf8(text)) {
        noted.notUtf8 = true;
        text = Windows1252ToUtf8(text);
    }
    // Each line feed adds one byte, so counting them allows a single allocation: "a\nb" grows from
    // 3 to 4 bytes.
    const size_t lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    std::string converted;
    converted.reserve(text.size() + lineFeeds);
    for (const char ch : text) {
        if (ch == '\n')
            converted += '\r';
        converted += ch;
    }
    // Appended, not assigned: text the caller already had in reply stays in front. On failure
    // reply is left alone.
    reply += converted;
    if (notes)
        *notes = noted;
    return true;
}
