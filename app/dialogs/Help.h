#pragma once
// The help pages: HTML files in the "Help" folder beside the program, opened
// in the desktop's browser. A topic that is missing opens the contents page.
// User-interface thread.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace help_page {
inline constexpr const char* kFolder = "Help";
inline constexpr const char* kContents = "Contents.htm";
inline constexpr const char* kIndex = "Index.htm";
inline constexpr const char* kCredits = "Credits.htm";
} // namespace help_page

// The path of the help folder (ends in '/').
QString HelpFolderPath();
// The file a topic opens: the topic itself when it is a file of the help
// folder, else the contents page; "" when neither exists. A topic is a bare
// file name, perhaps with a "#part" after it (the part is not part of the
// file): anything with a folder in it opens the contents.
QString HelpTopicPath(const QString& topic);
// The address a topic opens: HelpTopicPath as a file URL, with the topic's
// "#part" when the topic's own page exists. Empty when no page exists.
QUrl HelpTopicUrl(const QString& topic);

// Opens a topic in the desktop's browser; a topic whose page is missing is
// reported by name and the contents open instead. False, with a warning, when
// the help is missing or nothing could show the page.
bool ShowHelpTopic(const QString& topic);

// F1 while the window (a top-level window: a dialog) is active opens the
// topic the function gives; an empty topic does nothing.
void InstallHelpKey(QWidget* window, std::function<QString()> topic);
void InstallHelpKey(QWidget* window, const QString& topic);
bool ShowHelpContents();
bool ShowHelpIndex();

// The help commands of the application (command_id in ApplicationCommands.h):
// Help Topics and Contents open the contents page, Index the index page,
// Search the program's search window over the pages (HelpSearch.h),
// Credits its topic, and "Website..." the maker's web address. False for
// other ids.
bool RunHelpCommand(int commandId);
