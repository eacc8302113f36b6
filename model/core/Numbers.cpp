#include "model/core/Numbers.h"

#include "model/core/EditNumbers.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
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

double CStrToD(const char* text, char** end)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    return strtod_l(text, end, CLocale());
}

long CStrToL(const char* text, char** end, int base)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0;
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
    return strtoul_l(text, end, base, CLocale());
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
