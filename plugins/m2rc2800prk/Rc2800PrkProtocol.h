#pragma once
// The M2 RC2800PRKX2SU controller's text protocol, one unit per axis on its
// own port. Qt-free; plain functions and a value type that one thread uses
// at a time.
//
// Commands: "AP0<value>\r;" to point an axis (one decimal, at least three
// integer digits after an optional sign), "BI0;" for the status, "C10;" to
// calibrate, "St0;\rAP0<value>\r;" to stop a run-away axis and send it back.
// Replies are tokens ended by ";" (a NUL byte counts as one): a letter or
// digit, a status letter (S, R, C, O, E) and, unless the status is E, a
// number.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kRc2800PrkStatusQuery[] = "BI0;";
inline constexpr char kRc2800PrkCalibrate[] = "C10;";
inline constexpr std::size_t kRc2800PrkMaxToken = 1024;

// Status codes of the reply's second character.
enum Rc2800PrkStatus : std::int32_t {
    kRc2800PrkStopped = 1,     // S
    kRc2800PrkRunning = 2,     // R
    kRc2800PrkCalibrating = 3, // C
    kRc2800PrkPositionOnly = 4, // O
    kRc2800PrkError = 5,       // E: no position follows
};

// AZ_CENTER: 0 north-centred, 1 south-centred.
// The host's azimuth rounded to 0.1 degree (halves away from zero, within
// 0.01 of zero giving 0) and mapped to the controller's scale.
double Rc2800PrkAzimuthToController(double hostDegrees, std::int32_t center);
// A reported controller value mapped back to the host's scale.
double Rc2800PrkAzimuthToHost(double controllerDegrees, std::int32_t center);

// "AP0012.3\r;" for 12.34; nothing when the value is not finite or its text
// does not fit the 100-byte command buffer.
std::optional<std::string> FormatRc2800PrkPosition(double value);
// "St0;\rAP0110.0\r;" for 110.
std::optional<std::string> FormatRc2800PrkRunAwayStop(double value);

struct Rc2800PrkReply {
    std::int32_t status = 0;
    std::optional<double> position; // none for status E or a number that is not finite
};

// One token with its ";". Nothing when it does not fit the grammar.
std::optional<Rc2800PrkReply> ParseRc2800PrkToken(std::string_view token);

class Rc2800PrkTokenAssembler {
public:
    template <class OnReply>
    void Feed(const std::uint8_t* bytes, std::size_t count, OnReply&& onReply)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = bytes[i] == 0 ? ';' : static_cast<char>(bytes[i]);
            if (token_.size() >= kRc2800PrkMaxToken)
                token_.clear(); // over-long: the partial token is dropped
            token_.push_back(c);
            if (c == ';') {
                const auto reply = ParseRc2800PrkToken(token_);
                token_.clear();
                if (reply)
                    onReply(*reply);
            }
        }
    }
    std::size_t Pending() const { return token_.size(); }

private:
    std::string token_;
};
