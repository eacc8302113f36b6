// Loading and unloading kernels: furnsh_c and unload_c.
#include "internal.hpp"
#include "spice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace skyvane::spice::detail {
namespace {

// Bounds on what is read into memory: text kernels are small; SPK files may be large.
constexpr std::uint64_t kMaxTextBytes = 16ull << 20;
constexpr std::uint64_t kMaxBinaryBytes = 4ull << 30;

struct Loaded {
    std::string path;
    bool text = false;
    std::vector<Assignment> assignments;
    std::shared_ptr<const SpkFile> spk;
};

std::vector<Loaded>& loaded()
{
    static std::vector<Loaded> l;
    return l;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        signalError("SPICE(NOSUCHFILE)", "The kernel file '" + path + "' could not be located: " + std::strerror(errno) + ".");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        signalError("SPICE(NOSUCHFILE)", "The kernel file '" + path + "' is not a regular file.");
        return false;
    }
    if (std::uint64_t(st.st_size) > kMaxBinaryBytes) {
        signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' is larger than 4 GiB.");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' could not be opened: " + std::strerror(errno) + ".");
        return false;
    }
    bytes.resize(size_t(st.st_size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size()) {
        signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' could not be read completely.");
        return false;
    }
    return true;
}

void rebuildSpk()
{
    std::vector<std::shared_ptr<const SpkFile>> files;
    for (const Loaded& k : loaded())
        if (!k.text) files.push_back(k.spk);
    spkRebuildIndex(files);
}

}  // namespace

}  // namespace skyvane::spice::detail

using namespace skyvane::spice::detail;

namespace {

void load(const char* file)
{
    std::string path(file);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes))
        return;
    Loaded k;
    k.path = path;
    const std::string head = bytes.empty() ? std::string() : std::string(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(8, bytes.size()));
    if (head == "DAF/SPK " || head == "NAIF/DAF") {
        auto spk = std::make_shared<SpkFile>();
        if (!readSpk(path, bytes, *spk))
            return;
        k.spk = std::move(spk);
        loaded().push_back(std::move(k));
        rebuildSpk();
        return;
    }
    if (head.compare(0, 4, "DAF/") == 0 || head.compare(0, 4, "DAS/") == 0) {
        signalError("SPICE(UNSUPPORTEDKERNEL)", "The kernel file '" + path + "' is a binary kernel of kind '" + head +
                                                    "'; only SPK files and text kernels are supported.");
        return;
    }
    if (bytes.size() > kMaxTextBytes) {
        signalError("SPICE(FILEREADFAILED)", "The text kernel '" + path + "' is larger than 16 MiB.");
        return;
    }
    const std::string_view text = bytes.empty() ? std::string_view() : std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!parseTextKernel(text, path, k.assignments))
        return;
    if (k.assignments.empty()) {
        signalError("SPICE(NOASSIGNMENTS)", "The kernel file '" + path +
                                                "' is neither an SPK file nor a text kernel with a \\begindata section holding assignments.");
        return;
    }
    k.text = true;
    poolApply(k.assignments);
    // Leap seconds no conversion can use would only fail later, or worse; such a
    // kernel is refused whole and the pool is as it was.
    bool leapSeconds = false;
    for (const Assignment& a : k.assignments)
        leapSeconds = leapSeconds || a.name.compare(0, 7, "DELTET/") == 0;
    if (leapSeconds) {
        const std::string fault = leapSecondsFault();
        if (!fault.empty()) {
            poolClear();
            for (const Loaded& other : loaded())
                if (other.text) poolApply(other.assignments);
            signalError("SPICE(BADLEAPSECONDS)", "The leap-seconds kernel '" + path + "' was not loaded: " + fault + ".");
            return;
        }
    }
    loaded().push_back(std::move(k));
}

}  // namespace

extern "C" {

void furnsh_c(ConstSpiceChar* file)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(file, "file", "furnsh_c"))
        return;
    // Exceptions must not leave a C entry point; a huge kernel can exhaust memory.
    try {
        load(file);
    } catch (const std::exception& e) {
        signalError("SPICE(MALLOCFAILURE)", std::string("Loading the kernel '") + file + "' failed: " + e.what() + ".");
    }
}

void unload_c(ConstSpiceChar* file)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(file, "file", "unload_c"))
        return;
    std::string path(file);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    auto& l = loaded();
    for (auto it = l.rbegin(); it != l.rend(); ++it) {
        if (it->path != path) continue;
        const bool text = it->text;
        l.erase(std::next(it).base());
        if (text) {
            // Variables revert to what the remaining text kernels assign.
            poolClear();
            for (const Loaded& k : l)
                if (k.text) poolApply(k.assignments);
        } else {
            rebuildSpk();
        }
        return;
    }
}

}  // extern "C"
