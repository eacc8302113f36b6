#pragma once
// Private window messages as Qt events: the event type of message number N
// is QEvent::User + N, so UWM_ROTOR_SETTINGS_CHANGED (0x500) is event type
// 1000 + 1280. Messages without parameters travel as a plain QEvent of that
// type; the receiver must not look for parameters in them. A plain QEvent
// also keeps its code in QtCore: a plug-in library may be unloaded before
// the host delivers or drops the event, so a plug-in never posts an event
// class of its own.
//
// Header only: the host's page and the plug-ins use it without linking each
// other.

#include "plugins/common/RotorControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

constexpr QEvent::Type PrivateMessageEventType(unsigned message)
{
    return static_cast<QEvent::Type>(QEvent::User + static_cast<int>(message));
}

inline constexpr QEvent::Type kRotorSettingsChangedEvent = PrivateMessageEventType(UWM_ROTOR_SETTINGS_CHANGED);

// Posts UWM_ROTOR_SETTINGS_CHANGED to `receiver` (nothing when it is null).
inline void PostRotorSettingsChanged(QObject* receiver)
{
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(kRotorSettingsChangedEvent));
}
