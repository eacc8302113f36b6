#pragma once
// The observer editor "Observers": a modeless dialog that the main window
// makes hidden and shows by its command; Done, Esc and the close box hide it.
// The observer groups and their observers stand in a tree (the root group
// "Observers" on top, the other groups below it); groups are made, renamed
// and deleted, observers made and removed from a group. Below the tree the
// selected observer is edited on the "Properties" page; "Search" is a page
// to come. An observer or a group is copied and dragged out as OBSERVER ids;
// observers (OBSERVER, OBSERVER_INSTANCE) and cities (OBSERVER_DATABASE)
// pasted or dropped on a group join it. Closing with Esc or the close box
// after changes writes the groups, then the observers; so does the editor's
// destruction at exit. User-interface thread.

#include "editors/GroupTreeEditor.h"
#include "model/core/SmartPtr.h"
#include "model/instances/ClipboardFormats.h"

#include <cstdint>
#include <string>
#include <vector>

class Observer;
class ObserverEditEdit;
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

    // The commands.
    void NewGroup();
    void NewObserver();
    void BeginEditSelected();
    // Acts only with the keyboard focus on the tree and no unapplied page
    // edits; true when the command was taken.
    bool DeleteSelected();

    void BuildTree() override;

    // Enter, Esc and the page's buttons while editing. CommitEdit is false
    // when the page's values were refused (the edit stays open).
    bool CommitEdit();
    void ApplyEdit();
    void DiscardEdit();
    void CancelEdit();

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

    // Selects the tree's item at the global point and shows the popup there;
    // refused with unapplied page edits.
    void ShowContextMenu(const QPoint& globalPoint) override;

    // Groups first in label order, then observers by name (ordinal).
    void SortChildren(QTreeWidgetItem* item);
    // <0, 0, >0.
    int CompareTreeItems(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

    bool OnBeginLabelEdit(QTreeWidgetItem* item) override;
    bool OnEndLabelEdit(QTreeWidgetItem* item, const QString* text) override;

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

    bool IsEditing() const { return editing_; }
    bool IsModified() const { return modified_; }
    // The observer of an item, looked up by its id; null for groups.
    Observer* ObserverOfItem(const QTreeWidgetItem& item) const;
    ObserverEditEdit* PropertiesPage() const { return properties_; }
    QWidget* SearchPage() const { return search_; }
    void accept() override;
    void reject() override;

protected:
    bool TakesKey(QObject* watched, const QKeyEvent& event) const override;
    bool HandleKey(QObject* watched, QKeyEvent* event) override;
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
    static bool IsGroupItem(const QTreeWidgetItem& item) { return IdOf(item) == 0; }
    CSharedPtr<ObserverGroup> GroupOfItem(const QTreeWidgetItem& item) const;
    QTreeWidgetItem* InsertObserverItem(QTreeWidgetItem* parent, Observer& observer, bool bareName);
    void ShowSelectionOnPage();
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void RelabelObserver(uint32_t id);
    void RefreshObserverBar(int kind);
    void PostToAllViews(uint32_t message, WParam wParam, LParam lParam);
    // Asks for the edits to be accepted or cancelled first.
    void RefuseWhilePending();
    // Writes the groups, then the observers, when modified; a failure is
    // logged naming the file and keeps the flag.
    void SaveIfModified();

    ObserverEditEdit* properties_ = nullptr;
    QWidget* search_ = nullptr;
    // The flags besides the base's "initialised".
    bool pageModified_ = false;
    bool modified_ = false;
    bool filling_ = false;
    bool editing_ = false;
    // While a refused selection change is undone.
    bool restoring_ = false;
    std::vector<uint8_t> citiesPayload_;
    std::vector<ObserverDatabaseEntry> cities_;
};
