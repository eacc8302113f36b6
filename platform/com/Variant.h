#pragma once
// VARIANT: a tagged value of one of the automation types the plug-in settings
// use, with clear, copy and change of type. Conversions to and from text work
// in the C locale whatever the process locale is.

#include "platform/com/Bstr.h"
#include "platform/com/Hresult.h"

#include <cstdint>
#include <string_view>

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using SCODE = std::int32_t;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
};

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        std::int16_t iVal;
        std::int32_t lVal;
        double dblVal;
        BSTR bstrVal;
        VARIANT_BOOL boolVal;
        std::uint8_t bVal;
        std::uint16_t uiVal;
        std::uint32_t ulVal;
        SCODE scode;
    };
};

// Makes it VT_EMPTY without freeing anything.
void VariantInit(VARIANT* v);
// Frees a held BSTR and makes it VT_EMPTY. DISP_E_BADVARTYPE (nothing changed)
// for a type outside the list above.
HRESULT VariantClear(VARIANT* v);
// Clears `dest`, then copies `src` into it (a BSTR is duplicated).
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Converts `src` to type `vt` into `dest` (which may be `src`). On failure
// `dest` is unchanged. Rules:
//   - to text: integers in decimal, VT_R8 as the shortest text that reads back
//     to the same double, VT_BOOL as "-1" or "0", VT_EMPTY as "";
//   - from text (blanks around the value allowed): integers as optional sign
//     and decimal digits, VT_R8 as a finite decimal number with '.', VT_BOOL
//     from "-1", "0", "true" or "false" in any case;
//   - between numbers: VT_R8 rounds half to even, VT_BOOL counts as -1 or 0,
//     a number becomes VT_BOOL true unless it is 0; VT_EMPTY counts as 0;
//   - a valid number outside the target's range gives DISP_E_OVERFLOW; other
//     text, and VT_ERROR to or from another type, DISP_E_TYPEMISMATCH;
//   - an unknown type gives DISP_E_BADVARTYPE.
// `flags` is accepted and ignored.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, std::uint16_t flags, VARTYPE vt);

// True when `v` holds text equal to `text` without regard to (ASCII) case; the
// comparison the serial plug-ins make for their "CAL" command.
bool VariantTextEqualsNoCase(const VARIANT& v, std::u16string_view text);

// Owns one VARIANT; copies are deep.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    explicit Variant(std::u16string_view text);
    static Variant FromBool(bool value);
    static Variant FromI2(std::int16_t value);
    static Variant FromI4(std::int32_t value);
    static Variant FromUI1(std::uint8_t value);
    static Variant FromUI2(std::uint16_t value);
    static Variant FromUI4(std::uint32_t value);
    static Variant FromR8(double value);
    static Variant FromError(SCODE value);

    // Takes over a filled VARIANT (and the text it may hold).
    static Variant Adopt(const VARIANT& filled)
    {
        Variant v;
        v.v_ = filled;
        return v;
    }
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    ~Variant() { VariantClear(&v_); }
    Variant& operator=(Variant other) noexcept;

    // Clears what is held and gives the address for an [out] VARIANT.
    VARIANT* Put()
    {
        VariantClear(&v_);
        return &v_;
    }
    const VARIANT& Get() const { return v_; }
    VARIANT* Raw() { return &v_; }
    VARTYPE Type() const { return v_.vt; }
    HRESULT ChangeType(VARTYPE vt) { return VariantChangeType(&v_, &v_, 0, vt); }

private:
    VARIANT v_;
};
