/*
 * Delivers the change notice synchronously through an event on the stack; a null receiver gets
 * none.
 */
#include "app/settings/SettingsPageNotice.h"

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"

#include <QCoreApplication>

void SendSettingsPageChanged(QObject* receiver)
{
    if (!receiver)
        return;
    PrivateMessageEvent event(UWM_SETTINGS_PAGE_CHANGED, 0, 0);
    QCoreApplication::sendEvent(receiver, &event);
}
