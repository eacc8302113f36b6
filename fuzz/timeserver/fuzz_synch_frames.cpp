// The time server's frame decoder on arbitrary bytes, read as a stream of
// frames the way the helper reads its input. Every frame it accepts must encode
// back to exactly the bytes it took; a refusal must take nothing.
#include "timeserver/proxy/SynchFrames.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace synchwire;
    std::size_t offset = 0;
    while (offset < size) {
        Frame frame;
        std::size_t consumed = 0;
        const DecodeStatus status = DecodeFrame(data + offset, size - offset, frame, consumed);
        if (status != DecodeStatus::Ok) {
            if (consumed != 0)
                std::abort();
            break;
        }
        if (consumed < kHeaderSize + 1 || consumed > kHeaderSize + kMaxPayload || consumed > size - offset)
            std::abort();
        std::vector<std::uint8_t> again;
        if (!EncodeFrame(frame, again))
            std::abort();  // a frame the decoder took must be writable
        if (again.size() != consumed || std::memcmp(again.data(), data + offset, consumed) != 0)
            std::abort();
        offset += consumed;
    }
    // The payload decoder on its own, without the header.
    Frame frame;
    DecodePayload(data, size, frame);
    return 0;
}
