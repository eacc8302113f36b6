/*
 * Clears, copies and converts tagged values, and gives the owning Variant class its constructors
 * and assignment. VariantChangeType checks the types, then Convert builds the result in a separate
 * VARIANT: a copy for equal types, ToText for text, a Parse function for text input, or number to
 * number. Integer results from text and from reals meet in StoreInteger, which does the range
 * check. The destination is cleared only once the result exists, so a failed conversion leaves it
 * as it was. A VT_BSTR value owns its string, so overwriting one without VariantClear or a move
 * loses it.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {

// This list must match the header's enum: a type missing here can be neither cleared, copied nor
// converted. VariantClear relies on it to refuse a foreign tag before it touches the union.
bool IsKnownType(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return true;
    default:
        return false;
    }
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// The text without surrounding blanks as ASCII bytes; false when any other
// character is outside ASCII (it could never be part of a number).
bool TrimmedAscii(std::u16string_view text, std::string& out)
{
    // The kept range is half open: u" 42 " gives begin 1 and end 3. Text of blanks alone gives
    // true with an empty `out`, so the number parsers test for empty themselves.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    out.clear();
    for (std::size_t i = begin; i < end; ++i) {
        // Tested before narrowing, because U+0131 cut down to a byte would be 0x31, the digit '1'.
        // On false `out` holds only the characters before the bad one.
        if (text[i] >= 0x80)
            return false;
        out.push_back(static_cast<char>(text[i]));
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char16_t c)
{
    return static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Optional sign and decimal digits only.
HRESULT ParseIntegerText(std::u16string_view text, long long& value)
{
    std::string s;
    if (!TrimmedAscii(text, s) || s.empty())
        return DISP_E_TYPEMISMATCH;
    std::size_t pos = 0;
    bool negative = false;
    // The sign is taken off here because from_chars accepts none for an unsigned type.
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        pos = 1;
    }
    if (pos == s.size())
        return DISP_E_TYPEMISMATCH;
    // Checking every character first makes a long run of digits ending in 'x' a type mismatch, not
    // an overflow.
    for (std::size_t i = pos; i < s.size(); ++i)
        if (!IsDigit(s[i]))
            return DISP_E_TYPEMISMATCH;
    // Digits only now: the sole failure left is magnitude.
    unsigned long long magnitude = 0;
    auto [end, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), magnitude);
    if (ec == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    if (ec != std::errc() || end != s.data() + s.size())
        return DISP_E_TYPEMISMATCH;
    constexpr unsigned long long kMaxPositive = std::numeric_limits<long long>::max();
    if (negative) {
        // The negative range reaches one further than the positive. For "-9223372036854775808" the
        // magnitude has no positive long long to negate, so the minimum is assigned directly; the
        // same digits without '-' overflow.
        if (magnitude > kMaxPositive + 1)
            return DISP_E_OVERFLOW;
        value = magnitude == kMaxPositive + 1 ? std::numeric_limits<long long>::min()
                                              : -static_cast<long long>(magnitude);
    } else {
        if (magnitude > kMaxPositive)
            return DISP_E_OVERFLOW;
        value = static_cast<long long>(magnitude);
    }
    return S_OK;
}

// A finite decimal number: optional sign, digits with an optional '.', an
// optional exponent. No "inf", "nan" or hex forms.
HRESULT ParseRealText(std::u16string_view text, double& value)
{
    std::string s;
    if (!TrimmedAscii(text, s) || s.empty())
        return DISP_E_TYPEMISMATCH;
    std::size_t pos = 0;
    // Only one sign is skipped. "-.5" goes on from '.' and ends as -0.5, while "+-5" fails the
    // next test; from_chars alone would accept that second '-'.
    if (s[0] == '+' || s[0] == '-')
        pos = 1;
    // from_chars takes no '+', and would read "inf" and "nan".
    if (pos == s.size() || !(IsDigit(s[pos]) || s[pos] == '.'))
        return DISP_E_TYPEMISMATCH;
    const char* first = s.data() + pos;
    const char* last = s.data() + s.size();
    double parsed = 0;
    auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    // Overflow is reported only when the number reaches the end of the text: "1e999" overflows,
    // "1e999x" is a mismatch.
    if (ec == std::errc::result_out_of_range && end == last)
        return DISP_E_OVERFLOW;
    if (ec != std::errc() || end != last || !std::isfinite(parsed))
        return DISP_E_TYPEMISMATCH;
    value = s[0] == '-' ? -parsed : parsed;
    return S_OK;
}

HRESULT ParseBoolText(std::u16string_view text, VARIANT_BOOL& value)
{
    std::string s;
    if (!TrimmedAscii(text, s))
        return DISP_E_TYPEMISMATCH;
    // "-1" is what ToText writes for true. "1", like empty text, matches neither pair and is a
    // mismatch.
    if (s == "-1" || EqualsNoCase(s, "true")) {
        value = VARIANT_TRUE;
        return S_OK;
    }
    if (s == "0" || EqualsNoCase(s, "false")) {
        value = VARIANT_FALSE;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

// Stores an integer in an integer type after the range check.
HRESULT StoreInteger(long long x, VARTYPE vt, VARIANT& out)
{
    // The sample serves only to name the type. Its limits fit in long long even for 32-bit
    // unsigned, so both comparisons are exact: 40000 fails for VT_I2 and passes for VT_UI2.
    auto fits = [x](auto sample) {
        using T = decltype(sample);
        return x >= static_cast<long long>(std::numeric_limits<T>::min()) &&
               x <= static_cast<long long>(std::numeric_limits<T>::max());
    };
    switch (vt) {
    case VT_I2:
        if (!fits(std::int16_t{}))
            return DISP_E_OVERFLOW;
        out.iVal = static_cast<std::int16_t>(x);
        break;
    case VT_I4:
        if (!fits(std::int32_t{}))
            return DISP_E_OVERFLOW;
        out.lVal = static_cast<std::int32_t>(x);
        break;
    case VT_UI1:
        if (!fits(std::uint8_t{}))
            return DISP_E_OVERFLOW;
        out.bVal = static_cast<std::uint8_t>(x);
        break;
    case VT_UI2:
        if (!fits(std::uint16_t{}))
            return DISP_E_OVERFLOW;
        out.uiVal = static_cast<std::uint16_t>(x);
        break;
    case VT_UI4:
        if (!fits(std::uint32_t{}))
            return DISP_E_OVERFLOW;
        out.ulVal = static_cast<std::uint32_t>(x);
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // The tag is set last, so after a failure `out` is still the VT_EMPTY that Convert made it and
    // holds nothing to free.
    out.vt = vt;
    return S_OK;
}

// The value of a number-like variant; false for text and VT_ERROR.
bool IntegerOf(const VARIANT& v, long long& x)
{
    switch (v.vt) {
    case VT_EMPTY: x = 0; return true;
    case VT_I2: x = v.iVal; return true;
    case VT_I4: x = v.lVal; return true;
    case VT_UI1: x = v.bVal; return true;
    case VT_UI2: x = v.uiVal; return true;
    case VT_UI4: x = v.ulVal; return true;
    // Any non-zero boolVal counts as -1. Converting true to an unsigned type therefore overflows
    // in StoreInteger.
    case VT_BOOL: x = v.boolVal ? -1 : 0; return true;
    default: return false;
    }
}

HRESULT MakeText(std::string_view ascii, VARIANT& out)
{
    // Each byte becomes one UTF-16 unit, which is right only for ASCII input.
    std::u16string text(ascii.begin(), ascii.end());
    BSTR b = BstrFromView(text);
    if (!b)
        return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    out.bstrVal = b;
    return S_OK;
}

HRESULT ToText(const VARIANT& src, VARIANT& out)
{
    // 64 bytes is ample: a long long takes at most 20 characters and the shortest form of a double
    // at most 24.
    char buffer[64];
    long long x = 0;
    if (src.vt == VT_BOOL)
        return MakeText(src.boolVal ? "-1" : "0", out);
    // Must come before IntegerOf, which counts VT_EMPTY as 0 and would give "0".
    if (src.vt == VT_EMPTY)
        return MakeText("", out);
    if (src.vt == VT_R8) {
        // Shortest text that reads back to the same double; always '.'.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, src.dblVal);
        if (ec != std::errc())
            return DISP_E_OVERFLOW;
        // A non-finite value comes out as "inf" or "nan", which ParseRealText does not read back.
        return MakeText(std::string_view(buffer, end - buffer), out);
    }
    if (IntegerOf(src, x)) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
        return MakeText(std::string_view(buffer, end - buffer), out);
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT& out)
{
    // `out` arrives uninitialised, and VariantCopy below reads its tag in order to clear it, so
    // this has to be the first step.
    VariantInit(&out);
    if (vt == VT_EMPTY)
        return S_OK;
    // Equal types are handled before the VT_ERROR test, so an error value can still be copied as
    // itself.
    if (src.vt == vt)
        return VariantCopy(&out, &src);
    if (src.vt == VT_ERROR || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR)
        return ToText(src, out);

    if (src.vt == VT_BSTR) {
        const std::u16string_view text = BstrView(src.bstrVal);
        if (vt == VT_BOOL) {
            VARIANT_BOOL b = VARIANT_FALSE;
            if (HRESULT hr = ParseBoolText(text, b); FAILED(hr))
                return hr;
            out.vt = VT_BOOL;
            out.boolVal = b;
            return S_OK;
        }
        if (vt == VT_R8) {
            double d = 0;
            if (HRESULT hr = ParseRealText(text, d); FAILED(hr))
                return hr;
            out.vt = VT_R8;
            out.dblVal = d;
            return S_OK;
        }
        long long x = 0;
        if (HRESULT hr = ParseIntegerText(text, x); FAILED(hr))
            return hr;
        return StoreInteger(x, vt, out);
    }

    // Number to number.
    long long x = 0;
    double d = 0;
    const bool isInteger = IntegerOf(src, x);
    if (!isInteger)
        d = src.dblVal; // VT_R8, the only number type left
    // Tested on the unrounded value, so 0.4 becomes true; rounding first would make it false.
    if (vt == VT_BOOL) {
        out.vt = VT_BOOL;
        out.boolVal = (isInteger ? x != 0 : d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (vt == VT_R8) {
        out.vt = VT_R8;
        out.dblVal = isInteger ? static_cast<double>(x) : d;
        return S_OK;
    }
    if (!isInteger) {
        // Half to even (the default rounding mode), then the range check.
        const double rounded = std::nearbyint(d);
        // The bound lies just inside long long's range of about 9.223e18, which keeps the cast
        // defined. Smaller values go on to StoreInteger: for VT_UI1, 254.5 rounds to 254 and fits,
        // 255.5 rounds to 256 and overflows.
        if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18)
            return DISP_E_OVERFLOW;
        x = static_cast<long long>(rounded);
    }
    return StoreInteger(x, vt, out);
}

} // namespace

void VariantInit(VARIANT* v)
{
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    // The double is as large as any union member, so this also zeroes a string pointer.
    v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    if (!IsKnownType(v->vt))
        return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    // Emptied after the free, so clearing twice does not free the string twice.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!IsKnownType(src->vt))
        return DISP_E_BADVARTYPE;
    if (dest == src)
        return S_OK;
    // The string is duplicated before `dest` is cleared, so running out of memory leaves `dest` as
    // it was.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = BstrFromView(BstrView(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    // With `dest` non-null this fails only for an unknown type; the fresh duplicate then has no
    // owner and must be freed here.
    if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
        if (copy.vt == VT_BSTR)
            SysFreeString(copy.bstrVal);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t /*flags*/, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    // Checking `dest` here too means the later VariantClear cannot fail and leave the old value in
    // place.
    if (!IsKnownType(src->vt) || !IsKnownType(vt) || !IsKnownType(dest->vt))
        return DISP_E_BADVARTYPE;
    VARIANT result;
    if (HRESULT hr = Convert(*src, vt, result); FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    VariantClear(dest); // also frees the source text when converting in place
    *dest = result;
    return S_OK;
}

bool VariantTextEqualsNoCase(const VARIANT& v, std::u16string_view text)
{
    if (v.vt != VT_BSTR)
        return false;
    const std::u16string_view held = BstrView(v.bstrVal);
    if (held.size() != text.size())
        return false;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (AsciiLower(held[i]) != AsciiLower(text[i]))
            return false;
    return true;
}

Variant::Variant(std::u16string_view text)
{
    VariantInit(&v_);
    // A constructor returns no HRESULT, so a failed allocation shows only as a value left
    // VT_EMPTY.
    if (BSTR b = BstrFromView(text)) {
        v_.vt = VT_BSTR;
        v_.bstrVal = b;
    }
}

namespace {

// T is deduced from both the field and the value, so their types must agree. The tag is not
// checked against them: iVal and boolVal, like lVal and scode, share a type, so each call must
// pair tag and field itself.
template <class T>
VARIANT MakeVariant(VARTYPE vt, T VARIANT::*field, T value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.*field = value;
    return v;
}

} // namespace

Variant Variant::FromI2(std::int16_t value) { return Variant::Adopt(MakeVariant(VT_I2, &VARIANT::iVal, value)); }
Variant Variant::FromI4(std::int32_t value) { return Variant::Adopt(MakeVariant(VT_I4, &VARIANT::lVal, value)); }
Variant Variant::FromUI1(std::uint8_t value) { return Variant::Adopt(MakeVariant(VT_UI1, &VARIANT::bVal, value)); }
Variant Variant::FromUI2(std::uint16_t value) { return Variant::Adopt(MakeVariant(VT_UI2, &VARIANT::uiVal, value)); }
Variant Variant::FromUI4(std::uint32_t value) { return Variant::Adopt(MakeVariant(VT_UI4, &VARIANT::ulVal, value)); }
Variant Variant::FromR8(double value) { return Variant::Adopt(MakeVariant(VT_R8, &VARIANT::dblVal, value)); }
Variant Variant::FromError(SCODE value) { return Variant::Adopt(MakeVariant(VT_ERROR, &VARIANT::scode, value)); }

Variant Variant::FromBool(bool value)
{
    return Variant::Adopt(MakeVariant(VT_BOOL, &VARIANT::boolVal, value ? VARIANT_TRUE : VARIANT_FALSE));
}

Variant::Variant(const Variant& other)
{
    // VariantCopy clears its destination first and so needs a valid tag here. If the copy fails,
    // the new object stays VT_EMPTY.
    VariantInit(&v_);
    VariantCopy(&v_, &other.v_);
}

Variant::Variant(Variant&& other) noexcept : v_(other.v_)
{
    // Reset without VariantClear, because the string now belongs to this object.
    VariantInit(&other.v_);
}

// The parameter is already a copy or a moved value, so the swap cannot fail, and the old value is
// freed when `other` is destroyed. Self-assignment needs no test.
Variant& Variant::operator=(Variant other) noexcept
{
    std::swap(v_, other.v_);
    return *this;
}
