// The real program's exit writes its settings file once: the main window's
// placement and bars, the tools' settings as they go with the window, and
// the application's own, in one atomic replacement of the file. When that
// write fails, standard error says so with the file and the reason (the
// message log has gone with the window by then).

#include "started_program.h"
#include "ui/QtProfileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Counts the replacements of one file (written beside it, then renamed over
// it) and the writes into it in place, from now on. Opening it for writing
// without writing (the settings' lock does) is neither.
class FileReplacements {
public:
    explicit FileReplacements(const QString& path) : name_(QFileInfo(path).fileName().toStdString())
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watch_ = ::inotify_add_watch(fd_, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                     IN_MOVED_TO | IN_MODIFY);
    }
    ~FileReplacements() { ::close(fd_); }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;
    bool Watching() const { return fd_ >= 0 && watch_ >= 0; }

    // The events for the file so far.
    int Count()
    {
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name)
                    ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    std::string name_;
    int fd_ = -1;
    int watch_ = -1;
    int count_ = 0;
};

class ExitSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { apptest::WriteQuietStartSettings(); }
    void TearDown() override { apptest::StopProgram(app_); }

    apptest::TestFolders folders_{"exitsettings"};
    std::unique_ptr<CSkyvaneApp> app_;
};

TEST_F(ExitSettingsTest, TheProgramWritesItsSettingsOnceAtExit)
{
    CMainFrame* frame = apptest::StartProgram(app_);
    ASSERT_NE(frame, nullptr);
    const QString file = app_->QtProfile().FileName();
    FileReplacements replacements(file);
    ASSERT_TRUE(replacements.Watching());
    // The window moves: its placement changes as well as the rest.
    frame->move(frame->pos() + QPoint(7, 5));

    ASSERT_TRUE(frame->close());
    // The event loop turns before the exit, as the program's does: the
    // settings are not written by themselves meanwhile.
    QCoreApplication::processEvents();
    app_->ExitInstance();
    EXPECT_EQ(replacements.Count(), 1) << "writes of " << file.toStdString();
    app_.reset();
    EXPECT_EQ(replacements.Count(), 1) << "nothing is written after the exit's write";

    // What the window, a tool closing with it and the application wrote is there.
    QtProfileStore profile;
    EXPECT_EQ(profile.GetInt("FRAME", "BARS_SAVED", 0), 1);
    EXPECT_TRUE(profile.Contains("CONNECTIONS", "COLUMN0WIDTH"));
    EXPECT_TRUE(profile.Contains("BARS", "STATE"));
}

// The settings folder gone and a plain file in its place, once the window
// has closed: nothing can be written there (by root either), as on a full
// disk. Pins the fault where the exit's write failed without a word.
TEST_F(ExitSettingsTest, AFailedExitWriteNamesTheFileAndTheReasonOnStandardError)
{
    CMainFrame* frame = apptest::StartProgram(app_);
    ASSERT_NE(frame, nullptr);
    const QString file = app_->QtProfile().FileName();
    frame->move(frame->pos() + QPoint(7, 5));
    ASSERT_TRUE(frame->close());
    QCoreApplication::processEvents();

    const QString folder = QFileInfo(file).absolutePath();
    const QString away = folder + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(folder, away));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    testing::internal::CaptureStderr();
    app_->ExitInstance();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("skyvane: warning: "), std::string::npos) << errors;
    EXPECT_NE(errors.find(file.toStdString()), std::string::npos) << errors;
    EXPECT_NE(errors.find(std::strerror(ENOTDIR)), std::string::npos) << errors;
    EXPECT_NE(errors.find("as the program ended"), std::string::npos) << errors;

    QFile::remove(folder);
    QDir().rename(away, folder);
}

} // namespace
