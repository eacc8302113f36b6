#include "plugins/orbital/OrbitalFrames.h"

#include <algorithm>

std::string OrbitalFrame(std::string_view text)
{
    std::string frame;
    frame.reserve(text.size() + 2);
    frame.push_back(kOrbitalStx);
    frame.append(text);
    frame.push_back(kOrbitalEtx);
    return frame;
}

void OrbitalFrameCollector::Reset()
{
    collecting_ = false;
    std::string().swap(buffer_);
}

void OrbitalFrameCollector::Feed(std::string_view bytes, const std::function<void(std::string_view)>& deliver)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (!collecting_) {
            const std::size_t stx = bytes.find(kOrbitalStx, i);
            if (stx == std::string_view::npos)
                return;
            collecting_ = true;
            buffer_.clear();
            i = stx + 1;
            continue;
        }
        // Copy the run up to the next STX or ETX in one piece.
        const std::size_t end = std::min(bytes.find(kOrbitalStx, i), bytes.find(kOrbitalEtx, i));
        const std::size_t run = (end == std::string_view::npos ? bytes.size() : end) - i;
        if (buffer_.size() + run > kMaxFrameBytes) {
            // Too long for any message: drop it and wait for the next STX.
            Reset();
            i += run;
            continue;
        }
        buffer_.append(bytes.substr(i, run));
        i += run;
        if (i == bytes.size())
            return;
        if (bytes[i] == kOrbitalStx) {
            buffer_.clear();
            ++i;
            continue;
        }
        // ETX: the frame is complete.
        ++i;
        if (!buffer_.empty())
            deliver(std::string_view(buffer_));
        Reset();
    }
}
