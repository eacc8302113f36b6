#pragma once
// How a page of the global settings dialog tells the dialog that one of its
// controls changed: UWM_SETTINGS_PAGE_CHANGED sent (not posted) to the
// receiver the page was given, which enables its Apply button. The display
// defaults pages built elsewhere use the same call. User-interface thread.

#include <QObject>

void SendSettingsPageChanged(QObject* receiver);
