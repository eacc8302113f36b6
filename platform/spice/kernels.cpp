// Loading and unloading kernels: furnsh_c and unload_c.
#include "internal.hpp"
#include "spice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::spice::detail {
namespace {

// Bounds on what is read into memory: text kernels are small; SPK files may be large.
constexpr std::uint64_t kMaxTextBytes = 16ull << 20;
// Equals 4,294,967,296 bytes; a file of exactly that size passes. The messages spell out 4 GiB and
// 16 MiB as text, so they must change with these limits.
constexpr std::uint64_t kMaxBinaryBytes = 4ull << 30;

// One record per successful furnsh_c call, so a kernel loaded twice has two. The text flag decides
// which payload counts: assignments for a text kernel, spk for an SPK file.
struct Loaded {
    std::string path;
    bool text = false;
    // Kept after the load so that the pool can be replayed when another text kernel is unloaded or
    // refused.
    std::vector<Assignment> assignments;
    std::shared_ptr<const SpkFile> spk;
};

// Kept in load order, which is also the order of precedence: later records win. The entry points
// hold the state lock while they use it.
std::vector<Loaded>& loaded()
{
    static std::vector<Loaded> l;
    return l;
}

// Opens a kernel file that is a regular file of at most the size given; signals and
// returns -1 otherwise.
int openKernel(const std::string& path, std::uint64_t& size)
{
    struct stat st{};
    // The type is checked before the open because opening a FIFO for reading could block until a
    // writer appears.
    if (::stat(path.c_str(), &st) != 0) {
        signalError("SPICE(NOSUCHFILE)", "The kernel file '" + path + "' could not be located: " + std::strerror(errno) + ".");
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        signalError("SPICE(NOSUCHFILE)", "The kernel file '" + path + "' is not a regular file.");
        return -1;
    }
    if (std::uint64_t(st.st_size) > kMaxBinaryBytes) {
        signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' is larger than 4 GiB.");
        return -1;
    }
    // On success the descriptor passes to the caller, which must close it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' could not be opened: " + std::strerror(errno) + ".");
        return -1;
    }
    // The size of what was opened: a mapping must not reach past the file's end.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > kMaxBinaryBytes) {
        ::close(fd);
        signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' changed while it was opened.");
        return -1;
    }
    size = std::uint64_t(st.st_size);
    return fd;
}

// Reads from offset 0 with pread, which ignores and leaves alone the descriptor's own position;
// load can therefore read the first 8 bytes and later the whole file through one descriptor.
bool readAll(int fd, const std::string& path, unsigned char* into, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before size bytes, so a file that shrank since fstat counts as
        // a failure and no partial content is used.
        if (n <= 0) {
            signalError("SPICE(FILEREADFAILED)", "The kernel file '" + path + "' could not be read completely.");
            return false;
        }
        got += size_t(n);
    }
    return true;
}

// The whole file, mapped read-only where the system allows (an ephemeris is read where
// it lies instead of being copied into fresh memory), else read.
std::shared_ptr<const unsigned char> fileBytes(int fd, const std::string& path, size_t size)
{
    // mmap refuses a length of zero, and a null result means failure here, so an empty file gets a
    // one-byte buffer.
    if (size == 0)
        return std::shared_ptr<const unsigned char>(new unsigned char[1]{}, std::default_delete<unsigned char[]>());
    // The mapping stays valid after the descriptor is closed; only the deleter's munmap ends it.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED)
        return std::shared_ptr<const unsigned char>(static_cast<const unsigned char*>(map),
                                                    [size](const unsigned char* p) { ::munmap(const_cast<unsigned char*>(p), size); });
    std::shared_ptr<unsigned char> copy(new unsigned char[size], std::default_delete<unsigned char[]>());
    if (!readAll(fd, path, copy.get(), size))
        return nullptr;
    return copy;
}

// Hands over the SPK files in load order; spkRebuildIndex walks them backwards, so of two files
// covering the same body and time the later one answers.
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

// The first 8 bytes choose between the SPK path, a refusal and the text path. A record joins
// loaded() only once its kernel has been accepted, so an early return leaves the list unchanged.
void load(const char* file)
{
    // Trailing blanks are dropped exactly as in unload_c, which finds a record by comparing these
    // strings.
    std::string path(file);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    std::uint64_t fileSize = 0;
    const int fd = openKernel(path, fileSize);
    if (fd < 0)
        return;
    // Closes the descriptor on every way out, exceptions included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const size_t size = size_t(fileSize);
    char headBytes[8] = {};
    // A file shorter than 8 bytes gives a shorter head, which matches no binary word and goes on
    // to the text path.
    const size_t headSize = std::min<size_t>(8, size);
    if (!readAll(fd, path, reinterpret_cast<unsigned char*>(headBytes), headSize))
        return;
    Loaded k;
    k.path = path;
    const std::string head(headBytes, headSize);
    if (head == "DAF/SPK " || head == "NAIF/DAF") {
        // The bytes and size must be set before readSpk, which reads them from the object.
        // Segments in the machine's byte order point straight into those bytes, so the two have to
        // live and die together.
        auto spk = std::make_shared<SpkFile>();
        spk->bytes = fileBytes(fd, path, size);
        spk->size = size;
        if (!spk->bytes || !readSpk(path, *spk))
            return;
        k.spk = std::move(spk);
        // The record goes in first because rebuildSpk collects its files from loaded().
        loaded().push_back(std::move(k));
        rebuildSpk();
        return;
    }
    if (head.compare(0, 4, "DAF/") == 0 || head.compare(0, 4, "DAS/") == 0) {
        signalError("SPICE(UNSUPPORTEDKERNEL)", "The kernel file '" + path + "' is a binary kernel of kind '" + head +
                                                    "'; only SPK files and text kernels are supported.");
        return;
    }
    if (size > kMaxTextBytes) {
        signalError("SPICE(FILEREADFAILED)", "The text kernel '" + path + "' is larger than 16 MiB.");
        return;
    }
    std::vector<unsigned char> bytes(size);
    if (!readAll(fd, path, bytes.data(), size))
        return;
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
            // The refused kernel is not in loaded() yet, so replaying the list restores the
            // earlier contents.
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
    // Searches from the newest record: after loading A, B, A, unloading A removes the third and
    // leaves the first in force. A path that is not loaded is ignored without an error.
    for (auto it = l.rbegin(); it != l.rend(); ++it) {
        if (it->path != path) continue;
        // Copied out because the erase destroys the record it points to.
        const bool text = it->text;
        // A reverse iterator's base() lies one element further on, so the next one's base() is the
        // element itself: for the last of three records, it.base() is the end and
        // std::next(it).base() is index 2.
        l.erase(std::next(it).base());
        if (text) {
            // Variables revert to what the remaining text kernels assign.
            poolClear();
            for (const Loaded& k : l)
                if (k.text) poolApply(k.assignments);
        } else {
            // The index holds its own references to the files, so the erased file's segments stay
            // valid until this rebuild drops them.
            rebuildSpk();
        }
        return;
    }
}

}  // extern "C"
