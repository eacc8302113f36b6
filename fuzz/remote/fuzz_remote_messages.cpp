// The TCP command server's reading side without sockets: the bytes arrive
// in receives of fuzzed sizes; the first message is the login answer, every
// later one a queue command or a line of the command language, run against
// a small catalogue made anew for each input.

#include "app/remote/RemoteCommands.h"
#include "app/remote/RemoteProtocol.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Drives the message reader, login check, command split, execution and reply formatting in the
// order of a session. The login state, catalogue and host outlive the single receives, so a
// command can act on what earlier ones changed. Broken limits trap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SatelliteCatalog catalog;
    OrbitMeanElementsMessageNameId iss;
    uint32_t number = 0;
    if (ParseTwoLineElements("1 25544U 98067A   24001.50000000  .00016717  00000-0  30166-3 0  9993",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472431252", iss, number)) {
        // The comma and quotes put separator characters into a name that commands can meet.
        iss.objectName = "ISS, \"ZARYA\"";
        iss.noradCatId = static_cast<int32_t>(number);
        catalog.UpdateFromElements(iss, false, true);
    }
    RemoteCommandHost host;
    host.catalog = &catalog;
    // Succeeds for topics of even length only, so both outcomes occur.
    host.viewCommand = [](const std::string& topic, const std::string& arguments, std::string& reply) {
        reply = topic + arguments;
        return topic.size() % 2 == 0;
    };
    int changes = 0;
    host.gpDataChanged = [&changes] { ++changes; };

    // The first byte picks the receive size (1-64 bytes or 4095).
    const size_t chunk = data[0] == 0 ? remote::kReceiveChunkBytes : 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    remote::NulMessageReader reader;
    bool loggedIn = false;
    int queueLimit = 10000;
    for (size_t offset = 0; offset < bytes.size(); offset += chunk) {
        reader.Feed(bytes.substr(offset, chunk), [&](std::string message) {
            // The limit counts characters while size() counts bytes, and a UTF-8 character takes
            // up to four.
            if (message.size() > 4 * remote::kMaxMessageCharacters)
                __builtin_trap();
            if (!loggedIn) {
                std::string identifier;
                const remote::LoginResult result = remote::CheckLoginAnswer(message, "user", "pass", identifier);
                // A wrong password also opens the command stage, so inputs get there without
                // matching it; after any other result the next message is tried as a login again.
                loggedIn = result == remote::LoginResult::Accepted || result == remote::LoginResult::BadPassword;
                return true;
            }
            std::string keyword, arguments, reply;
            if (!remote::SplitCommandLine(message, keyword, arguments))
                return true;
            bool ok;
            if (remote::EqualsNoCase(keyword, "QUEUE")) {
                // Queue commands are only parsed here and leave the reply empty; other keywords go
                // to the executor with the whole message.
                const remote::QueueCommand q = remote::ParseQueueCommand(arguments);
                ok = q.kind != remote::QueueCommand::Invalid;
                if (q.kind == remote::QueueCommand::Limit)
                    queueLimit = q.limit;
            } else {
                ok = ExecuteRemoteCommand(host, message, reply);
            }
            const std::string line = remote::FormatReplyLine(ok, keyword, reply, arguments);
            // Even a failed command with an empty reply must yield a line.
            if (line.empty())
                __builtin_trap();
            return true;
        });
    }
    return queueLimit < -1 ? 1 : 0;
}
