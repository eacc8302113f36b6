#include "model/core/AtomicFile.h"

#include "model/core/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t kUsualMask = 022;
// Far more than the process status ever holds.
constexpr uint64_t kMaxStatusBytes = 1 << 20;

// The octal number after "Umask:" in the text of /proc/self/status.
bool ParseStatusUmask(std::string_view status, mode_t& mask)
{
    constexpr std::string_view kKey = "Umask:";
    std::size_t at = 0;
    while (at < status.size()) {
        const std::size_t end = std::min(status.find('\n', at), status.size());
        const std::string_view line = status.substr(at, end - at);
        if (line.starts_with(kKey)) {
            mode_t value = 0;
            bool digits = false;
            for (const char c : line.substr(kKey.size())) {
                if (c == ' ' || c == '\t') {
                    if (digits)
                        break;
                    continue;
                }
                if (c < '0' || c > '7')
                    return false;
                value = static_cast<mode_t>(value * 8 + static_cast<mode_t>(c - '0'));
                digits = true;
                if (value > 0777)
                    return false;
            }
            mask = value;
            return digits;
        }
        at = end + 1;
    }
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Links followed before the chain counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

int CreateHidden(const std::string& path, std::string& temporary)
{
    const std::string name = std::filesystem::path(path).filename().string();
    temporary = FolderOf(path) + "/." + name + ".XXXXXX";
    return ::mkostemp(temporary.data(), O_CLOEXEC);
}

int CreateNumbered(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned long> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// ".<name>.saving-" and mkostemp's six characters.
constexpr std::string_view kLockedInfix = ".saving-";
constexpr std::size_t kRandomChars = 6;

std::string LockedPrefix(const std::string& path)
{
    std::string prefix(1, '.');
    prefix += std::filesystem::path(path).filename().string();
    prefix += kLockedInfix;
    return prefix;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name still names the open file (no one removed it meanwhile).
bool NamesDescriptor(const std::string& path, int fd)
{
    struct stat named {};
    struct stat opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && SameFile(named, opened);
}

// Removes the locked temporaries of `path` no writer holds: a writer locks
// its own before writing a byte and keeps the lock until the rename, so one
// whose lock can be taken belongs to a writer that is gone.
void RemoveAbandonedTemporaries(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = LockedPrefix(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const uid_t owner = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + kRandomChars || !name.starts_with(prefix))
            continue;
        const std::string_view random = name.substr(prefix.size());
        if (!std::all_of(random.begin(), random.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }))
            continue;
        const std::string candidate = folder + "/" + std::string(name);
        struct stat named {};
        if (::lstat(candidate.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != owner)
            continue;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // Unlocked: no writer is left. The name is checked again, held
        // under the lock: a writer's new temporary never takes a used name.
        if (::fstat(fd, &opened) == 0 && SameFile(named, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            NamesDescriptor(candidate, fd))
            ::unlink(candidate.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// A locked temporary: made, then locked, then checked to be still there (a
// remover may have taken it between the making and the lock). lockFd: a
// second descriptor that holds the lock, or -1 where the file system has no
// locks (the file is then written as a Hidden one).
int CreateLocked(const std::string& path, std::string& temporary, int& lockFd)
{
    lockFd = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = FolderOf(path) + "/" + LockedPrefix(path) + std::string(kRandomChars, 'X');
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                // A remover holds it and takes it away.
                ::close(fd);
                continue;
            }
            return fd;
        }
        if (!NamesDescriptor(temporary, fd)) {
            ::close(fd);
            continue;
        }
        lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

mode_t ModeFor(const std::string& path, const AtomicWriteOptions& options)
{
    struct stat old {};
    mode_t mode = 0;
    if (options.keepMode && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    else
        mode = options.newMode & (options.honourMask ? ~FileCreationMask() : 07777);
    return mode & options.limit;
}

} // namespace

int ResolveWriteTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            // A path that is no link names the new file itself (the write
            // reports any other failure); a link whose end is missing would
            // put the file somewhere the user did not choose.
            return hops == 0 ? 0 : errno;
        }
        if (!S_ISLNK(info.st_mode))
            return 0;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(target, error);
        if (error)
            return error.value();
        target = link.is_absolute() ? link.string() : (std::filesystem::path(FolderOf(target)) / link).string();
    }
    return ELOOP;
}

void SyncFolderOf(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

FileReadResult ReadRegularFileInto(const std::string& path, uint64_t maxBytes, const FileReadRoom& room, size_t& read)
{
    FileReadResult result;
    read = 0;
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(named.st_mode)) {
        result.notRegular = named.st_mode & S_IFMT;
        return result;
    }
    if (static_cast<uint64_t>(named.st_size) > maxBytes) {
        result.tooLarge = true;
        return result;
    }
    // Without blocking: what the name stands for may have changed since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        result.error = errno;
        ::close(fd);
        return result;
    }
    if (!S_ISREG(opened.st_mode)) {
        result.notRegular = opened.st_mode & S_IFMT;
        ::close(fd);
        return result;
    }
    if (static_cast<uint64_t>(opened.st_size) > maxBytes) {
        result.tooLarge = true;
        ::close(fd);
        return result;
    }
    // Read into its final place: the size known, one byte more to see the
    // end; never more than one byte past the bound. The bytes pass through
    // a small buffer that stays in the cache: the system's copy straight
    // into megabytes of memory not touched lately took several times as
    // long as the process's own copy from there (a 4.5 MB file, measured:
    // 6 ms against 1.1 ms).
    const uint64_t bound = maxBytes + 1;
    uint64_t size = std::min<uint64_t>(static_cast<uint64_t>(opened.st_size) + 1, bound);
    char* place = room(static_cast<size_t>(size), 0);
    char chunk[65536];
    while (place) {
        if (read == size) {
            // Grown meanwhile, or a file that says nothing of its size.
            size = std::min<uint64_t>(size + std::max<uint64_t>(size / 2, 65536), bound);
            place = room(static_cast<size_t>(size), read);
            if (!place)
                break;
        }
        const ssize_t n = ::read(fd, chunk, static_cast<size_t>(std::min<uint64_t>(size - read, sizeof chunk)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = errno;
            break;
        }
        if (n == 0)
            break;
        std::memcpy(place + read, chunk, static_cast<size_t>(n));
        read += static_cast<size_t>(n);
        if (read > maxBytes) {
            result.tooLarge = true;
            break;
        }
    }
    if (!place)
        result.error = ENOMEM;
    ::close(fd);
    return result;
}

FileReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    size_t read = 0;
    const FileReadResult result = ReadRegularFileInto(path, maxBytes, [&bytes](size_t size, size_t) {
        bytes.resize(size);
        return bytes.data();
    }, read);
    bytes.resize(read);
    return result;
}

FileReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, FileBytes& bytes)
{
    bytes.data_.reset();
    bytes.size_ = 0;
    size_t read = 0;
    const FileReadResult result = ReadRegularFileInto(path, maxBytes, [&bytes](size_t size, size_t kept) {
        // Left unfilled: the read writes every byte that counts.
        std::unique_ptr<char[]> place = std::make_unique_for_overwrite<char[]>(size);
        if (kept != 0)
            std::memcpy(place.get(), bytes.data_.get(), kept);
        bytes.data_ = std::move(place);
        return bytes.data_.get();
    }, read);
    bytes.size_ = read;
    return result;
}

std::string FileTypeText(mode_t type)
{
    switch (type & S_IFMT) {
    case S_IFDIR: return LoadStringText(IDS_FILE_TYPE_FOLDER);
    case S_IFIFO: return LoadStringText(IDS_FILE_TYPE_PIPE);
    case S_IFCHR: return LoadStringText(IDS_FILE_TYPE_CHARACTER_DEVICE);
    case S_IFBLK: return LoadStringText(IDS_FILE_TYPE_BLOCK_DEVICE);
    case S_IFSOCK: return LoadStringText(IDS_FILE_TYPE_SOCKET);
    default: return LoadStringText(IDS_FILE_TYPE_SPECIAL);
    }
}

mode_t FileCreationMask()
{
    // What could be read counts: the mask's line comes early.
    std::string status;
    ReadRegularFile("/proc/self/status", kMaxStatusBytes, status);
    mode_t mask = kUsualMask;
    return ParseStatusUmask(status, mask) ? mask : kUsualMask;
}

AtomicFile::AtomicFile(std::string path, const AtomicWriteOptions& options)
    : path_(std::move(path)), options_(options)
{
    if (path_.empty() || std::filesystem::path(path_).filename().empty()) {
        error_ = ENOENT;
        return;
    }
    // Written where a symbolic link points, the link left as it is.
    error_ = ResolveWriteTarget(path_, target_);
    if (error_ != 0)
        return;
    // Made owner-only: nobody else may open it before its mode is set.
    switch (options_.temporary) {
    case AtomicWriteOptions::Temporary::Hidden: fd_ = CreateHidden(target_, temporary_); break;
    case AtomicWriteOptions::Temporary::Numbered: fd_ = CreateNumbered(target_, temporary_); break;
    case AtomicWriteOptions::Temporary::Locked:
        RemoveAbandonedTemporaries(target_);
        fd_ = CreateLocked(target_, temporary_, lockFd_);
        break;
    }
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    if (::fchmod(fd_, ModeFor(target_, options_)) != 0)
        error_ = errno;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Write(std::string_view bytes)
{
    std::size_t done = 0;
    while (fd_ >= 0 && error_ == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    return fd_ >= 0 && error_ == 0;
}

bool AtomicFile::Commit()
{
    if (fd_ < 0)
        return false;
    // Some file systems cannot flush (EINVAL); their data is as safe as it gets.
    if (error_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL)
        error_ = errno;
    if (::close(fd_) != 0 && error_ == 0)
        error_ = errno;
    fd_ = -1;
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        error_ = errno;
    if (error_ != 0)
        ::unlink(temporary_.c_str());
    // Unlocked only once its name is gone.
    if (lockFd_ >= 0)
        ::close(std::exchange(lockFd_, -1));
    if (error_ != 0)
        return false;
    if (options_.syncFolder)
        SyncFolderOf(target_);
    return true;
}

void AtomicFile::Discard()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    if (lockFd_ >= 0)
        ::close(std::exchange(lockFd_, -1));
}

int WriteFileAtomically(const std::string& path, std::string_view contents, const AtomicWriteOptions& options)
{
    AtomicFile file(path, options);
    if (file.Write(contents))
        file.Commit();
    return file.Error();
}
