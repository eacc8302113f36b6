/*
 * Turns bar-separated text commands into changes of three overlay tables, one each for symbols,
 * lines and texts. Execute reads the keyword, splits the rest into fields and passes them to a
 * handler, which picks the table by the first field. An add fills a local entry, stores it once
 * its fields have passed, and then calls the hook; a delete calls the hook first and then removes.
 * No lock is taken here, since each table locks itself inside its own calls, so the hooks run with
 * no table locked.
 */
#include "views/graphics/MapOverlays.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter because tolower is undefined for a negative char, which a byte above 127 can
    // be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Empty fields are kept, so positions stay fixed: "A||B" gives three fields, and an empty text
// gives one empty field. The result therefore has at least one entry, which TableOf relies on. The
// views point into the command's characters and must not outlive them.
std::vector<std::string_view> SplitBars(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t bar = text.find('|');
        fields.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos)
            return fields;
        text.remove_prefix(bar + 1);
    }
}

// The C readers need a terminated text.
long long ReadLong(std::string_view field)
{
    return CStrToL(std::string(field).c_str());
}

// A number as wcstod reads it (a non-number reads 0); false when it reads as
// infinite or not a number, which no position or fraction can be.
bool ReadFinite(std::string_view field, double& value)
{
    // The value is written even when the result is false, so a caller must drop its entry on
    // failure.
    value = CStrToD(std::string(field).c_str());
    return std::isfinite(value);
}

// RRGGBB as one hexadecimal number, red and blue exchanged into 0x00BBGGRR.
ColorRef ReadColor(std::string_view field)
{
    // FF8000 gives red 0xFF, green 0x80 and blue 0, stored as 0x000080FF. Bits above the lowest 24
    // are masked away.
    const unsigned long rgb = CStrToUL(std::string(field).c_str(), nullptr, 16);
    return MakeColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                     static_cast<int>(rgb & 0xFF));
}

// The escape \n becomes a line break.
std::string ReadText(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash directly followed by n is replaced; a backslash at the end or before
        // another character stays in the text.
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += field[i];
        }
    }
    return text;
}

void ReadBackground(std::string_view field, bool& has, ColorRef& color)
{
    // A blank field means no background, which differs from a black one written as 000000.
    const std::string_view trimmed = TrimBlanks(field);
    has = !trimmed.empty();
    color = has ? ReadColor(trimmed) : 0;
}

std::string Name(std::string_view field)
{
    // Names are table keys: trimming makes " A " and "A" the same entry, while upper and lower
    // case stay distinct.
    return std::string(TrimBlanks(field));
}

} // namespace

// The header declares these instantiations extern, so a new entry type needs a line in both
// places.
template class OverlayTable<SymbolExtra>;
template class OverlayTable<LineExtra>;
template class OverlayTable<TextExtra>;

int ClampSymbolSize(long long size)
{
    // Clamped while still long long, so the cast to int cannot overflow: 5000 becomes 4096 and
    // -5000 becomes -4096.
    return static_cast<int>(std::clamp<long long>(size, -kMaxSymbolSize, kMaxSymbolSize));
}

MapOverlays::Outcome MapOverlays::Execute(std::string_view command)
{
    const std::size_t bar = command.find('|');
    const std::string_view keyword = TrimBlanks(command.substr(0, bar));
    const bool preset = EqualsNoCase(keyword, "PRESET");
    const bool add = EqualsNoCase(keyword, "ADD");
    const bool del = EqualsNoCase(keyword, "DEL");
    // Tested before the missing bar, so that a foreign command without any bar is still handed
    // back as NotOverlay rather than Failed.
    if (!preset && !add && !del)
        return Outcome::NotOverlay;
    if (bar == std::string_view::npos)
        return Outcome::Failed;
    // For "ADD|TEXT|T1|Hi" the fields are TEXT, T1 and Hi: field 0 is the table word and field 1
    // the name in every handler.
    const std::vector<std::string_view> fields = SplitBars(TrimBlanks(command.substr(bar + 1)));
    bool ok = false;
    if (preset)
        ok = ExecutePreset(fields);
    else if (add)
        ok = ExecuteAdd(fields);
    else
        ok = ExecuteDelete(fields);
    return ok ? Outcome::Succeeded : Outcome::Failed;
}

namespace {

enum class Table { None, Symbol, Line, Text };

// The second word of a command, without regard to case.
Table TableOf(const std::vector<std::string_view>& fields)
{
    const std::string_view word = TrimBlanks(fields[0]);
    if (EqualsNoCase(word, "SYMBOL"))
        return Table::Symbol;
    if (EqualsNoCase(word, "LINE"))
        return Table::Line;
    if (EqualsNoCase(word, "TEXT"))
        return Table::Text;
    return Table::None;
}

} // namespace

bool MapOverlays::ExecutePreset(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 2)
        return false;
    const long long n = ReadLong(fields[1]);
    // The table itself refuses a count out of range, equal to the present one, or given while it
    // holds entries.
    switch (TableOf(fields)) {
    case Table::Symbol: return symbols_.Preset(n);
    case Table::Line: return lines_.Preset(n);
    case Table::Text: return texts_.Preset(n);
    case Table::None: break;
    }
    return false;
}

bool MapOverlays::ExecuteAdd(const std::vector<std::string_view>& fields)
{
    switch (TableOf(fields)) {
    case Table::Symbol: return AddSymbol(fields);
    case Table::Line: return AddLine(fields);
    case Table::Text: return AddText(fields);
    case Table::None: break;
    }
    return false;
}

bool MapOverlays::ExecuteDelete(const std::vector<std::string_view>& fields)
{
    switch (TableOf(fields)) {
    case Table::Symbol: return DeleteSymbol(fields);
    case Table::Line: return DeleteLine(fields);
    case Table::Text: return DeleteText(fields);
    case Table::None: break;
    }
    return false;
}

bool MapOverlays::AddSymbol(const std::vector<std::string_view>& fields)
{
    // Fields 0 to 8 are required; altitude (9) and heading (10) may be left out and then stay 0.
    if (fields.size() < 9)
        return false;
    SymbolExtra symbol;
    const std::string name = Name(fields[1]);
    symbol.text = ReadText(fields[2]);
    const long long shape = ReadLong(fields[3]);
    // An unknown shape fails the command, whereas an excessive size is merely clamped.
    if (shape < 0 || shape > 11)
        return false;
    symbol.shape = static_cast<int>(shape);
    symbol.size = ClampSymbolSize(ReadLong(fields[4]));
    symbol.color = ReadColor(fields[5]);
    ReadBackground(fields[6], symbol.hasBackground, symbol.backgroundColor);
    if (!ReadFinite(fields[7], symbol.longitude) || !ReadFinite(fields[8], symbol.latitude))
        return false;
    if (fields.size() > 9 && !ReadFinite(fields[9], symbol.altitude))
        return false;
    if (fields.size() > 10) {
        double headingDeg = 0;
        if (!ReadFinite(fields[10], headingDeg))
            return false;
        // Commands give degrees, the entry holds radians: 90 is stored as about 1.571.
        symbol.heading = headingDeg * M_PI / 180.0;
    }
    if (!symbols_.Store(name, symbol))
        return false;
    return Hooks().OnSymbolChanged(name, symbol);
}

bool MapOverlays::AddLine(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 3)
        return false;
    LineExtra line;
    const std::string name = Name(fields[1]);
    line.color = ReadColor(fields[2]);
    // Points are triples from field 3 on. With 9 fields, i takes 3 and 6 and yields two points;
    // one or two fields left over after the last full triple are ignored.
    for (std::size_t i = 3; i + 2 < fields.size(); i += 3) {
        PointEntry point;
        if (!ReadFinite(fields[i], point.longitude) || !ReadFinite(fields[i + 1], point.latitude) ||
            !ReadFinite(fields[i + 2], point.altitude))
            return false;
        line.points.push_back(point);
    }
    if (line.points.size() < 2)
        return false;
    if (!lines_.Store(name, line))
        return false;
    return Hooks().OnLineChanged(name, line);
}

bool MapOverlays::AddText(const std::vector<std::string_view>& fields)
{
    if (fields.size() < 7)
        return false;
    TextExtra text;
    const std::string name = Name(fields[1]);
    text.text = ReadText(fields[2]);
    text.color = ReadColor(fields[3]);
    ReadBackground(fields[4], text.hasBackground, text.backgroundColor);
    if (!ReadFinite(fields[5], text.x) || !ReadFinite(fields[6], text.y))
        return false;
    // The struct defaults to centered, so automatic must be set here for placements that are
    // omitted or not recognized.
    text.verticalPlacement = kPlaceAutomatic;
    text.horizontalPlacement = kPlaceAutomatic;
    if (fields.size() > 7) {
        const std::string_view v = TrimBlanks(fields[7]);
        if (EqualsNoCase(v, "TOP"))
            text.verticalPlacement = kPlaceNear;
        else if (EqualsNoCase(v, "CENTER"))
            text.verticalPlacement = kPlaceCentered;
        else if (EqualsNoCase(v, "BOTTOM"))
            text.verticalPlacement = kPlaceFar;
        // The horizontal word is found by position, so giving it alone needs an empty vertical
        // field before it.
        if (fields.size() > 8) {
            const std::string_view h = TrimBlanks(fields[8]);
            if (EqualsNoCase(h, "LEFT"))
                text.horizontalPlacement = kPlaceNear;
            else if (EqualsNoCase(h, "CENTER"))
                text.horizontalPlacement = kPlaceCentered;
            else if (EqualsNoCase(h, "RIGHT"))
                text.horizontalPlacement = kPlaceFar;
        }
    }
    if (!texts_.Store(name, text))
        return false;
    return Hooks().OnTextChanged(name, text);
}

namespace {

// Shared by the three deletes. ALL, in any case, is reserved for emptying the table, so it cannot
// address a single entry of that name.
template <class Entry, class AllHook, class OneHook>
bool DeleteFrom(OverlayTable<Entry>& table, const std::vector<std::string_view>& fields, AllHook all, OneHook one)
{
    if (fields.size() < 2)
        return false;
    const std::string name = Name(fields[1]);
    if (EqualsNoCase(name, "ALL")) {
        // The hooks run before the removal, while the entries can still be looked up.
        all();
        table.Clear();
        return true;
    }
    // Called even for a name the table does not hold; only the result of Remove then tells that
    // nothing was deleted.
    one(name);
    return table.Remove(name);
}

} // namespace

bool MapOverlays::DeleteSymbol(const std::vector<std::string_view>& fields)
{
    return DeleteFrom(
        symbols_, fields, [this] { Hooks().OnAllSymbolsDeleted(); },
        [this](const std::string& n) { Hooks().OnSymbolDeleted(n); });
}

bool MapOverlays::DeleteLine(const std::vector<std::string_view>& fields)
{
    return DeleteFrom(
        lines_, fields, [this] { Hooks().OnAllLinesDeleted(); },
        [this](const std::string& n) { Hooks().OnLineDeleted(n); });
}

bool MapOverlays::DeleteText(const std::vector<std::string_view>& fields)
{
    return DeleteFrom(
        texts_, fields, [this] { Hooks().OnAllTextsDeleted(); },
        [this](const std::string& n) { Hooks().OnTextDeleted(n); });
}
