#pragma once
// Names as titles, labels, tabs and tool tips show them. A document may name
// a view, an observer or a satellite with 100,000 characters; laid out at full
// length such a name made opening take many times as long, so what is shown
// stops at kMaxShownNameChars characters with an ellipsis. The name itself is
// kept whole (it is saved as it was read).
// Any thread (plain text).

#include <QString>

#include <string>

inline constexpr int kMaxShownNameChars = 128;
// A whole title: a shown name with the date, zone, subtitle and speed.
inline constexpr int kMaxShownTitleChars = 320;

// The name, or its first characters and an ellipsis (never splitting a
// surrogate pair).
QString ShownName(const QString& name);
// The same for UTF-8 text (never splitting a character).
std::string ShownName(const std::string& utf8);
// A title cut at kMaxShownTitleChars the same way.
QString ShownTitle(const QString& title);
// Any text cut at `most` characters the same way (a tool tip's lines, which
// wrap: a long observer description stays whole, a name of 100,000 does not).
QString ShownText(const QString& text, int most);
