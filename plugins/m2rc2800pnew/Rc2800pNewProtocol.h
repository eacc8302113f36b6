#pragma once
// The M2 RC2800P controller's newer text protocol. Qt-free; plain functions
// and value types that one thread uses at a time.
//
// Commands are lines ended by a carriage return: "A<az>\r" and "E<el>\r"
// with one decimal, "A\rS\r" / "E\rS\r" to stop an axis, and
// "A\rCAL\rE\rCAL\r" (written line by line) to calibrate.
// Replies are lines like "A=123.5 S=1 M": the axis, its position, a status
// and a motor flag ("M" while the motor runs). A NUL byte ends a line too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kRc2800pNewStopAzimuth[] = "A\rS\r";
inline constexpr char kRc2800pNewStopElevation[] = "E\rS\r";
inline constexpr char kRc2800pNewCalibrate[] = "A\rCAL\rE\rCAL\r";

// Bytes kept of a line without its carriage return; beyond that the partial
// line is dropped, so a controller that never ends a line cannot make the
// buffer grow.
inline constexpr std::size_t kRc2800pNewMaxLine = 1024;

// "A123.5\r" for axis 'A' at 123.46 (one decimal, C locale). Nothing when the
// angle is not finite or its text does not fit the 100-byte command buffer.
std::optional<std::string> FormatRc2800pNewAxis(char axis, double degrees);

// The lines of `text` up to and including each carriage return; lines made
// of the carriage return alone and text after the last one are dropped.
std::vector<std::string> SplitRc2800pNewLines(std::string_view text);

struct Rc2800pNewReply {
    char axis = 0;       // 'A' or 'E'
    double position = 0; // read as a single-precision number
    char flag = 0;       // the motor flag letter
};

// One reply line, trimmed, read as "%1s=%f S=%d %1s". Nothing unless all four
// fields are read, the axis is "A" or "E" and the position is finite.
std::optional<Rc2800pNewReply> ParseRc2800pNewLine(std::string_view line);

// Line assembly from a byte stream. The state lives with the reader.
class Rc2800pNewLineAssembler {
public:
    template <class OnReply>
    void Feed(const std::uint8_t* bytes, std::size_t count, OnReply&& onReply)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = bytes[i];
            if (byte == '\r' || byte == 0) {
                const auto reply = ParseRc2800pNewLine(line_);
                line_.clear();
                if (reply)
                    onReply(*reply);
            } else if (line_.size() < kRc2800pNewMaxLine) {
                line_.push_back(static_cast<char>(byte));
            } else {
                line_.assign(1, static_cast<char>(byte)); // over-long: dropped
            }
        }
    }
    std::size_t Pending() const { return line_.size(); }

private:
    std::string line_;
};

// Consecutive "M" reports in which an axis did not get closer to its
// commanded angle. Kept under the position lock by its owner.
struct Rc2800pNewAxisState {
    double reported = -999.99;
    double commanded = -999.99;
    std::int32_t stuck = 0;

    void Report(double position, char flag);
};

// Calibration schedules: 0 never, 1 every pass (300 s), 2 every day,
// 3 every week. True when `secondsSinceLast` exceeds the schedule's period.
bool Rc2800pNewCalibrationDue(std::int32_t schedule, std::int64_t secondsSinceLast);
