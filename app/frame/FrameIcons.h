#pragma once
// The main window's pictures: the severity icons of the status bar (our own,
// drawn here), and the toolbar's icons, taken from the desktop theme with a
// fallback so that no button is ever blank. User-interface thread.

#include <QIcon>
#include <QStringList>
#include <QStyle>

namespace frame_icons {

// 1 information, 2 warning, 3 error, 4 space weather; any other value the
// icon of an unknown severity. Drawn once per severity and kept.
QIcon SeverityIcon(int severity);

// The first theme icon of the names (each also tried with "-symbolic"),
// else the style's standard icon, else the drawn stand-in.
QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap fallback);

// The mark beside commands that need the time server's elevation.
QIcon ShieldIcon();

} // namespace frame_icons
