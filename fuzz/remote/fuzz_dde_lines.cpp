// The local conversation server's reading side: lines in receives of fuzzed
// sizes, each parsed as a transaction, with the topic, poke and text
// formatting it leads to.

#include "app/remote/DdeProtocol.h"
#include "model/objects/TrackableObject.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// Feeds the input to a line reader piece by piece and runs each completed line through the parser
// and the formatter its kind calls for. One reader lives through the whole input, so a line cut by
// a receive is joined across Feed calls. A broken limit traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 199 gives 200 bytes a receive, byte 200 wraps to 1; never zero, so the loop advances.
    const size_t chunk = 1 + data[0] % 200;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    dde::LineReader reader;
    for (size_t offset = 0; offset < bytes.size(); offset += chunk) {
        reader.Feed(bytes.substr(offset, chunk), [](std::string_view line, bool tooLong) {
            // An overlong line must arrive flagged and with its text dropped.
            if (line.size() > dde::kMaxLineBytes || (tooLong && !line.empty()))
                __builtin_trap();
            const dde::Transaction t = dde::ParseLine(line);
            switch (t.kind) {
            case dde::Transaction::Connect:
                (void)dde::ReadTopicNumber(t.item);
                break;
            case dde::Transaction::Poke: {
                double lon = 0, lat = 0, alt = 0;
                if (dde::ParseObserverPosition(t.data, lon, lat, alt) &&
                    (!std::isfinite(lon) || !std::isfinite(alt) || lat < -90 || lat > 90))
                    __builtin_trap();
                break;
            }
            default: {
                PassInformation pass;
                // The line length serves as time, so the formatted value varies with the input.
                pass.aosTime = static_cast<double>(line.size());
                (void)dde::FormatData(t.item, 1.0, -1.0, 0.5);
                (void)dde::FormatAosLos(pass);
                break;
            }
            }
            return true;
        });
        if (reader.PendingBytes() > dde::kMaxLineBytes + 1)
            __builtin_trap();
    }
    return 0;
}
