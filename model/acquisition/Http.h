#pragma once
// The HTTP(S) client of the program, on libcurl: open a session and a
// connection to one host, send requests on it, close both. Every exchange of
// the element-set updates, Space-Track and the space-weather downloads goes
// through these three functions; nothing is cached or shared between
// sessions.
//
// Security: certificate and host-name checks stay on for every HTTPS request
// (a caller's wish to ignore a certificate-name mismatch is not honoured);
// extra trust comes only from a CA file named in the options. Connect and
// low-speed time-outs are always set, so a dead server cannot hold a worker.
//
// The helpers never log: they return a success flag and add an error suffix
// (" [text: 0x%X, %d]") that the caller appends to its own message.
//
// Threads: any thread; each session is used by one thread at a time.

#include "model/core/Progress.h"
#include "model/core/TextEncoding.h" // replies are checked and converted with it

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ProfileStore;

struct HttpOptions {
    // PEM file of the certificate authorities to trust in place of the
    // system's bundle; empty: the system's bundle.
    std::string caFile;
    // Seconds allowed for the TCP connection and the TLS handshake.
    long connectTimeoutSeconds = 30;
    // A transfer slower than lowSpeedLimitBytes per second for this many
    // seconds is abandoned (covers a server that accepts and never answers).
    long lowSpeedTimeSeconds = 60;
    long lowSpeedLimitBytes = 1;
    // Replies longer than this are abandoned.
    size_t maxReplyBytes = 256u * 1024u * 1024u;
    // libcurl "connect-to" entries "HOST:PORT:CONNECT-HOST:CONNECT-PORT": the
    // request still names (and verifies) HOST but connects elsewhere.
    std::vector<std::string> connectTo;
    // Hosts that bypass any proxy of the environment ("*" for all).
    std::string noProxy;
    // Set at shutdown: a running transfer stops within about a second.
    const CancelFlag* cancel = nullptr;
};

// Section "HTTP": CA_FILE, CONNECT_TIMEOUT_S, LOW_SPEED_TIME_S,
// MAX_REPLY_MB (defaults as above).
HttpOptions ReadHttpOptions(const ProfileStore& profile);

// What a request noticed about the reply besides its text.
struct HttpReplyNotes {
    bool notUtf8 = false;  // not UTF-8: read as Windows-1252
    bool hadNul = false;   // holds a NUL byte (kept in the text)
    size_t bytes = 0;      // body bytes received
};

class HttpSession;
class HttpConnection;
struct HttpSessionDeleter {
    void operator()(HttpSession* session) const;
};
struct HttpConnectionDeleter {
    void operator()(HttpConnection* connection) const;
};
using HttpSessionPtr = std::unique_ptr<HttpSession, HttpSessionDeleter>;
using HttpConnectionPtr = std::unique_ptr<HttpConnection, HttpConnectionDeleter>;

// Opens a session (user agent "QVN Skyvane") and a connection to host. Port 0
// means 443 when secure, else 80. A host may not be empty nor hold blanks,
// control characters or any of / ? # @ \ [ ] % :. Both out handles are reset
// first; true when both were obtained.
bool HttpOpen(const std::string& host, HttpSessionPtr& session,
              HttpConnectionPtr& connection, std::string& error, uint16_t port, bool secure,
              const HttpOptions& options = {});

// Sends one request and reads the whole reply. objectPath is sent as given
// (a '/' is put in front when missing; blanks, control and non-ASCII bytes are
// percent-encoded). headers: lines separated by CR LF or LF. The reply is
// UTF-8 (a byte-order mark dropped) with every LF turned into CR LF (a reply that had CR LF then ends
// its lines with CR CR LF); NUL bytes stay, for the reader to refuse what
// holds one. True whatever the status code once a reply was
// read; false with the error suffix added when the request could not be
// sent or the transfer broke off (time-out, truncated, oversized, refused
// certificate). secure must match the connection; a null connection gives
// false and leaves error unchanged. The session keeps the cookies that the
// server sets for the later requests of the same connection.
bool HttpRequest(HttpConnection* connection, const std::string& objectPath, std::string& reply,
                 const std::string& headers, const std::string& body, const std::string& verb, std::string& error,
                 uint32_t& status, bool secure, bool ignoreCertificateName, HttpReplyNotes* notes = nullptr);

// Closes the connection, then the session; either may be null.
void HttpClose(HttpSessionPtr& session, HttpConnectionPtr& connection);

// Percent-encodes a text for a form body or a query value (RFC 3986
// unreserved characters stay).
std::string HttpFormEncode(const std::string& text);

