#pragma once
// Passwords kept between runs are stored protected, never as plain text: 3DES
// (CBC, zero IV, PKCS#5 padding) over the UTF-16LE code units of the
// password, with a 24-byte key stretched from the 16-byte MD5 hash of a key
// phrase: the MD5 of 64 bytes of 0x36 with the hash XORed into their start,
// then the MD5 of 64 bytes of 0x5C likewise, the first 24 bytes of the two.
// A fixed derivation, so that what one run stores the next one reads. The
// Base64 form (RFC 4648 alphabet, one line) carries them in documents.
//
// The key phrase is a setting (section "SECURITY", binary key
// "PASSWORD_KEY_PHRASE"), not a constant of the code; its default is the
// 12-byte phrase of DefaultPasswordKeyPhrase, which every build must keep to
// read passwords stored by another.
//
// Free functions without state; any thread. Nothing is reported: failures
// return false.

#include <cstdint>
#include <string>
#include <vector>

class ProfileStore;

std::vector<uint8_t> DefaultPasswordKeyPhrase();
// The setting, or the default when it is missing or empty.
std::vector<uint8_t> ReadPasswordKeyPhrase(const ProfileStore& profile);

// plain: UTF-8 (bytes that are not UTF-8 count as U+FFFD).
bool EncryptPassword(const std::string& plain, std::vector<uint8_t>& bytes,
                     const std::vector<uint8_t>& keyPhrase = DefaultPasswordKeyPhrase());
// False for bytes that do not decrypt with the key (wrong key, length not a
// whole number of blocks, bad padding).
bool DecryptPassword(const std::vector<uint8_t>& bytes, std::string& plain,
                     const std::vector<uint8_t>& keyPhrase = DefaultPasswordKeyPhrase());

bool Base64Encode(const std::vector<uint8_t>& bytes, std::string& text);
// False for a length that is not a multiple of 4 or a character outside the
// alphabet; "=" may stand in any group (a third "=" ends the group's bytes
// after one, whatever the fourth character is).
bool Base64Decode(const std::string& text, std::vector<uint8_t>& bytes);

bool EncryptPasswordToBase64(const std::string& plain, std::string& text,
                             const std::vector<uint8_t>& keyPhrase = DefaultPasswordKeyPhrase());
bool DecryptPasswordFromBase64(const std::string& text, std::string& plain,
                               const std::vector<uint8_t>& keyPhrase = DefaultPasswordKeyPhrase());

// A protected password in the profile (binary value) with the profile's key
// phrase. Reading gives the empty text when the key is missing or does not
// decrypt; writing stores nothing when the protection fails.
std::string ReadStoredPassword(const ProfileStore& profile, const std::string& section, const std::string& key);
bool WriteStoredPassword(ProfileStore& profile, const std::string& section, const std::string& key,
                         const std::string& plain);
