// Serial bytes from an RC2800P controller (newer protocol), however they are
// cut into reads: the line buffer stays bounded, replies name axis A or E
// with a finite position, the stuck count never goes negative, and the way
// the bytes are split never changes what comes out. The first input byte
// chooses the read sizes.
#include "plugins/m2rc2800pnew/Rc2800pNewProtocol.h"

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
    std::vector<Rc2800pNewReply> whole, split;
    Rc2800pNewAxisState axis;
    axis.commanded = 100;
    Rc2800pNewLineAssembler one, pieces;
    one.Feed(data, size, [&](const Rc2800pNewReply& r) {
        if ((r.axis != 'A' && r.axis != 'E') || !std::isfinite(r.position))
            std::abort();
        axis.Report(r.position, r.flag);
        if (axis.stuck < 0)
            std::abort();
        whole.push_back(r);
    });
    for (std::size_t at = 0; at < size; at += step)
        pieces.Feed(data + at, std::min(step, size - at), [&](const Rc2800pNewReply& r) { split.push_back(r); });
    if (whole.size() != split.size() || one.Pending() != pieces.Pending() || one.Pending() > kRc2800pNewMaxLine)
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i].axis != split[i].axis || whole[i].position != split[i].position || whole[i].flag != split[i].flag)
            std::abort();
    return 0;
}
