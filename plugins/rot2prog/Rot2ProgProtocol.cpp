/*
 * Translates between angles in degrees and the fixed-size frames of the Rot2Prog controller.
 * Outgoing frames carry ASCII digits scaled by the resolution, while replies carry raw digit bytes
 * whose last place is tenths at any resolution. Incoming bytes pass one at a time through the
 * assembler, which hands each full buffer to the decoder.
 */
#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <cmath>

namespace {

// The whole part of (angle + 360) x resolution, or -1 when it is not 0-9999.
int FrameValue(double degrees, std::uint8_t resolution)
{
    if (!std::isfinite(degrees))
        return -1;
    // The 360 offset keeps angles down to -360 non-negative: 45 degrees at 2 pulses gives 810. At
    // 10 pulses 639.9 still fits, while 640 gives 10000 and is refused.
    const double value = std::trunc((degrees + 360.0) * resolution);
    if (!(value >= 0.0 && value <= 9999.0))
        return -1;
    return static_cast<int>(value);
}

// Needs a value of 0-9999 and room for four bytes; leading zeros are kept, so 810 becomes "0810".
void PutDigits(int value, std::uint8_t* at)
{
    at[0] = static_cast<std::uint8_t>('0' + value / 1000);
    at[1] = static_cast<std::uint8_t>('0' + value / 100 % 10);
    at[2] = static_cast<std::uint8_t>('0' + value / 10 % 10);
    at[3] = static_cast<std::uint8_t>('0' + value % 10);
}

bool Digits(const std::uint8_t* at, double& number)
{
    for (int i = 0; i < 4; ++i)
        if (at[i] > 9)
            return false;
    // The bytes 4, 8, 3, 5 give 483.5, which the decoder turns into 123.5 degrees.
    number = at[0] * 100 + at[1] * 10 + at[2] + at[3] / 10.0;
    return true;
}

} // namespace

bool IsRot2ProgResolution(std::uint8_t pulsesPerDegree)
{
    return pulsesPerDegree == 1 || pulsesPerDegree == 2 || pulsesPerDegree == 5 || pulsesPerDegree == 10;
}

bool EncodeRot2ProgSetFrame(double azimuthDegrees, double elevationDegrees, std::uint8_t azimuthResolution,
                            std::uint8_t elevationResolution, Rot2ProgCommand& frame)
{
    // Both values are computed before the first byte is written, so a refused angle leaves the
    // frame untouched.
    const int azimuth = FrameValue(azimuthDegrees, azimuthResolution);
    const int elevation = FrameValue(elevationDegrees, elevationResolution);
    if (azimuth < 0 || elevation < 0)
        return false;
    frame[0] = kRot2ProgStart;
    PutDigits(azimuth, &frame[1]);
    frame[5] = azimuthResolution;
    PutDigits(elevation, &frame[6]);
    frame[10] = elevationResolution;
    frame[11] = kRot2ProgSetCommand;
    frame[12] = kRot2ProgEnd;
    return true;
}

Rot2ProgCommand Rot2ProgStatusFrame()
{
    Rot2ProgCommand frame{};
    frame[0] = kRot2ProgStart;
    frame[11] = kRot2ProgStatusCommand;
    frame[12] = kRot2ProgEnd;
    return frame;
}

bool DecodeRot2ProgReply(const Rot2ProgReplyBytes& bytes, Rot2ProgReply& reply)
{
    if (bytes[0] != kRot2ProgStart || bytes[11] != kRot2ProgEnd)
        return false;
    double azimuth = 0;
    double elevation = 0;
    // Decoded into locals first, so a bad elevation does not leave a half-written reply.
    if (!Digits(&bytes[1], azimuth) || !Digits(&bytes[6], elevation))
        return false;
    reply.azimuthDegrees = azimuth - 360.0;
    reply.elevationDegrees = elevation - 360.0;
    reply.azimuthResolution = bytes[5];
    reply.elevationResolution = bytes[10];
    return true;
}

bool Rot2ProgReplyAssembler::Take(std::uint8_t byte, Rot2ProgReply& reply)
{
    // 0x57 is no valid digit byte, so meeting it among the digits means that the frame was cut
    // short and a new one begins.
    if (byte == kRot2ProgStart) {
        buffer_[0] = byte;
        count_ = 1;
        return false;
    }
    if (count_ == 0)
        return false;
    // The count is 1 to 11 here, so the index stays inside the 12-byte buffer.
    buffer_[count_++] = byte;
    if (count_ < kRot2ProgReplySize)
        return false;
    // Cleared before decoding, so the next frame starts afresh whether or not this one is well
    // formed.
    count_ = 0;
    return DecodeRot2ProgReply(buffer_, reply);
}
