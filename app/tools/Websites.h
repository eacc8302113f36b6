#pragma once
// The user's web links: the link record, the collection of at most 20 links
// with its file Websites.xml (the user's copy, else the shipped one) and the
// web-link menu it builds under "&Configure...".
//
// Threads: the collection is used on the user-interface thread (and once by
// the start-up loader); its lock is re-entrant for the thread that holds it,
// so a locked iteration may look up, store and remove.

#include "app/dialogs/Browser.h"
#include "ui/CommandIds.h"
#include "model/core/SmartPtr.h"

#include <pugixml.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QMenu;

class Website final : public CSmartPtr {
public:
    Website() = default;
    Website(std::string url, int browserKind) : url_(std::move(url)), browserKind_(browserKind) {}

    int32_t AddRef() override { return CSmartPtr::AddRef(); }
    int32_t Release() override { return CSmartPtr::Release(); }

    const std::string& GetName() const { return name_; }
    const std::string& GetUrl() const { return url_; }
    int GetBrowserKind() const { return browserKind_; }
    int GetMenuIndex() const { return menuIndex_; }
    void SetName(std::string name) { name_ = std::move(name); }
    void SetUrl(std::string url) { url_ = std::move(url); }
    void SetBrowserKind(int kind) { browserKind_ = kind; }
    void SetMenuIndex(int index) { menuIndex_ = index; }

    // A "Website" element (case-sensitive): NAME into name and the link's
    // name, URL and TYPE, each when present. True when the URL is not empty.
    bool ReadXml(const pugi::xml_node& node, std::string& name);
    // Appends "Website" with NAME = name, URL and TYPE to the parent.
    void WriteXml(pugi::xml_node& parent, const std::string& name) const;

private:
    ~Website() override = default;

    std::string name_;
    std::string url_;
    int browserKind_ = browser_kind::kDefault;
    int menuIndex_ = -1;
};

using WebsitePtr = CSharedPtr<Website>;

class Websites {
public:
    static constexpr size_t kMaxLinks = 20;
    static constexpr const char* kFileName = "Websites.xml";

    Websites() = default;
    ~Websites();
    Websites(const Websites&) = delete;
    Websites& operator=(const Websites&) = delete;

    bool Lookup(const std::string& name, WebsitePtr& link) const;
    // Stores the link under the name (replacing what the name held); does
    // not mark the menu outdated.
    void AddOrReplace(const std::string& name, const WebsitePtr& link);
    // Removes the name (missing: no error) and marks the menu outdated.
    void Remove(const std::string& name);
    void SetMenuOutdated() { menuOutdated_ = true; }
    bool IsMenuOutdated() const { return menuOutdated_; }
    size_t Count() const;

    // A locked iteration in the map's order: BeginIteration takes the lock
    // (also when it returns false for an empty map), EndIteration leaves it.
    using Position = size_t;
    bool BeginIteration(Position& position) const;
    // False when the position is past the end.
    bool GetNextAssoc(Position& position, std::string& name, WebsitePtr& link) const;
    void EndIteration() const;
    // The entries under the lock, in the map's order.
    std::vector<std::pair<std::string, WebsitePtr>> Snapshot() const;

    // Reads the user's file, else the shipped copy: the first 20 "Website"
    // children of the root that have a URL (a later name replaces an earlier
    // one). A missing or damaged file leaves the collection empty.
    void Load();
    // Writes the user's file; false when it could not be written.
    bool Save() const;
    // Appends "Websites" with every link to the parent.
    void WriteXml(pugi::xml_node& parent) const;

    // Rebuilds the web-link items of the popup (after its "&Configure..."
    // item and the separator) when the menu is outdated: in name order
    // without regard to case, commands 32882 on; each link's menu index is
    // its item's number. trigger runs with the command of a chosen item.
    void BuildMenu(QMenu* popup, const std::function<void(int command)>& trigger);
    // Opens the link whose menu index + 32882 is the command; false when
    // none matches or it could not be opened.
    bool OnWebsiteCommand(int command, const std::function<bool(const std::string& url, int kind)>& open) const;

    // Where the file is read from and written to.
    static std::string ReadPath();
    static std::string WritePath();

private:
    mutable std::recursive_mutex mutex_;
    std::vector<std::pair<std::string, WebsitePtr>> links_;
    bool menuOutdated_ = true;
};

// The application's collection, for the life of the process.
Websites& WebLinks();
// Installs the web links in the application: their loading at start-up and
// the handler of the web-link commands (opening through WebBrowsers()).
void InstallWebLinks();
