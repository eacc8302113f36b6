#pragma once
// The help pages: HTML files in the "Help" folder beside the program, opened
// in the desktop's browser. A topic that is missing opens the contents page.
// User-interface thread.

#include <QString>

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
// file name: anything with a folder in it opens the contents.
QString HelpTopicPath(const QString& topic);

// Opens a topic; false, with a warning, when the help is missing or nothing
// could show the page.
bool ShowHelpTopic(const QString& topic);
bool ShowHelpContents();
bool ShowHelpIndex();

// The help commands of the application (command_id in AppCommands.h):
// Help Topics and Contents open the contents page, Index and Search the index
// (a page in a browser has no search tab of its own), Credits its topic, and
// "Website..." the maker's web address. False for other ids.
bool RunHelpCommand(int commandId);
