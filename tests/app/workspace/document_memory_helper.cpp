// Reads one document as the program does, with a context that makes no view
// and keeps nothing, and prints what it cost: a first line "<opened 0|1>
// <views offered> <peak resident size in kB>", then one line per warning.
// Its own process, so the peak is the reading's alone: VmHWM, which starts
// anew with the program (a forked parent's size does not count, as it does
// in getrusage's ru_maxrss).

#include "app/workspace/DocumentFile.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class CountingContext final : public DocumentContext {
public:
    void LoadDefaults(const pugi::xml_node&) override {}
    void MergeObservers(const pugi::xml_node&) override {}
    void MergeHorizonMasks(const pugi::xml_node&) override {}
    bool CreateView(const pugi::xml_node&) override
    {
        ++views;
        return true;
    }
    void ClearObserverIdRemap() override {}
    void SaveDefaults(pugi::xml_node&) override {}
    void WriteObservers(pugi::xml_node&) override {}
    void WriteHorizonMasks(pugi::xml_node&) override {}
    void WriteViews(pugi::xml_node&) override {}
    bool IsModified() const override { return false; }
    void ClearModified() override {}
    void Warning(const std::string& text) override { warnings.push_back(text); }

    size_t views = 0;
    std::vector<std::string> warnings;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s document.skv\n", argv[0]);
        return 2;
    }
    CountingContext context;
    const bool opened = ReadDocumentFile(argv[1], context);
    long peakKb = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            peakKb = std::stol(line.substr(6));
    std::printf("%d %zu %ld\n", opened ? 1 : 0, context.views, peakKb);
    for (const std::string& warning : context.warnings)
        std::printf("%s\n", warning.c_str());
    return 0;
}
