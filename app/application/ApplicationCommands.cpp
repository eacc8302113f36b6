/*
 * Builds the menu actions for application-level commands and runs those commands by id. Most
 * actions pass their id to Execute, which picks the view factory, a handler installed from outside
 * or a built-in fallback; the About and recent-file actions call their own methods directly. View
 * actions are derived from the view registry and can grow in number, while the recent-file actions
 * are a fixed set that UpdateActions shows, hides and renames. The handlers are static, so they
 * are shared by all objects of the class and may be installed before one exists.
 */
#include "app/application/ApplicationCommands.h"

#include "app/application/MainFrame.h"
#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "app/application/ViewFactoryRegistry.h"
#include "ui/WebPage.h"
#include "model/core/StringTable.h"
#include "ui/AppText.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

namespace {

// Returns a reference, so the setter assigns through it and callers test and call the same object.
// The static inside is built on first use, which lets other code install a handler during its own
// static initialisation.
std::function<void()>& AboutHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::function<bool(int)>& HelpHandler()
{
    static std::function<bool(int)> handler;
    return handler;
}

std::function<bool(int)>& WebLinkHandler()
{
    static std::function<bool(int)> handler;
    return handler;
}

} // namespace

void ApplicationCommands::SetAboutBoxHandler(std::function<void()> handler) { AboutHandler() = std::move(handler); }

void ApplicationCommands::SetHelpHandler(std::function<bool(int)> handler) { HelpHandler() = std::move(handler); }

// An empty std::function converts to false, so passing an empty one to a setter uninstalls that
// handler.
bool ApplicationCommands::AboutBoxAndHelpInstalled() { return AboutHandler() && HelpHandler(); }

bool ApplicationCommands::IsHelpCommand(int commandId)
{
    switch (commandId) {
    case command_id::kHelp:
    case command_id::kHelpContents:
    case command_id::kHelpIndex:
    case command_id::kHelpSearch:
    case command_id::kHelpCredits:
    case command_id::kWebsite:
        return true;
    default:
        return false;
    }
}

void ApplicationCommands::SetWebLinkHandler(std::function<bool(int)> handler)
{
    WebLinkHandler() = std::move(handler);
}

// The actions are children of this object, so Qt deletes them with it and the stored pointers need
// no clean-up. UpdateActions comes last because it fills in the recent-file actions, which start
// out hidden and without text.
ApplicationCommands::ApplicationCommands(CSkyvaneApp& app, QObject* parent) : QObject(parent), app_(app)
{
    AddNewViewActions();
    auto* about = new QAction(Text(IDS_MENU_ABOUT), this);
    // On macOS this role lets Qt move the entry to the application menu.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
    actions_[command_id::kAbout] = about;

    auto* help = new QAction(Text(IDS_MENU_HELP_TOPICS), this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { Execute(command_id::kHelp); });
    actions_[command_id::kHelp] = help;

    for (int i = 0; i < RecentFileList::kSize; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        // The index is captured by value, as the loop variable is gone by the time the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, i] { OpenRecentFile(static_cast<size_t>(i)); });
        // Execute subtracts kRecentFileFirst again to get the index back, so the ids must stay
        // consecutive.
        actions_[command_id::kRecentFileFirst + i] = action;
        recentFileActions_.push_back(action);
    }
    UpdateActions();
}

// Uses find because operator[] would add a null entry for an unknown id.
QAction* ApplicationCommands::Action(int commandId) const
{
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

// Can be called repeatedly: a command that already has an action is skipped. If two registrations
// share a command id, the first one gets the action.
void ApplicationCommands::AddNewViewActions()
{
    for (const ViewRegistration& view : ViewFactoryRegistry::Instance().Registrations()) {
        if (view.commandId == 0 || actions_.count(view.commandId))
            continue;
        auto* action = new QAction(Text(view.menuTextId), this);
        const int commandId = view.commandId;
        connect(action, &QAction::triggered, this, [this, commandId] { Execute(commandId); });
        actions_[commandId] = action;
        // The string table keeps the menu texts in menu order.
        const auto place = std::upper_bound(newViewTextIds_.begin(), newViewTextIds_.end(), view.menuTextId);
        // Both vectors take the new entry at the same offset, which keeps them parallel: text id
        // 20 added to 10 and 30 goes to offset 1 in each. The ids are changed second because place
        // points into them and their insertion invalidates it.
        newViewActions_.insert(newViewActions_.begin() + (place - newViewTextIds_.begin()), action);
        newViewTextIds_.insert(place, view.menuTextId);
        newViewElements_[commandId] = view.elementName;
    }
}

void ApplicationCommands::UpdateActions()
{
    AddNewViewActions();
    const ViewFactoryRegistry& views = ViewFactoryRegistry::Instance();
    // A view that is no longer registered keeps its action, which is disabled rather than removed.
    // Each id in newViewElements_ was entered in actions_ as well, so operator[] finds an existing
    // action.
    for (const auto& [commandId, elementName] : newViewElements_)
        actions_[commandId]->setEnabled(views.IsRegistered(elementName));
    const RecentFileList& recent = app_.RecentFiles();
    for (size_t i = 0; i < recentFileActions_.size(); ++i) {
        QAction* action = recentFileActions_[i];
        const bool used = i < recent.GetSize();
        action->setVisible(used);
        action->setEnabled(used);
        // Index 0 with the name orbit.txt becomes "&1 orbit.txt", where the ampersand makes 1 the
        // shortcut key in the menu. The name is filled in last, so a "%1" inside it is not
        // replaced.
        if (used)
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(recent.GetDisplayName(i))));
    }
}

bool ApplicationCommands::NewView(int commandId, const std::string& elementName)
{
    // Without a main frame there is nobody to ask whether the id is taken, so the request is
    // refused. Other views skip this check and may be opened several times.
    if (commandId == command_id::kNewSpaceWeather) {
        MainFrame* frame = app_.Frame();
        if (!frame || frame->IsViewIdInUse(kSpaceWeatherViewId))
            return false;
    }
    return ViewFactoryRegistry::Instance().Create(elementName, nullptr);
}

bool ApplicationCommands::OpenRecentFile(size_t index)
{
    RecentFileList& recent = app_.RecentFiles();
    if (index >= recent.GetSize())
        return false;
    MainFrame* frame = app_.Frame();
    const bool opened = frame && frame->OpenDocument(QString::fromStdString(recent.GetPath(index)));
    // A file that does not open leaves the list. The entries after it then move up, so the actions
    // must be refreshed before the next click.
    if (!opened)
        recent.Remove(index);
    UpdateActions();
    return opened;
}

void ApplicationCommands::ShowAbout()
{
    if (AboutHandler()) {
        AboutHandler()();
        return;
    }
    MainFrame* frame = app_.Frame();
    const QString name = QString::fromStdString(product::Name());
    // The message is rich text, so a '<' or '&' in the name would be taken as markup without the
    // escaping. The title comes from the menu text, whose shortcut ampersand is removed first.
    QMessageBox::about(frame ? frame->Window() : nullptr, Text(IDS_MENU_ABOUT).remove(QLatin1Char('&')),
                       QStringLiteral("<b>%1</b> %2<br>%3<br>%4")
                           .arg(name.toHtmlEscaped(), QString::fromUtf8(product::Version()),
                                QString::fromUtf8(product::RightsNotice()).toHtmlEscaped(),
                                QString::fromStdString(product::WebAddress()).toHtmlEscaped()));
}

// The order of the tests decides who gets an id: registered views come first, then About, then the
// help handler, and only after that the built-in help and the id ranges.
bool ApplicationCommands::Execute(int commandId)
{
    for (const ViewRegistration& view : ViewFactoryRegistry::Instance().Registrations())
        if (view.commandId != 0 && view.commandId == commandId)
            return NewView(commandId, view.elementName);
    if (commandId == command_id::kAbout) {
        ShowAbout();
        return true;
    }
    // With a handler installed, its result is final and the help file below is not tried. Without
    // one, kHelp alone has a fallback here.
    if (IsHelpCommand(commandId) && HelpHandler())
        return HelpHandler()(commandId);
    if (commandId == command_id::kHelp) {
        const QString help = QString::fromStdString(app_.HelpFilePath());
        return QFileInfo(help).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    }
    // The range check keeps the subtraction from going negative; OpenRecentFile then rejects an
    // index beyond the current list.
    if (commandId >= command_id::kRecentFileFirst && commandId <= command_id::kRecentFileLast)
        return OpenRecentFile(static_cast<size_t>(commandId - command_id::kRecentFileFirst));
    if (commandId >= command_id::kWebLinkFirst && commandId <= command_id::kWebLinkLast)
        return WebLinkHandler() && WebLinkHandler()(commandId - command_id::kWebLinkFirst);
    return false;
}
