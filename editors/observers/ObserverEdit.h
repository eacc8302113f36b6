#pragma once
// The observer editor "Observers": a modeless dialog that the main window
// makes hidden and shows by its command; Done, Esc and the close box hide it.
// The observer groups and their observers stand in a tree (the root group
// "Observers" on top, the other groups below it); groups are made, renamed
// and deleted, observers made and removed from a group. Below the tree the
// selected observer is edited on the "Properties" page; cities are found on
// the "Search" page. An observer or a group is copied and dragged out as
// OBSERVER ids; observers (OBSERVER, OBSERVER_INSTANCE) and cities
// (OBSERVER_DATABASE) pasted or dropped on a group join it. Closing with Esc
// or the close box after changes writes the groups, then the observers; so
// does the editor's destruction at exit. User-interface thread.

#include "editors/GroupTreeEditor.h"
#include "model/core/SmartPtr.h"
#include "model/instances/ClipboardFormats.h"

#include <cstdint>
#include <string>
#include <vector>

class Observer;
class ObserverEditEdit;
class ObserverEditSearch;
class ObserverGroup;

class ObserverEdit final : public GroupTreeEditor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 130;
    // Item data of the tree's items: the observer's id, 0 for groups. Items
    // look their observer up for every operation, so a removed observer
    // never leaves an item pointing at it.
    static constexpr int kIdRole = Qt::UserRole;

    explicit ObserverEdit(EditorHooks hooks, QWidget* parent = nullptr);
    // Writes pending changes (the program's exit with the editor open).
    ~ObserverEdit() override;

    // Forwarded commands 32799, 32787, 32789, 32792, 32791, 32914, 32790.
    bool OnToolCommand(int commandId) override;
    bool IsToolCommandEnabled(int commandId) const override;

    // New Observer: the smallest free id, "New Observer (%d)" at 0/0/0 in
    // the selected group (an observer's: its group), its name field focused.
    void NewObserver();

    void BuildTree() override;

    // A field of the page changed.
    void OnPageChanged();
    void SetPageModified(bool modified);
    bool IsPageModified() const { return pageModified_; }
    // Whether the selection is a group item (the page's Cancel asks).
    bool IsGroupSelected() const;

    // The horizon-mask messages the main window forwards.
    void OnHorizonMaskAdded();
    void OnHorizonMaskDeleted();
    void OnHorizonMaskRenamed(const std::string& oldName, const std::string& newName);

    // Groups first in label order, then observers by name (ordinal).
    void SortChildren(QTreeWidgetItem* item) override;
    // <0, 0, >0.
    int CompareTreeItems(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

    // Copy and drag out: an observer item as its id ("%d"), a group item
    // (the root included) as "%d," per member in the group's order; an empty
    // group puts nothing. Selects the item.
    bool PutItemOnDataSource(QTreeWidgetItem* item, ClipboardData& data) override;
    // A copy over a group item that lacks one of the dropped observers, or
    // with at least one city; the item under the pointer is then selected
    // (not while the page holds unapplied edits).
    Qt::DropAction QueryDrop(const ClipboardData& data, const QPoint& point) override;
    // On a group item only: observers the database holds join the group,
    // cities through AddCityToGroup. True when the group gained a member.
    bool DropOnItem(const ClipboardData& data, QTreeWidgetItem* item) override;
    // The city as a member of the item's group (an observer item: its
    // parent's): nothing when the group holds an observer of that exact name
    // and position; an observer elsewhere in the database that matches joins;
    // else a new observer with the smallest free id. True when one joined.
    bool AddCityToGroup(QTreeWidgetItem* item, const ObserverDatabaseEntry& entry);

    // The observer of an item, looked up by its id; null for groups.
    Observer* ObserverOfItem(const QTreeWidgetItem& item) const;
    ObserverEditEdit* PropertiesPage() const { return properties_; }
    ObserverEditSearch* SearchPage() const { return search_; }
    // Done: applies (values the page refuses keep the editor open) and hides
    // without writing.
    void accept() override;

protected:
    bool PreTranslatePageKey(QObject* watched, QKeyEvent* event) override;
    void ShowSelectionOnPage() override;
    void RefreshListBar(int kind) override;
    void OnObjectEditBegun() override;
    void OnObjectEditLeft() override;
    bool HasPendingEdits() const override { return pageModified_; }
    bool CommitObjectEdit(QTreeWidgetItem& item) override;
    bool GroupNameTaken(const std::string& name) const override;
    bool RenameGroup(const std::string& oldName, const std::string& newName) override;
    bool CreateGroup(const std::string& name) override;
    void RemoveGroup(const std::string& name) override;
    std::optional<ObjectUse> UseOf(uint32_t object) const override;
    bool RemoveFromGroup(const QTreeWidgetItem& groupItem, uint32_t object) override;
    void OnDeleted(uint32_t object) override;
    bool SaveFiles() override;
    QString HelpTopicOf(int tabTextId) const override;
    int TabTop(int a, int t) const override;
    bool OffersDropData(const QMimeData* mime) const override;
    void OnDragFinished() override;

private:
    class CityMatcher;
    bool AddCityToGroup(QTreeWidgetItem* item, const ObserverDatabaseEntry& entry, CityMatcher& matcher);
    // The cities of the data; a drag's payload is read once and its result
    // kept while the same bytes come again, so a refused city is reported
    // once per drag rather than on every move.
    const std::vector<ObserverDatabaseEntry>& CitiesOf(const ClipboardData& data);
    void SelectDropTarget(QTreeWidgetItem* item);
    void BuildMenus();
    static uint32_t IdOf(const QTreeWidgetItem& item);
    CSharedPtr<ObserverGroup> GroupOfItem(const QTreeWidgetItem& item) const;
    QTreeWidgetItem* InsertObserverItem(QTreeWidgetItem* parent, Observer& observer, bool bareName);
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void RelabelObserver(uint32_t id);
    void PostToAllViews(uint32_t message, WParam wParam, LParam lParam);

    ObserverEditEdit* properties_ = nullptr;
    ObserverEditSearch* search_ = nullptr;
    // The flags besides the base's "initialised", "editing" and "modified".
    bool pageModified_ = false;
    bool filling_ = false;
    // While a refused selection change is undone.
    bool restoring_ = false;
    std::vector<uint8_t> citiesPayload_;
    std::vector<ObserverDatabaseEntry> cities_;
};
