/*
 * Completes and checks a web address, then hands it to the desktop; OpenWebPage goes through
 * WebPageAddress, so a text that one rejects is not opened by the other.
 */
#include "app/core/WebPage.h"

#include <QDesktopServices>
#include <QUrl>

QString WebPageAddress(const QString& address)
{
    QString text = address.trimmed();
    if (!text.startsWith(QStringLiteral("http")))
        text.prepend(QStringLiteral("https://"));
    // Strict parsing rejects malformed text, which the default mode would try to repair.
    const QUrl url(text, QUrl::StrictMode);
    // "httpx:" and the like would hand the text to another handler.
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")) ||
        url.host().isEmpty())
        return {};
    return url.toString();
}

bool OpenWebPage(const QString& address, int* errorCode)
{
    const QString url = WebPageAddress(address);
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
    if (errorCode)
        *errorCode = 0;
    return true;
}
