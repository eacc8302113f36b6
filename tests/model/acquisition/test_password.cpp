// Stored passwords: 3DES protection of UTF-16 code units, the Base64 form and
// the key phrase kept as a setting.

#include "model/core/ProfileStore.h"
#include "model/acquisition/StoredPassword.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(StoredPassword, EncryptedSizesFollowTheBlockPadding)
{
    // Two bytes per UTF-16 unit, padded to the next whole 8-byte block.
    struct Case {
        std::string plain;
        size_t bytes;
    } cases[] = {
        {"", 8},          // padding only
        {"abc", 8},       // 6 bytes
        {"abcd", 16},     // 8 bytes: a full block of padding follows
        {"abcdefgh", 24}, // 16 bytes
        {"\xC3\xA9t\xC3\xA9", 8}, // "été": 3 units
        {"\xF0\x9F\x9B\xB0", 8},  // one astral character: a surrogate pair, 4 bytes
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncryptPassword(c.plain, bytes)) << c.plain;
        EXPECT_EQ(bytes.size(), c.bytes) << c.plain;
        std::string back;
        ASSERT_TRUE(DecryptPassword(bytes, back)) << c.plain;
        EXPECT_EQ(back, c.plain);
    }
}

TEST(StoredPassword, RoundTripsAnyTextIncludingCharactersOutsideOneCodePage)
{
    const std::string texts[] = {"s3cret!", "p&ss=word with blanks", "\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C",
                                 "\xE5\xAF\x86\xE7\xA0\x81", "\xF0\x9F\x9B\xB0 orbit", std::string(300, 'x')};
    for (const std::string& text : texts) {
        std::string base64;
        ASSERT_TRUE(EncryptPasswordToBase64(text, base64));
        EXPECT_EQ(base64.find('\n'), std::string::npos);
        std::string back;
        ASSERT_TRUE(DecryptPasswordFromBase64(base64, back));
        EXPECT_EQ(back, text);
    }
}

TEST(StoredPassword, CipherIsTripleDesCbcWithTheDerivedKey)
{
    // Independent check of the key derivation: MD5 of the phrase, then MD5 of
    // the 0x36 and 0x5C pads, 24 bytes; zero IV; PKCS#5 padding.
    const std::vector<uint8_t> phrase = DefaultPasswordKeyPhrase();
    ASSERT_EQ(phrase.size(), 12u);
    unsigned char hash[16];
    unsigned int length = 0;
    EVP_Digest(phrase.data(), phrase.size(), hash, &length, EVP_md5(), nullptr);
    unsigned char inner[64], outer[64];
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<unsigned char>(0x36 ^ (i < 16 ? hash[i] : 0));
        outer[i] = static_cast<unsigned char>(0x5C ^ (i < 16 ? hash[i] : 0));
    }
    unsigned char key[32];
    EVP_Digest(inner, 64, key, &length, EVP_md5(), nullptr);
    EVP_Digest(outer, 64, key + 16, &length, EVP_md5(), nullptr);
    const unsigned char iv[8] = {};
    const unsigned char units[] = {'k', 0, 'e', 0, 'y', 0};
    unsigned char expected[16];
    int n1 = 0, n2 = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_des_ede3_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(context, expected, &n1, units, sizeof units);
    EVP_EncryptFinal_ex(context, expected + n1, &n2);
    EVP_CIPHER_CTX_free(context);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncryptPassword("key", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(expected, expected + n1 + n2));
}

TEST(StoredPassword, WrongKeyOrDamagedBytesDoNotDecrypt)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncryptPassword("hunter2", bytes));
    std::string plain = "unchanged";
    EXPECT_FALSE(DecryptPassword({}, plain));
    EXPECT_FALSE(DecryptPassword(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), plain)); // not whole blocks
    EXPECT_EQ(plain, "unchanged");
    // Another key almost never yields valid padding; try a few phrases.
    int decrypted = 0;
    for (int k = 0; k < 8; ++k) {
        std::string other;
        decrypted += DecryptPassword(bytes, other, Bytes("other key " + std::to_string(k))) && other == "hunter2";
    }
    EXPECT_EQ(decrypted, 0);
    EXPECT_FALSE(EncryptPassword("x", bytes, {})); // an empty key phrase is refused
}

TEST(StoredPassword, Base64FollowsTheAlphabetAndItsPaddingRules)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        {{}, ""},
        {Bytes("f"), "Zg=="},
        {Bytes("fo"), "Zm8="},
        {Bytes("foo"), "Zm9v"},
        {Bytes("foob"), "Zm9vYg=="},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(Base64Encode(c.bytes, text));
        EXPECT_EQ(text, c.text);
        std::vector<uint8_t> back{1, 2, 3};
        ASSERT_TRUE(Base64Decode(c.text, back));
        EXPECT_EQ(back, c.bytes);
    }
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(Base64Decode("Zm9", bytes));     // length 3
    EXPECT_FALSE(Base64Decode("Zm9v!A==", bytes)); // not in the alphabet
    EXPECT_FALSE(Base64Decode(std::string("Zm\0v", 4), bytes));
    // A third "=" ends the group after one byte whatever the fourth is.
    ASSERT_TRUE(Base64Decode("Zg=A", bytes));
    EXPECT_EQ(bytes, Bytes("f"));
    // Padding is recognised in any group, not only the last.
    ASSERT_TRUE(Base64Decode("Zg==Zm9v", bytes));
    EXPECT_EQ(bytes, Bytes("ffoo"));
}

TEST(StoredPassword, KeyPhraseIsASettingWithTheDefaultValue)
{
    MemoryProfileStore profile;
    EXPECT_EQ(ReadPasswordKeyPhrase(profile), DefaultPasswordKeyPhrase());
    ASSERT_TRUE(WriteStoredPassword(profile, "TLE_UPDATE", "SPACETRACK_PASSWORD", "s3cret"));
    const auto stored = profile.GetBinary("TLE_UPDATE", "SPACETRACK_PASSWORD");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::string(stored->begin(), stored->end()).find("s3cret"), std::string::npos);
    EXPECT_EQ(ReadStoredPassword(profile, "TLE_UPDATE", "SPACETRACK_PASSWORD"), "s3cret");

    // A different phrase in the settings: the old bytes no longer read and
    // count as no password; new ones use the new phrase.
    profile.WriteBinary("SECURITY", "PASSWORD_KEY_PHRASE", Bytes("site phrase!"));
    EXPECT_EQ(ReadPasswordKeyPhrase(profile), Bytes("site phrase!"));
    EXPECT_EQ(ReadStoredPassword(profile, "TLE_UPDATE", "SPACETRACK_PASSWORD"), "");
    ASSERT_TRUE(WriteStoredPassword(profile, "TLE_UPDATE", "SPACETRACK_PASSWORD", "s3cret"));
    EXPECT_EQ(ReadStoredPassword(profile, "TLE_UPDATE", "SPACETRACK_PASSWORD"), "s3cret");
    std::vector<uint8_t> bytes = *profile.GetBinary("TLE_UPDATE", "SPACETRACK_PASSWORD");
    std::string plain;
    EXPECT_TRUE(DecryptPassword(bytes, plain, Bytes("site phrase!")));

    // An empty setting falls back to the default.
    profile.WriteBinary("SECURITY", "PASSWORD_KEY_PHRASE", {});
    EXPECT_EQ(ReadPasswordKeyPhrase(profile), DefaultPasswordKeyPhrase());
    EXPECT_EQ(ReadStoredPassword(profile, "TLE_UPDATE", "MISSING"), "");
}

} // namespace
