#pragma once
// Little-endian reading and writing of the clipboard and drag-and-drop byte
// blobs (their texts convert with model/TextEncoding.h).
//
// The blobs come from other programs: every read is bounded by the bytes that
// remain, fails without moving when they do not suffice, and never allocates
// more than the blob could hold. Values, no shared state; any thread.

#include "model/core/TextEncoding.h" // the texts the blobs carry

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>


class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void PutUInt32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out_.push_back(static_cast<uint8_t>(value >> shift));
    }
    void PutInt32(int32_t value) { PutUInt32(static_cast<uint32_t>(value)); }
    void PutDouble(double value)
    {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            out_.push_back(static_cast<uint8_t>(bits >> shift));
    }
    void PutByte(uint8_t value) { out_.push_back(value); }
    // The code units, two bytes each, without terminator or byte-order mark.
    void PutUtf16(std::u16string_view text)
    {
        for (const char16_t unit : text) {
            out_.push_back(static_cast<uint8_t>(unit));
            out_.push_back(static_cast<uint8_t>(unit >> 8));
        }
    }

private:
    std::vector<uint8_t>& out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data, size_t offset = 0)
        : data_(data), offset_(offset <= data.size() ? offset : data.size())
    {
    }

    size_t Remaining() const { return data_.size() - offset_; }
    size_t Offset() const { return offset_; }
    std::span<const uint8_t> Data() const { return data_; }
    void SetOffset(size_t offset) { offset_ = offset <= data_.size() ? offset : data_.size(); }

    bool ReadUInt32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(data_[offset_ + i]) << (8 * i);
        offset_ += 4;
        return true;
    }
    bool ReadInt32(int32_t& value)
    {
        uint32_t bits = 0;
        if (!ReadUInt32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool ReadDouble(double& value)
    {
        if (Remaining() < 8)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(data_[offset_ + i]) << (8 * i);
        value = std::bit_cast<double>(bits);
        offset_ += 8;
        return true;
    }
    bool ReadByte(uint8_t& value)
    {
        if (Remaining() < 1)
            return false;
        value = data_[offset_++];
        return true;
    }
    // count code units (2 bytes each); false, nothing read, when fewer remain.
    bool ReadUtf16(size_t count, std::u16string& text)
    {
        if (count > Remaining() / 2)
            return false;
        text.resize(count);
        for (size_t i = 0; i < count; ++i)
            text[i] = static_cast<char16_t>(data_[offset_ + 2 * i] | (data_[offset_ + 2 * i + 1] << 8));
        offset_ += 2 * count;
        return true;
    }

private:
    std::span<const uint8_t> data_;
    size_t offset_ = 0;
};
