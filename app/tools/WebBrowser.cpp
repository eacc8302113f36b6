#include "app/tools/WebBrowser.h"

#include "app/dialogs/Browser.h"
#include "model/core/StringTable.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

WebBrowserAccess StandIn()
{
    WebBrowserAccess access;
    access.browsers.push_back({browser_kind::kDefault, QString::fromUtf8(LoadStringText(IDS_BROWSER_SYSTEM_DEFAULT))});
    access.open = [](const QString& url, int) { return QDesktopServices::openUrl(QUrl(BrowserFallbackAddress(url))); };
    return access;
}

WebBrowserAccess& Installed()
{
    static WebBrowserAccess access = StandIn();
    return access;
}

bool g_browsersInstalled = false;

} // namespace

const WebBrowserAccess& WebBrowsers() { return Installed(); }

void SetWebBrowsers(WebBrowserAccess access)
{
    // Decided before the move below, because a moved-from access no longer tells whether it had an
    // opener.
    g_browsersInstalled = static_cast<bool>(access.open);
    Installed() = g_browsersInstalled ? std::move(access) : StandIn();
}

bool WebBrowsersInstalled() { return g_browsersInstalled; }

QString BrowserName(const WebBrowserAccess& access, int kind)
{
    for (const BrowserChoice& choice : access.browsers)
        if (choice.kind == kind)
            return choice.name;
    return {};
}
