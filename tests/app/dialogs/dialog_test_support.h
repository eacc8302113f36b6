#pragma once
// Shared pieces of the dialog tests: a desktop URL handler that records what
// it is given, the warnings reported meanwhile, and a private program folder
// with help pages.

#include "app/application/ProductInfo.h"
#include "model/core/Notifications.h"
#include "model/core/Paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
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

// The maker's web address set for the life of the object (empty by default).
class WebAddressSetting {
public:
    explicit WebAddressSetting(const std::string& address) { product::SetWebAddress(address); }
    ~WebAddressSetting() { product::SetWebAddress(""); }
};

} // namespace dialogtest
