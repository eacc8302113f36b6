// The command-reply check on arbitrary bytes, after the same peer-text
// conversion the command thread applies.
#include "plugins/meos/MeosWorkers.h"

#include "plugins/common/PluginText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    if (const std::size_t nul = reply.find('\0'); nul != std::string::npos)
        reply.resize(nul);
    const std::string text = PeerTextToUtf8(reply);
    const std::optional<std::string> message = CheckMeosCommandReply(text);
    // A message is a piece of the reply, never more.
    if (message && message->size() > text.size())
        std::abort();
    return 0;
}
