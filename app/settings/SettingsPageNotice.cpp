#include "app/settings/SettingsPageNotice.h"

#include "app/core/AppMessages.h"
#include "app/core/PrivateMessages.h"

#include <QCoreApplication>

void SendSettingsPageChanged(QObject* receiver)
{
    if (!receiver)
        return;
    PrivateMessageEvent event(UWM_SETTINGS_PAGE_CHANGED, 0, 0);
    QCoreApplication::sendEvent(receiver, &event);
}
