#pragma once
// The settings profile as the engine sees it: sections of keys holding integers,
// texts or bytes. The application backs it with its settings file; tests use
// MemoryProfileStore. Implementations are thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) const = 0;
    virtual bool WriteInt(const std::string& section, const std::string& key, int value) = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual bool WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    // Nothing when the key is missing or holds no bytes.
    virtual std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) const = 0;
    virtual bool WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) = 0;

    // A binary int is exactly 4 bytes and a binary double exactly 8 (little-endian);
    // any other size gives the default.
    int32_t GetBinaryInt32(const std::string& section, const std::string& key, int32_t defaultValue) const;
    double GetBinaryDouble(const std::string& section, const std::string& key, double defaultValue) const;
    bool WriteBinaryInt32(const std::string& section, const std::string& key, int32_t value);
    bool WriteBinaryDouble(const std::string& section, const std::string& key, double value);
};

class MemoryProfileStore final : public ProfileStore {
public:
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) const override;
    bool WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) override;

private:
    struct Value {
        enum class Kind { Int, Text, Bytes } kind = Kind::Int;
        int number = 0;
        std::string text;
        std::vector<uint8_t> bytes;
    };
    const Value* Find(const std::string& section, const std::string& key) const;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Value> values_;
};
