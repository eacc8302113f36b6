// The application's video compressor options in the real program: read from
// APP_SETTINGS at start, changed by the chooser's OK (not by Cancel), used by
// the next recording, and written back at exit.

#include "started_program.h"
#include "ui/QtProfileStore.h"
#include "ui/VideoCompressorDialog.h"
#include "video_chooser_support.h"
#include "ui/video/AviWriter.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Options as a chooser would leave them. Quality counts hundredths of a percent, so 5000 is 50%
// and the dialog's 75 becomes 7500.
AviCompressionOptions Chosen(const char* fourCC, uint32_t quality) {
    AviCompressOptionsRecord record;
    record.streamType = kStreamTypeVideo;
    record.handler = FourCCFromText(fourCC);
    record.quality = quality;
    record.flags = avi_flags::kValid;
    AviCompressionOptions options;
    options.Assign(record);
    return options;
}


// Finds the widgets by object name, so renaming one in the dialog makes findChild return null
// here. The compressor is found by its item data, not by its position or its label.
void SelectMjpgAt(VideoCompressorDialog& dialog, int percent) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("compressor"));
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(FourCCFromText("MJPG"))));
    dialog.findChild<QSpinBox*>(QStringLiteral("quality"))->setValue(percent);
}

class CompressionOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::WriteQuietStartSettings();
        QtProfileStore profile;
        // Must be stored before StartProgram, because the options are read at start. Codec and
        // quality both differ from what the test picks later, so each change shows.
        Chosen("FMP4", 5000).Save(profile, "APP_SETTINGS");
    }
    // Also runs when an assertion ends the test early. After a full run app_ is already empty, and
    // StopProgram then skips the application and just removes the installed tools again.
    void TearDown() override { apptest::StopProgram(app_); }

    apptest::TestFolders folders_{"compression"};
    std::unique_ptr<CSkyvaneApp> app_;
};

TEST_F(CompressionOptionsTest, ChooserOkChangesTheOptionsRecordingsUseAndExitSavesThem) {
    ASSERT_NE(apptest::StartProgram(app_), nullptr);
    EXPECT_EQ(FourCCText(app_->CompressionOptions().Record().handler), "FMP4");
    EXPECT_EQ(app_->CompressionOptions().Record().quality, 5000u);

    // The same selection as the accepted one below, so only the way the dialog closes decides.
    EXPECT_FALSE(ChooseWith([](VideoCompressorDialog& dialog) {
        SelectMjpgAt(dialog, 75);
        dialog.reject();
    }));
    EXPECT_EQ(FourCCText(app_->CompressionOptions().Record().handler), "FMP4");

    EXPECT_TRUE(ChooseWith([](VideoCompressorDialog& dialog) {
        SelectMjpgAt(dialog, 75);
        dialog.accept();
    }));
    EXPECT_EQ(FourCCText(app_->CompressionOptions().Record().handler), "MJPG");
    EXPECT_EQ(app_->CompressionOptions().Record().quality, 7500u);

    // The writer is given no codec, so MJPG can only come from the application's options.
    AviWriter writer((folders_.User() / "chosen.avi").string());
    ASSERT_TRUE(writer.Open(40, 1));
    EXPECT_EQ(writer.CompressorFourCC(), "MJPG");
    writer.Close();

    // Stopping writes the options out; loading them into a fresh object shows that they came from
    // the profile and not from memory.
    apptest::StopProgram(app_);
    QtProfileStore profile;
    AviCompressionOptions saved;
    saved.Load(profile, "APP_SETTINGS");
    EXPECT_EQ(FourCCText(saved.Record().handler), "MJPG");
    EXPECT_EQ(saved.Record().quality, 7500u);
}

} // namespace
