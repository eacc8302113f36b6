/*
 * Turns a password into bytes that can be kept in a profile or as Base64 text, and back again.
 * Encryption and decryption share one routine, which derives the key from a phrase and runs the
 * cipher in the direction asked for; the functions around it convert between UTF-8 and UTF-16LE
 * bytes. The profile functions look up the key phrase on each call, so a value has to be read with
 * the phrase that was in force when it was written. Nothing is kept between calls.
 */
#include "model/acquisition/StoredPassword.h"

#include "model/core/ProfileStore.h"
#include "model/core/TextEncoding.h"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

// A character's position is its 6-bit value. '=' stands last so that the decoder finds it with the
// same search as the others.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
constexpr int kPadding = 64; // value of '=' (the alphabet's 65th character)

bool Md5(const uint8_t* data, size_t size, std::array<uint8_t, 16>& digest)
{
    // EVP_Digest reports how many bytes it wrote; testing for 16 makes sure the whole array was
    // filled.
    unsigned int length = 0;
    return EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr) == 1 && length == 16;
}

// CryptDeriveKey for a key longer than the hash: MD5 of (0x36 x 64 XOR hash)
// and of (0x5C x 64 XOR hash), concatenated, first 24 bytes.
bool DeriveKey(const std::vector<uint8_t>& keyPhrase, std::array<uint8_t, 24>& key)
{
    std::array<uint8_t, 16> hash{};
    if (!Md5(keyPhrase.data(), keyPhrase.size(), hash))
        return false;
    std::array<uint8_t, 64> inner{};
    std::array<uint8_t, 64> outer{};
    // The 16 hash bytes alter only the start of each block, and bytes 16 to 63 keep the fill
    // value. A hash byte of 0x01 gives 0x37 in the inner block and 0x5D in the outer one.
    inner.fill(0x36);
    outer.fill(0x5C);
    for (size_t i = 0; i < hash.size(); ++i) {
        inner[i] ^= hash[i];
        outer[i] ^= hash[i];
    }
    std::array<uint8_t, 16> first{};
    std::array<uint8_t, 16> second{};
    if (!Md5(inner.data(), inner.size(), first) || !Md5(outer.data(), outer.size(), second))
        return false;
    std::memcpy(key.data(), first.data(), 16);
    std::memcpy(key.data() + 16, second.data(), 8);
    return true;
}

// Lets unique_ptr free the context on each early return of Crypt.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Runs the whole input through one update and one final call. The output is assigned only at the
// end, so a failure leaves the caller's vector as it was. An empty key phrase is refused.
bool Crypt(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, const std::vector<uint8_t>& keyPhrase,
           bool encrypt)
{
    if (keyPhrase.empty())
        return false;
    std::array<uint8_t, 24> key{};
    if (!DeriveKey(keyPhrase, key))
        return false;
    const std::array<uint8_t, 8> iv{};
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return false;
    // Padding adds 1 to 8 bytes when encrypting, and the spare 16 cover it. Five ASCII letters are
    // 10 bytes of UTF-16 and become 16 bytes of output.
    std::vector<uint8_t> buffer(input.size() + 16);
    int produced = 0;
    int last = 0;
    // The cipher call takes its length as an int; the margin of 16 also keeps produced + last
    // within an int.
    if (input.size() > static_cast<size_t>(INT32_MAX - 16))
        return false;
    if (EVP_CipherUpdate(context.get(), buffer.data(), &produced, input.data(), static_cast<int>(input.size())) != 1)
        return false;
    // When encrypting, this writes the last padded block, so even an empty password gives 8 bytes.
    // When decrypting, it checks and removes the padding, and it fails if the input was not whole
    // blocks.
    if (EVP_CipherFinal_ex(context.get(), buffer.data() + produced, &last) != 1)
        return false;
    buffer.resize(static_cast<size_t>(produced + last));
    output = std::move(buffer);
    return true;
}

// UTF-8 to UTF-16LE bytes; malformed sequences give U+FFFD.
std::vector<uint8_t> Utf8ToUtf16Le(const std::string& text)
{
    std::vector<uint8_t> out;
    for (const char16_t unit : Utf8ToUtf16(text)) {
        // The low byte goes first whatever the machine's byte order: 'A' (U+0041) becomes 0x41
        // 0x00.
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return out;
}

// UTF-16LE code units (a trailing odd byte ignored) to UTF-8; unpaired
// surrogates give U+FFFD.
std::string Utf16LeToUtf8(const std::vector<uint8_t>& bytes)
{
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return Utf16ToUtf8(units);
}

} // namespace

std::vector<uint8_t> DefaultPasswordKeyPhrase()
{
    return {0x9E, 0x3A, 0x51, 0xC7, 0x08, 0x6D, 0xF2, 0x44, 0xB9, 0x1F, 0x73, 0xA5};
}

std::vector<uint8_t> ReadPasswordKeyPhrase(const ProfileStore& profile)
{
    auto phrase = profile.GetBinary("SECURITY", "PASSWORD_KEY_PHRASE");
    // Crypt refuses an empty phrase, so an empty setting must be replaced here and not passed on.
    if (!phrase || phrase->empty())
        return DefaultPasswordKeyPhrase();
    return *phrase;
}

bool EncryptPassword(const std::string& plain, std::vector<uint8_t>& bytes, const std::vector<uint8_t>& keyPhrase)
{
    return Crypt(Utf8ToUtf16Le(plain), bytes, keyPhrase, true);
}

// On failure plain keeps its earlier value, because the decrypted units go to a local vector
// first.
bool DecryptPassword(const std::vector<uint8_t>& bytes, std::string& plain, const std::vector<uint8_t>& keyPhrase)
{
    std::vector<uint8_t> units;
    if (!Crypt(bytes, units, keyPhrase, false))
        return false;
    plain = Utf16LeToUtf8(units);
    return true;
}

// Each three bytes give four characters, and a last group of one or two bytes is filled up with
// '='. The bytes 0x4D 0x61 0x6E split into 19, 22, 5, 46 and give "TWFu"; 0x4D alone gives "TQ==".
bool Base64Encode(const std::vector<uint8_t>& bytes, std::string& text)
{
    text.clear();
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        const uint32_t v = bytes[i] << 16;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += "==";
    } else if (rest == 2) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += '=';
    }
    return true;
}

// The result is built in a local vector, so malformed text leaves bytes unchanged.
bool Base64Decode(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.empty()) {
        bytes.clear();
        return true;
    }
    if (text.size() % 4 != 0)
        return false;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const char ch = text[i + k];
            // strchr also matches the terminating zero, so a zero character in the text has to be
            // turned away before the search.
            const char* at = ch ? std::strchr(kAlphabet, ch) : nullptr;
            if (!at)
                return false;
            v[k] = static_cast<int>(at - kAlphabet);
        }
        // Each byte joins the low bits of one value to the high bits of the next, and % 256 drops
        // what belongs to the byte before. For "TWFu" the second byte is (22 * 16 | 5 / 4) % 256 =
        // 353 % 256 = 97, or 0x61.
        out.push_back(static_cast<uint8_t>(((v[0] * 4) | (v[1] / 16)) % 256));
        if (v[2] != kPadding) {
            out.push_back(static_cast<uint8_t>(((v[1] * 16) | (v[2] / 4)) % 256));
            if (v[3] != kPadding)
                out.push_back(static_cast<uint8_t>(((v[2] * 64) | v[3]) % 256));
        }
    }
    bytes = std::move(out);
    return true;
}

bool EncryptPasswordToBase64(const std::string& plain, std::string& text, const std::vector<uint8_t>& keyPhrase)
{
    std::vector<uint8_t> bytes;
    if (!EncryptPassword(plain, bytes, keyPhrase))
        return false;
    return Base64Encode(bytes, text);
}

bool DecryptPasswordFromBase64(const std::string& text, std::string& plain, const std::vector<uint8_t>& keyPhrase)
{
    std::vector<uint8_t> bytes;
    return Base64Decode(text, bytes) && DecryptPassword(bytes, plain, keyPhrase);
}

// An empty result can also be a stored empty password; the caller cannot tell it from a missing
// key or a failed decryption.
std::string ReadStoredPassword(const ProfileStore& profile, const std::string& section, const std::string& key)
{
    const auto bytes = profile.GetBinary(section, key);
    std::string plain;
    if (!bytes || !DecryptPassword(*bytes, plain, ReadPasswordKeyPhrase(profile)))
        return {};
    return plain;
}

bool WriteStoredPassword(ProfileStore& profile, const std::string& section, const std::string& key,
                         const std::string& plain)
{
    std::vector<uint8_t> bytes;
    if (!EncryptPassword(plain, bytes, ReadPasswordKeyPhrase(profile)))
        return false;
    return profile.WriteBinary(section, key, bytes);
}
