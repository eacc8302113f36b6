/*
 * Keeps the web links as an ordered list of name and link pairs, loads and saves them as XML, and
 * shows them as commands in a menu. BuildMenu gives each link it shows a menu index, and
 * OnWebsiteCommand later finds the link for a command by that index, so the menu has to be built
 * before its commands can be resolved. A flag records when the menu no longer matches the
 * collection. Walks over the list hold the mutex from BeginIteration to EndIteration.
 */
#include "app/tools/Websites.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/SkyvaneApp.h"
#include "app/tools/WebBrowser.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"

#include <QAction>
#include <QMenu>
#include <QString>

// ---- Website ------------------------------------------------------------------------

bool Website::ReadXml(const pugi::xml_node& node, std::string& name)
{
    // Elements with another name are refused, so the caller can offer each child node. Attributes
    // that are missing leave the link's present values alone.
    if (std::string(node.name()) != "Website")
        return false;
    std::string text;
    if (GetAttributeText(node, "NAME", text)) {
        name = text;
        name_ = text;
    }
    if (GetAttributeText(node, "URL", text))
        url_ = text;
    int kind = 0;
    if (GetAttributeInt(node, "TYPE", kind))
        browserKind_ = kind;
    // A link without a URL is refused, so one saved with an empty URL does not come back at the
    // next load.
    return !url_.empty();
}

// The name comes from the caller, which passes the collection's key, not from the link's own name.
void Website::WriteXml(pugi::xml_node& parent, const std::string& name) const
{
    pugi::xml_node element = parent.append_child("Website");
    SetAttributeText(element, "NAME", name);
    SetAttributeText(element, "URL", url_);
    SetAttributeInt(element, "TYPE", browserKind_);
}

// ---- Websites -----------------------------------------------------------------------

Websites::~Websites()
{
    std::lock_guard lock(mutex_);
    links_.clear();
    menuOutdated_ = true;
}

bool Websites::Lookup(const std::string& name, WebsitePtr& link) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : links_) {
        if (key == name) {
            link = value;
            return true;
        }
    }
    return false;
}

// A known name keeps its position and gets the new link; a new name goes to the end. Unlike
// Remove, this leaves the menu flag alone, so callers whose change must show in the menu call
// SetMenuOutdated.
void Websites::AddOrReplace(const std::string& name, const WebsitePtr& link)
{
    std::lock_guard lock(mutex_);
    for (auto& [key, value] : links_) {
        if (key == name) {
            value = link;
            return;
        }
    }
    links_.emplace_back(name, link);
}

void Websites::Remove(const std::string& name)
{
    std::lock_guard lock(mutex_);
    for (auto it = links_.begin(); it != links_.end(); ++it) {
        if (it->first == name) {
            links_.erase(it);
            break;
        }
    }
    menuOutdated_ = true;
}

size_t Websites::Count() const
{
    std::lock_guard lock(mutex_);
    return links_.size();
}

// Leaves the mutex locked, even when it returns false for an empty collection. Each call therefore
// needs an EndIteration on the same thread.
bool Websites::BeginIteration(Position& position) const
{
    mutex_.lock();
    position = 0;
    return !links_.empty();
}

bool Websites::GetNextAssoc(Position& position, std::string& name, WebsitePtr& link) const
{
    // Within an iteration this thread already holds the mutex, so the mutex must be of a kind that
    // its owner can lock again.
    std::lock_guard lock(mutex_);
    if (position >= links_.size())
        return false;
    name = links_[position].first;
    link = links_[position].second;
    ++position;
    return true;
}

void Websites::EndIteration() const { mutex_.unlock(); }

// Copies the pairs under the lock, so the caller can sort and walk them without holding it. The
// links themselves are shared with the collection.
std::vector<std::pair<std::string, WebsitePtr>> Websites::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return links_;
}

std::string Websites::ReadPath() { return UserDataReadPath(kFileName); }

std::string Websites::WritePath()
{
    // Without a user data folder, the file is written to the shipped Data folder.
    if (UserDataFolder().empty())
        return ShippedFilePath("Data", kFileName);
    return UserDataWritePath(kFileName);
}

void Websites::Load()
{
    const std::string path = ReadPath();
    pugi::xml_document document;
    if (FileExists(path) && LoadXmlFile(path, document)) {
        const pugi::xml_node root = DocumentElement(document);
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            WebsitePtr link(new Website());
            std::string name;
            // Of two elements with the same name, the later one replaces the earlier. Once
            // kMaxLinks is reached, further elements are passed over.
            if (link->ReadXml(child, name) && Count() < kMaxLinks)
                AddOrReplace(name, link);
        }
    }
    // Marked even when no file could be read, so that the next BuildMenu runs in any case.
    SetMenuOutdated();
}

void Websites::WriteXml(pugi::xml_node& parent) const
{
    pugi::xml_node root = parent.append_child("Websites");
    if (!root)
        return;
    Position position = 0;
    BeginIteration(position);
    std::string name;
    WebsitePtr link;
    while (GetNextAssoc(position, name, link))
        link->WriteXml(root, name);
    EndIteration();
}

bool Websites::Save() const
{
    pugi::xml_document document;
    WriteXml(document);
    return SaveXmlFile(document, WritePath());
}

// Does nothing while the menu is up to date. Otherwise it sorts the links, takes the old link
// actions out of the popup and inserts new ones with consecutive command ids.
void Websites::BuildMenu(QMenu* popup, const std::function<void(int command)>& trigger)
{
    if (!popup || !menuOutdated_)
        return;
    // Sorted by name without regard to case; equal names keep the map's order.
    std::vector<WebsitePtr> sorted;
    std::vector<QString> sortedNames;
    for (const auto& [name, link] : links_) {
        const QString key = QString::fromStdString(name);
        size_t at = 0;
        // Passing over equal names puts a later one behind them: "beta", "Alpha", "alpha" end up
        // as "Alpha", "alpha", "beta".
        while (at < sorted.size() && QString::compare(sortedNames[at], key, Qt::CaseInsensitive) <= 0)
            ++at;
        sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(at), link);
        sortedNames.insert(sortedNames.begin() + static_cast<std::ptrdiff_t>(at), key);
    }
    // The command id tells link actions from the popup's other entries, which stay. The loop walks
    // a copy of the action list, so removing actions does not disturb it.
    for (QAction* action : popup->actions()) {
        bool isNumber = false;
        const int command = action->data().toInt(&isNumber);
        if (isNumber && command >= command_id::kWebLinkFirst && command <= command_id::kWebLinkLast) {
            popup->removeAction(action);
            delete action;
        }
    }
    int i = 0;
    for (const WebsitePtr& link : sorted) {
        const int command = command_id::kWebLinkFirst + i;
        if (command > command_id::kWebLinkLast)
            break;
        const QList<QAction*> actions = popup->actions();
        // The first two actions stay on top and the links follow. With three other actions, link 0
        // goes in before the third, and link 1 before that same action, now at position 3. Without
        // an action at that position, the link is appended.
        QAction* before = i + 2 < actions.size() ? actions[i + 2] : nullptr;
        auto* action = new QAction(QString::fromStdString(link->GetName()), popup);
        action->setData(command);
        // Both captures are copies, because the action is triggered long after this call has
        // returned.
        QObject::connect(action, &QAction::triggered, popup, [trigger, command] {
            if (trigger)
                trigger(command);
        });
        popup->insertAction(before, action);
        link->SetMenuIndex(i);
        ++i;
    }
    menuOutdated_ = false;
}

// Finds the link whose menu index matches the command and passes its URL and browser kind to the
// opener. Returns false when no link matches, the opener is empty or the opener fails.
bool Websites::OnWebsiteCommand(int command, const std::function<bool(const std::string&, int)>& open) const
{
    Position position = 0;
    BeginIteration(position);
    std::string name;
    WebsitePtr link;
    bool opened = false;
    while (GetNextAssoc(position, name, link)) {
        if (link->GetMenuIndex() + command_id::kWebLinkFirst == command) {
            opened = open && open(link->GetUrl(), link->GetBrowserKind());
            // Leaves the loop instead of returning, so that EndIteration still releases the mutex.
            break;
        }
    }
    EndIteration();
    return opened;
}

Websites& WebLinks()
{
    static Websites links;
    return links;
}

// Connects the application to the shared collection: one hook loads it, the other turns a menu
// index back into the command id that OnWebsiteCommand expects.
void InstallWebLinks()
{
    CSkyvaneApp::Services().loadWebLinks = [] { WebLinks().Load(); };
    ApplicationCommands::SetWebLinkHandler([](int index) {
        return WebLinks().OnWebsiteCommand(command_id::kWebLinkFirst + index, [](const std::string& url, int kind) {
            // Looked up at each command, so browsers installed after this set-up are used too.
            const WebBrowserAccess& browsers = WebBrowsers();
            return browsers.open && browsers.open(QString::fromStdString(url), kind);
        });
    });
}
