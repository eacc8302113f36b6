// Received bytes, cut into reads of varying size, through the frame collector
// into the reply handler. Checks that nothing but finite angles or the
// no-value mark reach the host, that texts are UTF-8, and that the collector
// stays within its bound.
#include "plugins/orbital/OrbitalFrames.h"
#include "plugins/orbital/OrbitalReplies.h"

#include "model/core/TextEncoding.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void CheckAngle(double value)
{
    if (!std::isfinite(value))
        std::abort();
}

class CheckingSink final : public OrbitalReportSink {
public:
    bool HasFeedback() const override { return true; }
    void ReportInformation(const std::string& text) override { CheckText(text); }
    void ReportError(const std::string& text) override { CheckText(text); }
    void ReportTargetPosition(double az, double el) override
    {
        CheckAngle(az);
        CheckAngle(el);
    }
    void ReportPositionAndDifference(double az, double el, double daz, double del) override
    {
        for (double v : {az, el, daz, del})
            CheckAngle(v);
    }

private:
    static void CheckText(const std::string& text)
    {
        if (!IsWellFormedUtf8(text))
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CheckingSink sink;
    OrbitalReplyHandler handler(sink);
    OrbitalFrameCollector collector;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte chooses the read size, so frames split at every place.
    const std::size_t chunk = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.front()) * 8;
    if (!bytes.empty())
        bytes.remove_prefix(1);
    while (!bytes.empty()) {
        const std::string_view read = bytes.substr(0, chunk);
        bytes.remove_prefix(read.size());
        collector.Feed(read, [&](std::string_view frame) { handler.OnMessage(frame); });
        if (collector.BufferedBytes() > OrbitalFrameCollector::kMaxFrameBytes)
            std::abort();
    }
    return 0;
}
