#pragma once
// The M2 RC2800P controller's older text protocol. Qt-free; plain functions
// and a value type that one thread uses at a time.
//
// Pointing: "A\r<az>\rE\r<el>\r" or "E\r<el>\rA\r<az>\r", each angle a whole
// number (the angle plus 0.5, truncated toward zero).
// Replies: lines ended by a carriage return (a NUL byte counts as one); a
// line holding "A=" gives the azimuth after it, and what follows that, when
// it holds "E=", the elevation.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Bytes kept of a line without its carriage return; beyond that the
// partial line is dropped, so a controller that never ends a line cannot
// make the buffer grow.
inline constexpr std::size_t kRc2800pMaxLine = 1024;

// The whole degrees sent for `degrees`, or nothing when it is not finite or
// does not fit the command's signed 32-bit field.
std::optional<std::int32_t> Rc2800pWholeDegrees(double degrees);

// The pointing command text. False, with `text` unchanged, when an angle is
// refused by Rc2800pWholeDegrees.
bool FormatRc2800pPointing(double azimuthDegrees, double elevationDegrees, bool azimuthFirst, std::string& text);

struct Rc2800pReport {
    std::optional<double> azimuth;
    std::optional<double> elevation;
};

// One reply line (without its carriage return). A number that cannot be
// read counts as 0, as the controller's firmware tools do; one that is not
// finite is ignored.
Rc2800pReport ParseRc2800pLine(std::string_view line);

// Line assembly from a byte stream. The state lives with the reader that
// feeds it.
class Rc2800pLineAssembler {
public:
    // Calls `onReport(const Rc2800pReport&)` for each complete line.
    template <class OnReport>
    void Feed(const std::uint8_t* bytes, std::size_t count, OnReport&& onReport)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = bytes[i];
            if (byte == '\r' || byte == 0) {
                const Rc2800pReport report = ParseRc2800pLine(line_);
                line_.clear();
                if (report.azimuth || report.elevation)
                    onReport(report);
            } else if (line_.size() < kRc2800pMaxLine) {
                line_.push_back(static_cast<char>(byte));
            } else {
                // Over-long: the partial line is dropped and this byte starts anew.
                line_.assign(1, static_cast<char>(byte));
            }
        }
    }

    std::size_t Pending() const { return line_.size(); }

private:
    std::string line_;
};
