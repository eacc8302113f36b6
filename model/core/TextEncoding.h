#pragma once
// Conversions between the text encodings the program meets: UTF-8 inside,
// UTF-16 in clipboard blobs and stored passwords, Windows-1252 for files and
// replies that are not UTF-8 (element-set files other tools write, web replies
// without a character set), read as the most common single-byte encoding of
// such text. Malformed input never fails a conversion: it becomes U+FFFD.

#include <string>
#include <string_view>

// Appends one code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsWellFormedUtf8(std::string_view text);

// Windows-1252 bytes to UTF-8; unassigned bytes map to the C1 control of the
// same value, as the platform's conversion does.
std::string Windows1252ToUtf8(std::string_view text);

// UTF-8 -> UTF-16 code units; each malformed byte sequence becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 code units -> UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
