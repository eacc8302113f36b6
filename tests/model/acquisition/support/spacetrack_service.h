/*
 * Imitates a query service behind a login and points the updater at it. The fixture's server
 * passes each request to the service under a mutex, because requests arrive on connection threads.
 * Tests set the reply texts, run the updater and can compare the paths it asked for through
 * Targets().
 */
#pragma once
// A stand-in for Space-Track on the test's TLS server, and the updater's
// fixture routed to it with the user's stored login.

#include "fake_reply.h"
#include "updater_fixture.h"

#include <mutex>
#include <string>
#include <vector>

namespace gptest {

inline constexpr const char* kUser = "observer@example.com";
inline constexpr const char* kPassword = "p&ss=word +1";
inline constexpr const char* kCookie = "chocolatechip=c0ffee";

// A stand-in for the service: the login sets a session cookie that every
// query needs; without it a query gets the login page.
class SpaceTrackService {
public:
    std::string gpReply;
    std::string satcatReply;
    std::string decayReply;
    std::string tipReply;
    std::string loginReply = "\"\"";
    int gpStatus = 200;

    FakeResponse Handle(const FakeRequest& request)
    {
        if (request.target == "/ajaxauth/login") {
            // The user and password as a form must carry them: "@" becomes %40, "&" %26, "=" %3D,
            // a space %20 and "+" %2B. Unescaped, the password's "&" and "=" would split the form
            // fields. A mismatch still answers with status 200, but sets no cookie.
            const std::string want = "identity=observer%40example.com&password=p%26ss%3Dword%20%2B1";
            if (request.method != "POST" || request.body != want)
                return Reply("{\"Login\":\"Failed\"}");
            FakeResponse response = Reply(loginReply);
            response.headers.push_back({"Set-Cookie", std::string(kCookie) + "; path=/; secure; HttpOnly"});
            return response;
        }
        const auto cookie = request.headers.find("cookie");
        // The header must equal the bare name and value; a client that sends back the attributes
        // after the semicolon gets the login page, also with status 200.
        if (cookie == request.headers.end() || cookie->second != kCookie)
            return Reply("<html lang=\"en\"><body>Please log in</body></html>");
        // Only the start of the path is compared, so the rest of the query is left for tests to
        // check.
        if (request.target.find("/basicspacedata/query/class/gp/") == 0)
            return Reply(gpReply, gpStatus);
        if (request.target.find("/basicspacedata/query/class/satcat/") == 0)
            return Reply(satcatReply);
        if (request.target.find("/basicspacedata/query/class/decay/") == 0)
            return Reply(decayReply);
        if (request.target.find("/basicspacedata/query/class/tip/") == 0)
            return Reply(tipReply);
        return Reply("unknown", 404);
    }
};

class SpaceTrackTest : public UpdaterFixture {
protected:
    SpaceTrackTest()
        : server_([this](const FakeRequest& request) {
              std::lock_guard lock(mutex_);
              return service_.Handle(request);
          }, LocalhostTls())
    {
        RouteHttpsTo(server_);
        profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kSpaceTrack);
        profile_.WriteString("TLE_UPDATE", "SPACETRACK_USERNAME", kUser);
        WriteStoredPassword(profile_, "TLE_UPDATE", "SPACETRACK_PASSWORD", kPassword);
    }
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const FakeRequest& request : server_.Requests())
            targets.push_back(request.target);
        return targets;
    }

    // server_ is declared last and so destroyed first: its threads end while the mutex and the
    // service they use still exist.
    std::mutex mutex_;
    SpaceTrackService service_;
    FakeHttpServer server_;
};

} // namespace gptest
