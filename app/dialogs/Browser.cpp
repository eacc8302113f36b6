#include "app/dialogs/Browser.h"

#include "ui/WebPage.h"
#include "model/core/StringIds.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

const std::array<BrowserTableRow, 5> BrowserTable = {{
    {browser_kind::kInternetExplorer, "IE.HTTP", IDS_BROWSER_INTERNET_EXPLORER},
    {browser_kind::kFirefox, "FirefoxHTML", IDS_BROWSER_FIREFOX},
    {browser_kind::kChrome, "ChromeHTML", IDS_BROWSER_CHROME},
    {browser_kind::kEdge, "MSEdgeHTM", IDS_BROWSER_EDGE},
    {browser_kind::kDefault, "", IDS_BROWSER_DEFAULT},
}};

QStringList BrowserProgramNames(int browserKind)
{
    switch (browserKind) {
    case browser_kind::kFirefox:
        return {QStringLiteral("firefox"), QStringLiteral("firefox-esr")};
    case browser_kind::kChrome:
        return {QStringLiteral("google-chrome"), QStringLiteral("chromium")};
    case browser_kind::kEdge:
        return {QStringLiteral("microsoft-edge")};
    default:
        return {};
    }
}

QString FindBrowserProgram(int browserKind)
{
    for (const QString& name : BrowserProgramNames(browserKind)) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString BrowserFallbackAddress(const QString& url)
{
    QString address = url.trimmed();
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    return address;
}

bool BeginsWithSchemeAndSlashes(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://"));
    return scheme.match(text).hasMatch();
}

bool OpenUrlInBrowser(const QString& url, int browserKind)
{
    const QString address = BrowserFallbackAddress(url);
    // A program gets the address as one argument of its own, and only when
    // it starts with a scheme: nothing in a link can become an option. A text
    // that itself begins like an option is no link a browser is needed for.
    if (BeginsWithSchemeAndSlashes(address) && !url.trimmed().startsWith(QLatin1Char('-'))) {
        const QString program = FindBrowserProgram(browserKind);
        if (!program.isEmpty() && QProcess::startDetached(program, {address}))
            return true;
    }
    return OpenOnDesktop(QUrl(address), address);
}
