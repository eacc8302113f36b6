// The serial channel on pseudo-terminals: set-up, exclusive use, the failing
// steps and their texts, the reader and its end, bounded and woken writes,
// reopening.
#include "PseudoTerminal.h"

#include "plugins/common/SerialChannel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a reader received, for the test thread to wait on.
class Received {
public:
    SerialChannel::Receiver Receiver()
    {
        return [this](const std::uint8_t* bytes, std::size_t count) {
            {
                std::lock_guard lock(mutex_);
                bytes_.insert(bytes_.end(), bytes, bytes + count);
                ++reads_;
            }
            changed_.notify_all();
        };
    }
    Bytes WaitFor(std::size_t count, std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return bytes_.size() >= count; });
        return bytes_;
    }
    Bytes Now()
    {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Bytes bytes_;
    int reads_ = 0;
};

bool EventuallyNotReceiving(const SerialChannel& channel)
{
    for (int i = 0; i < 20000 && channel.Receiving(); ++i)
        std::this_thread::sleep_for(1ms);
    return !channel.Receiving();
}

SerialDevice DeviceOf(const PseudoTerminal& pty) { return {5, pty.SlavePath()}; }

TEST(SerialChannel, RawEightNoneOneAtEveryOfferedRate)
{
    // The Rot2Prog list: four of them have no termios constant.
    const struct {
        std::uint32_t rate;
        bool otherRate;
    } cases[] = {{600, false},    {1200, false},  {2400, false},   {4800, false},  {9600, false},
                 {14400, true},   {19200, false}, {38400, false},  {56000, true},  {57600, false},
                 {115200, false}, {128000, true}, {256000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Valid());
        SerialChannel channel;
        SerialFailure failure;
        ASSERT_TRUE(channel.Open(DeviceOf(pty), c.rate, failure)) << failure.text;
        const LineSettings line = pty.Line();
        EXPECT_EQ(line.rate, c.rate);
        EXPECT_EQ(line.otherRate, c.otherRate);
        EXPECT_EQ(line.cflag & CSIZE, unsigned(CS8));
        EXPECT_EQ(line.cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << "no parity, one stop bit, no RTS/CTS";
        EXPECT_EQ(line.cflag & (CREAD | CLOCAL), unsigned(CREAD | CLOCAL));
        EXPECT_EQ(line.iflag & (IXON | IXOFF | INPCK | ICRNL | ISTRIP), 0u) << "no XON/XOFF, no parity check";
        EXPECT_EQ(line.oflag & OPOST, 0u);
        EXPECT_EQ(line.lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_TRUE(line.exclusive);
        EXPECT_TRUE(channel.IsOpen());
        channel.Close();
        EXPECT_FALSE(channel.IsOpen());
        EXPECT_FALSE(pty.Line().exclusive) << "exclusive use ends with the port";
    }
}

TEST(SerialChannel, FailingStepsNameTheDevice)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    char plain[] = "/tmp/skyvane-plain-XXXXXX";
    const int plainFd = mkstemp(plain);
    ASSERT_GE(plainFd, 0);
    close(plainFd);

    const struct {
        const char* what;
        SerialDevice device;
        std::uint32_t rate;
        SerialStep step;
        std::string text;
    } cases[] = {
        {"missing device", {5, "/dev/skyvane-no-such-tty"}, 600, SerialStep::Open,
         "/dev/skyvane-no-such-tty: No such file or directory"},
        {"port without a device", {13, ""}, 600, SerialStep::Open, "COM13: No such file or directory"},
        {"not a terminal", {5, plain}, 600, SerialStep::Open, std::string(plain) + ": Inappropriate ioctl for device"},
        {"rate 0", DeviceOf(pty), 0, SerialStep::WriteSettings, pty.SlavePath() + ": Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SerialChannel channel;
        SerialFailure failure;
        EXPECT_FALSE(channel.Open(c.device, c.rate, failure));
        EXPECT_EQ(failure.step, c.step);
        EXPECT_EQ(failure.text, c.text);
        EXPECT_FALSE(channel.IsOpen());
        EXPECT_FALSE(channel.StartReader([](const std::uint8_t*, std::size_t) {}));
    }
    unlink(plain);
    EXPECT_FALSE(pty.Line().exclusive) << "a refused opening leaves no exclusive use behind";
}

// A path that is no serial line (a file, a pipe, another device) is refused
// before anything opens it, by the opening and by every retry: opening a file
// for writing and locking it, or opening a device of another kind, could
// change it.
TEST(SerialChannel, WhatIsNoSerialLineIsNeverOpened)
{
    char folderPattern[] = "/tmp/skyvane-serial-XXXXXX";
    ASSERT_NE(mkdtemp(folderPattern), nullptr);
    const std::string folder = folderPattern;
    const std::string file = folder + "/document.skv";
    const std::string fifo = folder + "/fifo";
    {
        const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // (Not /dev/null: every process on the machine opens it.)
    for (const std::string& path : {file, fifo})
        ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0) << path;
    const auto opened = [watch] {
        alignas(inotify_event) char events[4096];
        return read(watch, events, sizeof events) > 0;
    };

    for (const std::string& path : {file, fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        SerialChannel channel;
        SerialFailure failure;
        EXPECT_FALSE(channel.Open({5, path}, 600, failure));
        EXPECT_EQ(failure.step, SerialStep::Open);
        EXPECT_EQ(failure.error, ENOTTY);
        EXPECT_EQ(failure.device, path);
        EXPECT_FALSE(opened());
        // The retries look first too.
        const auto limit = Clock::now() + kSerialRetryPeriod * 10;
        int retries = 0;
        while (retries == 0 && Clock::now() < limit) {
            channel.PollReachable([&](const SerialDevice& d, std::uint32_t r, SerialFailure& f) {
                ++retries;
                return channel.Open(d, r, f);
            });
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(retries, 1);
        EXPECT_FALSE(opened()) << "a retry opened it";
    }
    close(watch);
    std::filesystem::remove_all(folder);
}

TEST(SerialChannel, DeviceHeldElsewhereIsBusy)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    {
        OtherProcessHolder holder(pty.SlavePath());
        ASSERT_TRUE(holder.Holding());
        SerialChannel channel;
        SerialFailure failure;
        EXPECT_FALSE(channel.Open(DeviceOf(pty), 600, failure));
        EXPECT_EQ(failure.step, SerialStep::Open);
        EXPECT_EQ(failure.error, EBUSY);
        EXPECT_EQ(failure.text, pty.SlavePath() + ": Device or resource busy");
    }
    // Two channels of this process: the second is refused too.
    SerialChannel first, second;
    SerialFailure failure;
    ASSERT_TRUE(first.Open(DeviceOf(pty), 600, failure)) << failure.text;
    EXPECT_FALSE(second.Open(DeviceOf(pty), 600, failure));
    EXPECT_EQ(failure.text, pty.SlavePath() + ": Device or resource busy");
    first.Close();
    EXPECT_TRUE(second.Open(DeviceOf(pty), 600, failure)) << failure.text;
}

TEST(SerialChannel, ReaderHandsOnEveryByteInOrder)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    // Outlive the channel, whose reader calls into them.
    Received received;
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 9600, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader(received.Receiver()));
    EXPECT_TRUE(channel.Receiving());
    EXPECT_FALSE(channel.StartReader(received.Receiver())) << "one reader per port";

    // NUL, CR, LF, XON/XOFF and 0xFF pass untouched in raw mode.
    Bytes sent;
    for (int i = 0; i < 2000; ++i)
        sent.push_back(static_cast<std::uint8_t>(i * 7));
    sent.insert(sent.end(), {0x00, 0x0D, 0x0A, 0x11, 0x13, 0xFF});
    for (std::size_t at = 0; at < sent.size(); at += 333)
        ASSERT_TRUE(pty.Write(Bytes(sent.begin() + at, sent.begin() + std::min(at + 333, sent.size()))));
    EXPECT_EQ(received.WaitFor(sent.size()), sent);
}

TEST(SerialChannel, HangUpEndsTheReaderAndCountsAsClosed)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    // Outlive the channel, whose reader calls into them.
    Received received;
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 600, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader(received.Receiver()));
    ASSERT_TRUE(pty.Write({1, 2, 3}));
    EXPECT_EQ(received.WaitFor(3).size(), 3u);

    EXPECT_TRUE(channel.IsOpen());
    EXPECT_FALSE(channel.Lost());
    pty.CloseMaster();
    EXPECT_TRUE(EventuallyNotReceiving(channel));
    // Apply's rule then opens it again; the connection stays until then.
    EXPECT_FALSE(channel.IsOpen()) << "a device that hung up counts as closed";
    EXPECT_TRUE(channel.Lost());
    ASSERT_TRUE(channel.Connection());
    EXPECT_FALSE(channel.Connection()->Write("x", 1)) << "the far end is gone";
}

// A port that hung up, or could not be opened, is due for another opening
// of the same device and rate once a retry period has passed since the last
// opening, and only then; a receiving port and a shut one never are.
TEST(SerialChannel, ReopeningIsDueOncePerPeriodAfterAHangUpOrAFailedOpening)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    Received received;
    SerialChannel channel;
    SerialDevice device;
    std::uint32_t rate = 0;
    EXPECT_FALSE(channel.ReopenDue(device, rate)) << "never opened";
    SerialFailure failure;
    // Taken before the opening, which starts the period: the check below
    // must not count the reader's start-up on a slow machine.
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 1200, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader(received.Receiver()));
    const auto waitDue = [&] {
        const auto limit = std::chrono::steady_clock::now() + kSerialRetryPeriod * 10;
        while (!channel.ReopenDue(device, rate) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::chrono::steady_clock::now() < limit;
    };
    pty.CloseMaster();
    ASSERT_TRUE(EventuallyNotReceiving(channel));
    ASSERT_TRUE(waitDue());
    EXPECT_GE(std::chrono::steady_clock::now() - opened, kSerialRetryPeriod);
    EXPECT_EQ(device.path, pty.SlavePath());
    EXPECT_EQ(rate, 1200u);
    EXPECT_FALSE(channel.ReopenDue(device, rate)) << "once per period";

    // A failed opening is tried again too.
    const SerialDevice gone{5, "/nonexistent/skyvane-tty"};
    EXPECT_FALSE(channel.Open(gone, 600, failure));
    EXPECT_FALSE(channel.ReopenDue(device, rate)) << "the period counts from this opening";
    ASSERT_TRUE(waitDue());
    EXPECT_EQ(device.path, gone.path);
    EXPECT_EQ(device.number, 5);
    EXPECT_EQ(rate, 600u);

    channel.Shutdown();
    EXPECT_FALSE(channel.ReopenDue(device, rate)) << "a shut port is left alone";
}

TEST(SerialChannel, ReopeningStartsAFreshReaderAndDropsOldInput)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    // Outlive the channel, whose reader calls into them.
    Received first;
    Received second;
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 600, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader(first.Receiver()));
    const auto firstConnection = channel.Connection();

    channel.Close();
    ASSERT_TRUE(pty.Write({0xAA, 0xBB})); // arrives while nobody reads
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 600, failure)) << failure.text;
    EXPECT_NE(channel.Connection(), firstConnection);
    EXPECT_TRUE(firstConnection->Woken());
    EXPECT_FALSE(firstConnection->ReaderActive());
    ASSERT_TRUE(channel.StartReader(second.Receiver()));
    ASSERT_TRUE(pty.Write({0x01}));
    EXPECT_EQ(second.WaitFor(1), Bytes({0x01}));
    EXPECT_TRUE(first.Now().empty());

    // Opening an open channel closes it first (same device: no busy refusal).
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 1200, failure)) << failure.text;
    EXPECT_EQ(pty.Line().rate, 1200u);
}

TEST(SerialChannel, WritesReachTheFarEnd)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 115200, failure)) << failure.text;
    const auto connection = channel.Connection();
    ASSERT_TRUE(connection->WriteString("AZ=123\r"));
    const Bytes nul = {0x00, 0x0A, 0x0D};
    ASSERT_TRUE(connection->Write(nul.data(), nul.size()));
    EXPECT_EQ(pty.Read(10), Bytes({'A', 'Z', '=', '1', '2', '3', '\r', 0x00, 0x0A, 0x0D}));
}

// A device that takes nothing: the write gives up after its bound.
TEST(SerialChannel, StalledWriteFailsAfterItsBound)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 9600, failure)) << failure.text;
    ASSERT_TRUE(pty.StopOutput());
    const auto start = Clock::now();
    EXPECT_FALSE(channel.Connection()->Write("W0000", 5));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, kSerialWriteBound);
    EXPECT_LT(took, kSerialWriteBound + 20s) << "the bound is not infinite";
    ASSERT_TRUE(pty.StartOutput());
    EXPECT_TRUE(channel.Connection()->Write("ok", 2));
    EXPECT_EQ(pty.Read(2), Bytes({'o', 'k'})) << "the failed bytes were never taken";
}

TEST(SerialChannel, CancelReleasesAStalledWriterAndTheReader)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    // Outlive the channel, whose reader calls into them.
    Received received;
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(pty), 600, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader(received.Receiver()));
    ASSERT_TRUE(pty.StopOutput());
    // Long enough for a bound far beyond the test's patience at 600 baud.
    const std::string big(100000, 'x');
    bool written = true;
    std::thread writer([&] { written = channel.Connection()->WriteString(big); });
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    channel.Cancel();
    writer.join();
    EXPECT_FALSE(written);
    EXPECT_LT(Clock::now() - start, kSerialWriteBound) << "woken, not timed out";
    EXPECT_TRUE(EventuallyNotReceiving(channel));
    EXPECT_FALSE(channel.Connection()->Write("x", 1)) << "a woken connection writes nothing";
    channel.Shutdown();
    EXPECT_FALSE(channel.IsOpen());
}

TEST(SerialChannel, ShutdownWaitsForAReaderInsideItsReceiver)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    // Outlive the channel, whose reader calls into them.
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false, release = false, finished = false;
    auto channel = std::make_unique<SerialChannel>();
    SerialFailure failure;
    ASSERT_TRUE(channel->Open(DeviceOf(pty), 600, failure)) << failure.text;
    ASSERT_TRUE(channel->StartReader([&](const std::uint8_t*, std::size_t) {
        std::unique_lock lock(mutex);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        finished = true;
    }));
    ASSERT_TRUE(pty.Write({1}));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return inside; }));
    }
    std::thread releaser([&] {
        std::this_thread::sleep_for(200ms);
        std::lock_guard lock(mutex);
        release = true;
        cv.notify_all();
    });
    channel->Shutdown();
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(finished) << "the teardown returned while the reader still ran";
    }
    releaser.join();
}

// A reader that has not ended when the opening's wait runs out: the port is
// opened without a reader, and the next opening starts one again.
TEST(SerialChannel, ReopenWithAReaderThatDoesNotEndInTime)
{
    PseudoTerminal a, b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    // Outlive the channel, whose reader calls into them.
    std::mutex mutex;
    std::condition_variable cv;
    bool inside = false, release = false;
    Received received;
    SerialChannel channel;
    SerialFailure failure;
    ASSERT_TRUE(channel.Open(DeviceOf(a), 600, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader([&](const std::uint8_t*, std::size_t) {
        std::unique_lock lock(mutex);
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    }));
    ASSERT_TRUE(a.Write({1}));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return inside; }));
    }
    channel.Close(10ms);
    ASSERT_TRUE(channel.Open(DeviceOf(b), 600, failure)) << failure.text;
    EXPECT_FALSE(channel.StartReader(received.Receiver()));
    EXPECT_FALSE(channel.Receiving());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(channel.Open(DeviceOf(b), 600, failure)) << failure.text;
    ASSERT_TRUE(channel.StartReader(received.Receiver()));
    ASSERT_TRUE(b.Write({7}));
    EXPECT_EQ(received.WaitFor(1), Bytes({7}));
}

} // namespace
