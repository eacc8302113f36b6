// VARIANT clear, copy and change of type. The process runs in a comma-decimal
// locale throughout, so any number that followed the locale would show.
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

class CommaLocale : public ::testing::Environment {
public:
    void SetUp() override
    {
        // setlocale returns null when the locale is not installed. The run must stop there, since
        // under the "C" locale the number tests would pass without proving anything.
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run tools/install-deps.sh";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};
// Registration happens during static initialisation, before the tests run. The framework takes
// ownership of the environment, so nothing here deletes it.
const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new CommaLocale);

std::u16string Text(const Variant& v)
{
    EXPECT_EQ(v.Type(), VT_BSTR);
    return std::u16string(BstrView(v.Get().bstrVal));
}

// Narrows each UTF-16 unit to one char. The callers use the result only in failure messages.
std::string Utf8(std::u16string_view s)
{
    return std::string(s.begin(), s.end()); // ASCII in these tests
}

// Compares the type tags first, since the tag decides which union member may be read. Doubles are
// compared bit by bit, so 0.0 and -0.0 count as different; a type not listed is never equal.
bool SameValue(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY: return true;
    case VT_I2: return a.iVal == b.iVal;
    case VT_I4: return a.lVal == b.lVal;
    case VT_UI1: return a.bVal == b.bVal;
    case VT_UI2: return a.uiVal == b.uiVal;
    case VT_UI4: return a.ulVal == b.ulVal;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_ERROR: return a.scode == b.scode;
    case VT_R8: return std::memcmp(&a.dblVal, &b.dblVal, sizeof(double)) == 0;
    case VT_BSTR: return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    }
    return false;
}

// One value and the exact text it must turn into; the way back takes its target type from the
// value.
struct ToTextCase {
    Variant value;
    const char16_t* text;
};

// Each type to text and the text back to the same type and value.
TEST(VariantChangeType, EachTypeToTextAndBack)
{
    // The integers sit at the ends of their ranges. True is written "-1" because a VARIANT_BOOL
    // has all bits set. A double gets the shortest digits that read back to the same bits, so
    // 51.477928123456789 becomes 51.47792812345679.
    const ToTextCase cases[] = {
        {Variant::FromI2(-32768), u"-32768"},
        {Variant::FromI2(32767), u"32767"},
        {Variant::FromI4(std::numeric_limits<std::int32_t>::min()), u"-2147483648"},
        {Variant::FromI4(4800), u"4800"},
        {Variant::FromUI1(255), u"255"},
        {Variant::FromUI1(0), u"0"},
        {Variant::FromUI2(65535), u"65535"},
        {Variant::FromUI2(2001), u"2001"},
        {Variant::FromUI4(4294967295u), u"4294967295"},
        {Variant::FromR8(1.5), u"1.5"},
        {Variant::FromR8(-0.1), u"-0.1"},
        {Variant::FromR8(0.0), u"0"},
        {Variant::FromR8(51.477928123456789), u"51.47792812345679"},
        {Variant::FromR8(1e300), u"1e+300"},
        {Variant::FromR8(-999.99), u"-999.99"},
        {Variant::FromBool(true), u"-1"},
        {Variant::FromBool(false), u"0"},
        {Variant(u"COM3"), u"COM3"},
        {Variant(u""), u""},
    };
    for (const ToTextCase& c : cases) {
        Variant text;
        ASSERT_EQ(VariantChangeType(text.Raw(), &c.value.Get(), 0, VT_BSTR), S_OK) << Utf8(c.text);
        EXPECT_EQ(Text(text), c.text);
        Variant back;
        // Converts the text just produced, not the table's text, so the two directions are checked
        // as a pair.
        ASSERT_EQ(VariantChangeType(back.Raw(), &text.Get(), 0, c.value.Type()), S_OK) << Utf8(c.text);
        EXPECT_TRUE(SameValue(back.Get(), c.value.Get())) << Utf8(c.text);
    }
}

TEST(VariantChangeType, EmptyBecomesEmptyTextOrZero)
{
    Variant empty;
    Variant out;
    ASSERT_EQ(VariantChangeType(out.Raw(), &empty.Get(), 0, VT_BSTR), S_OK);
    EXPECT_EQ(Text(out), u"");
    // out still holds the text from the conversion above, so this also covers a number replacing a
    // held string.
    ASSERT_EQ(VariantChangeType(out.Raw(), &empty.Get(), 0, VT_UI2), S_OK);
    EXPECT_EQ(out.Get().uiVal, 0);
}

struct FromTextCase {
    const char16_t* text;
    VARTYPE vt;
    HRESULT hr;
    double value; // the expected number when hr is S_OK (bool: -1 or 0)
};

// Widens each numeric type to double, which holds every 32-bit integer exactly, so one table
// column serves them all. True comes out as -1, not 1. Other types give NaN, which equals nothing
// and so fails the comparison.
double NumberOf(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_R8: return v.dblVal;
    case VT_BOOL: return v.boolVal;
    }
    return std::nan("");
}

// Two kinds of refusal are kept apart. Text that is not a number of the wanted form is a type
// mismatch, as "12a"; a well-formed number outside the range is an overflow, as "256" for VT_UI1,
// whose largest value is 255. The sign alone does not decide for unsigned types: "-0" is accepted
// as 0, while "-1" overflows.
TEST(VariantChangeType, TextToEachTypeAcceptsValidAndRefusesTheRest)
{
    const FromTextCase cases[] = {
        // integers: sign and digits, blanks around allowed
        {u"  42 ", VT_I4, S_OK, 42},
        {u"+7", VT_I2, S_OK, 7},
        {u"-0", VT_UI2, S_OK, 0},
        {u"32768", VT_I2, DISP_E_OVERFLOW, 0},
        {u"-32769", VT_I2, DISP_E_OVERFLOW, 0},
        {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
        {u"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {u"65536", VT_UI2, DISP_E_OVERFLOW, 0},
        {u"-1", VT_UI2, DISP_E_OVERFLOW, 0},
        {u"4294967296", VT_UI4, DISP_E_OVERFLOW, 0},
        {u"99999999999999999999999", VT_I4, DISP_E_OVERFLOW, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"   ", VT_UI2, DISP_E_TYPEMISMATCH, 0},
        {u"-", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"12a", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1 2", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1.5", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1,5", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"0x10", VT_UI4, DISP_E_TYPEMISMATCH, 0},
        {u"\u0661", VT_I4, DISP_E_TYPEMISMATCH, 0}, // Arabic-Indic digit one
        // doubles: '.' only, whatever the locale
        {u"51.5", VT_R8, S_OK, 51.5},
        {u" -0.25 ", VT_R8, S_OK, -0.25},
        {u"+2e3", VT_R8, S_OK, 2000},
        {u".5", VT_R8, S_OK, 0.5},
        {u"17", VT_R8, S_OK, 17},
        {u"51,5", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"1e400", VT_R8, DISP_E_OVERFLOW, 0},
        {u"nan", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"inf", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"-infinity", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"0x1p3", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"1e", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_R8, DISP_E_TYPEMISMATCH, 0},
        // booleans: -1, 0, true, false in any case
        {u"-1", VT_BOOL, S_OK, -1},
        {u"0", VT_BOOL, S_OK, 0},
        {u"TRUE", VT_BOOL, S_OK, -1},
        {u" tRuE ", VT_BOOL, S_OK, -1},
        {u"False", VT_BOOL, S_OK, 0},
        {u"1", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
        {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
        // VT_ERROR takes no text
        {u"0", VT_ERROR, DISP_E_TYPEMISMATCH, 0},
    };
    for (const FromTextCase& c : cases) {
        Variant text(c.text);
        Variant out = Variant::FromI4(-12345); // must stay as it is on failure
        const HRESULT hr = VariantChangeType(out.Raw(), &text.Get(), 0, c.vt);
        EXPECT_EQ(hr, c.hr) << "'" << Utf8(c.text) << "' to type " << c.vt << ": got " << HresultName(hr);
        // The value is compared only when success was both expected and returned; after a wrong
        // result code it would only add a second, misleading failure.
        if (hr == S_OK && c.hr == S_OK) {
            EXPECT_EQ(out.Type(), c.vt);
            EXPECT_EQ(NumberOf(out.Get()), c.value) << Utf8(c.text);
        } else if (FAILED(hr)) {
            // A refused conversion must leave the destination untouched, both its type and its
            // number.
            EXPECT_EQ(out.Type(), VT_I4);
            EXPECT_EQ(out.Get().lVal, -12345);
        }
    }
}

TEST(VariantChangeType, BetweenNumbers)
{
    // As in the text table, value counts only when hr is S_OK.
    struct Case {
        Variant from;
        VARTYPE vt;
        HRESULT hr;
        double value;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. True counts as -1, which
    // fits VT_I2 but overflows VT_UI1. NaN has no integer and is reported as overflow. Any nonzero
    // number becomes true, so 5 gives -1. An error code converts neither to a number nor to text.
    const Case cases[] = {
        {Variant::FromR8(2.5), VT_I4, S_OK, 2},   // half to even
        {Variant::FromR8(3.5), VT_I4, S_OK, 4},
        {Variant::FromR8(-2.5), VT_I2, S_OK, -2},
        {Variant::FromR8(70000.0), VT_UI2, DISP_E_OVERFLOW, 0},
        {Variant::FromR8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
        {Variant::FromI4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
        {Variant::FromI4(65535), VT_UI2, S_OK, 65535},
        {Variant::FromUI4(4294967295u), VT_I4, DISP_E_OVERFLOW, 0},
        {Variant::FromUI2(7), VT_R8, S_OK, 7},
        {Variant::FromBool(true), VT_I2, S_OK, -1},
        {Variant::FromBool(true), VT_UI1, DISP_E_OVERFLOW, 0},
        {Variant::FromI4(5), VT_BOOL, S_OK, -1},
        {Variant::FromR8(0.0), VT_BOOL, S_OK, 0},
        {Variant::FromError(5), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {Variant::FromError(5), VT_BSTR, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        Variant out;
        const HRESULT hr = VariantChangeType(out.Raw(), &c.from.Get(), 0, c.vt);
        EXPECT_EQ(hr, c.hr) << "from type " << c.from.Type() << " to " << c.vt << ": got " << HresultName(hr);
        if (hr == S_OK && c.hr == S_OK) {
            EXPECT_EQ(NumberOf(out.Get()), c.value);
        }
    }
}

// Source and destination are the same variant here, so the held text may be dropped only once the
// conversion has succeeded. "12x" must therefore still be readable after the refusal.
TEST(VariantChangeType, InPlaceReplacesTheTextAndFailureKeepsIt)
{
    Variant v(u"123");
    ASSERT_EQ(v.ChangeType(VT_UI2), S_OK);
    EXPECT_EQ(v.Type(), VT_UI2);
    EXPECT_EQ(v.Get().uiVal, 123);

    Variant bad(u"12x");
    EXPECT_EQ(bad.ChangeType(VT_UI2), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Text(bad), u"12x");
}

TEST(VariantChangeType, UnknownTypesAreRefused)
{
    Variant v = Variant::FromI4(1);
    Variant out;
    // The source is a valid VT_I4, so the refusal can come only from the unsupported target type.
    EXPECT_EQ(VariantChangeType(out.Raw(), &v.Get(), 0, 7 /* VT_DATE */), DISP_E_BADVARTYPE);
    VARIANT odd;
    VariantInit(&odd);
    // Only the tag is set. Both calls must refuse on the tag alone, without touching the union,
    // which holds nothing of that type.
    odd.vt = 9; // VT_DISPATCH
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(out.Raw(), &odd, 0, VT_BSTR), DISP_E_BADVARTYPE);
}

TEST(Variant, ClearFreesTextAndCopyDuplicatesIt)
{
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"Rot2Prog");
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(b.vt, VT_BSTR);
    // Different pointers with equal text show a second allocation. Sharing one would make the two
    // clears below free it twice.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(BstrView(b.bstrVal), u"Rot2Prog");
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    // b still reads its text after a was cleared, so each variant owns its own string.
    EXPECT_EQ(BstrView(b.bstrVal), u"Rot2Prog");
    // Copying over a held text frees it first (the sanitizer build sees a leak otherwise).
    VARIANT c;
    VariantInit(&c);
    c.vt = VT_UI2;
    c.uiVal = 9;
    ASSERT_EQ(VariantCopy(&b, &c), S_OK);
    EXPECT_EQ(b.vt, VT_UI2);
    EXPECT_EQ(VariantClear(&b), S_OK);

    // A VT_BSTR with a null pointer counts as empty text: it converts to "" and, like "", is
    // refused as a number.
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    Variant out;
    ASSERT_EQ(VariantChangeType(out.Raw(), &nullText, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(out.Get().bstrVal), u"");
    EXPECT_EQ(VariantChangeType(out.Raw(), &nullText, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(Variant, OwnerCopiesAndMoves)
{
    Variant a(u"MEOS");
    Variant b = a;
    EXPECT_NE(a.Get().bstrVal, b.Get().bstrVal);
    Variant c = std::move(b);
    // The moved-from variant must be VT_EMPTY, or both owners would free the same string.
    EXPECT_EQ(b.Type(), VT_EMPTY);
    EXPECT_EQ(Text(c), u"MEOS");
    // Assigning over a variant that holds text has to release that text as well as change the
    // type.
    c = Variant::FromUI2(4);
    EXPECT_EQ(c.Type(), VT_UI2);
}

// Only letter case is ignored. Length and blanks count, so "CAL " and "CALX" do not match, and a
// variant that holds no text gives false instead of being converted first.
TEST(Variant, CalibrationCommandMatchesWithoutCase)
{
    EXPECT_TRUE(VariantTextEqualsNoCase(Variant(u"CAL").Get(), u"CAL"));
    EXPECT_TRUE(VariantTextEqualsNoCase(Variant(u"cal").Get(), u"CAL"));
    EXPECT_TRUE(VariantTextEqualsNoCase(Variant(u"cAl").Get(), u"CAL"));
    EXPECT_FALSE(VariantTextEqualsNoCase(Variant(u"CAL ").Get(), u"CAL"));
    EXPECT_FALSE(VariantTextEqualsNoCase(Variant(u"CALX").Get(), u"CAL"));
    EXPECT_FALSE(VariantTextEqualsNoCase(Variant(u"").Get(), u"CAL"));
    EXPECT_FALSE(VariantTextEqualsNoCase(Variant::FromI4(0).Get(), u"CAL"));
    EXPECT_FALSE(VariantTextEqualsNoCase(Variant().Get(), u"CAL"));
}

} // namespace
