#pragma once
// What the web links need of the program's browser support: the browsers a
// link may name (kind and display name, in table order) and the opener of a
// URL with a kind. Until the main window installs its own (its browser table
// and OpenUrlInBrowser), the system's default handler opens every link.
//
// User-interface thread.

#include <QString>

#include <functional>
#include <vector>

struct BrowserChoice {
    int kind;
    QString name;
};

struct WebBrowserAccess {
    std::vector<BrowserChoice> browsers;
    std::function<bool(const QString& url, int kind)> open;
};

// What is installed, or the stand-in: the one default browser
// (browser_kind::kDefault) and QDesktopServices, which gets the address as
// BrowserFallbackAddress makes it (both in app/dialogs/Browser.h).
const WebBrowserAccess& WebBrowsers();
// Installs the program's browsers (an access without open: the stand-in).
void SetWebBrowsers(WebBrowserAccess access);
bool WebBrowsersInstalled();

// The display name of a kind in the list, or empty.
QString BrowserName(const WebBrowserAccess& access, int kind);
