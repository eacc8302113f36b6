/*
 * Carries single HTTP requests to the unit over a libcurl easy/multi pair that outlives each
 * request, so the connection can be reused. A session is opened first; each request then resets
 * the easy handle, sets its options, attaches it to the multi handle and drives it in a loop on
 * the calling thread until it ends, is stopped or goes quiet. libcurl's callbacks run inside that
 * loop and share a stack-held state with it: they pass body bytes to the sink and note when data
 * last came. The command wrapper supplies a sink that collects a bounded reply. A session must not
 * serve two requests at once.
 */
#include "plugins/meos/MeosHttp.h"

#include "model/core/HostNames.h"
#include "plugins/common/PluginClock.h"
#include "plugins/common/PluginText.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

class MeosSession {
public:
    CURL* easy = nullptr;
    CURLM* multi = nullptr; // its connection cache keeps the unit's connection between requests
    std::string base;       // "http://host:port"
    std::string caFile;
};

void MeosSessionDeleter::operator()(MeosSession* session) const
{
    // The two handles are tested separately because OpenMeosSession drops a session of which only
    // one handle could be made.
    if (!session)
        return;
    // The connection first, then the session.
    if (session->easy)
        curl_easy_cleanup(session->easy);
    if (session->multi)
        curl_multi_cleanup(session->multi);
    delete session;
}

namespace {

// Sessions may be opened from several threads; call_once makes the later ones wait until the
// global set-up has finished.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lives on the stack of RunMeosRequest. The callbacks run on that same thread, inside
// curl_multi_perform, so no lock is needed.
struct TransferState {
    const std::function<bool(std::string_view)>* sink;
    std::size_t* bodyBytes;
    std::chrono::steady_clock::time_point lastData;
    bool refused = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* state = static_cast<TransferState*>(user);
    const size_t bytes = size * count;
    state->lastData = std::chrono::steady_clock::now();
    *state->bodyBytes += bytes;
    // Returning fewer bytes than were given makes libcurl fail the transfer with a write error;
    // `refused` lets the loop tell this from a network failure. The refused chunk is already in
    // the byte count.
    if (!(*state->sink)(std::string_view(data, bytes))) {
        state->refused = true;
        return 0; // breaks the transfer off
    }
    return bytes;
}

// Header lines count as a sign of life too, so a reply that is still sending headers is not taken
// for a stalled one.
size_t OnHeader(char*, size_t size, size_t count, void* user)
{
    static_cast<TransferState*>(user)->lastData = std::chrono::steady_clock::now();
    return size * count;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool Add(const std::string& header)
    {
        // On failure curl_slist_append returns null and leaves the old list intact, so `list` is
        // replaced only after the test and the destructor still frees it.
        curl_slist* longer = curl_slist_append(list, header.c_str());
        if (!longer)
            return false;
        list = longer;
        return true;
    }
};

} // namespace

MeosSessionPtr OpenMeosSession(const MeosConnection& connection)
{
    if (!IsUsableHostName(connection.host))
        return nullptr;
    InitCurlOnce();
    MeosSessionPtr session(new MeosSession);
    session->easy = curl_easy_init();
    session->multi = curl_multi_init();
    if (!session->easy || !session->multi)
        return nullptr;
    const unsigned port = connection.port != 0 ? connection.port : (connection.ssl ? 443u : 80u);
    session->base = std::string(connection.ssl ? "https://" : "http://") + connection.host + ":" + std::to_string(port);
    session->caFile = connection.caFile;
    return session;
}

std::string MeosSessionUrl(const MeosSession& session, std::string_view path)
{
    return session.base + std::string(path);
}

MeosTransferEnd RunMeosRequest(MeosSession& session, const MeosRequest& request, MeosContext& context,
                               const std::function<bool(std::string_view)>& sink, std::size_t& bodyBytes)
{
    CURL* easy = session.easy;
    // Keeps the live connection; forgets the previous request's options.
    curl_easy_reset(easy);

    // libcurl does not copy this list, so it has to live until the handle is detached at the end.
    // A name with nothing after the colon, like "Expect:" below, tells libcurl to leave that
    // header out.
    HeaderList headers;
    for (const std::string& header : request.headers)
        if (!headers.Add(header))
            return MeosTransferEnd::Failed;
    // Nothing from a cache, and no waiting for a 100-continue.
    if (!headers.Add("Pragma: no-cache") || !headers.Add("Expect:"))
        return MeosTransferEnd::Failed;

    // The quiet clock starts here, not at the first byte, so connecting and sending count towards
    // the limit as well.
    TransferState state{&sink, &bodyBytes, std::chrono::steady_clock::now()};
    const std::string url = MeosSessionUrl(session, request.path);
    const long connectMs = static_cast<long>(PluginTimerPeriod(kMeosConnectTimeout).count());

    // After one failed option the rest are skipped and the request is not sent, so it never goes
    // out without, say, its certificate checks.
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, kMeosUserAgent) == CURLE_OK;
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a process
    // with several threads.
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!session.caFile.empty())
        ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, session.caFile.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state) == CURLE_OK;
    if (request.verb == "GET") {
        ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else {
        ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
        // The explicit size lets a body with NUL bytes go out whole. POSTFIELDS keeps just the
        // pointer, so request.body must stay unchanged until this function returns.
        ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                    static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str()) == CURLE_OK;
        // Replaces just the method word; the body is still sent the way a POST sends it.
        if (request.verb != "POST")
            ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str()) == CURLE_OK;
    }
    if (!ok || curl_multi_add_handle(session.multi, easy) != CURLM_OK)
        return MeosTransferEnd::Failed;

    const auto quiet = PluginTimerPeriod(request.stream ? kMeosSilenceLimit : kMeosStallTimeout);
    const int pollMs = static_cast<int>(PluginTimerPeriod(kMeosStopCheck).count());
    MeosTransferEnd end = MeosTransferEnd::Failed;
    // Finished transfers are looked at before the stop event and the quiet limit, so a reply that
    // has just ended still counts as complete.
    for (;;) {
        int running = 0;
        if (curl_multi_perform(session.multi, &running) != CURLM_OK)
            break;
        int left = 0;
        bool done = false;
        while (CURLMsg* message = curl_multi_info_read(session.multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                done = true;
                // CURLE_OK speaks of the transfer, not the HTTP status: a 404 with its body ends
                // as Complete too.
                if (message->data.result == CURLE_OK)
                    end = MeosTransferEnd::Complete;
                else if (state.refused)
                    end = MeosTransferEnd::Refused;
                else
                    end = MeosTransferEnd::Failed;
            }
        }
        if (done)
            break;
        if (request.stream ? context.StopSet() : context.SinceStop() >= PluginTimerPeriod(kMeosStopGrace)) {
            end = MeosTransferEnd::Stopped;
            break;
        }
        if (std::chrono::steady_clock::now() - state.lastData >= quiet) {
            end = request.stream ? MeosTransferEnd::Silent : MeosTransferEnd::Failed;
            break;
        }
        // Returns early when the socket has work; the upper bound makes the loop look at the stop
        // event again even when nothing arrives.
        if (curl_multi_poll(session.multi, nullptr, 0, pollMs, nullptr) != CURLM_OK)
            break;
    }
    // An unfinished transfer's connection is closed here.
    curl_multi_remove_handle(session.multi, easy);
    return end;
}

bool SendMeosHttpRequest(MeosSession& session, const std::string& verb, const std::string& path,
                         const std::vector<std::string>& headers, const std::string& body, MeosContext& context,
                         std::string& reply)
{
    reply.clear();
    std::string received;
    std::size_t bytes = 0;
    const auto sink = [&received](std::string_view chunk) {
        // With 1,048,000 bytes held and a chunk of 1,000, the first 576 are kept to reach
        // 1,048,576 and the transfer is broken off. A reply of exactly the limit passes.
        if (received.size() + chunk.size() > kMeosMaxReplyBytes) {
            received.append(chunk.substr(0, kMeosMaxReplyBytes - received.size()));
            return false;
        }
        received.append(chunk);
        return true;
    };
    const MeosRequest request{verb, path, headers, body, false};
    const MeosTransferEnd end = RunMeosRequest(session, request, context, sink, bytes);
    // Refused means here that the reply was cut at the size limit, which still counts as an
    // answer. On the other ends `reply` stays empty.
    if (end != MeosTransferEnd::Complete && end != MeosTransferEnd::Refused)
        return false;
    const std::size_t nul = received.find('\0');
    if (nul != std::string::npos)
        received.resize(nul);
    reply = PeerTextToUtf8(received);
    return true;
}
