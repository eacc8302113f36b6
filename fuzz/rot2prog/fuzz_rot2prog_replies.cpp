// Serial bytes from a Rot2Prog controller, however they are cut into reads:
// the assembler decodes only well-formed frames, and the way the bytes are
// split never changes what comes out. The first input byte chooses the read
// sizes.
#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void Check(const Rot2ProgReply& r)
{
    for (const double angle : {r.azimuthDegrees, r.elevationDegrees}) {
        const double tenths = (angle + 360.0) * 10.0;
        if (!(angle >= -360.0 && angle <= 639.9 + 1e-9) || std::fabs(tenths - std::round(tenths)) > 1e-6)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = data[0] % 16 + 1;
    ++data;
    --size;

    std::vector<Rot2ProgReply> whole;
    Rot2ProgReplyAssembler one;
    one.Feed(data, size, [&](const Rot2ProgReply& r) {
        Check(r);
        whole.push_back(r);
    });

    std::vector<Rot2ProgReply> split;
    Rot2ProgReplyAssembler pieces;
    for (std::size_t at = 0; at < size; at += step)
        pieces.Feed(data + at, std::min(step, size - at), [&](const Rot2ProgReply& r) { split.push_back(r); });

    if (whole.size() != split.size() || one.Pending() != pieces.Pending())
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i].azimuthDegrees != split[i].azimuthDegrees ||
            whole[i].elevationDegrees != split[i].elevationDegrees ||
            whole[i].azimuthResolution != split[i].azimuthResolution ||
            whole[i].elevationResolution != split[i].elevationResolution)
            std::abort();
    return 0;
}
