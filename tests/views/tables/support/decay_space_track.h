/*
 * Runs a local HTTPS server and points the decay download at it for as long as one SpaceTrackFake
 * object lives. A test sets the replies and accepted login, then starts a download; each request
 * reaches Handle, which answers from those settings and records the login attempts. The settings
 * made through the methods and the recorded logins are shared between test and handler under one
 * mutex. To test a cancel, call HangDecayQuery first, start the download, then WaitForHungQuery.
 * Only one object should exist at a time, because the download environment is set globally and
 * cleared by the destructor.
 */
#pragma once
// A local stand-in for the Space-Track service (HTTPS on 127.0.0.1 with a
// certificate authority made at test time, reached under the name
// "localhost") installed as the decays view's download environment: the
// login checks the form's user name and password and sets the session
// cookie, the decay and TIP queries answer with the texts a test sets, and a
// query can be made to hang with a latch that tells the test it arrived.

#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "views/tables/DecayDownload.h"

#include "fake_server.h"
#include "test_ca.h"
#include "test_support.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace decaytest {

using gptest::FakeHttpServer;
using gptest::FakeRequest;
using gptest::FakeResponse;

inline const std::string kUser = "observer@example.com";
// Chosen so that a missing form encoding fails the login: a raw ampersand would cut the field
// short, and a raw plus would decode to a space. The two bytes C3 B6 are one UTF-8 letter and must
// both survive.
inline const std::string kPassword = "p&ss=w\xC3\xB6rd +1";
inline const std::string kDecayHeader = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"PRECEDENCE\"\n";
inline const std::string kTipHeader =
    "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"WINDOW\",\"LAT\",\"LON\",\"NEXT_REPORT\"\n";
inline const std::string kRefusedText =
    "Decay view will not update as Space-Track login failed. Please check your Space-Track username and password.";

// Undoes form encoding: "p%26ss+1" gives "p&ss 1", while "%2B" gives a real plus. Each escape
// yields one byte, so a UTF-8 letter is rebuilt from its separate escapes. A percent sign without
// two characters after it is copied as it stands.
inline std::string FormDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// The value of one field of a form body.
inline std::string FormField(const std::string& body, const std::string& name)
{
    // The body is split at ampersands before anything is decoded, so an encoded "%26" inside a
    // value cannot end the field.
    size_t start = 0;
    // The last pair sets start to size + 1, which ends the loop; an empty body takes one harmless
    // pass.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        // The first field of that name wins. A missing field and an empty one both come back as an
        // empty string.
        if (equals != std::string::npos && pair.substr(0, equals) == name)
            return FormDecode(pair.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

class SpaceTrackFake {
public:
    static constexpr const char* kCookie = "chocolatechip=decay";

    explicit SpaceTrackFake()
        : folder_(MakeFolder()),
          ca_(folder_ + "/ca.pem"),
          server_([this](const FakeRequest& request) { return Handle(request); }, ca_.MakeServerContext({"localhost"}))
    {
        profile.WriteString("HTTP", "CA_FILE", ca_.CaFile());
        profile.WriteInt("HTTP", "CONNECT_TIMEOUT_S", 30);
        // Long enough that a test relying on a time-out instead of the
        // cancel flag would hang visibly.
        profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 600);
        profile.WriteString("SERVICES", "SPACETRACK_HOST", "localhost");
        const std::vector<std::string> route = {"localhost:443:127.0.0.1:" + std::to_string(server_.Port())};
        DecayDownloadEnvironment environment;
        environment.profile = &profile;
        // The route is copied because the local ends with the constructor. The profile is read at
        // each call, so settings a test changes later still take effect.
        environment.httpOptions = [this, route] {
            HttpOptions options = ReadHttpOptions(profile);
            options.noProxy = "*";
            options.connectTo = route;
            return options;
        };
        SetDecayDownloadEnvironment(environment);
    }
    ~SpaceTrackFake()
    {
        // The environment goes first, since it holds pointers into this object. The server stops
        // while the state Handle uses still exists, and the folder is removed last.
        SetDecayDownloadEnvironment({});
        Release();
        server_.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SpaceTrackFake(const SpaceTrackFake&) = delete;
    SpaceTrackFake& operator=(const SpaceTrackFake&) = delete;

    // The element-set update tool's login.
    void SetToolLogin(const std::string& user, const std::string& password)
    {
        profile.WriteString("TLE_UPDATE", "SPACETRACK_USERNAME", user);
        WriteStoredPassword(profile, "TLE_UPDATE", "SPACETRACK_PASSWORD", password);
    }
    void SetReplies(const std::string& decay, const std::string& tip)
    {
        std::lock_guard lock(mutex_);
        decayReply_ = decay;
        tipReply_ = tip;
    }
    // The next decay query hangs until Release (or the server stops).
    void HangDecayQuery()
    {
        std::lock_guard lock(mutex_);
        hang_ = true;
    }
    // Waits until a hanging query has arrived.
    void WaitForHungQuery()
    {
        std::unique_lock lock(mutex_);
        // The condition also covers a query that arrived before this call. There is no time limit,
        // so call it only when a decay query is sure to come.
        changed_.wait(lock, [this] { return hungArrived_; });
    }
    // Affects only queries still to come; nothing here reaches one already answered with
    // Mode::Hang.
    void Release()
    {
        std::lock_guard lock(mutex_);
        hang_ = false;
    }

    // Logins by user name, accepted or not, in order.
    std::vector<std::string> Logins() const
    {
        std::lock_guard lock(mutex_);
        return logins_;
    }
    // Entry i belongs to entry i of Logins, as Handle appends to both under one lock.
    std::vector<std::string> Passwords() const
    {
        std::lock_guard lock(mutex_);
        return passwords_;
    }
    size_t Requests() const { return server_.Requests().size(); }

    MemoryProfileStore profile;
    // Handle compares each login with these two, so change them only while no login can be under
    // way.
    std::string acceptedUser = kUser;
    std::string acceptedPassword = kPassword;

private:
    static std::string MakeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-decays-XXXXXX").string();
        // mkdtemp fills in the suffix inside pattern's own buffer, so the name is copied into the
        // returned string before pattern goes.
        char* made = ::mkdtemp(pattern.data());
        return made ? made : pattern;
    }
    static FakeResponse Reply(const std::string& body, int status = 200)
    {
        FakeResponse response;
        response.status = status;
        response.body = body;
        return response;
    }
    FakeResponse Handle(const FakeRequest& request)
    {
        std::unique_lock lock(mutex_);
        if (request.target == "/ajaxauth/login") {
            const std::string user = FormField(request.body, "identity");
            const std::string password = FormField(request.body, "password");
            logins_.push_back(user);
            passwords_.push_back(password);
            // A refusal keeps status 200 and sets no cookie, so the client can tell it only from
            // the body.
            if (request.method != "POST" || user != acceptedUser || password != acceptedPassword)
                return Reply("{\"Login\":\"Failed\"}");
            FakeResponse response = Reply("\"\"");
            response.headers.push_back({"Set-Cookie", std::string(kCookie) + "; path=/; secure; HttpOnly"});
            return response;
        }
        const auto cookie = request.headers.find("cookie");
        // The whole header must equal the cookie. A query without the session also gets status
        // 200, with a page in place of CSV.
        if (cookie == request.headers.end() || cookie->second != kCookie)
            return Reply("<html lang=\"en\"><body>Please log in</body></html>");
        if (request.target.find("/basicspacedata/query/class/decay/") == 0) {
            if (hang_) {
                hungArrived_ = true;
                changed_.notify_all();
                FakeResponse response;
                response.mode = FakeResponse::Mode::Hang;
                return response;
            }
            return Reply(decayReply_);
        }
        if (request.target.find("/basicspacedata/query/class/tip/") == 0)
            return Reply(tipReply_);
        return Reply("unknown", 404);
    }

    std::string folder_;
    gptest::TestCertificateAuthority ca_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string decayReply_ = kDecayHeader;
    std::string tipReply_ = kTipHeader;
    bool hang_ = false;
    // Never cleared, so only the first hang of an object can be waited for.
    bool hungArrived_ = false;
    std::vector<std::string> logins_;
    std::vector<std::string> passwords_;
    // Declared last, so it is built after the state Handle uses and destroyed before it.
    FakeHttpServer server_;
};

} // namespace decaytest
