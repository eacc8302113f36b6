#include "ui/WebPage.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool g_openerWatched = false;
int g_openersRunning = 0;

// xdg-open ends at once when it finds no browser or the browser cannot
// start; one that ran longer waited for a browser that showed the page, and
// its status is the browser's end (closed, killed at logout), not the
// opening's.
constexpr qint64 kOpeningAnswerMs = 10000;

// xdg-open's exit statuses (xdg-utils): 1 a syntax error, 2 a file that
// does not exist, 3 no program to open the address with, 4 that program
// failed. -1: it crashed or could not start.
void ReportOpenerFailure(const QString& shownAddress, int status)
{
    const std::string address = shownAddress.toStdString();
    if (status == 3)
        ReportAddressNotOpened(shownAddress);
    else if (status < 0)
        ReportWarning(FormatStringId(IDS_ADDRESS_OPENER_NOT_RUN, address.c_str()));
    else
        ReportWarning(FormatStringId(IDS_ADDRESS_OPENER_FAILED, address.c_str(), status));
}

bool StartWatchedOpener(const QUrl& url, const QString& shownAddress)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        ReportWarning(FormatStringId(IDS_ADDRESS_OPENER_MISSING, shownAddress.toStdString().c_str()));
        return false;
    }
    // No parent: an opener still waiting for its browser when the program
    // ends is not killed with it.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // The browser inherits these: no pipe of ours that it could fill or lose.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer started;
    started.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, shownAddress, started](int exitCode, QProcess::ExitStatus status) {
                         --g_openersRunning;
                         const bool failed = status != QProcess::NormalExit || exitCode != 0;
                         if (failed && started.elapsed() <= kOpeningAnswerMs)
                             ReportOpenerFailure(shownAddress, status == QProcess::NormalExit ? exitCode : -1);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, shownAddress](QProcess::ProcessError error) {
        // A crash also ends in finished, which reports it.
        if (error != QProcess::FailedToStart)
            return;
        --g_openersRunning;
        ReportOpenerFailure(shownAddress, -1);
        process->deleteLater();
    });
    ++g_openersRunning;
    process->start();
    return true;
}

} // namespace

QString WebPageAddress(const QString& address)
{
    QString text = address.trimmed();
    if (!text.startsWith(QStringLiteral("http")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    // "httpx:" and the like would hand the text to another handler.
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")) ||
        url.host().isEmpty())
        return {};
    return url.toString();
}

void ReportAddressNotOpened(const QString& address)
{
    ReportWarning(FormatStringId(IDS_ADDRESS_OPEN_FAILED, address.toStdString().c_str()));
}

bool OpenOnDesktop(const QUrl& url, const QString& shownAddress)
{
    if (url.isValid() && g_openerWatched)
        return StartWatchedOpener(url, shownAddress);
    if (url.isValid() && QDesktopServices::openUrl(url))
        return true;
    ReportAddressNotOpened(shownAddress);
    return false;
}

void SetDesktopOpenerWatched(bool watched) { g_openerWatched = watched; }

bool DesktopOpenerWatched() { return g_openerWatched; }

int DesktopOpenersRunning() { return g_openersRunning; }

bool OpenWebPage(const QString& address, int* errorCode)
{
    const QString url = WebPageAddress(address);
    // A page nothing could show is the user's to know about: a silent
    // success would leave a click without any answer.
    bool opened = false;
    if (url.isEmpty())
        ReportAddressNotOpened(address.trimmed());
    else
        opened = OpenOnDesktop(QUrl(url), url); // named whole, to be copied into a browser
    if (errorCode)
        *errorCode = opened ? 0 : kWebPageNotOpened;
    return opened;
}
