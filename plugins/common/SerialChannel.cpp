#include "plugins/common/SerialChannel.h"

#include "plugins/common/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

std::string FailureText(const SerialDevice& device, int error)
{
    return device.DisplayName() + ": " + SystemErrorText(error);
}

bool Fail(const SerialDevice& device, SerialStep step, int error, SerialFailure& failure)
{
    failure.step = step;
    failure.error = error;
    failure.device = device.DisplayName();
    failure.text = FailureText(device, error);
    return false;
}

// The reader: waits on the port and the wake-up eventfd; each time bytes are
// there, reads as many as the driver holds and hands them on. Ends when woken,
// on a hang-up (far end closed, device gone) and on any other read error.
void ReadUntilClosed(SerialConnection& connection, int descriptor, int wakeDescriptor,
                     const SerialChannel::Receiver& receiver)
{
    std::vector<std::uint8_t> buffer;
    for (;;) {
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0 || connection.Woken())
            return;
        if (fds[0].revents & POLLNVAL)
            return;
        if (fds[0].revents & POLLIN) {
            int queued = 0;
            if (ioctl(descriptor, FIONREAD, &queued) != 0)
                return;
            buffer.assign(static_cast<std::size_t>(std::max(queued, 1)), 0);
            const ssize_t got = read(descriptor, buffer.data(), buffer.size());
            if (got > 0) {
                receiver(buffer.data(), static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0)
                return; // end of file: hung up
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & (POLLHUP | POLLERR))
            return;
    }
}

} // namespace

std::string SystemErrorText(int error)
{
    char buffer[256];
    // The GNU strerror_r: the text may or may not be in `buffer`.
    return strerror_r(error, buffer, sizeof buffer);
}

SerialConnection::SerialConnection(int descriptor, int wakeDescriptor, std::uint32_t baudRate)
    : descriptor_(descriptor), wakeDescriptor_(wakeDescriptor), baudRate_(baudRate)
{
}

SerialConnection::~SerialConnection()
{
    // Exclusive use would otherwise outlive us while another process keeps
    // the terminal open.
    if (!detached_.load(std::memory_order_acquire))
        ioctl(descriptor_, TIOCNXCL);
    close(descriptor_);
    close(wakeDescriptor_);
}

void SerialConnection::Detach()
{
    Wake();
    if (detached_.exchange(true, std::memory_order_acq_rel))
        return;
    // Woken writes return at once; one still in write() holds the device.
    std::unique_lock writes(writing_, std::defer_lock);
    [[maybe_unused]] const bool alone = writes.try_lock_for(kSerialThreadWait);
    ioctl(descriptor_, TIOCNXCL);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return; // the device then goes with the last holder
    // Atomic: the number never becomes free for another opening.
    dup3(null, descriptor_, O_CLOEXEC);
    close(null);
}

void SerialConnection::Wake()
{
    woken_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // The eventfd stays readable from now on, for every later wait too.
    [[maybe_unused]] const ssize_t written = write(wakeDescriptor_, &one, sizeof one);
}

bool SerialConnection::Write(const void* bytes, std::size_t count)
{
    std::shared_lock writing(writing_);
    if (Woken())
        return false;
    const auto lineTime = baudRate_ > 0 ? std::chrono::milliseconds(count * 10 * 1000 / baudRate_ + 1)
                                        : std::chrono::milliseconds(0);
    const Clock::time_point deadline = Clock::now() + kSerialWriteBound + lineTime;
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        const ssize_t written = write(descriptor_, next, left);
        if (written > 0) {
            next += written;
            left -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return false;
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return false;
        pollfd fds[2] = {{descriptor_, POLLOUT, 0}, {wakeDescriptor_, POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(remaining, 60000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0 || Woken())
            return false;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

SerialChannel::~SerialChannel() { Shutdown(); }

bool SerialChannel::Open(const SerialDevice& device, std::uint32_t baudRate, SerialFailure& failure)
{
    Close();
    {
        std::lock_guard retry(retryMutex_);
        wanted_ = true;
        wantedDevice_ = device;
        wantedRate_ = baudRate;
        lastOpening_ = Clock::now();
    }
    std::lock_guard operation(operationMutex_);
    // Whatever the settings name is looked at before it is opened: opening a
    // file for writing, or a device of another kind, may change something.
    dev_t checked = 0;
    if (const int refused = SerialTerminalCheck(device.path, &checked))
        return Fail(device, SerialStep::Open, refused, failure);

    const int descriptor = open(device.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return Fail(device, SerialStep::Open, errno, failure);
    auto closeWith = [&](SerialStep step, int error) {
        close(descriptor);
        return Fail(device, step, error, failure);
    };
    // The node may have been replaced since it was looked at.
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != checked ||
        !isatty(descriptor))
        return closeWith(SerialStep::Open, ENOTTY);
    // The lock first: TIOCEXCL would outlive a refused opening.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return closeWith(SerialStep::Open, errno == EWOULDBLOCK ? EBUSY : errno);
    if (ioctl(descriptor, TIOCEXCL) != 0)
        return closeWith(SerialStep::Open, errno);

    SerialStep step = SerialStep::Open;
    int error = ConfigureSerialLine(descriptor, baudRate, step);
    if (error == 0)
        error = DropSerialInput(descriptor);
    if (error != 0) {
        ioctl(descriptor, TIOCNXCL);
        return closeWith(step, error);
    }
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int wakeError = errno;
        ioctl(descriptor, TIOCNXCL);
        return closeWith(SerialStep::Open, wakeError);
    }
    auto connection = std::make_shared<SerialConnection>(descriptor, wake, baudRate);
    std::lock_guard lock(connectionMutex_);
    connection_ = std::move(connection);
    hungUp_.store(false, std::memory_order_release);
    return true;
}

bool SerialChannel::StartReader(Receiver receiver)
{
    std::lock_guard operation(operationMutex_);
    std::shared_ptr<SerialConnection> connection = Connection();
    if (!connection || connection->Woken())
        return false;
    if (!readerToken_.try_acquire())
        return false; // a reader that did not end in time still runs
    reader_.Join();   // the earlier reader has ended (it gave the token back)
    connection->readerActive_.store(true, std::memory_order_release);
    const bool started = reader_.Start([this, connection, receiver = std::move(receiver)]() mutable {
        ReadUntilClosed(*connection, connection->descriptor_, connection->wakeDescriptor_, receiver);
        if (!connection->Woken()) {
            connection->hungUp_.store(true, std::memory_order_release);
            hungUp_.store(true, std::memory_order_release);
        }
        connection->readerActive_.store(false, std::memory_order_release);
        // Let go of the descriptor and the receive state before the token:
        // whoever waits for the token may then open the same device again.
        connection.reset();
        receiver = nullptr;
        readerToken_.release();
    });
    if (!started) {
        connection->readerActive_.store(false, std::memory_order_release);
        readerToken_.release();
    }
    return started;
}

void SerialChannel::Cancel()
{
    if (std::shared_ptr<SerialConnection> connection = Connection())
        connection->Wake();
}

void SerialChannel::Close(std::chrono::milliseconds readerWait)
{
    std::lock_guard operation(operationMutex_);
    std::shared_ptr<SerialConnection> connection;
    {
        std::lock_guard lock(connectionMutex_);
        connection = std::move(connection_);
    }
    if (connection)
        connection->Wake();
    WaitForReaders(readerWait);
    if (connection)
        connection->Detach();
}

void SerialChannel::Shutdown()
{
    {
        std::lock_guard retry(retryMutex_);
        wanted_ = false;
    }
    Cancel();
    Close(std::chrono::milliseconds(-1));
}

bool SerialChannel::IsOpen() const
{
    std::lock_guard lock(connectionMutex_);
    return connection_ && !connection_->HungUp();
}

bool SerialChannel::Lost() const
{
    if (hungUp_.load(std::memory_order_acquire))
        return true;
    std::lock_guard lock(connectionMutex_);
    return connection_ && !connection_->ReaderActive();
}

bool SerialChannel::PollReachable(const Opening& open)
{
    SerialDevice device;
    std::uint32_t rate = 0;
    if (ReopenDue(device, rate)) {
        SerialFailure failure;
        open(device, rate, failure);
    }
    return !Lost();
}

bool SerialChannel::ReopenDue(SerialDevice& device, std::uint32_t& baudRate)
{
    if (Receiving())
        return false;
    std::lock_guard retry(retryMutex_);
    const Clock::time_point now = Clock::now();
    if (!wanted_ || now - lastOpening_ < kSerialRetryPeriod)
        return false;
    lastOpening_ = now;
    device = wantedDevice_;
    baudRate = wantedRate_;
    return true;
}

bool SerialChannel::Receiving() const
{
    std::lock_guard lock(connectionMutex_);
    return connection_ && connection_->ReaderActive();
}

std::shared_ptr<SerialConnection> SerialChannel::Connection() const
{
    std::lock_guard lock(connectionMutex_);
    return connection_;
}

bool SerialChannel::WaitForReaders(std::chrono::milliseconds wait)
{
    if (wait.count() < 0)
        readerToken_.acquire();
    else if (!readerToken_.try_acquire_for(wait)) {
        // Still running: keep its handle so the teardown can join it.
        endingReaders_.push_back(std::move(reader_));
        return false;
    }
    reader_.Join();
    for (ModuleThread& ending : endingReaders_)
        ending.Join();
    endingReaders_.clear();
    readerToken_.release();
    return true;
}
