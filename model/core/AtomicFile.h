#pragma once
// Files written whole: the bytes go to a new file beside the target, are
// flushed to disk and take the target's place in one rename, so a reader finds
// the old file or the new one, never a part of either. Every file the program
// writes whole goes through here.
//
// The permissions are set on the open descriptor before anything is written.
// The process's file-creation mask is read from /proc/self/status and never
// changed: umask() cannot read it without setting it, and a file another
// thread made in between would get the mask of the moment.
//
// A path that is a symbolic link (or a chain of them) is written where the
// chain ends: the temporary file is made in that file's folder and renamed
// over it, so the link stays a link and the file it names gets the content.
// A link whose end does not exist (ENOENT) or a chain that loops or runs
// past 40 links (ELOOP) is refused before anything is written.
//
// Thread safety: an AtomicFile belongs to one thread; different objects, and
// WriteFileAtomically, may be used from any threads at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

// The process's file-creation mask, without changing it; 022 where the
// kernel does not say (no /proc, or a kernel older than 4.7).
mode_t FileCreationMask();

// How a whole-file read ended.
struct FileReadResult {
    int error = 0;          // errno of the failing stat, open or read (ENOENT: nothing there)
    mode_t notRegular = 0;  // the type bits (S_IFDIR, S_IFIFO, S_IFCHR, ...) of a path that is no regular file
    bool tooLarge = false;  // more than the bound, by its size or by what the read found
    bool Ok() const { return error == 0 && notRegular == 0 && !tooLarge; }
};

// A whole regular file's bytes as they are, at most maxBytes of them, read
// through interruptions by signals (the program catches its end signals).
// A path that is no regular file (a folder, a named pipe, a device, a
// socket) is refused before it is opened for reading, and the opening never
// waits: a named pipe put there meanwhile is opened without blocking and
// refused by what the open descriptor is. A file larger than maxBytes is
// refused by its size before a byte is read, and one that grows past it is
// refused as soon as the read finds more: no read goes further. bytes holds
// what was read (nothing when refused before reading). Files that say
// nothing of their size (those of /proc) are read to their end, within the
// bound.
FileReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& bytes);

// A whole file's bytes in the memory they were read into, which is neither
// filled before the read nor copied after it (a file of many megabytes is
// read in one pass over its memory). Movable; the bytes stay where they are.
class FileBytes {
public:
    std::string_view View() const { return {data_.get(), size_}; }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    friend FileReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, FileBytes& bytes);
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};
// ReadRegularFile into such memory, with the same checks and results.
FileReadResult ReadRegularFile(const std::string& path, uint64_t maxBytes, FileBytes& bytes);
// The same into memory the caller manages (a parser that takes the buffer
// over): room(size, kept) returns a place for size bytes that holds the kept
// bytes read so far in front, or null when there is no memory (the read then
// ends with ENOMEM); what was read is the first `read` bytes of the last
// place given.
using FileReadRoom = std::function<char*(size_t size, size_t kept)>;
FileReadResult ReadRegularFileInto(const std::string& path, uint64_t maxBytes, const FileReadRoom& room, size_t& read);

// What a file of those type bits is, for a message: "a folder", "a named
// pipe", ... (from the string table).
std::string FileTypeText(mode_t type);

struct AtomicWriteOptions {
    // A new file's permissions, less the file-creation mask unless told not to.
    mode_t newMode = 0666;
    bool honourMask = true;
    // A file that is replaced keeps its permissions (and the limit below).
    bool keepMode = false;
    // Bits never given, whatever the rules above say (0600: the owner's alone).
    mode_t limit = 07777;
    // The temporary file: hidden ".<name>.<random>" beside the target;
    // "<name>.tmp-<pid>-<n>", the form the stores clean up after a crash; or
    // hidden ".<name>.saving-<random>", locked (flock) by its writer from
    // the moment it is made until it has taken the target's place, whose
    // writers first remove the ones of the same target that no writer holds
    // (left by a writer killed during its save; a live one, of this process
    // or another, holds its lock, as does one on another computer where the
    // file system shares locks; where it has none, nothing is removed).
    // Only the target's own are looked at: the exact name, a regular file,
    // the writer's owner.
    enum class Temporary { Hidden, Numbered, Locked } temporary = Temporary::Hidden;
    // Also flushes the folder's entry after the rename.
    bool syncFolder = false;
};

class AtomicFile {
public:
    // Makes the temporary file; Error() says why when it could not.
    explicit AtomicFile(std::string path, const AtomicWriteOptions& options = {});
    // Without Commit the temporary file goes and the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything failed (the first errno stays in Error()).
    bool Write(std::string_view bytes);
    // Flushes, closes and renames over the target; false (and the temporary
    // file removed) on any failure so far.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    int Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // The file replaced: Path(), or where its symbolic links lead.
    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }

private:
    std::string path_;
    std::string target_;
    std::string temporary_;
    AtomicWriteOptions options_;
    int fd_ = -1;
    // Temporary::Locked: a second descriptor of the temporary that keeps
    // its lock from when fd_ is closed until the rename is done.
    int lockFd_ = -1;
    int error_ = 0;
};

// The file a write of `path` replaces: the end of its chain of symbolic
// links (a relative link read from its own folder), or path itself when it is
// no link or does not exist yet. 0, or the errno that refuses the write:
// ENOENT for a link whose end is missing, ELOOP for a loop or a chain of more
// than 40 links.
int ResolveWriteTarget(const std::string& path, std::string& target);

// Flushes the entry of `path` in its folder (after a rename); a failure loses
// nothing the file system does not already hold, so it is not reported.
void SyncFolderOf(const std::string& path);

// The whole file at once; 0 or the errno of the first failure.
int WriteFileAtomically(const std::string& path, std::string_view contents, const AtomicWriteOptions& options = {});
