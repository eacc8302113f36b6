#pragma once
// What the output tests of the drawn views share: the texts posted while a
// test runs, the one fake movie writer (it keeps each frame's view time
// instead of writing a file), and export dialogs that answer with what the
// test put in.

#include "model/core/Notifications.h"
#include "ui/SaveOptions.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/framework/output/PictureOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace outputtest {

// Keeps the texts posted while it is attached.
class CapturedTexts final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(notification.text);
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    size_t Count(const std::string& text) const
    {
        const std::vector<std::string> texts = Texts();
        return size_t(std::count(texts.begin(), texts.end(), text));
    }
    size_t StartingWith(const std::string& prefix) const
    {
        const std::vector<std::string> texts = Texts();
        return size_t(std::count_if(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// What the fake movie writers of one test saw.
struct MovieLog {
    std::mutex lock;
    int writers = 0;
    int framePeriod = 0;
    int width = 0, height = 0;
    std::vector<double> times;
    bool closed = false;
    // Set up by the test.
    bool failFormat = false;
    int failWriteAt = -1;
    std::atomic<bool> hold{false};
    ViewEvent latch{ViewEvent::Reset::Manual, false};
    ViewEvent writing{ViewEvent::Reset::Manual, false};

    size_t Frames()
    {
        std::lock_guard guard(lock);
        return times.size();
    }
};

class FakeMovieWriter final : public PictureMovieWriter {
public:
    FakeMovieWriter(MovieLog& log, QString path) : log_(log), path_(std::move(path)) {}
    bool Open(int framePeriodMs, int /*acceleration*/) override
    {
        QFile file(path_);
        file.open(QIODevice::WriteOnly);
        std::lock_guard guard(log_.lock);
        log_.framePeriod = framePeriodMs;
        return true;
    }
    bool SetFormat(int width, int height, int /*bits*/, int32_t& result) override
    {
        std::lock_guard guard(log_.lock);
        log_.width = width;
        log_.height = height;
        result = log_.failFormat ? -1 : 0;
        return !log_.failFormat;
    }
    bool WriteFrame(const void* /*bytes*/, int64_t byteCount, double julianDate) override
    {
        log_.writing.Set();
        if (log_.hold.exchange(false))
            log_.latch.Wait();
        std::lock_guard guard(log_.lock);
        EXPECT_EQ(byteCount, int64_t(log_.width) * log_.height * 4);
        if (int(log_.times.size()) == log_.failWriteAt)
            return false;
        log_.times.push_back(julianDate);
        return true;
    }
    void Close() override
    {
        std::lock_guard guard(log_.lock);
        log_.closed = true;
    }

private:
    MovieLog& log_;
    QString path_;
};

// Every recording from now on writes to a fake that logs into log (which
// outlives the recordings).
inline void InstallFakeMovieWriters(MovieLog& log)
{
    SetPictureMovieWriterFactory([&log](const QString& path) {
        {
            std::lock_guard guard(log.lock);
            ++log.writers;
        }
        return std::make_unique<FakeMovieWriter>(log, path);
    });
}

// Dialogs that answer with what the test put in.
class ScriptedDialogs final : public ViewExportDialogs {
public:
    bool ChoosePrinter(ViewBase&, QPrinter& printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        printer.setResolution(300);
        // At 300 dpi: 960 x 720 points give 4000 x 3000 dots.
        printer.setPageLayout(QPageLayout(QPageSize(pagePoints, QStringLiteral("Page"), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        printer.setFullPage(true);
        return true;
    }
    bool ChooseImage(ViewBase&, const QRect&, QString& path, QString& encoder, SaveImageOptions& options) override
    {
        path = imagePath;
        encoder = imageEncoder;
        options = imageOptions;
        return true;
    }
    bool ChooseMovie(ViewBase&, const QRect&, QString& path, SaveMovieOptions& options) override
    {
        ++movieDialogs;
        path = moviePath;
        options = movieOptions;
        return true;
    }

    QString pdfPath, imagePath, imageEncoder = QStringLiteral("png"), moviePath;
    QSize pagePoints{960, 720};
    SaveImageOptions imageOptions;
    SaveMovieOptions movieOptions;
    int movieDialogs = 0;
};


// A movie of the size, kind, duration and period given, at normal speed.
inline SaveMovieOptions MovieOptions(int width, int height, bool immediate, int minutes, int periodMs)
{
    SaveMovieOptions options;
    options.width = width;
    options.height = height;
    options.immediate = immediate ? 1 : 0;
    options.durationMinutes = minutes;
    options.framePeriodMs = periodMs;
    options.acceleration = 1;
    return options;
}

// What an output test installs for its run: the scripted dialogs printing
// to a PDF in a temporary folder, the fake writers, the captured texts.
class OutputHarness {
protected:
    void AttachOutput(const QString& pdfName)
    {
        ASSERT_TRUE(dir_.isValid());
        dialogs_.pdfPath = dir_.filePath(pdfName);
        SetViewExportDialogs(&dialogs_);
        InstallFakeMovieWriters(movies_);
        previousSink_ = AttachedNotificationSink();
        AttachNotificationSink(captured_);
    }
    // Before the views go: a held writer lets its recording end.
    void ReleaseWriters() { movies_.latch.Set(); }
    // After the views went.
    void DetachOutput()
    {
        AttachNotificationSink(previousSink_);
        SetPictureMovieWriterFactory(nullptr);
        SetViewExportDialogs(nullptr);
    }

    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
    MovieLog movies_;
    std::shared_ptr<CapturedTexts> captured_ = std::make_shared<CapturedTexts>();
    std::shared_ptr<NotificationSink> previousSink_;
};

} // namespace outputtest
