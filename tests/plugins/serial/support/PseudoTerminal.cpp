/*
 * Plays the far end of a serial line for tests, and can have a second process lock the device. The
 * constructor opens both ends of a pseudo-terminal; reads and writes then go through the
 * non-blocking master, with poll and deadlines bounding each wait. The slave descriptor serves to
 * control output flow and to read back the line settings, which belong to the terminal and so show
 * what another descriptor has set.
 */
#include "PseudoTerminal.h"

// The kernel's termios2 (also for rates without a constant); not <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Rate constants are codes, not numbers of baud, hence the table. A code not listed gives 0.
std::uint32_t RateOfConstant(unsigned code)
{
    struct {
        unsigned code;
        std::uint32_t rate;
    } constexpr kRates[] = {{B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},
                            {B4800, 4800},   {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
                            {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    for (const auto& r : kRates)
        if (r.code == code)
            return r.rate;
    return 0;
}

} // namespace

// The slave can be opened only after unlockpt. An early return leaves slave_ at -1, so Valid() is
// false, and the destructor still closes the master.
PseudoTerminal::PseudoTerminal()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return;
    slavePath_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return;
    // Read and WriteFrom depend on this: a blocking master could hold them past their limit.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    struct termios2 tio {};
    ioctl(slave_, TCGETS2, &tio);
    tio.c_iflag |= IXON | IXOFF | INPCK | ICRNL;
    tio.c_oflag |= OPOST;
    tio.c_lflag |= ICANON;
    // With echo on, whatever the test writes would come back to it as if the device had sent it.
    tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL);
    // Size and rate are fields of several bits, so they are cleared before new values are ORed in.
    tio.c_cflag &= ~(CSIZE | CBAUD | CLOCAL);
    tio.c_cflag |= CS7 | PARENB | CSTOPB | CRTSCTS | B9600;
    tio.c_ispeed = tio.c_ospeed = 9600;
    ioctl(slave_, TCSETS2, &tio);
}

// Stopped output is a state of the terminal, not of one descriptor, so it is released before
// closing.
PseudoTerminal::~PseudoTerminal()
{
    StartOutput();
    if (slave_ >= 0)
        close(slave_);
    CloseMaster();
}

Bytes PseudoTerminal::Read(std::size_t count, std::chrono::milliseconds limit)
{
    Bytes got;
    const Clock::time_point deadline = Clock::now() + limit;
    while (got.size() < count && master_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd{master_, POLLIN, 0};
        // Timeout or interruption: the deadline check above decides whether to go on.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0)
            continue;
        std::uint8_t buffer[256];
        // Never asks for more than is still missing, so later bytes stay queued for the next Read.
        const std::size_t want = std::min(sizeof buffer, count - got.size());
        const ssize_t n = read(master_, buffer, want);
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            // EIO while no one has the device open: wait a little and retry.
            usleep(1000);
    }
    return got;
}

// Each Read is one window of `quiet`, and the first empty window ends the loop. With 100 ms and a
// single byte at 60 ms, it returns after about 200 ms.
Bytes PseudoTerminal::ReadUntilQuiet(std::chrono::milliseconds quiet)
{
    Bytes got;
    for (;;) {
        Bytes more = Read(4096, quiet);
        if (more.empty())
            return got;
        got.insert(got.end(), more.begin(), more.end());
    }
}

bool PseudoTerminal::Write(const Bytes& bytes, std::chrono::milliseconds limit)
{
    bool failed = false;
    return WriteFrom(bytes, 0, limit, failed) == bytes.size();
}

bool PseudoTerminal::WriteWhole(const Bytes& bytes, const std::atomic<bool>& stop)
{
    using namespace std::chrono_literals;
    std::size_t done = 0;
    bool failed = false;
    // `done` carries over between rounds, so no byte is repeated or skipped.
    while (done < bytes.size() && !failed && !stop.load())
        done = WriteFrom(bytes, done, 10ms, failed); // short rounds, so stop is seen
    return done == bytes.size();
}

// Returns the total taken, counting the `done` passed in, not just this call's share.
std::size_t PseudoTerminal::WriteFrom(const Bytes& bytes, std::size_t done, std::chrono::milliseconds limit,
                                      bool& failed)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (done < bytes.size()) {
        if (Clock::now() >= deadline)
            return done;
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A full queue (EAGAIN) is waited out below; other errors, such as EBADF after
        // CloseMaster, end the writing.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            failed = true;
            return done;
        }
        pollfd fd{master_, POLLOUT, 0};
        poll(&fd, 1, 10);
    }
    return done;
}

// Resetting to -1 makes a second call harmless, including the destructor's, and lets Read return
// at once.
void PseudoTerminal::CloseMaster()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

bool PseudoTerminal::StopOutput() { return slave_ >= 0 && ioctl(slave_, TCXONC, TCOOFF) == 0; }
bool PseudoTerminal::StartOutput() { return slave_ >= 0 && ioctl(slave_, TCXONC, TCOON) == 0; }

LineSettings PseudoTerminal::Line() const
{
    LineSettings line;
    struct termios2 tio {};
    if (ioctl(slave_, TCGETS2, &tio) != 0)
        return line;
    line.iflag = tio.c_iflag;
    line.oflag = tio.c_oflag;
    line.cflag = tio.c_cflag;
    line.lflag = tio.c_lflag;
    line.otherRate = (tio.c_cflag & CBAUD) == BOTHER;
    // BOTHER means that the rate is in c_ospeed; otherwise the constant is looked up.
    line.rate = line.otherRate ? tio.c_ospeed : RateOfConstant(tio.c_cflag & CBAUD);
    int exclusive = 0;
    line.exclusive = ioctl(slave_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    return line;
}

// The child reports over `ready` whether it got the lock, then blocks on `release` until the
// parent's end closes.
OtherProcessHolder::OtherProcessHolder(const std::string& path)
{
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        // Only async-signal-safe calls here.
        close(ready[0]);
        // Its own copy of the write end would keep the child from ever seeing end of file.
        close(release[1]);
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
        [[maybe_unused]] ssize_t w = write(ready[1], &ok, 1);
        char c;
        [[maybe_unused]] ssize_t r = read(release[0], &c, 1); // returns when the parent closes its end
        _exit(0);
    }
    // Must precede the read below, which otherwise would not end if the child died without
    // reporting.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = '0';
    if (child_ > 0 && read(ready[0], &ok, 1) == 1)
        holding_ = ok == '1';
    close(ready[0]);
}

OtherProcessHolder::~OtherProcessHolder()
{
    // Closing comes before waitpid, or both processes would wait for each other.
    if (release_ >= 0)
        close(release_);
    if (child_ > 0) {
        int status = 0;
        waitpid(child_, &status, 0);
    }
}

std::string Hex(const Bytes& bytes)
{
    std::string text;
    // Two digits, a space and the terminating zero.
    char part[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}
