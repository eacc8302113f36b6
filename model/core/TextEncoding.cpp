/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and checks whether bytes are well-formed
 * UTF-8. The two conversions that produce UTF-8 build their multi-byte sequences through
 * AppendUtf8. The check and the UTF-8 decoder apply the same rules but treat bad input
 * differently: the check stops with false, while the decoder puts in a replacement character and
 * carries on. No state is kept between calls.
 */
#include "model/core/TextEncoding.h"

#include <cstdint>
#include <cstring>

namespace {

// Code points of Windows-1252 0x80-0x9F.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

// Picks the shortest form for the code and puts six bits in each trailing byte: 0x20AC becomes E2
// 82 AC. The code is not checked here, so callers must pass neither a surrogate nor a value above
// 0x10FFFF.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool IsWellFormedUtf8(std::string_view text)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Thirty-two bytes at a time, then eight, while none has its high
        // bit: a file of element sets is ASCII but for a name here and
        // there, and this check runs over every byte of it.
        constexpr uint64_t kHighBits = 0x8080808080808080u;
        uint64_t block[4];
        // memcpy lets the text start at any alignment. A block with a high bit set is not skipped;
        // the narrower loop and then the single-byte path close in on the byte, and the outer loop
        // returns to whole blocks after it.
        while (n - i >= sizeof block) {
            std::memcpy(block, text.data() + i, sizeof block);
            if (((block[0] | block[1] | block[2] | block[3]) & kHighBits) != 0)
                break;
            i += sizeof block;
        }
        while (n - i >= sizeof block[0]) {
            std::memcpy(block, text.data() + i, sizeof block[0]);
            if ((block[0] & kHighBits) != 0)
                break;
            i += sizeof block[0];
        }
        // The block loops may have used up the text, and text[i] below needs a byte to read.
        if (i == n)
            break;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t code;
        // The lead byte's top bits tell how many continuation bytes follow, and its remaining bits
        // start the code. A stray continuation byte, 80 to BF, matches no pattern and fails.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The lead and its continuation bytes must all fit: with extra 2, at least three bytes
        // have to remain.
        if (n - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code that needs each number of continuation bytes. C0 AF decodes to 0x2F, below
        // 0x80, so this overlong form of '/' is refused.
        static constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes below 0x80 are the same in both encodings, and those from 0xA0 up equal their
        // Unicode code points. Only 0x80-0x9F need the table: 0x80 gives 0x20AC, three bytes in
        // UTF-8.
        if (byte < 0x80)
            out.push_back(ch);
        else if (byte < 0xA0)
            AppendUtf8(out, kCp1252High[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Stays 0 when the lead byte cannot start a sequence, which marks it invalid below. C0, C1
        // and F5-FF fall in that group, since they could only begin overlong forms or codes above
        // 0x10FFFF.
        size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // One replacement per bad lead byte; resynchronise on the next.
            out.push_back(static_cast<char16_t>(kReplacement));
            // Moves on one byte, not the whole sequence, so a valid character right after a broken
            // one is kept: E2 82 41 gives two replacements and then 'A'.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Splits the 20 bits left after the subtraction into a surrogate pair: 0x1F600 leaves
            // 0xF600, giving D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate counts only with a low one right after it; the length test comes first
        // so that text[i + 1] is never read past the end.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low surrogate is already used; without this step it would also come out as a
            // replacement.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}
