#pragma once
// BSTR: a length-prefixed UTF-16 string. The pointer addresses the first code
// unit; the 32-bit byte length stands just before it and a 0 code unit after
// the text. A null BSTR reads as the empty text everywhere. Blocks come from
// malloc, so a BSTR made in one module may be freed in another of the process.

#include <cstdint>
#include <string_view>
#include <utility>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// Copies a 0-terminated text; null in gives null out. Null on allocation failure.
BSTR SysAllocString(const OLECHAR* text);
// Copies `length` code units (text may hold 0s; null text gives that many 0s).
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
// Frees; null is allowed.
void SysFreeString(BSTR text);
// Length in code units; 0 for null.
std::uint32_t SysStringLen(BSTR text);
std::uint32_t SysStringByteLen(BSTR text);

// The text of a BSTR (empty for null).
inline std::u16string_view BstrView(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }
// A new BSTR of the text; null on allocation failure.
inline BSTR BstrFromView(std::u16string_view text)
{
    return SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Owns one BSTR (null allowed); copies are deep.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text) : p_(BstrFromView(text)) {}
    Bstr(const Bstr& other) : p_(other.p_ ? BstrFromView(other.View()) : nullptr) {}
    Bstr(Bstr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~Bstr() { SysFreeString(p_); }
    Bstr& operator=(Bstr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }

    static Bstr Adopt(BSTR p)
    {
        Bstr result;
        result.p_ = p;
        return result;
    }
    BSTR Detach() { return std::exchange(p_, nullptr); }
    // Frees what is held and gives the address for an [out] BSTR.
    BSTR* Put()
    {
        SysFreeString(std::exchange(p_, nullptr));
        return &p_;
    }
    BSTR Get() const { return p_; }
    std::u16string_view View() const { return BstrView(p_); }
    bool IsNull() const { return p_ == nullptr; }

private:
    BSTR p_ = nullptr;
};
