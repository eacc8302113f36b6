#include "model/core/Numbers.h"

#include "model/core/EditNumbers.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <type_traits>
#include <vector>

namespace {

locale_t CLocale()
{
    // Created once, never freed: it lives as long as the process.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for the lifetime of the guard.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

template <typename T>
bool ParseIntegral(std::string_view text, T& value)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T parsed{};
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return false;
    value = parsed;
    return true;
}

} // namespace

std::string StrFormatV(const char* format, va_list args)
{
    CLocaleScope scope;
    char buffer[256];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    if (static_cast<size_t>(needed) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(needed));
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = StrFormatV(format, args);
    va_end(args);
    return out;
}

namespace {

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Past the blanks and the sign that strtod and strtol skip; negative tells the sign.
const char* SkipBlanksAndSign(const char* p, const char* last, bool& negative)
{
    while (p < last && IsBlankChar(*p))
        ++p;
    negative = false;
    if (p < last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return p;
}

// The decimal number at the start of [first, last) after the blanks and the
// sign that strtod skips, read as strtod reads it. False when the text is not
// one from_chars reads the same way (hexadecimal, "inf", "nan", no digits, out
// of range): the C library answers those.
bool FastDecimal(const char* first, const char* last, double& value, const char*& end)
{
    bool negative = false;
    const char* p = SkipBlanksAndSign(first, last, negative);
    if (p == last || !(IsDecimalDigit(*p) || *p == '.'))
        return false;
    // strtod takes "0x" as the start of a hexadecimal number; from_chars
    // would stop after the 0.
    if (*p == '0' && p + 1 < last && (p[1] == 'x' || p[1] == 'X'))
        return false;
    double parsed = 0.0;
    const auto [ptr, ec] = std::from_chars(p, last, parsed, std::chars_format::general);
    if (ec != std::errc())
        return false;
    value = negative ? -parsed : parsed;
    end = ptr;
    return true;
}

// The same for integers of base 10: sign, digits, no overflow.
template <typename T>
bool FastInteger(const char* first, const char* last, T& value, const char*& end)
{
    bool negative = false;
    const char* p = SkipBlanksAndSign(first, last, negative);
    unsigned long long magnitude = 0;
    const auto [ptr, ec] = std::from_chars(p, last, magnitude, 10);
    if (ec != std::errc())
        return false;
    if constexpr (std::is_signed_v<T>) {
        constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<T>::max());
        if (magnitude > kMax + (negative ? 1u : 0u))
            return false;
        value = negative ? static_cast<T>(0ull - magnitude) : static_cast<T>(magnitude);
    } else {
        if (magnitude > std::numeric_limits<T>::max())
            return false;
        // strtoul negates in the unsigned type.
        value = negative ? static_cast<T>(0ull - magnitude) : static_cast<T>(magnitude);
    }
    end = ptr;
    return true;
}

// A bound on the characters a decimal number may take, so that finding the
// end of a text costs no more than the number itself.
const char* NumberExtent(const char* text)
{
    const char* p = text;
    while (*p != '\0' && IsBlankChar(*p))
        ++p;
    // x and X: so that a hexadecimal prefix is seen and left to the C library.
    while (IsDecimalDigit(*p) || *p == '.' || *p == '+' || *p == '-' || *p == 'e' || *p == 'E' || *p == 'x' ||
           *p == 'X')
        ++p;
    return p;
}

} // namespace

double CStrToD(const char* text, char** end)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    double value = 0.0;
    const char* stop = nullptr;
    if (FastDecimal(text, NumberExtent(text), value, stop)) {
        if (end)
            *end = const_cast<char*>(stop);
        return value;
    }
    return strtod_l(text, end, CLocale());
}

double CStrToD(std::string_view text, size_t* used)
{
    double value = 0.0;
    const char* stop = nullptr;
    if (FastDecimal(text.data(), text.data() + text.size(), value, stop)) {
        if (used)
            *used = static_cast<size_t>(stop - text.data());
        return value;
    }
    // The C library needs its NUL.
    const std::string copy(text);
    char* end = nullptr;
    value = strtod_l(copy.c_str(), &end, CLocale());
    if (used)
        *used = static_cast<size_t>(end - copy.c_str());
    return value;
}

long CStrToL(const char* text, char** end, int base)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0;
    }
    long value = 0;
    const char* stop = nullptr;
    if (base == 10 && FastInteger(text, NumberExtent(text), value, stop)) {
        if (end)
            *end = const_cast<char*>(stop);
        return value;
    }
    return strtol_l(text, end, base, CLocale());
}

unsigned long CStrToUL(const char* text, char** end, int base)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0;
    }
    unsigned long value = 0;
    const char* stop = nullptr;
    if (base == 10 && FastInteger(text, NumberExtent(text), value, stop)) {
        if (end)
            *end = const_cast<char*>(stop);
        return value;
    }
    return strtoul_l(text, end, base, CLocale());
}

unsigned long CStrToUL(std::string_view text)
{
    unsigned long value = 0;
    const char* stop = nullptr;
    if (FastInteger(text.data(), text.data() + text.size(), value, stop))
        return value;
    const std::string copy(text);
    return strtoul_l(copy.c_str(), nullptr, 10, CLocale());
}

bool ParseDouble(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double parsed = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseUnsignedDigits(std::string_view text, uint32_t low, uint32_t high, uint32_t& value)
{
    text = TrimBlanks(text);
    // A zero fraction leaves the number whole.
    if (const size_t point = text.find('.'); point != std::string_view::npos) {
        if (text.find_first_not_of('0', point + 1) != std::string_view::npos)
            return false;
        text = text.substr(0, point);
    }
    if (text.empty())
        return false;
    uint64_t parsed = 0;
    for (const char c : text) {
        if (!IsDecimalDigit(c))
            return false;
        parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
        if (parsed > high)
            return false; // also keeps the sum far from overflowing
    }
    if (parsed < low)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseInt(std::string_view text, int& value) { return ParseIntegral(text, value); }
bool ParseInt64(std::string_view text, long long& value) { return ParseIntegral(text, value); }

std::string FormatDoubleExact(double value)
{
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return StrFormat("%.17g", value);
    return std::string(buffer, ptr);
}

std::string FormatDoubleG6(double value) { return StrFormat("%g", value); }

std::string FormatDoubleForEdit(double value, const char* format)
{
    std::string text = StrFormat(format, value);
    double read = 0.0;
    if (std::isfinite(value) && (!ParseDouble(text, read) || read != value))
        text = FormatDoubleExact(value);
    return text;
}

void AppendZeroPadded(std::string& text, long long value, int width)
{
    char digits[24];
    // The magnitude as unsigned, so that LLONG_MIN has one too.
    const unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)error; // 20 digits at most: always fits
    const int count = static_cast<int>(end - digits);
    // printf's width counts the sign; the zeros go between sign and digits.
    const int zeros = width - count - (value < 0 ? 1 : 0);
    if (value < 0)
        text += '-';
    if (zeros > 0)
        text.append(static_cast<size_t>(zeros), '0');
    text.append(digits, end);
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}
