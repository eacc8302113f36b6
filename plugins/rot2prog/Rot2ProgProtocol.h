#pragma once
// The SPID Rot2Prog controller's binary protocol: 13-byte command frames
// out, 12-byte reply frames in. Qt-free; plain functions and a value type
// that one thread uses at a time.
//
// Command frame: "W", four ASCII digits of (azimuth + 360) x PH, PH as a
// byte, four ASCII digits of (elevation + 360) x PV, PV, the command (0x2F
// set position, 0x1F status) and 0x20. A status frame carries ten zero bytes
// in place of the digits and resolutions.
// Reply frame: "W", azimuth hundreds, tens, units, tenths as bytes 0-9, PH,
// the elevation likewise, PV, 0x20; an angle is that number minus 360.
// PH and PV are pulses per degree: 1, 2, 5 or 10.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kRot2ProgCommandSize = 13;
inline constexpr std::size_t kRot2ProgReplySize = 12;
inline constexpr std::uint8_t kRot2ProgStart = 0x57; // "W"
inline constexpr std::uint8_t kRot2ProgEnd = 0x20;
inline constexpr std::uint8_t kRot2ProgSetCommand = 0x2F;
inline constexpr std::uint8_t kRot2ProgStatusCommand = 0x1F;

using Rot2ProgCommand = std::array<std::uint8_t, kRot2ProgCommandSize>;
using Rot2ProgReplyBytes = std::array<std::uint8_t, kRot2ProgReplySize>;

// 1, 2, 5 or 10.
bool IsRot2ProgResolution(std::uint8_t pulsesPerDegree);

// The set-position frame for azimuth and elevation in degrees at PH and PV
// pulses per degree. Each value (angle + 360) x resolution is truncated
// toward zero (an angle is never rounded up: 123.55 at 10 gives 4835). False,
// with `frame` unchanged, when an angle is not finite or its value does not
// fit the four digits 0000-9999.
bool EncodeRot2ProgSetFrame(double azimuthDegrees, double elevationDegrees, std::uint8_t azimuthResolution,
                            std::uint8_t elevationResolution, Rot2ProgCommand& frame);

Rot2ProgCommand Rot2ProgStatusFrame();

struct Rot2ProgReply {
    double azimuthDegrees = 0;
    double elevationDegrees = 0;
    std::uint8_t azimuthResolution = 0;   // PH as received
    std::uint8_t elevationResolution = 0; // PV as received
};

// False for a frame that does not start with "W", does not end with 0x20 or
// has a position byte outside 0-9.
bool DecodeRot2ProgReply(const Rot2ProgReplyBytes& bytes, Rot2ProgReply& reply);

// Reply assembly from a byte stream: a "W" always starts a frame anew, other
// bytes before a frame are ignored, and each complete 12-byte frame is
// decoded; frames that do not decode are dropped. The state lives with the
// reader that feeds it.
class Rot2ProgReplyAssembler {
public:
    // Calls `onReply(const Rot2ProgReply&)` for each well-formed frame in `bytes`.
    template <class OnReply>
    void Feed(const std::uint8_t* bytes, std::size_t count, OnReply&& onReply)
    {
        for (std::size_t i = 0; i < count; ++i) {
            Rot2ProgReply reply;
            if (Take(bytes[i], reply))
                onReply(reply);
        }
    }

    // Bytes held of a frame not yet complete.
    std::size_t Pending() const { return count_; }

private:
    // True when `byte` completed a frame that decodes into `reply`.
    bool Take(std::uint8_t byte, Rot2ProgReply& reply);

    Rot2ProgReplyBytes buffer_{};
    std::size_t count_ = 0;
};
