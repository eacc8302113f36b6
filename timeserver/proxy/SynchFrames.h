#pragma once
// The frames in which the client and the time server (chronolink) talk over
// the server's standard input and output. Both sides link this codec; the
// "Time server frames" section of docs/HELPER-FRAMES.md documents the layout.
//
// A frame is a u32 little-endian payload length (1 to 65,536) and the payload:
// a type byte and the type's fields. Integers are little-endian, f64 is the
// IEEE 754 bit pattern as a u64, a text is a u32 byte count and at most 4,096
// bytes of well-formed UTF-8. A payload must hold exactly its fields.
//
// The server may run as root: every check here happens before a field is
// used, and the reader never allocates more than one bounded payload.
//
// Thread safety: free functions on values; a FrameReader belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace synchwire {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::uint32_t kMaxPayload = 65536;
inline constexpr std::uint32_t kMaxText = 4096;

enum class FrameType : std::uint8_t {
    Hello = 1,        // server -> client, first frame: u32 version, u8 privileged (0 or 1)
    Call = 2,         // client -> server: u32 call id, text server, i32 set flag
    Return = 3,       // server -> client: u32 call id, i32 HRESULT
    SyncPassed = 4,   // server -> client: the sync times below
    SyncChecked = 5,  // server -> client: the sync times below
    SyncFailed = 6,   // server -> client: i32 code, text
};

struct HelloFrame {
    std::uint32_t version = kProtocolVersion;
    bool privileged = false;  // the server can set the clock (holds CAP_SYS_TIME)
};

struct CallFrame {
    std::uint32_t callId = 0;
    std::string server;  // UTF-8
    std::int32_t setTime = 0;
};

struct ReturnFrame {
    std::uint32_t callId = 0;
    std::int32_t result = 0;
};

// u8 leap indicator, u8 stratum, T1-T4 as u64 NTP values, f64 delay, f64 offset.
struct SyncTimes {
    std::uint8_t leapIndicator = 0;
    std::uint8_t stratum = 0;
    std::uint64_t originateTime = 0;
    std::uint64_t receiveTime = 0;
    std::uint64_t transmitTime = 0;
    std::uint64_t destinationTime = 0;
    double delay = 0;
    double offset = 0;
};
struct SyncPassedFrame : SyncTimes {};
struct SyncCheckedFrame : SyncTimes {};

struct SyncFailedFrame {
    std::int32_t code = 0;
    std::string text;  // UTF-8
};

using Frame = std::variant<HelloFrame, CallFrame, ReturnFrame, SyncPassedFrame, SyncCheckedFrame, SyncFailedFrame>;

FrameType TypeOf(const Frame& frame);

// The text cut to at most 4,096 bytes at a character boundary (for texts that
// the sender composes, such as a failure naming the server).
std::string ClampText(std::string text);

// Appends the whole frame (header and payload). False, with `out` unchanged,
// when a text is longer than 4,096 bytes or not well-formed UTF-8.
bool EncodeFrame(const Frame& frame, std::vector<std::uint8_t>& out);

enum class DecodeStatus {
    Ok,
    Incomplete,     // more bytes are needed (a stream may still bring them)
    BadLength,      // payload length 0 or above 65,536
    UnknownType,    // type byte not in FrameType
    Truncated,      // a field runs past the end of the payload
    TrailingBytes,  // the payload holds more than its fields
    TextTooLong,    // a text's byte count above 4,096
    BadUtf8,        // a text that is not well-formed UTF-8
    BadFlag,        // the hello's privileged byte is neither 0 nor 1
};
const char* DecodeStatusName(DecodeStatus status);

// One payload (type byte and fields, no header).
DecodeStatus DecodePayload(const std::uint8_t* payload, std::size_t size, Frame& frame);

// The first frame of `data`: Ok with `consumed` bytes used, Incomplete while
// the header or payload is not all there, or an error (`consumed` 0). A bad
// length is refused as soon as the header is there.
DecodeStatus DecodeFrame(const std::uint8_t* data, std::size_t size, Frame& frame, std::size_t& consumed);

enum class ReadStatus {
    Frame,      // one frame read
    End,        // the input ended cleanly between frames
    Truncated,  // the input ended inside a frame
    Malformed,  // a frame the decoder refused (see LastDecodeStatus)
    IoError,    // the read failed (errno in LastErrno)
};

// Reads frames from a descriptor (a pipe or stream socket): exactly the header,
// then exactly the payload it announces once its length has been checked.
class FrameReader {
public:
    explicit FrameReader(int fd) : fd_(fd) {}
    ReadStatus Read(Frame& frame);
    DecodeStatus LastDecodeStatus() const { return decodeStatus_; }
    int LastErrno() const { return errno_; }

private:
    // Fills `size` bytes; 1 done, 0 end before the first byte, -1 end inside, -2 error.
    int ReadExactly(std::uint8_t* buffer, std::size_t size);

    int fd_;
    DecodeStatus decodeStatus_ = DecodeStatus::Ok;
    int errno_ = 0;
    std::vector<std::uint8_t> payload_;
};

// Writes the encoded frame in full (send without SIGPIPE on a socket, write on
// anything else). False when encoding or writing fails.
bool WriteFrame(int fd, const Frame& frame);

}  // namespace synchwire
