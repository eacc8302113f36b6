#pragma once
// The commands the application object handles itself (rather than the main
// frame): a new view of each registered kind (ViewFactoryRegistry), the About
// box, help, the recent files and the web links, as QActions the main window
// puts into its menus. Each action's enabled state follows the command's
// update rule; UpdateActions applies them (the main window calls it when a
// menu opens).
// User-interface thread.

#include "ui/CommandIds.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CSkyvaneApp;
class QAction;

// The space-weather view is one at a time: it carries this view id.
inline constexpr int kSpaceWeatherViewId = 21;

class ApplicationCommands : public QObject {
    Q_OBJECT
public:
    explicit ApplicationCommands(CSkyvaneApp& app, QObject* parent = nullptr);

    // The action of a command id, or null.
    QAction* Action(int commandId) const;
    // File > New: one action per registered view with a command, in the
    // order of their menu texts' ids.
    const std::vector<QAction*>& NewViewActions() const { return newViewActions_; }
    // One per entry of the recent-file list (hidden beyond the list).
    const std::vector<QAction*>& RecentFileActions() const { return recentFileActions_; }

    // Enabled states and recent-file texts; adds the File > New actions of
    // views registered since.
    void UpdateActions();
    // Runs the command as its action does; false for an unknown id or when
    // the command did nothing.
    bool Execute(int commandId);

    // The About box (its own code installs it; a plain message box until then).
    static void SetAboutBoxHandler(std::function<void()> handler);
    // Help Topics, Contents, Index, Search, Credits and "Website..." (the
    // ids above); Execute runs them through it. Until it is installed, Help
    // Topics opens the help file beside the program.
    static void SetHelpHandler(std::function<bool(int commandId)> handler);
    // Both handlers are installed.
    static bool AboutBoxAndHelpInstalled();
    static bool IsHelpCommand(int commandId);
    // Opens the web link of an index (0-19) through the main frame.
    static void SetWebLinkHandler(std::function<bool(int index)> handler);

private:
    void AddNewViewActions();
    bool NewView(int commandId, const std::string& elementName);
    bool OpenRecentFile(size_t index);
    void ShowAbout();

    CSkyvaneApp& app_;
    std::map<int, QAction*> actions_;
    std::vector<QAction*> newViewActions_;
    std::vector<int> newViewTextIds_; // beside newViewActions_
    std::map<int, std::string> newViewElements_; // command id -> element name
    std::vector<QAction*> recentFileActions_;
};
