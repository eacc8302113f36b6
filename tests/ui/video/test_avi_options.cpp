// The compression options record: reset value, Assign, and the profile's exact bytes.
#include "ui/video/AviCompressionOptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const char kSection[] = "APP_SETTINGS";

// Builds the value byte by byte, whatever the host's byte order. The top byte is widened to
// unsigned first, because shifting it by 24 as an int could reach the sign bit. There is no bounds
// check: the caller must know that offset + 4 bytes exist.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

TEST(AviCompressionOptions, ResetValueIsUncompressedAndValid) {
    // The default object must already be usable: it names the uncompressed handler, carries the
    // valid flag and points at no extra bytes.
    AviCompressionOptions options;
    const AviCompressOptionsRecord record = options.Record();
    EXPECT_EQ(FourCCText(record.handler), "DIB ");
    EXPECT_EQ(record.flags, avi_flags::kValid);
    EXPECT_EQ(record.streamType, 0u);
    EXPECT_EQ(record.quality, 0u);
    EXPECT_EQ(record.parameters, nullptr);
    EXPECT_EQ(record.format, nullptr);
    EXPECT_TRUE(options.ParameterBytes().empty());
    EXPECT_TRUE(options.FormatBytes().empty());
}

TEST(AviCompressionOptions, LoadKeepsTheResetValueForMissingOrWrongSizedRecords) {
    struct Case {
        const char* name;
        std::optional<size_t> recordBytes;
    };
    // A stored record has 56 bytes, so 55 and 57 test the size check from both sides, and the
    // missing record tests the path without any value.
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"55 bytes", 55}, Case{"57 bytes", 57}}) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps one case's record from reaching the next.
        MemoryProfileStore profile;
        // The filler is not zero: a record accepted by mistake would replace the handler with four
        // 0x41 bytes and fail the check for "DIB ".
        if (c.recordBytes)
            profile.WriteBinary(kSection, "COMPRESSION_OPTIONS", std::vector<uint8_t>(*c.recordBytes, 0x41));
        AviCompressionOptions options;
        options.Load(profile, kSection);
        EXPECT_EQ(FourCCText(options.Record().handler), "DIB ");
        EXPECT_EQ(options.Record().flags, avi_flags::kValid);
    }
}

TEST(AviCompressionOptions, SaveThenLoadKeepsEveryFieldButThePointers) {
    const std::string parameters = "huffyuv_pred=median\n";
    const std::vector<uint8_t> format = {1, 2, 3};
    // The numeric fields get values that differ from one another, so two fields swapped on the way
    // through the profile would show up.
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = FourCCFromText("MJPG");
    record.keyFrameEvery = 15;
    record.quality = 7500;
    record.bytesPerSecond = 300000;
    record.flags = avi_flags::kValid | avi_flags::kKeyFrames | avi_flags::kDataRate;
    record.interleaveEvery = 4;
    // The record merely points at these locals, so they have to outlive the Assign call below.
    record.parameters = parameters.data();
    record.parameterBytes = static_cast<uint32_t>(parameters.size());
    record.format = format.data();
    record.formatBytes = static_cast<uint32_t>(format.size());
    AviCompressionOptions saved;
    saved.Assign(record);

    MemoryProfileStore profile;
    saved.Save(profile, kSection);
    // Loading into a second object proves that the values came from the profile and not from what
    // saved still holds.
    AviCompressionOptions loaded;
    loaded.Load(profile, kSection);
    const AviCompressOptionsRecord back = loaded.Record();
    EXPECT_EQ(back.streamType, record.streamType);
    EXPECT_EQ(back.handler, record.handler);
    EXPECT_EQ(back.keyFrameEvery, 15u);
    EXPECT_EQ(back.quality, 7500u);
    EXPECT_EQ(back.bytesPerSecond, 300000u);
    EXPECT_EQ(back.flags, record.flags);
    EXPECT_EQ(back.interleaveEvery, 4u);
    EXPECT_EQ(back.parameterBytes, parameters.size());
    EXPECT_EQ(back.formatBytes, format.size());
    EXPECT_EQ(loaded.ParameterBytes(), std::vector<uint8_t>(parameters.begin(), parameters.end()));
    EXPECT_EQ(loaded.FormatBytes(), format);
    // Aimed at the loaded copies, never at the stored addresses.
    EXPECT_NE(back.parameters, static_cast<const void*>(parameters.data()));
    // Both source buffers are still alive at this point, so the loaded copies cannot have received
    // the same addresses by chance.
    EXPECT_NE(back.format, static_cast<const void*>(format.data()));
}

// Pins the stored layout byte by byte, so that a profile written earlier stays readable. It is
// that of a structure with 8-byte pointers: the format pointer fills bytes 24 to 31, its count
// sits at 32, four padding bytes follow at 36 to align the parameter pointer at 40, and the last
// field at 52 ends the record at 56.
TEST(AviCompressionOptions, StoredBytesSitAtTheirOffsets) {
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = FourCCFromText("FMP4");
    record.keyFrameEvery = 0x11;
    record.quality = 0x2222;
    record.bytesPerSecond = 0x333333;
    record.flags = 0xC;
    record.interleaveEvery = 0x55;
    const std::string parameters = "a=b";
    record.parameters = parameters.data();
    // Counts the three characters of "a=b" without the terminating NUL, which must not be stored
    // either.
    record.parameterBytes = 3;
    AviCompressionOptions options;
    options.Assign(record);
    MemoryProfileStore profile;
    options.Save(profile, kSection);

    const auto bytes = profile.GetBinary(kSection, "COMPRESSION_OPTIONS");
    ASSERT_TRUE(bytes);
    // Has to be an ASSERT: the reads below go up to byte 55 and would run past a shorter vector.
    ASSERT_EQ(bytes->size(), 56u);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "vids");
    EXPECT_EQ(std::string(bytes->begin() + 4, bytes->begin() + 8), "FMP4");
    EXPECT_EQ(Le32(*bytes, 8), 0x11u);
    EXPECT_EQ(Le32(*bytes, 12), 0x2222u);
    EXPECT_EQ(Le32(*bytes, 16), 0x333333u);
    EXPECT_EQ(Le32(*bytes, 20), 0xCu);
    EXPECT_EQ(Le32(*bytes, 24), 0u); // no format: null pointer
    EXPECT_EQ(Le32(*bytes, 28), 0u);
    EXPECT_EQ(Le32(*bytes, 32), 0u);
    EXPECT_EQ(Le32(*bytes, 36), 0u); // padding
    // The address differs from run to run, so the test joins both halves and asks just for a value
    // other than zero. Either half alone could be zero.
    EXPECT_NE(Le32(*bytes, 40) | static_cast<uint64_t>(Le32(*bytes, 44)) << 32, 0u); // the parameter pointer
    EXPECT_EQ(Le32(*bytes, 48), 3u);
    EXPECT_EQ(Le32(*bytes, 52), 0x55u);
    // The bytes behind the pointer are stored under a key of their own, next to the record.
    EXPECT_EQ(profile.GetBinary(kSection, "COMPRESSION_OPTIONS_PARMS"), std::vector<uint8_t>({'a', '=', 'b'}));
}

TEST(AviCompressionOptions, EmptyByteValuesAreWrittenToo) {
    // The profile keeps an empty binary value; GetBinary reports it as absent.
    struct RecordingProfile final : ProfileStore {
        MemoryProfileStore store;
        std::vector<std::string> written;
        int GetInt(const std::string& s, const std::string& k, int d) const override { return store.GetInt(s, k, d); }
        bool WriteInt(const std::string& s, const std::string& k, int v) override { return store.WriteInt(s, k, v); }
        std::string GetString(const std::string& s, const std::string& k, const std::string& d) const override {
            return store.GetString(s, k, d);
        }
        bool WriteString(const std::string& s, const std::string& k, const std::string& v) override {
            return store.WriteString(s, k, v);
        }
        std::optional<std::vector<uint8_t>> GetBinary(const std::string& s, const std::string& k) const override {
            return store.GetBinary(s, k);
        }
        bool WriteBinary(const std::string& s, const std::string& k, const std::vector<uint8_t>& v) override {
            // Noted before the store is called, so the attempt counts whatever the store returns.
            written.push_back(k + ":" + std::to_string(v.size()));
            return store.WriteBinary(s, k, v);
        }
    } profile;
    AviCompressionOptions().Save(profile, kSection);
    // The comparison also fixes the order: the record first, then parameters, then format.
    EXPECT_EQ(profile.written, (std::vector<std::string>{"COMPRESSION_OPTIONS:56", "COMPRESSION_OPTIONS_PARMS:0",
                                                         "COMPRESSION_OPTIONS_FORMAT:0"}));
}

TEST(AviCompressionOptions, AssignWithNullPointersEmptiesTheBytes) {
    const std::string parameters = "x=1";
    AviCompressOptionsRecord record;
    record.handler = FourCCFromText("MJPG");
    record.parameters = parameters.data();
    record.parameterBytes = 3;
    AviCompressionOptions options;
    options.Assign(record);
    // Shows that there is something to clear; otherwise the checks after the second Assign would
    // prove little.
    EXPECT_EQ(options.ParameterBytes().size(), 3u);
    AviCompressOptionsRecord bare;
    bare.handler = FourCCFromText("MJPG");
    bare.parameterBytes = 7; // no pointer: the count goes
    options.Assign(bare);
    EXPECT_TRUE(options.ParameterBytes().empty());
    // The reported count follows the bytes held, so the 7 given without a pointer comes back as 0.
    EXPECT_EQ(options.Record().parameterBytes, 0u);
    EXPECT_EQ(options.Record().parameters, nullptr);
}

} // namespace
