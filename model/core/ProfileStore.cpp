/*
 * Turns fixed-size numbers into bytes for any profile store, and implements a store held in
 * memory. The typed binary calls go through the virtual GetBinary and WriteBinary, so a derived
 * store only has to supply raw bytes. The memory store keeps one map from section and key to a
 * value tagged with its kind, and its public calls lock the mutex until they return. Reading a key
 * as another kind than it was written gives the default, or nothing for bytes.
 */
#include "model/core/ProfileStore.h"

#include <bit>
#include <cstring>

namespace {

// Copies the value's memory as it stands, so the int32_t 1 becomes 01 00 00 00; the assertion
// stops the build where the native byte order differs.
template <typename T>
std::vector<uint8_t> LittleEndianBytes(T value)
{
    static_assert(std::endian::native == std::endian::little, "profile values are stored little-endian");
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T>
T FromBytes(const std::vector<uint8_t>& bytes, T defaultValue)
{
    // Eight bytes written as a double and read as an int32_t end here, giving the default rather
    // than half a number.
    if (bytes.size() != sizeof(T))
        return defaultValue;
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

} // namespace

int32_t ProfileStore::GetBinaryInt32(const std::string& section, const std::string& key, int32_t defaultValue) const
{
    const auto bytes = GetBinary(section, key);
    return bytes ? FromBytes(*bytes, defaultValue) : defaultValue;
}

double ProfileStore::GetBinaryDouble(const std::string& section, const std::string& key, double defaultValue) const
{
    const auto bytes = GetBinary(section, key);
    return bytes ? FromBytes(*bytes, defaultValue) : defaultValue;
}

bool ProfileStore::WriteBinaryInt32(const std::string& section, const std::string& key, int32_t value)
{
    return WriteBinary(section, key, LittleEndianBytes(value));
}

bool ProfileStore::WriteBinaryDouble(const std::string& section, const std::string& key, double value)
{
    return WriteBinary(section, key, LittleEndianBytes(value));
}

// The caller must hold mutex_ and may use the pointer only while it does, because a later write
// can change the value behind it.
const MemoryProfileStore::Value* MemoryProfileStore::Find(const std::string& section, const std::string& key) const
{
    const auto it = values_.find({section, key});
    return it == values_.end() ? nullptr : &it->second;
}

int MemoryProfileStore::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    std::lock_guard lock(mutex_);
    const Value* value = Find(section, key);
    return value && value->kind == Value::Kind::Int ? value->number : defaultValue;
}

bool MemoryProfileStore::WriteInt(const std::string& section, const std::string& key, int value)
{
    std::lock_guard lock(mutex_);
    // Replaces the whole value, kind included: an int written over a text leaves no text to read.
    values_[{section, key}] = Value{Value::Kind::Int, value, {}, {}};
    return true;
}

std::string MemoryProfileStore::GetString(const std::string& section, const std::string& key,
                                          const std::string& defaultValue) const
{
    std::lock_guard lock(mutex_);
    const Value* value = Find(section, key);
    return value && value->kind == Value::Kind::Text ? value->text : defaultValue;
}

bool MemoryProfileStore::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(mutex_);
    values_[{section, key}] = Value{Value::Kind::Text, 0, value, {}};
    return true;
}

std::optional<std::vector<uint8_t>> MemoryProfileStore::GetBinary(const std::string& section,
                                                                  const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const Value* value = Find(section, key);
    // A stored empty vector reads back as nothing, just like a missing key.
    if (!value || value->kind != Value::Kind::Bytes || value->bytes.empty())
        return std::nullopt;
    // The copy is made before the lock is released.
    return value->bytes;
}

bool MemoryProfileStore::WriteBinary(const std::string& section, const std::string& key,
                                     const std::vector<uint8_t>& value)
{
    std::lock_guard lock(mutex_);
    values_[{section, key}] = Value{Value::Kind::Bytes, 0, {}, value};
    return true;
}
