// The HTTP helpers against local servers on 127.0.0.1: plain HTTP and HTTPS
// with a certificate authority made by the test. Certificate checks stay on:
// the test CA is trusted only through the CA-file option.

#include "model/acquisition/Http.h"
#include "TestPaths.h"
#include "model/core/ProfileStore.h"

#include "fake_server.h"
#include "test_ca.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

using gptest::FakeHttpServer;
using gptest::FakeRequest;
using gptest::FakeResponse;
using gptest::TempFolder;
using gptest::TestCertificateAuthority;

// Fixture for the tests that need a server. A test that wants other limits or routes copies
// options_, changes the copy and passes it to Get(), so its other requests still run with the
// defaults set here.
class HttpTest : public ::testing::Test {
protected:
    HttpTest() : ca_(folder_.File("ca.pem"))
    {
        // The local TLS servers use certificates signed by ca_, which no system bundle lists, so
        // without this file each handshake with them would fail.
        options_.caFile = ca_.CaFile();
        // In curl's no-proxy list "*" matches every host, so a proxy set in the machine's
        // environment does not take the requests meant for 127.0.0.1.
        options_.noProxy = "*";
        // Ample for a TLS handshake under a sanitizer on a busy machine; the
        // time-out tests set their own.
        options_.connectTimeoutSeconds = 10;
        options_.lowSpeedTimeSeconds = 10;
        // "localhost" on any port means 127.0.0.1 on that port (the servers
        // listen on IPv4 only); names and certificates are still checked.
        options_.connectTo = {"localhost::127.0.0.1:"};
    }

    SSL_CTX* LocalhostTls() const { return ca_.MakeServerContext({"localhost"}, true); }

    // The outcome of one Get(). If the open fails, ok stays false, status stays 0 and only error
    // is filled.
    struct Result {
        bool ok = false;
        std::string reply;
        std::string error;
        uint32_t status = 0;
        HttpReplyNotes notes;
    };
    // Opens a session, sends one GET and closes again, so no cookie passes from one call to the
    // next. Null options mean options_. secure goes to HttpOpen, where it also picks the default
    // port, and again to HttpRequest. The literal true after it is the wish to ignore
    // certificate-name mismatches that the certificate test refers to.
    Result Get(const std::string& host, uint16_t port, bool secure, const std::string& path,
               const HttpOptions* options = nullptr)
    {
        HttpSessionPtr session;
        HttpConnectionPtr connection;
        Result result;
        if (!HttpOpen(host, session, connection, result.error, port, secure, options ? *options : options_))
            return result;
        result.ok = HttpRequest(connection.get(), path, result.reply, "", "", "GET", result.error, result.status,
                                secure, true, &result.notes);
        HttpClose(session, connection);
        return result;
    }

    // Declaration order matters: ca_ takes its file path from folder_ during construction, and
    // since members are destroyed in reverse, the folder outlives the authority that uses it.
    TempFolder folder_;
    TestCertificateAuthority ca_;
    HttpOptions options_;
};

// Leaves mode at its default, which sends the whole body; a test that wants a broken transfer sets
// mode on the returned object.
FakeResponse Text(const std::string& body, int status = 200)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// Port 0 is resolved by the helper, so the test reroutes exactly the two default ports. Had port 0
// with secure become anything but 443, no entry would match and the reply could not be "tls".
TEST_F(HttpTest, PortZeroMeans443WhenSecureAnd80OtherwiseAGivenPortIsKept)
{
    FakeHttpServer tls([](const FakeRequest&) { return Text("tls"); }, LocalhostTls());
    FakeHttpServer plain([](const FakeRequest&) { return Text("plain"); });
    HttpOptions options = options_;
    // Only the default ports are routed to the servers.
    options.connectTo = {"localhost:443:127.0.0.1:" + std::to_string(tls.Port()),
                         "localhost:80:127.0.0.1:" + std::to_string(plain.Port())};
    EXPECT_EQ(Get("localhost", 0, true, "/", &options).reply, "tls");
    EXPECT_EQ(Get("localhost", 0, false, "/", &options).reply, "plain");
    // This call uses the fixture's own options, whose route leaves the port open, so the reply
    // shows that the given port was kept.
    EXPECT_EQ(Get("localhost", tls.Port(), true, "/").reply, "tls");
    EXPECT_EQ(Get("127.0.0.1", plain.Port(), false, "/").reply, "plain");
}

// The conversion puts a CR before each LF without looking at the byte in front of it.
// "one\r\ntwo\r\n" has 10 bytes and comes back with 12; text that is already CR LF is therefore
// not left alone.
TEST_F(HttpTest, LineFeedsBecomeCarriageReturnLineFeed)
{
    struct Case {
        std::string body;
        std::string want;
    } cases[] = {
        {"one\ntwo", "one\r\ntwo"},
        {"one\r\ntwo\r\n", "one\r\r\ntwo\r\r\n"}, // lines that had CR LF end in two CRs
        {"", ""},
        {"\n\n", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        FakeHttpServer server([&](const FakeRequest&) { return Text(c.body); });
        const Result result = Get("127.0.0.1", server.Port(), false, "/x");
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.reply, c.want);
    }
}

// ok says that a reply was received, not that the server was content. A caller that needs a good
// answer has to check status as well, here 404 with ok true.
TEST_F(HttpTest, ErrorStatusStillReturnsTheReply)
{
    FakeHttpServer server([](const FakeRequest&) { return Text("no such group", 404); }, LocalhostTls());
    const Result result = Get("localhost", server.Port(), true, "/gp.php?GROUP=none");
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 404u);
    EXPECT_EQ(result.reply, "no such group");
}

// A null connection is turned away before the outputs are touched, so a caller must not expect a
// reason in error after this failure. "before" and 7 are marker values that would show a write.
TEST_F(HttpTest, NullConnectionFailsAndLeavesTheErrorAlone)
{
    std::string reply;
    std::string error = "before";
    uint32_t status = 7;
    EXPECT_FALSE(HttpRequest(nullptr, "/", reply, "", "", "GET", error, status, true, true));
    EXPECT_EQ(error, "before");
    EXPECT_EQ(status, 7u);
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    HttpClose(session, connection); // null handles are fine
}

TEST_F(HttpTest, HostNamesThatCouldRedirectTheRequestAreRefused)
{
    for (const std::string host : {"", "evil.example@127.0.0.1", "a b", "host/path", "[::1]", "host:80", "x\ny",
                                   "host?q", "host#f", "back\\slash", "per%41cent"}) {
        HttpSessionPtr session;
        HttpConnectionPtr connection;
        std::string error;
        EXPECT_FALSE(HttpOpen(host, session, connection, error, 0, true, options_)) << host;
        EXPECT_FALSE(connection) << host;
        EXPECT_NE(error.find("host name not usable"), std::string::npos) << error;
    }
}

// Each block starts its own server with a different pairing of certificate and trust, and the
// refusals are told apart from other failures by the curl code in the error text, written in
// hexadecimal and decimal.
TEST_F(HttpTest, CertificatesAreCheckedForEveryRequest)
{
    // Trusted CA and matching name: accepted.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text("ok"); }, LocalhostTls());
        const Result result = Get("localhost", server.Port(), true, "/");
        EXPECT_TRUE(result.ok) << result.error;
    }
    // A certificate for another host name: refused with a clear reason, even
    // when the caller asks to ignore certificate-name mismatches.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text("should not arrive"); },
                              ca_.MakeServerContext({"other.example"}));
        const Result result = Get("localhost", server.Port(), true, "/");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("localhost"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("0x3C, 60"), std::string::npos) << result.error; // peer verification failed
        // The refusal has to come during the handshake. An empty request list shows that no path,
        // header or body left the client, which matters for logins that carry a password.
        EXPECT_TRUE(server.Requests().empty());
    }
    // The system's bundle does not know the test CA: refused.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text("should not arrive"); }, LocalhostTls());
        HttpOptions options = options_;
        // An empty caFile makes the helper fall back to the system's certificate bundle.
        options.caFile.clear();
        const Result result = Get("localhost", server.Port(), true, "/", &options);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("0x3C, 60"), std::string::npos) << result.error;
        EXPECT_TRUE(server.Requests().empty());
    }
    // A certificate for 127.0.0.1 only, asked by that address: accepted.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text("ip"); }, ca_.MakeServerContext({}, true));
        EXPECT_EQ(Get("127.0.0.1", server.Port(), true, "/").reply, "ip");
    }
}

// Both limits end in the same curl code, 28, so each block uses a server that can only trip one of
// them.
TEST_F(HttpTest, DeadServersAreAbandonedAfterTheTimeOuts)
{
    HttpOptions options = options_;
    // One second keeps the test short, since each block has to wait its limit out.
    options.connectTimeoutSeconds = 1;
    options.lowSpeedTimeSeconds = 1;
    // TLS server that accepts and never answers the handshake: connect time-out.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text("x"); }, LocalhostTls(), true);
        const Result result = Get("localhost", server.Port(), true, "/", &options);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("0x1C, 28"), std::string::npos) << result.error; // operation timed out
    }
    // Plain server that reads the request and never answers: low-speed time-out.
    {
        FakeHttpServer server([](const FakeRequest&) {
            FakeResponse response;
            response.mode = FakeResponse::Mode::Hang;
            return response;
        });
        const Result result = Get("127.0.0.1", server.Port(), false, "/", &options);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("0x1C, 28"), std::string::npos) << result.error;
        // The request did arrive, so the connection stood and it was the low-speed limit, not the
        // connect limit, that ended the transfer.
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

// Runs the transfer on a second thread and raises the flag from this one. options, cancel and
// server are used by reference over there, so they have to live until get() has returned.
TEST_F(HttpTest, CancellingStopsARunningTransfer)
{
    FakeHttpServer server([](const FakeRequest&) {
        FakeResponse response;
        response.mode = FakeResponse::Mode::Hang;
        return response;
    });
    CancelFlag cancel;
    HttpOptions options = options_;
    options.lowSpeedTimeSeconds = 600; // only the cancel can end it
    options.cancel = &cancel;
    // The async policy is needed: a deferred call would start only in get(), and the loop below
    // would wait for a request that is never sent.
    auto running = std::async(std::launch::async, [&] { return Get("127.0.0.1", server.Port(), false, "/", &options); });
    // Waiting until the server has seen the request makes sure that the cancel meets a transfer in
    // progress and not one that has yet to start.
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel.Cancel();
    const Result result = running.get();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cancelled"), std::string::npos) << result.error;
}

// The first two replies and the dead port make the request fail; the others succeed, with the text
// changed or a note set where needed. Callers must therefore read notes even when ok is true.
TEST_F(HttpTest, BrokenRepliesFailOrAreNotedNeverCrash)
{
    // Truncated: fewer bytes than announced.
    {
        FakeHttpServer server([](const FakeRequest&) {
            FakeResponse response = Text("OBJECT_NAME,NORAD_CAT_ID\nISS,25544\n");
            response.mode = FakeResponse::Mode::Truncate;
            return response;
        });
        const Result result = Get("127.0.0.1", server.Port(), false, "/");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("0x12, 18"), std::string::npos) << result.error; // partial file
    }
    // Oversized: more than the limit.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text(std::string(100000, 'x')); });
        HttpOptions options = options_;
        // The body of 100000 bytes is a hundred times this limit. Going over it is a failure, not
        // a cut, so a caller never takes the first part for the whole.
        options.maxReplyBytes = 1000;
        const Result result = Get("127.0.0.1", server.Port(), false, "/", &options);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("reply larger than 1000 bytes"), std::string::npos) << result.error;
    }
    // Not UTF-8: read as Windows-1252 and noted.
    {
        // 0xE9 opens a three-byte UTF-8 sequence but a blank follows, so the whole reply is reread
        // as Windows-1252: 0xE9 becomes U+00E9 (C3 A9) and 0x80 becomes the euro sign U+20AC (E2
        // 82 AC).
        FakeHttpServer server([](const FakeRequest&) { return Text("caf\xE9 \x80"); });
        const Result result = Get("127.0.0.1", server.Port(), false, "/");
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.notes.notUtf8);
        EXPECT_EQ(result.reply, "caf\xC3\xA9 \xE2\x82\xAC");
    }
    // A NUL byte: kept with the text after it (the reader refuses the
    // record it stands in), noted.
    {
        // The length is given because a plain literal would end at the NUL. 6 + 1 + 5 + 1 makes 13
        // bytes; the reply has 14 because the line feed gained a CR, while notes.bytes counts what
        // was received.
        FakeHttpServer server([](const FakeRequest&) { return Text(std::string("before\0after\n", 13)); });
        const Result result = Get("127.0.0.1", server.Port(), false, "/");
        EXPECT_TRUE(result.ok);
        EXPECT_TRUE(result.notes.hadNul);
        EXPECT_EQ(result.notes.bytes, 13u);
        EXPECT_EQ(result.reply, std::string("before\0after\r\n", 14));
    }
    // A byte-order mark is dropped.
    {
        // If the mark stayed, it would become part of the first column's name and a CSV reader
        // would not find OBJECT_NAME.
        FakeHttpServer server([](const FakeRequest&) { return Text("\xEF\xBB\xBFOBJECT_NAME\n"); });
        EXPECT_EQ(Get("127.0.0.1", server.Port(), false, "/").reply, "OBJECT_NAME\r\n");
    }
    // UTF-8 stays as it is.
    {
        FakeHttpServer server([](const FakeRequest&) { return Text("\xE5\xAF\x86 ok"); });
        const Result result = Get("127.0.0.1", server.Port(), false, "/");
        EXPECT_FALSE(result.notes.notUtf8);
        EXPECT_EQ(result.reply, "\xE5\xAF\x86 ok");
    }
    // Nothing listening.
    {
        // The inner block starts a server only to learn a port number; once the server is
        // destroyed, nothing listens there.
        uint16_t port;
        {
            FakeHttpServer server([](const FakeRequest&) { return Text(""); });
            port = server.Port();
        }
        const Result result = Get("127.0.0.1", port, false, "/");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("0x7, 7"), std::string::npos) << result.error; // could not connect
    }
}

// Two requests share a session and a third uses a new one, and the server's record of all three is
// compared afterwards. The server has to be HTTPS because the cookie is marked Secure and would
// not be sent back over plain HTTP.
TEST_F(HttpTest, RequestsCarryVerbHeadersBodyAndTheSessionsCookies)
{
    FakeHttpServer server([](const FakeRequest& request) {
        FakeResponse response = Text("\"\"");
        if (request.target == "/login")
            response.headers.push_back({"Set-Cookie", "chocolatechip=abc123; Path=/; Secure; HttpOnly"});
        return response;
    }, LocalhostTls());
    HttpSessionPtr session;
    HttpConnectionPtr connection;
    std::string error;
    ASSERT_TRUE(HttpOpen("localhost", session, connection, error, server.Port(), true, options_));
    std::string reply;
    uint32_t status = 0;
    // The target has no leading slash; the helper adds it, so the server sees "/login". The body
    // goes out as given, which is why the values in it are already form-encoded.
    ASSERT_TRUE(HttpRequest(connection.get(), "login", reply, "Content-Type: application/x-www-form-urlencoded",
                            "identity=a%40b&password=p%26w", "POST", error, status, true, true))
        << error;
    reply.clear();
    // The helper also escapes the blank in the target, giving "/query/with%20space".
    ASSERT_TRUE(HttpRequest(connection.get(), "query/with space", reply, "", "", "GET", error, status, true, true));
    HttpClose(session, connection);
    // A new session starts without cookies.
    ASSERT_TRUE(HttpOpen("localhost", session, connection, error, server.Port(), true, options_));
    ASSERT_TRUE(HttpRequest(connection.get(), "/fresh", reply, "", "", "GET", error, status, true, true));
    HttpClose(session, connection);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/login");
    EXPECT_EQ(requests[0].body, "identity=a%40b&password=p%26w");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "QVN Skyvane");
    EXPECT_EQ(requests[0].headers.at("pragma"), "no-cache");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/query/with%20space");
    // Only the name=value part returns, without Path, Secure or HttpOnly. The count() check keeps
    // at() from throwing when there is no cookie, so the test reports a mismatch instead.
    EXPECT_EQ(requests[1].headers.count("cookie") ? requests[1].headers.at("cookie") : "", "chocolatechip=abc123");
    EXPECT_EQ(requests[2].headers.count("cookie"), 0u);
}

TEST_F(HttpTest, RedirectsFromHttpsNeverDowngrade)
{
    FakeHttpServer plain([](const FakeRequest&) { return Text("downgraded"); });
    // plain is declared first because this handler needs its port. A Location is also set for
    // "/final", but that path returns its own reply before it is used.
    FakeHttpServer tls([&](const FakeRequest& request) {
        FakeResponse response = Text("", 302);
        response.headers.push_back({"Location", request.target == "/to-https" ? "/final"
                                                                              : "http://127.0.0.1:" + std::to_string(plain.Port()) + "/"});
        if (request.target == "/final")
            return Text("final");
        return response;
    }, LocalhostTls());
    EXPECT_EQ(Get("localhost", tls.Port(), true, "/to-https").reply, "final");
    const Result result = Get("localhost", tls.Port(), true, "/to-http");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(plain.Requests().empty());
}

// Encoding works byte by byte: everything but letters, digits and "-", "_", ".", "~" becomes %XX.
// A blank turns into %20, not "+", and a real "+" into %2B, so the two cannot be confused.
TEST(HttpHelpers, FormEncodingAndUtf8Checks)
{
    EXPECT_EQ(HttpFormEncode("user@example.com"), "user%40example.com");
    EXPECT_EQ(HttpFormEncode("p&ss=w rd+%"), "p%26ss%3Dw%20rd%2B%25");
    EXPECT_EQ(HttpFormEncode("A-z_0.9~"), "A-z_0.9~");
    EXPECT_EQ(HttpFormEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_TRUE(IsWellFormedUtf8("plain \xC3\xA9 \xF0\x9F\x9B\xB0"));
    EXPECT_FALSE(IsWellFormedUtf8("\xC3"));             // cut short
    EXPECT_FALSE(IsWellFormedUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(IsWellFormedUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsWellFormedUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
    // 0x93 and 0x94 are the curly quotes U+201C and U+201D, three bytes each in UTF-8; 0xA0 is the
    // no-break space, two bytes.
    EXPECT_EQ(Windows1252ToUtf8("\x93quoted\x94 \xA0"), "\xE2\x80\x9Cquoted\xE2\x80\x9D \xC2\xA0");
}

// Starts from an empty store to see the defaults, then writes each setting. The reply limit is
// stored in units of 1024 * 1024 bytes, so 3 gives 3145728.
TEST(HttpHelpers, OptionsComeFromTheHttpSettings)
{
    MemoryProfileStore profile;
    HttpOptions defaults = ReadHttpOptions(profile);
    EXPECT_EQ(defaults.caFile, "");
    EXPECT_EQ(defaults.connectTimeoutSeconds, 30);
    EXPECT_EQ(defaults.lowSpeedTimeSeconds, 60);
    EXPECT_EQ(defaults.maxReplyBytes, 256u * 1024u * 1024u);
    profile.WriteString("HTTP", "CA_FILE", "/etc/skyvane/ca.pem");
    profile.WriteInt("HTTP", "CONNECT_TIMEOUT_S", 5);
    profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 0); // raised to the minimum
    profile.WriteInt("HTTP", "MAX_REPLY_MB", 3);
    const HttpOptions options = ReadHttpOptions(profile);
    EXPECT_EQ(options.caFile, "/etc/skyvane/ca.pem");
    EXPECT_EQ(options.connectTimeoutSeconds, 5);
    EXPECT_EQ(options.lowSpeedTimeSeconds, 1);
    EXPECT_EQ(options.maxReplyBytes, 3u * 1024u * 1024u);
}

// Without the system's bundle no HTTPS server can be verified on a fresh machine
// (curl error 77), so the install script must bring it.
TEST(HttpInstall, InstallScriptBringsTheSystemCertificateBundle)
{
    // Reads the script as text from the source tree; nothing is run.
    std::ifstream script(std::string(SKYVANE_SOURCE_DIR) + "/tools/install-deps.sh");
    ASSERT_TRUE(script);
    bool listed = false;
    bool inPackages = false;
    for (std::string line; std::getline(script, line);) {
        // rfind with position 0 tests for a line that starts with the text. Names on the opening
        // line itself are not looked at, and only a ")" in the first column ends the list.
        if (line.rfind("packages=(", 0) == 0) {
            inPackages = true;
            continue;
        }
        if (inPackages && line.rfind(")", 0) == 0)
            break;
        // A line with a "#" anywhere is skipped whole, so a package followed by a trailing comment
        // would not count as listed.
        if (!inPackages || line.find('#') != std::string::npos)
            continue;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            listed = listed || word == "ca-certificates";
    }
    EXPECT_TRUE(listed) << "tools/install-deps.sh does not install ca-certificates";
}

} // namespace
