// The telemetry stream on arbitrary bytes: the first byte sets the chunk
// size, the rest is cut into chunks for the event buffer, and every event
// goes to the record handler (its CSV files in a private temporary folder,
// its reports to an owner that checks them).
#include "plugins/meos/ServerSentEventBuffer.h"
#include "plugins/meos/TelemetryRecorder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CheckingOwner final : public MeosOwner {
public:
    void ReportInformation(const std::string& text) override { Check(text); }
    void ReportWarning(const std::string& text) override { Check(text); }
    void ReportError(const std::string& text) override { Check(text); }
    void SetReportedPosition(double, double) override {}
    std::string GetLogFolder() const override { return folder; }

    static void Check(const std::string& text)
    {
        if (text.rfind("MEOS module: ", 0) != 0)
            std::abort();
    }

    std::string folder;
};

std::string& Folder()
{
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-meos-fuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()) ? pattern : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    CheckingOwner owner;
    owner.folder = Folder();
    ReadInfo context(&owner, MeosConnection{});
    TelemetryRecorder recorder(context, owner.folder);
    ServerSentEventBuffer events;
    std::string resume;
    for (std::size_t at = 0; at < text.size() && !events.Overflowed(); at += chunk) {
        events.Append(text.substr(at, chunk));
        while (events.NextEvent()) {
            recorder.HandleEvent(events.Type(), events.Data(), owner.folder, resume);
            events.ClearEvent();
        }
    }
    // Only decimal digits may ever enter the next request path.
    for (char c : resume)
        if (c < '0' || c > '9')
            std::abort();
    return 0;
}
