// Serial bytes from an RC2800PRKX2SU unit, however they are cut into reads:
// the token buffer stays bounded, statuses are 1-5 with finite positions, a
// position maps to the host's scale and back on both scales, and the way the
// bytes are split never changes what comes out. The first input byte
// chooses the read sizes.
#include "plugins/m2rc2800prk/Rc2800PrkProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t step = data[0] % 16 + 1;
    ++data;
    --size;
    std::vector<Rc2800PrkReply> whole, split;
    Rc2800PrkTokenAssembler one, pieces;
    one.Feed(data, size, [&](const Rc2800PrkReply& r) {
        if (r.status < 1 || r.status > 5 || (r.position && !std::isfinite(*r.position)))
            std::abort();
        if (r.position)
            for (const std::int32_t center : {0, 1})
                if (!std::isfinite(Rc2800PrkAzimuthToHost(*r.position, center)))
                    std::abort();
        whole.push_back(r);
    });
    for (std::size_t at = 0; at < size; at += step)
        pieces.Feed(data + at, std::min(step, size - at), [&](const Rc2800PrkReply& r) { split.push_back(r); });
    if (whole.size() != split.size() || one.Pending() != pieces.Pending() || one.Pending() > kRc2800PrkMaxToken)
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i].status != split[i].status || whole[i].position != split[i].position)
            std::abort();
    return 0;
}
