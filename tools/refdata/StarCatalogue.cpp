/*
 * Converts text lines of a star list into CatalogueStar values and those into fixed-width records.
 * ParseXplanetStar checks ranges that FormatCatalogueRecord relies on for its column widths,
 * ReadXplanetStars collects the lines that parse, and HrByHd builds the lookup from HD to HR.
 */
#include "tools/refdata/StarCatalogue.h"

#include "model/core/Numbers.h"
#include "tools/refdata/Files.h"

#include <cmath>
#include <sstream>

namespace refdata {

bool ParseXplanetStar(const std::string& line, CatalogueStar& star)
{
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos || TrimBlanks(line).substr(0, 1) == "#")
        return false;
    // The quoted name may hold blanks, so the numbers before and after it are read from separate
    // streams.
    std::istringstream numbers(line.substr(0, open));
    std::istringstream ids(line.substr(close + 1));
    numbers.imbue(std::locale::classic());
    ids.imbue(std::locale::classic());
    CatalogueStar s;
    if (!(numbers >> s.decDeg >> s.raHours >> s.vMag) || !(ids >> s.hr >> s.hd))
        return false;
    if (!(ids >> s.sao))
        s.sao = 0;
    s.name = line.substr(open + 1, close - open - 1);
    // Written as negated ranges, the position checks would refuse a NaN too.
    if (s.name.size() > 10 || s.hr < 1 || s.hr > 9999 || !(s.raHours >= 0.0 && s.raHours < 24.0) ||
        !(std::fabs(s.decDeg) <= 90.0))
        return false;
    star = s;
    return true;
}

std::string FormatCatalogueRecord(const CatalogueStar& star)
{
    std::string record(148, ' ');
    const auto put = [&record](std::size_t column, const std::string& text) { // column counted from 1
        record.replace(column - 1, text.size(), text);
    };
    put(1, StrFormat("%4d", star.hr));
    put(5, star.name);
    if (star.hd > 0)
        put(26, StrFormat("%6ld", star.hd));
    if (star.sao > 0)
        put(32, StrFormat("%6ld", star.sao));
    // Right ascension in tenths of a second of time, declination in seconds of arc.
    long tenths = std::lround(star.raHours * 36000.0) % (24L * 36000L);
    // Rounding comes before the split, so the seconds never print as 60.0: 6.75 h is 243000
    // tenths, written 064500.0. The modulo turns a value rounded up to 24 h into 0 h.
    put(76, StrFormat("%02ld%02ld%04.1f", tenths / 36000, tenths / 600 % 60, (tenths % 600) / 10.0));
    const long arcsec = std::lround(std::fabs(star.decDeg) * 3600.0);
    // A declination that rounds to zero gets a plus sign; -16.7161 degrees is 60178 seconds of
    // arc, written -164258.
    put(84, StrFormat("%c%02ld%02ld%02ld", star.decDeg < 0.0 && arcsec > 0 ? '-' : '+', arcsec / 3600,
                      arcsec / 60 % 60, arcsec % 60));
    put(103, StrFormat("%5.2f", star.vMag));
    if (star.hasBv)
        put(110, StrFormat("%5.2f", star.bv));
    put(128, star.spectralType.substr(0, 20));
    return record;
}

bool ReadXplanetStars(const std::string& path, std::vector<CatalogueStar>& stars, std::string& error)
{
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines)) {
        error = path + ": cannot be read";
        return false;
    }
    stars.clear();
    for (const std::string& line : lines)
        if (CatalogueStar star; ParseXplanetStar(line, star))
            stars.push_back(star);
    if (stars.empty())
        error = path + ": holds no star";
    return !stars.empty();
}

std::map<long, int> HrByHd(const std::vector<CatalogueStar>& stars)
{
    std::map<long, int> hr;
    // For a repeated HD number the first star in the vector wins.
    for (const CatalogueStar& star : stars)
        if (star.hd > 0)
            hr.emplace(star.hd, star.hr);
    return hr;
}

} // namespace refdata
