#pragma once
// Framing of the Orbital controller's byte stream: every message is one JSON
// text between STX (0x02) and ETX (0x03), without length, checksum or
// escaping, in both directions. Plain C++; one thread at a time.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

inline constexpr char kOrbitalStx = 0x02;
inline constexpr char kOrbitalEtx = 0x03;

// STX, the text, ETX.
std::string OrbitalFrame(std::string_view text);

// Cuts received bytes into frames. Bytes outside frames are ignored, an STX
// inside a frame starts the frame again, an empty frame is dropped. A frame
// that grows past kMaxFrameBytes without its ETX is dropped and the collector
// waits for the next STX, so a peer that never ends a frame costs bounded
// memory. The state survives reconnections: a cut frame is completed by the
// next bytes or dropped at the next STX.
class OrbitalFrameCollector {
public:
    static constexpr std::size_t kMaxFrameBytes = 64 * 1024;

    // Calls `deliver` with each complete frame's text (without STX and ETX),
    // in order; the view is valid during the call only.
    void Feed(std::string_view bytes, const std::function<void(std::string_view)>& deliver);
    // Back to waiting for STX, buffer released.
    void Reset();

    bool Collecting() const { return collecting_; }
    std::size_t BufferedBytes() const { return buffer_.size(); }
    std::size_t BufferCapacity() const { return buffer_.capacity(); }

private:
    bool collecting_ = false;
    std::string buffer_;
};
