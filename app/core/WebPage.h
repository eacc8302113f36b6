#pragma once
// Opening a web page in the user's browser (the About box's link, the help
// and every other page the program offers). User-interface thread.

#include <QString>

// An address that does not begin with "http" gets "https://" in front; the
// page opens with the desktop's default browser. Only http and https
// addresses are opened. Always reports success with error code 0, so callers
// show no failure message.
bool OpenWebPage(const QString& address, int* errorCode = nullptr);

// The address OpenWebPage opens for a text ("" when it would open none).
QString WebPageAddress(const QString& address);
