// Result codes, identifiers, BSTR and counted references of the component layer.
#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/Hresult.h"
#include "platform/com/Unknown.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// All sixteen bytes differ, so a swapped or skipped byte changes the text. The last one, 0x09,
// also shows whether a small byte keeps its leading zero.
constexpr GUID kSample{0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};

TEST(Hresult, SuccessIsNonNegative)
{
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(FAILED(E_ACCESSDENIED));
    EXPECT_TRUE(FAILED(CLASS_E_CLASSNOTAVAILABLE));
    // HRESULT is signed, so the codes are cast to unsigned before they are compared with the
    // hexadecimal literals. The set top bit is what makes them negative, hence failures.
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_ACCESSDENIED), 0x80070005u);
}

TEST(Hresult, NamesKnownCodesAndPrintsOthersInHex)
{
    EXPECT_STREQ(HresultName(E_NOTIMPL), "E_NOTIMPL");
    EXPECT_STREQ(HresultName(S_FALSE), "S_FALSE");
    EXPECT_STREQ(HresultName(static_cast<HRESULT>(0x80001234u)), "0x80001234");
}

TEST(Guid, BracedTextIsUpperCaseAndReadsBack)
{
    const std::string text = GuidToString(kSample);
    EXPECT_EQ(text, "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
    // Starts from another value, so the equality below can hold only if the text was really read.
    GUID back = GUID_NULL;
    ASSERT_EQ(GuidFromString(text, back), S_OK);
    EXPECT_EQ(back, kSample);
    EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ReadsLowerCaseHex)
{
    GUID g = GUID_NULL;
    ASSERT_EQ(GuidFromString("{1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809}", g), S_OK);
    EXPECT_EQ(g, kSample);
}

// The braced form is exact: 38 characters, dashes at fixed places, nothing trimmed. The output
// must keep its old value on failure, so a caller may pass in a default.
TEST(Guid, MalformedTextsFailAndLeaveTheValue)
{
    const char* bad[] = {
        "",
        "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809",     // no braces
        "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F80}",    // one digit short
        "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F8090}",  // one digit more
        "{1A2B3C4D-5E6F-7081-92A3B-4C5D6E7F809}",   // dash moved
        "{1A2B3C4G-5E6F-7081-92A3-B4C5D6E7F809}",   // not hex
        " {1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}",  // leading blank
        "(1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809)",   // wrong brackets
    };
    for (const char* text : bad) {
        GUID g = kSample;
        EXPECT_EQ(GuidFromString(text, g), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(g, kSample) << text;
    }
}

TEST(Guid, EqualityAndHashSeeEveryByte)
{
    std::unordered_set<GUID, GuidHash> set;
    set.insert(kSample);
    GUID other = kSample;
    // Flips the lowest bit of the last byte, 0x09 to 0x08. A comparison that stopped early would
    // still call the two equal.
    other.Data4[7] ^= 1;
    EXPECT_NE(other, kSample);
    EXPECT_EQ(set.count(other), 0u);
    set.insert(other);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(kSample, GUID{kSample}));
}

// A null BSTR is a valid empty string: both lengths are 0, the view is empty and freeing it does
// nothing. Allocating from a null pointer gives null back, not an empty allocation.
TEST(Bstr, NullReadsAsEmpty)
{
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_TRUE(BstrView(nullptr).empty());
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

TEST(Bstr, LengthPrefixAndTerminator)
{
    BSTR b = SysAllocString(u"Rotor");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_EQ(SysStringByteLen(b), 10u);
    std::uint32_t prefix = 0;
    // The pointer addresses the first character, and the four bytes before it hold the length in
    // bytes without the terminator: 5 characters of 2 bytes give 10.
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(b[5], u'\0');
    EXPECT_EQ(BstrView(b), u"Rotor");
    SysFreeString(b);
}

TEST(Bstr, KeepsEmbeddedZerosAndEmptyIsNotNull)
{
    // The array has no terminator, so the length must come from the argument. A scan for zero
    // would stop after 'a' and report 1.
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(BstrView(b), std::u16string_view(text, 3));
    SysFreeString(b);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // With no source text, a length still allocates that many characters, here expected as zeros.
    BSTR zeros = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(zeros[0], 0);
    EXPECT_EQ(zeros[1], 0);
    SysFreeString(zeros);
}

TEST(Bstr, OwnerCopiesDeeplyAndHandsOutParameters)
{
    Bstr a(u"MEOS");
    Bstr b = a;
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(b.View(), u"MEOS");
    // Put gives up the held text and returns the address of a null slot, so a callee can store a
    // new string there without leaking the old one.
    BSTR* out = b.Put();
    EXPECT_EQ(*out, nullptr);
    *out = SysAllocString(u"Orbital");
    EXPECT_EQ(b.View(), u"Orbital");
    // After Detach nobody owns the raw string until Adopt takes it over. Skipping Adopt would leak
    // it, and freeing it as well would free it twice.
    BSTR raw = b.Detach();
    EXPECT_TRUE(b.IsNull());
    Bstr c = Bstr::Adopt(raw);
    EXPECT_EQ(c.View(), u"Orbital");
    Bstr moved = std::move(c);
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(moved.View(), u"Orbital");
}

// Counts its own destruction; answers IUnknown only.
class Probe final : public IUnknown {
public:
    explicit Probe(int& destroyed) : destroyed_(destroyed) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return count_.Increment(); }
    ULONG Release() override
    {
        // The count is kept in a local because the members are gone once the object has deleted
        // itself.
        const ULONG left = count_.Decrement();
        if (left == 0) {
            ++destroyed_;
            delete this;
        }
        return left;
    }

private:
    // Private, so that only Release can end the object; one on the stack would not compile.
    ~Probe() = default;
    // Starts at 1 for the creator's own reference, which the test hands to Adopt without a further
    // AddRef.
    RefCount count_{1};
    int& destroyed_;
};

// The count goes 1 for p, 2 for copy, 3 for queried. The refused query adds nothing, Reset brings
// it back to 2, and the end of the scope drops the last two.
TEST(ComPtr, AdoptsCopiesAndReleasesOnce)
{
    int destroyed = 0;
    {
        auto p = ComPtr<IUnknown>::Adopt(new Probe(destroyed));
        ComPtr<IUnknown> copy = p;
        ComPtr<IUnknown> queried;
        EXPECT_EQ(p.As(IID_IUnknown, queried), S_OK);
        EXPECT_EQ(queried.Get(), p.Get());
        ComPtr<IUnknown> none;
        EXPECT_EQ(p.As(IID_IClassFactory, none), E_NOINTERFACE);
        EXPECT_FALSE(none);
        copy.Reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(ComPtr, AsOnNullGivesEPointer)
{
    ComPtr<IUnknown> empty;
    ComPtr<IUnknown> out;
    EXPECT_EQ(empty.As(IID_IUnknown, out), E_POINTER);
}

} // namespace
