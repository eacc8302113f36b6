#pragma once
// Shared pieces of the dialog tests: a desktop URL handler that records what
// it is given, the warnings reported meanwhile, fake browsers (and a fake
// xdg-open) on PATH, and a private program folder with help pages.

#include "app/application/ProductInfo.h"
#include "model/core/Notifications.h"
#include "model/core/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dialogtest {

// Takes the URLs of the schemes given while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")})
        : schemes_(std::move(schemes))
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlCatcher() override
    {
        for (const QString& scheme : schemes_)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }

private:
    QStringList schemes_;
};

// The log lines reported while it lives (text, severity).
class ReportRecorder {
public:
    ReportRecorder() : sink_(std::make_shared<Sink>()) { AttachNotificationSink(sink_); }
    ~ReportRecorder() { AttachNotificationSink(nullptr); }

    std::vector<std::pair<std::string, int64_t>> Lines() const
    {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    // True when one warning holds the text.
    bool HasWarningWith(const std::string& text) const
    {
        for (const auto& [line, severity] : Lines())
            if (severity == static_cast<int64_t>(MessageSeverity::Warning) && line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    struct Sink : NotificationSink {
        void Post(Notification n) override
        {
            std::lock_guard lock(mutex);
            if (!n.text.empty())
                lines.emplace_back(n.text, n.lParam);
        }
        mutable std::mutex mutex;
        std::vector<std::pair<std::string, int64_t>> lines;
    };
    std::shared_ptr<Sink> sink_;
};

// A program folder of its own with a Help folder holding the given pages.
class ProgramFolder {
public:
    explicit ProgramFolder(const QStringList& helpPages)
    {
        EXPECT_TRUE(root_.isValid());
        QDir(root_.path()).mkpath(QStringLiteral("Help"));
        for (const QString& page : helpPages) {
            QFile file(HelpFile(page));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<html><body>" + page.toUtf8() + "</body></html>");
        }
        SetProgramFolder(root_.path().toStdString());
    }
    ~ProgramFolder() { SetProgramFolder(""); }
    QString HelpFile(const QString& page) const { return root_.filePath(QStringLiteral("Help/") + page); }
    QString Path() const { return root_.path(); }

private:
    QTemporaryDir root_;
};

// A folder that is the whole PATH while the object lives, holding fake
// browsers that write their arguments (NUL-separated, after the count) to
// "<name>.args" and then create "<name>.done".
class FakeBrowsers {
public:
    FakeBrowsers() : oldPath_(qgetenv("PATH"))
    {
        EXPECT_TRUE(folder_.isValid());
        qputenv("PATH", folder_.path().toLocal8Bit());
    }
    ~FakeBrowsers() { qputenv("PATH", oldPath_); }

    // exitStatus: what the script ends with (xdg-open's 3: no browser for it).
    void Add(const QString& name, int exitStatus = 0)
    {
        const QString base = folder_.filePath(name);
        QFile script(base);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > '%1.args'\n"
                                    ": > '%1.done'\n"
                                    "exit %2\n")
                         .arg(base)
                         .arg(exitStatus)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The arguments of the last start, or nullopt when it did not run within
    // the wait (a generous bound: a started script finishes at once).
    std::optional<QStringList> Arguments(const QString& name, int waitMs = 20000)
    {
        const QString done = folder_.filePath(name + QStringLiteral(".done"));
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(done) && timer.elapsed() < waitMs)
            QTest::qWait(10);
        if (!QFile::exists(done))
            return std::nullopt;
        QFile args(folder_.filePath(name + QStringLiteral(".args")));
        if (!args.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray count = args.readLine().trimmed();
        QStringList list;
        for (const QByteArray& part : args.readAll().split('\0'))
            list << QString::fromUtf8(part);
        list.removeLast(); // after the last NUL
        QFile::remove(done);
        EXPECT_EQ(count.toInt(), list.size());
        return list;
    }
    bool Ran(const QString& name) const { return QFile::exists(folder_.filePath(name + QStringLiteral(".done"))); }
    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QByteArray oldPath_;
};

// Runs the events until done() holds, at most waitMs; done()'s last value.
inline bool WaitUntil(const std::function<bool()>& done, int waitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < waitMs)
        QTest::qWait(10);
    return done();
}

// The maker's web address set for the life of the object (empty by default).
class WebAddressSetting {
public:
    explicit WebAddressSetting(const std::string& address) { product::SetWebAddress(address); }
    ~WebAddressSetting() { product::SetWebAddress(""); }
};

} // namespace dialogtest
