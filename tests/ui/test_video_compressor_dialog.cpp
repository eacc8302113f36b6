// The video compressor chooser on the offscreen platform: what it offers, what
// it enables, and that OK (only OK) changes the application's options, which
// the next recording then uses.
#include "TestPaths.h"
#include "ui/AppText.h"
#include "ui/VideoCompressorDialog.h"
#include "video_chooser_support.h"
#include "ui/video/AviCodecTable.h"
#include "ui/video/AviWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Widgets are found by object name, so renaming one in the dialog breaks these tests. The check is
// an EXPECT because ASSERT cannot be used in a function that returns a value.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The entry is found by the code stored as its item data, so neither its label nor its position
// matters. A failed ASSERT leaves only this helper, and the calling test goes on.
void Select(QWidget& dialog, const char* fourCC) {
    auto* combo = Child<QComboBox>(dialog, "compressor");
    const int index = combo->findData(QVariant::fromValue(FourCCFromText(fourCC)));
    ASSERT_GE(index, 0) << fourCC;
    combo->setCurrentIndex(index);
}


// The entries must follow the order of AvailableAviCodecs, as each position is compared with the
// same position there. The count is asserted first because it bounds that indexing.
TEST(VideoCompressorDialog, OffersUncompressedFirstAndEveryAvailableEncoder) {
    VideoCompressorDialog dialog;
    auto* combo = Child<QComboBox>(dialog, "compressor");
    const auto codecs = AvailableAviCodecs();
    ASSERT_EQ(combo->count(), static_cast<int>(codecs.size()));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Full Frames (Uncompressed)"));
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_EQ(combo->itemData(i).toUInt(), FourCCFromText(codecs[i].fourCC)) << i;
    EXPECT_GE(combo->findData(QVariant::fromValue(FourCCFromText("MJPG"))), 0);
}

TEST(VideoCompressorDialog, EnablesTheFieldsTheEncoderUses) {
    VideoCompressorDialog dialog;
    for (const AviCodecEntry& entry : AvailableAviCodecs()) {
        SCOPED_TRACE(entry.fourCC);
        Select(dialog, entry.fourCC);
        // Both boxes are ticked first because the number fields beside them depend on the tick as
        // well. With the ticks on, whether a field is enabled depends on the encoder alone.
        Child<QCheckBox>(dialog, "keyFramesOn")->setChecked(true);
        Child<QCheckBox>(dialog, "dataRateOn")->setChecked(true);
        EXPECT_EQ(Child<QSpinBox>(dialog, "quality")->isEnabled(), entry.usesQuality);
        EXPECT_EQ(Child<QCheckBox>(dialog, "keyFramesOn")->isEnabled(), entry.usesKeyFrames);
        EXPECT_EQ(Child<QSpinBox>(dialog, "keyFrames")->isEnabled(), entry.usesKeyFrames);
        EXPECT_EQ(Child<QCheckBox>(dialog, "dataRateOn")->isEnabled(), entry.usesDataRate);
        EXPECT_EQ(Child<QSpinBox>(dialog, "dataRate")->isEnabled(), entry.usesDataRate);
    }
}

// The options pass through the dialog's widgets and back, so the values chosen are ones the
// widgets can hold exactly: a quality of 6000 is 60 in the box, and the data rate is a whole 512 *
// 1024 bytes.
TEST(VideoCompressorDialog, OptionsComeBackAsTheyWereSet) {
    const std::string parameters = "bf=0\n";
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = FourCCFromText("FMP4");
    record.quality = 6000;
    record.keyFrameEvery = 30;
    record.bytesPerSecond = 512 * 1024;
    record.flags = avi_flags::kValid | avi_flags::kKeyFrames | avi_flags::kDataRate;
    // The record holds a pointer and a length rather than the text, so the string has to stay
    // alive and unchanged while the record is in use.
    record.parameters = parameters.data();
    record.parameterBytes = static_cast<uint32_t>(parameters.size());
    AviCompressionOptions options;
    options.Assign(record);

    VideoCompressorDialog dialog;
    dialog.SetOptions(options);
    const AviCompressOptionsRecord back = dialog.Options().Record();
    EXPECT_EQ(FourCCText(back.handler), "FMP4");
    EXPECT_EQ(back.quality, 6000u);
    EXPECT_EQ(back.keyFrameEvery, 30u);
    EXPECT_EQ(back.bytesPerSecond, 512u * 1024);
    EXPECT_EQ(back.flags, record.flags);
    EXPECT_EQ(dialog.Options().ParameterBytes(), std::vector<uint8_t>(parameters.begin(), parameters.end()));
    // Another encoder drops the private options and the flags it does not use.
    Select(dialog, "MJPG");
    const AviCompressionOptions mjpg = dialog.Options();
    EXPECT_TRUE(mjpg.ParameterBytes().empty());
    // Key frames and data rate were both on for FMP4. After the change only the valid flag may
    // remain, so a setting made for one encoder does not leak into another.
    EXPECT_EQ(mjpg.Record().flags, avi_flags::kValid);
}

TEST(VideoCompressorDialog, OkAssignsTheApplicationsOptionsAndTheNextRecordingUsesThem) {
    AviCompressionOptions application;
    SetApplicationCompressionOptions(&application);
    // The whole record is kept as bytes, so the comparison after reject() catches a change in any
    // field and not just in the handler.
    const std::vector<uint8_t> before = application.RecordBytes();

    EXPECT_FALSE(ChooseWith([](VideoCompressorDialog& dialog) {
        Select(dialog, "MJPG");
        dialog.reject();
    }));
    EXPECT_EQ(application.RecordBytes(), before);
    EXPECT_EQ(FourCCText(application.Record().handler), "DIB ");

    const QString shot = QDir(QString::fromUtf8(SKYVANE_BINARY_DIR)).filePath(QStringLiteral("video-compressor.png"));
    EXPECT_TRUE(ChooseWith([&shot](VideoCompressorDialog& dialog) {
        Select(dialog, "MJPG");
        // The box shows 0 to 100 while the record counts in hundredths, so 75 is stored as 7500.
        Child<QSpinBox>(dialog, "quality")->setValue(75);
        EXPECT_TRUE(dialog.grab().save(shot));
        dialog.accept();
    }));
    EXPECT_EQ(FourCCText(application.Record().handler), "MJPG");
    EXPECT_EQ(application.Record().quality, 7500u);

    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath(QStringLiteral("chosen.avi")).toStdString();
    // The writer is given only a path. That it reports MJPG shows that it took the compressor from
    // the application's registered options.
    AviWriter writer(path);
    ASSERT_TRUE(writer.Open(40, 1));
    EXPECT_EQ(writer.CompressorFourCC(), "MJPG");
    writer.Close();
    // The options object is local to this test, so it is unregistered before it is destroyed.
    SetApplicationCompressionOptions(nullptr);
}

} // namespace
