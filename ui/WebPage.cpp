#include "ui/WebPage.h"

#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QDesktopServices>
#include <QUrl>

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

bool OpenWebPage(const QString& address, int* errorCode)
{
    const QString url = WebPageAddress(address);
    // A page nothing could show is the user's to know about: a silent
    // success would leave a click without any answer.
    const bool opened = !url.isEmpty() && QDesktopServices::openUrl(QUrl(url));
    if (!opened)
        ReportAddressNotOpened(address.trimmed());
    if (errorCode)
        *errorCode = opened ? 0 : kWebPageNotOpened;
    return opened;
}
