// The AVI writer on real files in a temporary folder, read back with libavformat.
#include "avi_test_support.h"
#include "ui/video/AviCodecTable.h"
#include "ui/video/AviMovieModule.h"
#include "ui/video/AviWriter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdlib>
#include <fstream>

namespace {

// The encoders are asked of the movie module: its code is linked in here.
class LinkedMovieModule : public ::testing::Environment {
public:
    void SetUp() override { movie_module::UseLinked(&AviMovieModule()); }
    // Undoes the link once the tests have run.
    void TearDown() override { movie_module::UseLinked(nullptr); }
};
// Registered during static initialisation, so it is in place before the tests start. GoogleTest
// takes ownership of the object; the pointer exists to give the call somewhere to stand.
[[maybe_unused]] ::testing::Environment* const kLinkedMovieModule =
    ::testing::AddGlobalTestEnvironment(new LinkedMovieModule);

AviCompressionOptions OptionsFor(const char* fourCC, uint32_t quality = 0xFFFFFFFF, std::string parameters = {}) {
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = FourCCFromText(fourCC);
    record.quality = quality;
    record.flags = avi_flags::kValid;
    // parameters is this function's own copy and lives until Assign has run. An empty string
    // becomes a null pointer with a count of 0.
    record.parameters = parameters.empty() ? nullptr : parameters.data();
    record.parameterBytes = static_cast<uint32_t>(parameters.size());
    AviCompressionOptions options;
    options.Assign(record);
    return options;
}

// Writes frames of a moving pattern the way a view's recording does; false
// when Open or SetFormat refused.
bool Record(const std::filesystem::path& path, const AviCompressionOptions& options, int width, int height,
            int frames, int periodMs = 40, int acceleration = 1, int bits = 32) {
    AviWriter writer(path.string(), options);
    if (!writer.Open(periodMs, acceleration))
        return false;
    // Starts at a value that success must overwrite: an accepted format sets 0, a refused one
    // leaves something other than 0.
    int32_t result = -1;
    if (!writer.SetFormat(width, height, bits, result)) {
        EXPECT_NE(result, 0);
        return false;
    }
    EXPECT_EQ(result, 0);
    for (int i = 0; i < frames; ++i) {
        const auto bytes = PatternFrame(width, height, bits, i);
        EXPECT_TRUE(writer.WriteFrame(bytes.data(), static_cast<int64_t>(bytes.size()))) << "frame " << i;
    }
    // Closes before returning, so that callers can read a finished file straight away.
    writer.Close();
    return true;
}

// Opens at 25 frames per second and sets 32-bit frames of that size.
testing::AssertionResult OpenFor(AviWriter& writer, int width, int height) {
    if (!writer.Open(40, 1))
        return testing::AssertionFailure() << "Open refused";
    int32_t result = -1;
    if (!writer.SetFormat(width, height, 32, result))
        return testing::AssertionFailure() << "SetFormat refused with " << result;
    return testing::AssertionSuccess();
}

TEST(AviWriterRate, RatesAreDeclaredAndReadBack) {
    struct Case {
        int periodMs;
        int acceleration;
        // acceleration x 1,000,000 / periodMs, cut to a whole number: 40 ms gives 25000, and 3000
        // ms gives 333, which is 0.333 frames per second.
        int32_t rate; // frames per 1000 s
        int num, den; // frames per second as read back
    };
    const Case cases[] = {
        {1000, 1, 1000, 1, 1},
        {40, 1, 25000, 25, 1},
        {3000, 1, 333, 333, 1000},
        // acceleration x 1,000,000 passes 2^31 here: capped, not wrapped (the
        // muxer then stores a rate it can time, 600 frames per second)
        {1, 5000, 2147483647, 600, 1},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.periodMs << " ms x " << c.acceleration);
        EXPECT_EQ(AviWriter::StreamRate(c.periodMs, c.acceleration), c.rate);
        const auto path = folder.Path() / ("rate" + std::to_string(c.periodMs) + ".avi");
        // This writer is opened just to compare Rate() with StreamRate. It is closed again before
        // Record writes its movie to the same path.
        AviWriter writer(path.string(), AviCompressionOptions());
        ASSERT_TRUE(writer.Open(c.periodMs, c.acceleration));
        EXPECT_EQ(writer.Rate(), c.rate);
        writer.Close();
        ASSERT_TRUE(Record(path, AviCompressionOptions(), 64, 48, 3, c.periodMs, c.acceleration));
        const ReadBack back = ReadAvi(path);
        ASSERT_TRUE(back.opened);
        EXPECT_EQ(back.frames, 3);
        // Cross-multiplying accepts a fraction that is not reduced: 50/2 equals 25/1 because 50 x
        // 1 = 25 x 2. The 64-bit casts keep large rates from overflowing.
        EXPECT_EQ(static_cast<int64_t>(back.rateNum) * c.den, static_cast<int64_t>(c.num) * back.rateDen)
            << "want " << c.num << "/" << c.den << " got " << back.rateNum << "/" << back.rateDen;
        const auto probe = Ffprobe(path);
        // A field that ffprobe did not deliver compares as an empty string, so the check fails
        // with a readable message where at() alone would throw.
        EXPECT_EQ(probe.count("r_frame_rate") ? probe.at("r_frame_rate") : "",
                  std::to_string(c.num) + "/" + std::to_string(c.den));
    }
}

TEST(AviWriterCodecs, EveryOfferedEncoderWritesFiftyFramesUpright) {
    const auto codecs = AvailableAviCodecs();
    ASSERT_FALSE(codecs.empty());
    // The uncompressed entry has to head the list.
    EXPECT_STREQ(codecs.front().fourCC, "DIB ");
    TempFolder folder;
    for (const AviCodecEntry& entry : codecs) {
        SCOPED_TRACE(entry.fourCC);
        // A fresh log for each encoder, so the check for an empty log below concerns this
        // recording alone.
        CaughtLog log;
        const auto path = folder.Path() / (std::string(entry.encoderName) + ".avi");
        ASSERT_TRUE(Record(path, OptionsFor(entry.fourCC), 320, 240, 50));
        const ReadBack back = ReadAvi(path);
        ASSERT_TRUE(back.opened);
        EXPECT_EQ(back.frames, 50);
        EXPECT_EQ(back.width, 320);
        EXPECT_EQ(back.height, 240);
        // An encoder and its codec can have different names, as with FFmpeg's libx264 and h264.
        // The reader reports the codec, so the encoder is looked up for its codec id first.
        const std::string wantCodec = avcodec_get_name(avcodec_find_encoder_by_name(entry.encoderName)->id);
        EXPECT_EQ(back.codecName, wantCodec);
        // Uncompressed files carry a tag of zero, which ReadAvi returns as four NUL characters.
        const std::string wantTag = std::string(entry.fourCC) == "DIB " ? std::string(4, '\0') : entry.fourCC; // BI_RGB
        EXPECT_EQ(back.fourCC, wantTag);
        // Lossy codecs and the 15- and 16-bit ones move colours a little.
        const int tolerance = 24;
        // These checks also prove the picture is upright. ReadAvi samples pixel (8, 8); in a
        // flipped picture of 240 rows that would be source row 231, with red 8, green 206 and blue
        // 239, far outside the tolerance around 220, 60 and 40.
        EXPECT_NEAR(back.cornerR, kCornerR, tolerance);
        EXPECT_NEAR(back.cornerG, kCornerG, tolerance);
        EXPECT_NEAR(back.cornerB, kCornerB, tolerance);
        // The streamed text is evaluated only if the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front().text;
        // The same read by ffprobe, drained frames included.
        const auto probe = Ffprobe(path);
        EXPECT_EQ(probe.count("nb_read_frames") ? probe.at("nb_read_frames") : "", "50");
        EXPECT_EQ(probe.count("codec_name") ? probe.at("codec_name") : "", wantCodec);
        EXPECT_EQ(probe.count("width") ? probe.at("width") : "", "320");
        EXPECT_EQ(probe.count("height") ? probe.at("height") : "", "240");
        // A zero tag has no FourCC text to compare with, so uncompressed files skip this check.
        if (std::string(entry.fourCC) != "DIB ") {
            EXPECT_EQ(probe.count("codec_tag_string") ? probe.at("codec_tag_string") : "", entry.fourCC);
        }
    }
}

// Formats that share colour samples between neighbouring pixels may need even sizes, so either
// outcome passes. What may not happen is a file with a silently changed size or a refusal without
// a message.
TEST(AviWriterCodecs, OddSizesWorkOrAreRefusedWithTheWriteError) {
    TempFolder folder;
    for (const AviCodecEntry& entry : AvailableAviCodecs()) {
        SCOPED_TRACE(entry.fourCC);
        CaughtLog log;
        const auto path = folder.Path() / (std::string(entry.encoderName) + "-odd.avi");
        if (Record(path, OptionsFor(entry.fourCC), 321, 241, 5)) {
            const ReadBack back = ReadAvi(path);
            // An accepted odd size must come back exactly, neither cropped nor padded to 320 or
            // 322.
            EXPECT_EQ(back.frames, 5);
            EXPECT_EQ(back.width, 321);
            EXPECT_EQ(back.height, 241);
        } else {
            EXPECT_TRUE(log.Has(MessageSeverity::Error, "Try using another video codec"));
            // The message has to name the file as well, so that the user can tell which recording
            // failed.
            EXPECT_TRUE(log.Has(MessageSeverity::Error, path.string()));
            // As a view's recording does after a refused format.
            std::filesystem::remove(path);
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

// The stream format chunk's bitmap header of an uncompressed file.
struct BitmapHeader {
    int32_t height = 0;
    uint16_t bitCount = 0;
    // The defaults differ from the values the test expects, so a file without a readable header
    // fails the comparisons.
    uint32_t compression = 0xFFFFFFFF;
    uint32_t coloursUsed = 0xFFFFFFFF;
};

// Searches the raw bytes, because libavformat would interpret the header and hide what was stored.
// The first "strf" is taken, which is enough for a file with one stream. If the chunk is missing
// or cut short, the defaults come back.
BitmapHeader ReadBitmapHeader(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    BitmapHeader header;
    const size_t strf = bytes.find("strf");
    // A chunk starts with a 4-byte name and a 4-byte size, and the bitmap header after them has 40
    // bytes; all of it must lie within the file.
    if (strf == std::string::npos || strf + 8 + 40 > bytes.size())
        return header;
    auto le = [&](size_t offset, int size) {
        uint32_t value = 0;
        // The cast through uint8_t keeps bytes of 0x80 and above from being sign-extended where
        // char is signed.
        for (int i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
        return value;
    };
    const size_t info = strf + 8;
    // Height is signed, and its sign gives the row order: a stored 0xFFFFFF10 becomes -240,
    // meaning top-down rows.
    header.height = static_cast<int32_t>(le(info + 8, 4));
    header.bitCount = static_cast<uint16_t>(le(info + 14, 2));
    header.compression = le(info + 16, 4);
    header.coloursUsed = le(info + 32, 4);
    return header;
}

TEST(AviWriterUncompressed, BitmapHeaderDeclaresBottomUpRowsAndTheColourTable) {
    struct Case {
        int bits;
        int32_t height;       // positive: bottom-up rows
        uint32_t coloursUsed; // a colour table only at 8 bits or fewer
        // In the 8-bit case the palette is a grey ramp, so index 100 reads back as 100 in all
        // three channels.
        uint8_t r, g, b;      // the corner as read back
    };
    const Case cases[] = {
        {32, 240, 0, kCornerR, kCornerG, kCornerB},
        {24, 240, 0, kCornerR, kCornerG, kCornerB},
        // the muxer keeps palette frames top-down only
        {8, -240, 256, kCornerIndex, kCornerIndex, kCornerIndex},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto path = folder.Path() / ("dib" + std::to_string(c.bits) + ".avi");
        ASSERT_TRUE(Record(path, AviCompressionOptions(), 320, 240, 2, 40, 1, c.bits));
        const BitmapHeader header = ReadBitmapHeader(path);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.bitCount, c.bits);
        EXPECT_EQ(header.compression, 0u); // BI_RGB
        EXPECT_EQ(header.coloursUsed, c.coloursUsed);
        const ReadBack back = ReadAvi(path);
        EXPECT_EQ(back.frames, 2);
        // Exact comparison, unlike the encoder test: uncompressed frames have no loss to allow
        // for.
        EXPECT_EQ(back.cornerR, c.r);
        EXPECT_EQ(back.cornerG, c.g);
        EXPECT_EQ(back.cornerB, c.b);
    }
}

TEST(AviWriterCodecs, EightBitFramesAreRefusedByEncoders) {
    TempFolder folder;
    CaughtLog log;
    const auto path = folder.Path() / "mjpg8.avi";
    AviWriter writer(path.string(), OptionsFor("MJPG"));
    ASSERT_TRUE(writer.Open(40, 1));
    // Starts at 0 here, since the refusal is expected to change it to something else.
    int32_t result = 0;
    // The codec test records this same size with each offered encoder, which leaves the 8-bit
    // depth as the reason for the refusal.
    EXPECT_FALSE(writer.SetFormat(320, 240, 8, result));
    EXPECT_NE(result, 0);
    EXPECT_TRUE(log.Has(MessageSeverity::Error, "Try using another video codec"));
}
TEST(AviWriterFailures, OpenRefusesMissingFoldersAndBadTimingWithoutAFile) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::filesystem::path path;
        int periodMs;
        int acceleration;
        const char* message;
    };
    // Each case spoils one thing and keeps the rest valid, so the expected message can be traced
    // to a single cause.
    const Case cases[] = {
        {"missing folder", folder.Path() / "missing" / "movie.avi", 40, 1, "Failed to open video file for writing"},
        {"period 0", folder.Path() / "period0.avi", 0, 1, "frame period must be at least 1 ms"},
        {"acceleration 0", folder.Path() / "acceleration0.avi", 40, 0, "acceleration at least 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaughtLog log;
        AviWriter writer(c.path.string(), AviCompressionOptions());
        EXPECT_FALSE(writer.Open(c.periodMs, c.acceleration));
        EXPECT_TRUE(log.Has(MessageSeverity::Error, c.message));
        EXPECT_TRUE(log.Has(MessageSeverity::Error, c.path.string()));
        EXPECT_FALSE(std::filesystem::exists(c.path));
        // After a failed Open the writer must still answer calls. SetFormat returns false but sets
        // result to 0, which sets "not open" apart from a format that was refused with an error
        // value.
        int32_t result = -1;
        EXPECT_FALSE(writer.SetFormat(320, 240, 32, result));
        EXPECT_EQ(result, 0);
        const uint8_t frame[4] = {};
        EXPECT_FALSE(writer.WriteFrame(frame, sizeof frame));
    }
}

// A 64 x 48 uncompressed movie opened in a fresh folder, the log caught.
class AviWriterSmallMovie : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running on a writer that is not open.
    void SetUp() override { ASSERT_TRUE(OpenFor(writer, 64, 48)); }
    bool Write(int64_t byteCount) { return writer.WriteFrame(frame.data(), byteCount); }

    // The declaration order matters. The path needs the folder, and the writer needs the path; on
    // destruction the writer goes first, while the log still listens and the folder still exists.
    TempFolder folder;
    CaughtLog log;
    const std::filesystem::path path = folder.Path() / "small.avi";
    AviWriter writer{path.string(), AviCompressionOptions()};
    // 64 pixels of 4 bytes make rows of 256 bytes, and 48 rows make 12,288 bytes.
    const std::vector<uint8_t> frame = PatternFrame(64, 48, 32, 0);
    const int64_t frameBytes = static_cast<int64_t>(frame.size());
};

TEST_F(AviWriterSmallMovie, SizeCapRefusesTheFrameThatPassesItAndTheFileStillPlays) {
    // Room for the header and about three frames of 12,288 bytes.
    writer.SetMaximumFileBytesForTest(8192 + 3 * 12500);
    int written = 0;
    // The limit of 10 ends the loop if the cap does not work; the check for fewer than 10 then
    // fails.
    while (written < 10 && Write(frameBytes))
        ++written;
    EXPECT_GE(written, 1);
    EXPECT_LT(written, 10);
    EXPECT_TRUE(log.Has(MessageSeverity::Warning, "Maximum file size was reached"));
    writer.Close();
    const ReadBack back = ReadAvi(path);
    ASSERT_TRUE(back.opened);
    // The refused frame must leave no trace: the file holds exactly the frames whose write
    // returned true.
    EXPECT_EQ(back.frames, written);
}

TEST_F(AviWriterSmallMovie, ShortFramesAreRefusedWithTheWriteError) {
    // One byte too few is enough for a refusal, and so is a null pointer with the right size.
    EXPECT_FALSE(Write(frameBytes - 1));
    EXPECT_FALSE(writer.WriteFrame(nullptr, frameBytes));
    EXPECT_TRUE(log.Has(MessageSeverity::Error, "Try using another video codec"));
    // A refused frame does not end the recording: the next full one is taken, and it is the one
    // frame in the file.
    EXPECT_TRUE(Write(frameBytes));
    writer.Close();
    EXPECT_EQ(ReadAvi(path).frames, 1);
}

TEST(AviWriterClose, CloseTwiceAndDestructionWithoutCloseLeaveOneCompleteFile) {
    TempFolder folder;
    for (bool closeTwice : {true, false}) {
        SCOPED_TRACE(closeTwice ? "Close twice" : "destroyed open");
        const auto path = folder.Path() / (closeTwice ? "twice.avi" : "destroyed.avi");
        {
            // The enclosing block ends the writer's life before the file is read. In the second
            // case nothing calls Close, so the destructor alone has to complete the file.
            AviWriter writer(path.string(), OptionsFor("MJPG"));
            ASSERT_TRUE(OpenFor(writer, 320, 240));
            for (int i = 0; i < 4; ++i) {
                const auto frame = PatternFrame(320, 240, 32, i);
                ASSERT_TRUE(writer.WriteFrame(frame.data(), static_cast<int64_t>(frame.size())));
            }
            if (closeTwice) {
                writer.Close();
                // The second Close must neither fail nor damage the file already finished.
                writer.Close();
            }
        }
        EXPECT_EQ(ReadAvi(path).frames, 4);
    }
}

TEST(AviWriterOptions, MissingEncoderRecordsUncompressedWithAWarning) {
    TempFolder folder;
    CaughtLog log;
    const auto path = folder.Path() / "unknown.avi";
    AviWriter writer(path.string(), OptionsFor("XXXX"));
    // An unknown encoder is no reason to refuse: Open succeeds and the recording falls back to
    // uncompressed.
    ASSERT_TRUE(writer.Open(40, 1));
    EXPECT_EQ(writer.CompressorFourCC(), "DIB ");
    EXPECT_TRUE(log.Has(MessageSeverity::Warning, "'XXXX'"));
}

TEST(AviWriterOptions, BadParameterLinesAreIgnoredWithAWarningNamingThem) {
    // 400 digits exceed even the range of a double, so this value cannot be read as a number in
    // range.
    const std::string huge = "qmin=" + std::string(400, '9');
    // Each line is bad in its own way: no equals sign, no key before it, a key the encoder does
    // not know, and a value out of range.
    const std::string parameters = "not a key value line\n=novalue\nno_such_option=3\n" + huge + "\n";
    TempFolder folder;
    CaughtLog log;
    const auto path = folder.Path() / "parameters.avi";
    ASSERT_TRUE(Record(path, OptionsFor("MJPG", 7500, parameters), 160, 120, 3));
    EXPECT_EQ(ReadAvi(path).frames, 3);
    // For the long line just its beginning is looked for, so the check does not depend on all 400
    // digits being in the message.
    for (const char* named : {"not a key value line", "=novalue", "no_such_option=3", "qmin=999"})
        EXPECT_TRUE(log.Has(MessageSeverity::Warning, named)) << named;
}

} // namespace
