#pragma once
// The frames in which the advanced search and its evaluator
// (skyvane-scripteval) talk over the evaluator's standard input and output.
// A frame is a u32 little-endian payload length (1 to kMaxPayload) and the
// payload: a type byte and the type's fields, exactly. Integers are
// little-endian, f64 is its IEEE 754 bits as a u64, a text is a u32 byte count
// and its UTF-8 bytes.
//
// Requests: one Start, then one Satellite per listed row, then End.
// Replies: Ready first, one Row per Satellite in order, Done after End.
//
// Thread safety: free functions on values; a ScriptFrameReader belongs to one
// thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace scriptwire {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::uint32_t kMaxPayload = 1u << 20;

enum class FrameType : std::uint8_t {
    Start = 1,     // f64 time (JD UTC), f64 longitude, f64 latitude (rad), f64 altitude (m), u8 refraction,
                   // u32 limit (ms), text expression
    Satellite = 2, // u32 row, text satellite element of the catalogue file
    End = 3,       // nothing
    Ready = 10,    // u32 version
    Row = 11,      // u32 row, u8 outcome, text error, i32 line (0: none), text source line
    Done = 12,     // nothing
};

// What one row's evaluation gave.
enum class Outcome : std::uint8_t {
    False = 0,
    True = 1,
    NotBoolean = 2,  // the value does not convert to a boolean
    ScriptError = 3, // the engine reported an error
    TimeLimit = 4,   // stopped at the per-evaluation limit
};

struct StartFrame {
    double julianDate = 0;
    double longitude = 0;
    double latitude = 0;
    double altitudeM = 0;
    bool refraction = false;
    std::uint32_t limitMs = 2000;
    std::string expression;
};
struct SatelliteFrame {
    std::uint32_t row = 0;
    std::string xml;
};
struct EndFrame {};
struct ReadyFrame {
    std::uint32_t version = kProtocolVersion;
};
struct RowFrame {
    std::uint32_t row = 0;
    Outcome outcome = Outcome::False;
    std::string error;
    std::int32_t line = 0;
    std::string sourceLine;
};
struct DoneFrame {};

using Frame = std::variant<StartFrame, SatelliteFrame, EndFrame, ReadyFrame, RowFrame, DoneFrame>;

// The whole frame, header included.
std::vector<std::uint8_t> Encode(const Frame& frame);
// The payload's frame; nothing when it is malformed (unknown type, a field
// cut short, bytes left over, an outcome out of range).
std::optional<Frame> DecodePayload(const std::uint8_t* data, std::size_t size);

// Collects bytes as they arrive and hands out whole frames.
class ScriptFrameReader {
public:
    void Append(const char* data, std::size_t size);
    enum class Status { Frame, NeedMore, Malformed };
    // The next whole frame into frame; Malformed stays until the reader is
    // dropped.
    Status Next(Frame& frame);

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t offset_ = 0;
    bool malformed_ = false;
};

} // namespace scriptwire
