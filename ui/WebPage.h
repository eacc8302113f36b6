#pragma once
// Opening a web page in the user's browser (the About box's link, the help
// and every other page the program offers). User-interface thread.

#include <QString>

class QUrl;

// An address that does not begin with "http" gets "https://" in front; the
// page opens with the desktop's default browser. Only http and https
// addresses are opened. True when the desktop took the page, with error code
// 0; otherwise a warning naming the address is reported, the error code is
// kWebPageNotOpened and the result is false.
inline constexpr int kWebPageNotOpened = 1;
bool OpenWebPage(const QString& address, int* errorCode = nullptr);

// The address OpenWebPage opens for a text ("" when it would open none).
QString WebPageAddress(const QString& address);

// The warning of an address that nothing could open (also used by the
// browser launcher and the help pages).
void ReportAddressNotOpened(const QString& address);

// Hands an address (a web page, a help page's file) to the desktop; every
// failure is a warning naming shownAddress, which the user can copy from
// the message log. With the watched opener on (the program's start turns it
// on), xdg-open is started with the address as its only argument (no shell)
// and watched: when it is not installed, cannot start or ends with a failure
// (no browser for the address, the browser failed) the warning says so.
// xdg-open may wait for the browser it started: its answer counts when it
// comes within 10 s (later, the page was shown and the status is the
// browser's end); one still running when the program ends is left to run.
// With the opener off, QDesktopServices opens the address (its handlers are
// what the tests catch addresses with). False when the address could not be
// handed over at all.
bool OpenOnDesktop(const QUrl& url, const QString& shownAddress);
void SetDesktopOpenerWatched(bool watched);
bool DesktopOpenerWatched();
// The watched openers started and not yet ended.
int DesktopOpenersRunning();
