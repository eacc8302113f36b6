#pragma once
// Opening a web page in the user's browser (the About box's link, the help
// and every other page the program offers). User-interface thread.

#include <QString>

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
