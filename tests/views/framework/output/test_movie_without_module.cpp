// A recording and the compressor chooser where the movie module does not load
// (missing, or a file that is no library): each names the module in an error,
// no movie file is made, no chooser opens, nothing crashes; with the module
// back both work again.

#include "model/core/Notifications.h"
#include "model/core/Paths.h"
#include "ui/SaveOptions.h"
#include "ui/VideoCompressorDialog.h"
#include "ui/video/MovieModule.h"
#include "views/framework/output/PictureOutput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

class KeptReports final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard guard(mutex_);
        texts_.push_back(notification.text);
    }
    size_t Naming(const std::string& name) const
    {
        std::lock_guard guard(mutex_);
        size_t naming = 0;
        for (const std::string& text : texts_)
            naming += text.find(name) != std::string::npos ? 1 : 0;
        return naming;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

SaveMovieOptions SmallMovie()
{
    SaveMovieOptions options;
    options.width = 64;
    options.height = 48;
    options.framePeriodMs = 1000;
    options.acceleration = 1;
    return options;
}

// True when the chooser opened (it is cancelled at once).
bool ChooserShown()
{
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<VideoCompressorDialog*>(widget); dialog && dialog->isVisible()) {
                shown = true;
                dialog->reject();
            }
    });
    VideoCompressorDialog::Choose(nullptr);
    // The timer's turn when no dialog ran the loop.
    QApplication::processEvents();
    return shown;
}

TEST(MovieWithoutModule, RecordingAndChooserNameTheModuleAndMakeNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string programFolder = folder.path().toStdString() + "/";
    auto reports = std::make_shared<KeptReports>();
    const auto before = AttachedNotificationSink();
    AttachNotificationSink(reports);
    SetPictureMovieWriterFactory(nullptr);
    const MovieModule* const programs = movie_module::Get();
    movie_module::UseLinked(nullptr);
    SetProgramFolder(programFolder);

    size_t naming = 0;
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "no library" : "missing");
        if (fileThere)
            std::ofstream(programFolder + movie_module::kModuleFile) << "not a library";
        const QString path = QDir(folder.path()).filePath(QStringLiteral("movie.avi"));
        EXPECT_EQ(OpenOutputMovie(path, SmallMovie()), nullptr);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(reports->Naming(movie_module::kModuleFile), naming += 1);
        EXPECT_FALSE(ChooserShown());
        EXPECT_EQ(reports->Naming(movie_module::kModuleFile), naming += 1);
    }

    // The module back (the test program's): the movie is written, the chooser opens.
    movie_module::UseLinked(programs);
    const QString path = QDir(folder.path()).filePath(QStringLiteral("back.avi"));
    std::unique_ptr<PictureMovieWriter> writer = OpenOutputMovie(path, SmallMovie());
    ASSERT_NE(writer, nullptr);
    writer->Close();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(ChooserShown());
    EXPECT_EQ(reports->Naming(movie_module::kModuleFile), naming);

    SetProgramFolder("");
    AttachNotificationSink(before);
}

} // namespace
