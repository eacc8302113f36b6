// Serial bytes from an RC2800P controller (older protocol), however they are
// cut into reads: the line buffer stays bounded, every angle is finite, and
// the way the bytes are split never changes what comes out. The first input
// byte chooses the read sizes.
#include "plugins/m2rc2800p/Rc2800pProtocol.h"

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
    auto check = [](const Rc2800pReport& r) {
        if ((r.azimuth && !std::isfinite(*r.azimuth)) || (r.elevation && !std::isfinite(*r.elevation)))
            std::abort();
    };
    std::vector<Rc2800pReport> whole, split;
    Rc2800pLineAssembler one, pieces;
    one.Feed(data, size, [&](const Rc2800pReport& r) {
        check(r);
        whole.push_back(r);
    });
    for (std::size_t at = 0; at < size; at += step)
        pieces.Feed(data + at, std::min(step, size - at), [&](const Rc2800pReport& r) { split.push_back(r); });
    if (whole.size() != split.size() || one.Pending() != pieces.Pending() || one.Pending() > kRc2800pMaxLine)
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i].azimuth != split[i].azimuth || whole[i].elevation != split[i].elevation)
            std::abort();
    return 0;
}
