/*
 * Converts text lines of sky-culture data into three text tables: label positions, stick figures
 * and boundary vertices. The section filter runs first, and its lines feed both the name parser
 * and the figure builder. The parsed names are then the shared lookup table: figures and
 * boundaries find their constellation in it by a key that ignores case and blanks. Lines that do
 * not parse are skipped, while stars and boundary names that cannot be resolved are handed back to
 * the caller in lists.
 */
#include "tools/refdata/Constellations.h"

#include "model/core/Numbers.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace refdata {

namespace {

// "hhmmss" or "+ddmmss" as hours or degrees.
bool SexagesimalField(const std::string& text, double& value)
{
    int a = 0, b = 0, c = 0;
    // The sign is taken from the text, not from the parsed number: "-003000" has 0 whole degrees,
    // which would lose the minus, and must give -0.5. On failure value is left untouched.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? text.substr(1) : text;
    if (digits.size() != 6 || !ParseInt(digits.substr(0, 2), a) || !ParseInt(digits.substr(2, 2), b) ||
        !ParseInt(digits.substr(4, 2), c))
        return false;
    value = (a + b / 60.0 + c / 3600.0) * (negative ? -1.0 : 1.0);
    return true;
}

std::string TitleCase(const std::string& upper)
{
    std::string out = upper;
    bool start = true;
    for (char& c : out) {
        c = start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only a space starts a new word: "URSA MAJOR" becomes "Ursa Major".
        start = c == ' ';
    }
    return out;
}

// Returns the first match, or nullptr. The pointer refers into names, so it holds only while that
// vector is unchanged.
const ConstellationName* FindByName(const std::vector<ConstellationName>& names, const std::string& name)
{
    const std::string key = NameKey(name);
    for (const ConstellationName& n : names)
        if (NameKey(n.name) == key)
            return &n;
    return nullptr;
}

} // namespace

std::string NameKey(const std::string& name)
{
    std::string key;
    for (char c : name)
        if (!IsBlankChar(c))
            key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return key;
}

std::vector<std::string> WesternSection(const std::vector<std::string>& lines)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines) {
        // Every line starting with "C " is a section header: it switches copying on or off and is
        // itself dropped. Lines before the first header are dropped too.
        if (line.rfind("C ", 0) == 0) {
            inside = TrimBlanks(line.substr(2)) == "Western";
            continue;
        }
        if (inside)
            section.push_back(line);
    }
    return section;
}

std::vector<ConstellationName> ParseNames(const std::vector<std::string>& westernLines)
{
    std::vector<ConstellationName> names;
    for (const std::string& line : westernLines) {
        ConstellationName n;
        // Fixed columns: 6 for RA, 7 for signed Dec, 3 for the abbreviation, then the name.
        // "104000+560000UMa URSA MAJOR" gives 10.667 hours, +56 degrees, "UMa" and "Ursa Major".
        if (line.size() < 18 || !SexagesimalField(line.substr(0, 6), n.raHours) ||
            !SexagesimalField(line.substr(6, 7), n.decDeg))
            continue;
        n.abbreviation = line.substr(13, 3);
        if (n.abbreviation == "SCp" || n.abbreviation == "SCd")
            n.abbreviation = "Ser";
        n.name = TitleCase(std::string(TrimBlanks(line.substr(16))));
        names.push_back(n);
    }
    return names;
}

std::string BuildNamesFile(const std::vector<ConstellationName>& names)
{
    std::string out;
    // Zero padding and the forced sign keep the columns fixed: 5.5 hours prints as "05.50" and 7
    // degrees as "+07.00".
    for (const ConstellationName& n : names)
        out += StrFormat("%05.2f  %+06.2f  %-3s %s\n", n.raHours, n.decDeg, n.abbreviation.c_str(), n.name.c_str());
    return out;
}

std::string BuildFiguresFile(const std::vector<std::string>& westernLines,
                             const std::vector<ConstellationName>& names, const std::map<long, int>& hrByHd,
                             std::vector<long>& missingHd)
{
    std::string out;
    std::vector<int> polyline;
    bool open = false;
    const auto endPolyline = [&] {
        // A single star makes no line, so shorter runs are discarded.
        if (polyline.size() >= 2) {
            std::string line;
            for (int hr : polyline)
                line += (line.empty() ? "" : " ") + std::to_string(hr);
            out += line + "\n";
        }
        polyline.clear();
    };
    for (const std::string& raw : westernLines) {
        const std::string_view line = TrimBlanks(raw);
        if (line.rfind("# ", 0) == 0) {
            // A comment naming a constellation opens its figure; other comments are notes.
            if (const ConstellationName* n = FindByName(names, std::string(line.substr(2)))) {
                // Flush before the header is written, or the last polyline of the previous figure
                // would land under the new name.
                endPolyline();
                out += "# " + n->abbreviation + " " + n->name + "\n";
                open = true;
            }
            continue;
        }
        long long hd = 0;
        if (!open || line.size() < 3 || (line[0] != 'M' && line[0] != 'D') || line[1] != ' ' ||
            !ParseInt64(line.substr(2), hd))
            continue;
        // M starts a new polyline and D extends the current one. With M 1, D 2, D 3, D 4, D 5 and
        // star 3 not in the map, the output is two lines: stars 1 and 2, then 4 and 5.
        if (line[0] == 'M')
            endPolyline();
        const auto star = hrByHd.find(static_cast<long>(hd));
        if (star == hrByHd.end()) {
            missingHd.push_back(static_cast<long>(hd));
            endPolyline();
            continue;
        }
        polyline.push_back(star->second);
    }
    endPolyline();
    return out;
}

std::string BuildBoundariesFile(const std::vector<std::string>& cboundsLines,
                                const std::vector<ConstellationName>& names, std::vector<std::string>& unknown)
{
    std::string out;
    std::string abbreviation;
    for (const std::string& raw : cboundsLines) {
        const std::string_view line = TrimBlanks(raw);
        if (line.empty())
            continue;
        if (line[0] == ':') {
            const std::string name(TrimBlanks(line.substr(1)));
            const std::string key = NameKey(name);
            // Both parts carry the abbreviation Ser in the names table, so they must be told apart
            // before the lookup.
            if (key == "SERPENSCAPUT" || key == "SERPENSCAUDA") {
                abbreviation = key == "SERPENSCAPUT" ? "SER1" : "SER2";
            } else if (const ConstellationName* n = FindByName(names, name)) {
                abbreviation = NameKey(n->abbreviation);
            } else {
                // With no abbreviation, the vertices that follow are skipped until the next known
                // name, instead of being credited to the previous constellation.
                abbreviation.clear();
                unknown.push_back(name);
            }
            continue;
        }
        std::istringstream fields{std::string(line)};
        // The classic locale reads "." as the decimal point whatever the global locale is.
        fields.imbue(std::locale::classic());
        double raHours = 0.0, decDeg = 0.0;
        if (abbreviation.empty() || !(fields >> raHours >> decDeg) || !std::isfinite(raHours) ||
            !std::isfinite(decDeg))
            continue;
        // fmod keeps the sign of its argument, hence the second step: 25.5 becomes 1.5, 24 becomes
        // 0, and -0.5 becomes 23.5.
        raHours = std::fmod(raHours, 24.0);
        if (raHours < 0.0)
            raHours += 24.0;
        out += StrFormat("%10.7f %+11.7f %s\n", raHours, decDeg, abbreviation.c_str());
    }
    return out;
}

} // namespace refdata
