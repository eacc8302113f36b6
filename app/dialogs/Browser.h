#pragma once
// The web browsers a link may be opened with, and the opener itself. On this
// system a browser kind stands for the program names it is installed under;
// the first one found on PATH is started with the address as its only
// argument (never through a shell). User-interface thread.

#include <QString>
#include <QStringList>

#include <array>

struct BrowserTableRow {
    int browserId;
    const char* progId;  // the kind's name as the web-link files store it ("ChromeHTML")
    int displayNameId;   // string id of the name in the web-link editor
};

namespace browser_kind {
inline constexpr int kInternetExplorer = 0;
inline constexpr int kChrome = 1;
inline constexpr int kFirefox = 2;
inline constexpr int kDefault = 3;
inline constexpr int kEdge = 4;
} // namespace browser_kind

// In the web-link editor's list order.
extern const std::array<BrowserTableRow, 5> BrowserTable;

// The program names of a kind, in the order they are looked for (empty for
// Internet Explorer, the default handler and unknown kinds).
QStringList BrowserProgramNames(int browserKind);
// The full path of the first of those found on PATH, or "".
QString FindBrowserProgram(int browserKind);

// The address the desktop handler gets: trimmed, "http://" in front when it
// holds no "://".
QString BrowserFallbackAddress(const QString& url);
// True when the text begins with a URL scheme and "://", so that it can never
// be read as a command-line option.
bool BeginsWithSchemeAndSlashes(const QString& text);

// Opens the address with the browser of the kind when one is installed, else
// with the desktop's handler. Only an address that begins with a scheme and
// "://" (after the prefixing above) is handed to a browser program; any other
// goes to the desktop handler alone. False, with a warning naming the address,
// when nothing could open it.
bool OpenUrlInBrowser(const QString& url, int browserKind);
