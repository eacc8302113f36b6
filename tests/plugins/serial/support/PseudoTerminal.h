#pragma once
// A pseudo-terminal standing in for a serial device in the plug-in tests.
// The test is the far end (the master) and also keeps one descriptor of the
// device side (the slave), so the terminal outlives the plug-in's closing of
// its own descriptor and the test can stop the device's output. Qt-free.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The slave's line settings as the kernel holds them.
struct LineSettings {
    unsigned iflag = 0, oflag = 0, cflag = 0, lflag = 0;
    std::uint32_t rate = 0; // from the rate constant, or the exact rate with BOTHER
    bool otherRate = false; // BOTHER
    bool exclusive = false; // TIOCEXCL in force
};

class PseudoTerminal {
public:
    // Opens a new pair and sets the slave to a deliberately non-raw state
    // (7 data bits, even parity, two stop bits, flow control, canonical
    // input, 9600) without echo, so a plug-in's set-up is visible.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Valid() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }

    // Exactly `count` bytes from the device's output, or fewer when `limit`
    // passed first.
    Bytes Read(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whatever arrives until nothing more came for `quiet`.
    Bytes ReadUntilQuiet(std::chrono::milliseconds quiet);
    // False when the device side has not taken them all within `limit`.
    bool Write(const Bytes& bytes, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // A far end that never abandons a message halfway, as a controller
    // streaming replies: goes on writing until the device side has taken all
    // of `bytes`, however long it stalls (nobody reading, a reopening), and
    // gives up only once `stop` is set or the device fails. A Write whose
    // limit passes mid-message would splice the next message onto the cut
    // one, which no real controller sends.
    bool WriteWhole(const Bytes& bytes, const std::atomic<bool>& stop);

    // The far end goes away: the device side sees a hang-up.
    void CloseMaster();
    // The device's output stops (nothing is taken) or goes on.
    bool StopOutput();
    bool StartOutput();

    LineSettings Line() const;

private:
    // Writes from bytes[done] on until all are taken, `limit` passes or the
    // device fails (`failed`); the new count taken.
    std::size_t WriteFrom(const Bytes& bytes, std::size_t done, std::chrono::milliseconds limit, bool& failed);

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Another process that opens `path` and holds it locked (flock) until this
// object goes.
class OtherProcessHolder {
public:
    explicit OtherProcessHolder(const std::string& path);
    ~OtherProcessHolder();
    OtherProcessHolder(const OtherProcessHolder&) = delete;
    OtherProcessHolder& operator=(const OtherProcessHolder&) = delete;

    // True once the other process holds the device.
    bool Holding() const { return holding_; }

private:
    pid_t child_ = -1;
    int release_ = -1; // closing it lets the child go
    bool holding_ = false;
};

// "57 03 06 ..." for failure messages.
std::string Hex(const Bytes& bytes);
