/*
 * Edits the observers of a registry in a tree of groups, beside a page for the selected observer's
 * values and a page for searching cities. Selecting an observer begins its edit, page changes
 * enable apply and cancel, and a commit reads the page, writes the observer and relabels its tree
 * items. The tree mirrors the registry, group items by their text and observer items by their id,
 * so methods that add observers change both. Dropped cities are matched by name and position
 * first, so that a known observer is shared instead of created again.
 */
#include "editors/observers/ObserverEdit.h"

#include "editors/EditorPrompts.h"
#include "editors/observers/ObserverEditEdit.h"
#include "editors/observers/ObserverEditSearch.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace command_id;

// The set handed to the base class. Each command also has its entries in BuildMenus and its cases
// in IsToolCommandEnabled and OnToolCommand, so a new one has to be added in all of these places.
constexpr int kCommands[] = {kObserverNewGroup, kObserverNew,  kObserverRename, kObserverCancel,
                             kObserverApply,    kObserverCopy, kObserverDelete};

} // namespace

ObserverEdit::ObserverEdit(EditorHooks hooks, QWidget* parent)
    : GroupTreeEditor(std::move(hooks), parent, LoadStringText(IDS_DEFAULT_OBSERVER_GROUP),
                      std::vector<int>(std::begin(kCommands), std::end(kCommands)),
                      {IDS_OBSEDIT_ROOT_NOT_DELETED, IDS_OBSEDIT_OBSERVER_IN_USE, IDS_OBSEDIT_OBSERVER_IN_USE_TIMES})
{
    setObjectName(QStringLiteral("ObserverEdit"));
    setWindowTitle(Text(IDS_OBSEDIT_CAPTION));
    setWindowIcon(EditorObserverIcon());
    BuildMenus();
    properties_ = new ObserverEditEdit(*this, hooks_.observers ? &hooks_.observers->Masks() : nullptr, tabs_);
    search_ = new ObserverEditSearch(tabs_, hooks_.profile);
    search_->SetResultListFont();
    AddTab(properties_, IDS_OBSEDIT_TAB_PROPERTIES);
    AddTab(search_, IDS_OBSEDIT_TAB_SEARCH);

    // Both this call and the next reach into properties_, so they have to come after the page is
    // created. The editor starts with the fields, apply and cancel disabled.
    SetPageModified(false);
    properties_->EnableFields(false);
    // Connected after the page exists, because the handler fills the page.
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { OnCurrentItemChanged(current, previous); });
    FinishConstruction();
}

ObserverEdit::~ObserverEdit()
{
    // The closing steps run here and not in a base destructor, where virtual calls no longer reach
    // this class's overrides. Saving comes before the tree goes.
    StopInput();
    // The exit with the editor open keeps its changes.
    SaveIfModified();
    DeleteTree();
}

// The menu bar and the popup offer the same commands under the same ids, so one test and one
// handler serve both. The two commands for new items have other texts in the popup, where no New
// heading stands above them.
void ObserverEdit::BuildMenus()
{
    const QString copyText = ListBarMenuText(IDS_OBJMENU_COPY_SELECTED);
    QMenu* newMenu = menuBar_->addMenu(Text(IDS_MENU_NEW));
    AddCommand(newMenu, kObserverNewGroup, Text(IDS_SATEDIT_MENU_GROUP));
    AddCommand(newMenu, kObserverNew, Text(IDS_OBSEDIT_MENU_OBSERVER));
    QMenu* edit = menuBar_->addMenu(Text(IDS_SATEDIT_MENU_EDIT));
    AddCommand(edit, kObserverRename, Text(IDS_SATEDIT_MENU_RENAME));
    AddCommand(edit, kObserverCancel, Text(IDS_OBSEDIT_CANCEL));
    AddCommand(edit, kObserverApply, Text(IDS_OBSEDIT_APPLY));
    edit->addSeparator();
    AddCommand(edit, kObserverCopy, copyText);
    edit->addSeparator();
    AddCommand(edit, kObserverDelete, Text(IDS_OBJMENU_DELETE));

    AddCommand(popup_, kObserverNewGroup, Text(IDS_SATEDIT_MENU_NEW_GROUP));
    AddCommand(popup_, kObserverNew, Text(IDS_OBSEDIT_MENU_NEW_OBSERVER));
    popup_->addSeparator();
    AddCommand(popup_, kObserverRename, Text(IDS_SATEDIT_MENU_RENAME));
    AddCommand(popup_, kObserverCancel, Text(IDS_OBSEDIT_CANCEL));
    AddCommand(popup_, kObserverApply, Text(IDS_OBSEDIT_APPLY));
    popup_->addSeparator();
    AddCommand(popup_, kObserverCopy, copyText);
    popup_->addSeparator();
    AddCommand(popup_, kObserverDelete, Text(IDS_OBJMENU_DELETE));
}

// Copy and delete stay available during an edit until a value on the page has changed, while the
// commands for new items and rename need the edit to be over. Apply and cancel are the reverse:
// they need an edit with changed values.
bool ObserverEdit::IsToolCommandEnabled(int commandId) const
{
    QTreeWidgetItem* selected = SelectedItem();
    const bool root = selected && selected == RootItem();
    switch (commandId) {
    case kObserverNewGroup: return !editing_;
    // Needs a selection because NewObserver takes the target group from it; a new group does not.
    case kObserverNew: return selected && !editing_;
    case kObserverRename: return selected && !root && !editing_;
    case kObserverDelete:
    case kObserverCopy: return selected && !root && !(editing_ && pageModified_);
    case kObserverApply:
    case kObserverCancel: return selected && editing_ && pageModified_;
    default: return false;
    }
}

bool ObserverEdit::OnToolCommand(int commandId)
{
    // A command the menus grey does nothing, however it arrives.
    if (!IsToolCommandEnabled(commandId))
        return false;
    switch (commandId) {
    case kObserverNewGroup: NewGroup(); return true;
    case kObserverNew: NewObserver(); return true;
    case kObserverRename: BeginEditSelected(); return true;
    case kObserverCancel: CancelEdit(); return true;
    case kObserverApply: ApplyEdit(); return true;
    case kObserverCopy: CopySelectedToClipboard(); return true;
    case kObserverDelete: {
        // The menus act on the tree's selection.
        tree_->setFocus(Qt::OtherFocusReason);
        // Delete passes on its own outcome, whereas the other commands count as handled once they
        // are enabled.
        return DeleteSelected();
    }
    default: return false;
    }
}

// ---- Tree contents ---------------------------------------------------------------------

uint32_t ObserverEdit::IdOf(const QTreeWidgetItem& item) { return item.data(0, kIdRole).toUInt(); }

// Null for an item that stands for no observer. An item without id data reads as id 0, which is
// turned away before the database is asked; an id the database does not know gives null too.
Observer* ObserverEdit::ObserverOfItem(const QTreeWidgetItem& item) const
{
    const uint32_t id = IdOf(item);
    Observer* observer = nullptr;
    if (id == 0 || !hooks_.observers || !hooks_.observers->Database().Lookup(id, observer))
        return nullptr;
    return observer;
}

// Groups are found by the item's text, so the label of a group item must equal its key in the
// group map whenever this is called.
CSharedPtr<ObserverGroup> ObserverEdit::GroupOfItem(const QTreeWidgetItem& item) const
{
    CSharedPtr<ObserverGroup> group;
    if (hooks_.observers)
        hooks_.observers->Groups().Lookup(item.text(0).toStdString(), group);
    return group;
}

bool ObserverEdit::IsGroupSelected() const
{
    QTreeWidgetItem* item = SelectedItem();
    return item && IsGroupItem(*item);
}

// The label is the observer's description, or with bareName just its name, as NewObserver wants it
// until RelabelObserver puts the description in. The item goes in unsorted; callers that need the
// order call SortChildren afterwards.
QTreeWidgetItem* ObserverEdit::InsertObserverItem(QTreeWidgetItem* parent, Observer& observer, bool bareName)
{
    const std::string label = bareName ? observer.GetName() : observer.GetDescription();
    QTreeWidgetItem* item = NewItem(parent, QString::fromStdString(label), observer.GetId());
    item->setIcon(0, windowIcon());
    // The label editor opens only to put the observer into edit mode.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// Sorts by the observer's name and not by the label shown, which may hold more. The lookup returns
// false for an id without an observer.
void ObserverEdit::SortChildren(QTreeWidgetItem* item)
{
    SortItems(item, [this](uint32_t id, std::string& name) {
        Observer* observer = nullptr;
        if (!hooks_.observers || !hooks_.observers->Database().Lookup(id, observer))
            return false;
        name = observer->GetName();
        return true;
    });
}

// Items without an observer, such as groups, come before observers and count as equal among
// themselves. Observers compare by name with case taken into account.
int ObserverEdit::CompareTreeItems(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const
{
    Observer* first = ObserverOfItem(a);
    Observer* second = ObserverOfItem(b);
    if (!first || !second)
        return first ? 1 : (second ? -1 : 0);
    const int names = first->GetName().compare(second->GetName());
    return names < 0 ? -1 : (names > 0 ? 1 : 0);
}

void ObserverEdit::BuildTree()
{
    QTreeWidgetItem* root = StartTree();
    if (!hooks_.observers)
        return;
    hooks_.observers->Groups().ForEach([&](const std::string& name, ObserverGroup& group) {
        QTreeWidgetItem* target = TreeItemForGroup(name, root);
        group.ForEach([&](uint32_t, Observer& observer) { InsertObserverItem(target, observer, false); });
        // A group can map to the root itself, which is sorted once, after all groups are in.
        if (target != root)
            SortChildren(target);
    });
    SortChildren(root);
    root->setExpanded(true);
    // The tree shows the root folder as its current item: it is the
    // selection too, so New > Observer (which needs a folder) works at once.
    tree_->setCurrentItem(root);
}

// ---- Selection and edit mode -------------------------------------------------------------

void ObserverEdit::ShowSelectionOnPage()
{
    QTreeWidgetItem* item = SelectedItem();
    // OnPageChanged ignores changes while this is set, so filling the fields does not count as an
    // edit by the user.
    filling_ = true;
    properties_->ShowObserver(item ? ObserverOfItem(*item) : nullptr);
    filling_ = false;
}

// Refuses to leave an item with pending values, ends the old edit, shows the new item and begins
// its edit if it is an observer. The order matters: the old edit has to be left before the page is
// filled with other values.
void ObserverEdit::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Setting the current item back below calls this handler again; the flag ends that nested call
    // at once.
    if (restoring_)
        return;
    if (previous && current != previous && RefusedWhilePending()) {
        // The typed values stay; the selection goes back once the tree is done.
        restoring_ = true;
        tree_->setCurrentItem(previous);
        restoring_ = false;
        return;
    }
    // Leaving an observer discards its edit; the tree ends a label edit itself.
    if (editing_ && !tree_->IsLabelEditorOpen())
        LeaveObjectEdit();
    ShowSelectionOnPage();
    QTreeWidgetItem* item = SelectedItem();
    if (!item && current) {
        // The current item changes before the selection follows it.
        QTimer::singleShot(0, this, [this] {
            // The selection is read again when the timer fires, since it may have moved or an edit
            // may have begun meanwhile. A group or nothing selected just refreshes the page.
            if (QTreeWidgetItem* now = SelectedItem(); now && !IsGroupItem(*now) && !editing_)
                BeginEditSelected();
            else
                ShowSelectionOnPage();
        });
        return;
    }
    if (item && !IsGroupItem(*item))
        BeginEditSelected();
}

void ObserverEdit::OnPageChanged()
{
    if (!filling_)
        SetPageModified(true);
}

// Keeps the flag and the apply and cancel controls in step; setting pageModified_ directly would
// leave the controls behind.
void ObserverEdit::SetPageModified(bool modified)
{
    pageModified_ = modified;
    properties_->EnableApplyCancel(modified);
}

// An observer can be in several groups, so every item with its id is relabelled, directly under
// the root and one level down in the groups.
void ObserverEdit::RelabelObserver(uint32_t id)
{
    QTreeWidgetItem* root = RootItem();
    Observer* observer = nullptr;
    if (!root || !hooks_.observers || !hooks_.observers->Database().Lookup(id, observer))
        return;
    const QString label = QString::fromStdString(observer->GetDescription());
    bool sortRoot = false;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        if (IsGroupItem(*child)) {
            for (int j = 0; j < child->childCount(); ++j)
                if (IdOf(*child->child(j)) == id)
                    child->child(j)->setText(0, label);
            // Sorted after the inner loop, so the indexes used there are not disturbed.
            SortChildren(child);
        } else if (IdOf(*child) == id) {
            child->setText(0, label);
            sortRoot = true;
        }
    }
    // The root waits until its children have been walked; sorting it inside the loop would move
    // items under the running index.
    if (sortRoot)
        SortChildren(root);
}

void ObserverEdit::OnObjectEditBegun() { properties_->EnableFields(true); }

void ObserverEdit::OnObjectEditLeft()
{
    properties_->EnableFields(false);
    SetPageModified(false);
}

// True means the edit is over, false keeps it open. ReadValues gives either a full set of values
// or an error, so a refused page leaves the observer as it was.
bool ObserverEdit::CommitObjectEdit(QTreeWidgetItem& item)
{
    Observer* observer = ObserverOfItem(item);
    // With the observer gone there is nothing to write, and the edit does not hold the user back.
    if (!observer)
        return true;
    const ObserverEditEdit::Check check = properties_->ReadValues();
    if (!check.values) {
        // The typed values stay for the user to correct.
        ShowEditorWarning(this, check.error);
        // The field can be null or something other than a line edit. qobject_cast gives null in
        // both cases, so the text is selected only where there is one.
        if (auto* line = qobject_cast<QLineEdit*>(check.field))
            line->selectAll();
        if (check.field)
            check.field->setFocus(Qt::OtherFocusReason);
        return false;
    }
    properties_->EnableFields(false);
    if (observer->GetUserCount() > 1 && hooks_.observers)
        hooks_.observers->SetModified();
    const uint32_t id = observer->GetId();
    properties_->ApplyToObserver(*observer, *check.values);
    // Follows ApplyToObserver because the new label is read from the observer.
    RelabelObserver(id);
    SetPageModified(false);
    editing_ = false;
    modified_ = true;
    return true;
}

// ---- The group map and its observers ---------------------------------------------------------

bool ObserverEdit::GroupNameTaken(const std::string& name) const
{
    // Filled by the lookup but not used; the answer is just whether the name is in the map.
    CSharedPtr<ObserverGroup> existing;
    return hooks_.observers && hooks_.observers->Groups().Lookup(name, existing);
}

// Does not look whether newName is in use; GroupNameTaken answers that beforehand.
bool ObserverEdit::RenameGroup(const std::string& oldName, const std::string& newName)
{
    CSharedPtr<ObserverGroup> group;
    if (!hooks_.observers || !hooks_.observers->Groups().Lookup(oldName, group))
        return false;
    // Added under the new name before the old one is removed, so the map holds the group
    // throughout, and the local pointer keeps a reference as well.
    hooks_.observers->Groups().Add(newName, group.Get());
    return hooks_.observers->Groups().Remove(oldName);
}

bool ObserverEdit::CreateGroup(const std::string& name)
{
    if (!hooks_.observers)
        return false;
    // The temporary pointer lives to the end of the statement, so the new group exists for as long
    // as Add runs.
    hooks_.observers->Groups().Add(name, CSharedPtr<ObserverGroup>(new ObserverGroup(*hooks_.observers)).Get());
    return true;
}

void ObserverEdit::RemoveGroup(const std::string& name)
{
    if (hooks_.observers)
        hooks_.observers->Groups().Remove(name);
}

// Nothing for id 0 or an id the database does not know, which differs from an observer with a use
// count of 0.
std::optional<GroupTreeEditor::ObjectUse> ObserverEdit::UseOf(uint32_t object) const
{
    Observer* observer = nullptr;
    if (object == 0 || !hooks_.observers || !hooks_.observers->Database().Lookup(object, observer))
        return std::nullopt;
    return ObjectUse{observer->GetUserCount(), observer->GetLockCount(), observer->GetName()};
}

// Takes the observer out of this one group; its membership in other groups is not touched.
bool ObserverEdit::RemoveFromGroup(const QTreeWidgetItem& groupItem, uint32_t object)
{
    const CSharedPtr<ObserverGroup> group = GroupOfItem(groupItem);
    return group && group->RemoveObserver(object);
}

void ObserverEdit::OnDeleted(uint32_t object) { PostToAllViews(UWM_REFRESH_OBSERVERS_PAGE, object, 0); }

// ---- Commands ------------------------------------------------------------------------------

void ObserverEdit::RefreshListBar(int kind)
{
    // The hook is optional, and without one the editor works on with no list bar to refresh.
    if (hooks_.refreshObserverBar)
        hooks_.refreshObserverBar(kind);
}

void ObserverEdit::PostToAllViews(uint32_t message, WParam wParam, LParam lParam)
{
    if (hooks_.postToAllViews)
        hooks_.postToAllViews(message, wParam, lParam);
}

void ObserverEdit::NewObserver()
{
    QTreeWidgetItem* selected = SelectedItem();
    if (!selected || !hooks_.observers)
        return;
    // With an observer selected, the new one goes into the same group, which is that item's
    // parent.
    QTreeWidgetItem* target = IsGroupItem(*selected) ? selected : selected->parent();
    if (!target)
        return;
    modified_ = true;
    const CSharedPtr<ObserverGroup> group = GroupOfItem(*target);
    if (!group)
        return;
    // 0 means that no id is free, and no observer is created then.
    const uint32_t id = hooks_.observers->Database().FindFreeId();
    if (id == 0)
        return;
    // The id in the name keeps new observers apart: the one with id 12 gets a name ending in "
    // (12)".
    const std::string name = std::string(LoadStringText(IDS_OBSEDIT_NEW_OBSERVER_NAME)) + " (" + std::to_string(id) + ")";
    const CSharedPtr<Observer> observer = Observer::CreateShared(*hooks_.observers, id, name, GeodeticPosition());
    if (!observer)
        return;
    group->AddObserver(id, observer.Get());
    // Asked before the item goes in, because afterwards there is always a child. A group that held
    // observers already is left open or closed as the user had it.
    const bool wasEmpty = target->childCount() == 0;
    QTreeWidgetItem* item = InsertObserverItem(target, *observer, true);
    if (wasEmpty)
        target->setExpanded(true);
    // Selecting the observer puts it into edit mode.
    tree_->setCurrentItem(item);
    // The handler of the line above may have put the start of the edit off until the selection
    // follows, so it is begun here if that has not happened.
    if (!editing_)
        BeginEditSelected();
    // Comes after the edit has begun, since the fields are disabled until then and a disabled
    // field takes no focus.
    properties_->FocusName();
    RefreshListBar(4);
}

// ---- Copy, drag and drop -------------------------------------------------------------------

bool ObserverEdit::PutItemOnDataSource(QTreeWidgetItem* item, ClipboardData& data)
{
    if (!item)
        return false;
    tree_->setCurrentItem(item);
    std::string text;
    // An observer gives its bare id, such as "12"; a group gives each id with a comma after it,
    // such as "3,7,". An empty group or an item without its observer leaves the text empty, and
    // nothing is offered.
    if (!IsGroupItem(*item)) {
        if (ObserverOfItem(*item))
            text = std::to_string(IdOf(*item));
    } else if (const CSharedPtr<ObserverGroup> group = GroupOfItem(*item)) {
        for (const uint32_t id : group->GetIds())
            text += std::to_string(id) + ',';
    }
    return !text.empty() && PutObserverTextOnDataSource(data, text);
}

bool ObserverEdit::OffersDropData(const QMimeData* mime) const
{
    // Looks at the format names alone. Whether the content can be used on a given item is settled
    // by QueryDrop.
    return mime && (mime->hasFormat(MimeTypeOf(ClipboardFormat::Observer)) ||
                    mime->hasFormat(MimeTypeOf(ClipboardFormat::ObserverInstance)) ||
                    mime->hasFormat(MimeTypeOf(ClipboardFormat::ObserverDatabase)));
}

namespace {

// Observers go before cities: QueryDrop and DropOnItem turn to the city format only when this is
// false.
bool HoldsObservers(const ClipboardData& data)
{
    return data.Has(ClipboardFormat::Observer) || data.Has(ClipboardFormat::ObserverInstance);
}

} // namespace

// Parses the payload only when its bytes differ from the last one, because QueryDrop asks again
// and again during a drag. The result refers to cities_, which the next call or OnDragFinished may
// change, so whoever works on it for longer needs a copy.
const std::vector<ObserverDatabaseEntry>& ObserverEdit::CitiesOf(const ClipboardData& data)
{
    const auto payload = data.Get(ClipboardFormat::ObserverDatabase);
    if (!payload) {
        OnDragFinished();
        return cities_;
    }
    // The form of std::equal with four iterators compares the lengths too, so payloads of
    // different size are handled.
    if (!std::equal(payload->begin(), payload->end(), citiesPayload_.begin(), citiesPayload_.end())) {
        citiesPayload_.assign(payload->begin(), payload->end());
        cities_ = ParseObserverDatabasePayload(*payload);
    }
    return cities_;
}

// The payload and its cities have to go together: if the payload stayed, the next equal one would
// pass as parsed already and give an empty list. clear() alone keeps the storage, so shrink_to_fit
// asks for its release.
void ObserverEdit::OnDragFinished()
{
    citiesPayload_.clear();
    citiesPayload_.shrink_to_fit();
    cities_.clear();
    cities_.shrink_to_fit();
}

void ObserverEdit::SelectDropTarget(QTreeWidgetItem* item)
{
    // A selection change would be refused with a message in the middle of the drag.
    if (item != SelectedItem() && !(editing_ && HasPendingEdits()))
        tree_->setCurrentItem(item);
}

// Tells during the drag whether a drop here could add something, and selects the target if so.
// Observers are tested as DropOnItem tests them. For cities one entry is enough, without a look at
// the group, so the drop itself may still find them all present.
Qt::DropAction ObserverEdit::QueryDrop(const ClipboardData& data, const QPoint& point)
{
    QTreeWidgetItem* item = TreeItemAt(point);
    if (!item || !IsGroupItem(*item) || !hooks_.observers)
        return Qt::IgnoreAction;
    bool copies = false;
    if (HoldsObservers(data)) {
        const CSharedPtr<ObserverGroup> group = GroupOfItem(*item);
        Observer* observer = nullptr;
        // Only an observer the drop would add counts.
        for (const uint32_t id : GetObserversFromData(data))
            if (group && !group->Contains(id) && hooks_.observers->Database().Lookup(id, observer)) {
                copies = true;
                break;
            }
    } else {
        copies = !CitiesOf(data).empty();
    }
    if (!copies)
        return Qt::IgnoreAction;
    SelectDropTarget(item);
    return Qt::CopyAction;
}

// Which observers stand where, by exact name and position: those of the
// database and those of one group, built once for a whole drop so that
// thousands of cities need no scan of the database each; and the next free
// id from where the last one was found.
class ObserverEdit::CityMatcher {
public:
    // Name, then longitude, latitude (radians) and altitude as stored.
    using Key = std::tuple<std::string, double, double, double>;

    explicit CityMatcher(ObserverEdit& editor) : editor_(editor) {}

    // The database's first observer (by id) of that name and position, 0 without one.
    uint32_t InDatabase(const Key& key)
    {
        if (!databaseIndexed_) {
            // emplace leaves an existing entry alone, so of several observers with the same key
            // the first one walked is kept. The index is built at the first question and from then
            // on kept up by Added.
            editor_.hooks_.observers->Database().ForEach(
                [this](uint32_t id, Observer& observer) { database_.emplace(KeyOf(observer), id); });
            databaseIndexed_ = true;
        }
        const auto found = database_.find(key);
        return found == database_.end() ? 0 : found->second;
    }
    bool InGroup(const ObserverGroup& group, const Key& key)
    {
        // One group is indexed at a time; asking about another one replaces the members.
        if (indexedGroup_ != &group) {
            members_.clear();
            group.ForEach([this](uint32_t, Observer& observer) { members_.insert(KeyOf(observer)); });
            indexedGroup_ = &group;
        }
        return members_.count(key) != 0;
    }
    // To be called after each observer put into a group. It keeps the indexes right without
    // building them again, so a city that stands twice in one drop is found by InGroup the second
    // time.
    void Added(const ObserverGroup& group, const Key& key, uint32_t id, bool created)
    {
        if (indexedGroup_ == &group)
            members_.insert(key);
        if (created) {
            if (databaseIndexed_)
                database_.emplace(key, id);
            // The next search starts behind the id just used: after 57 it begins at 58 and does
            // not step over the lower ids again.
            nextFree_ = id + 1;
        }
    }
    uint32_t FreeId() const { return editor_.hooks_.observers->Database().FindFreeId(nextFree_); }
    static Key KeyOf(const Observer& observer)
    {
        // The numbers are compared exactly, so both sides of a comparison have to be values read
        // back from a GeodeticPosition and never the degrees of an entry.
        const GeodeticPosition position = observer.GetPosition();
        return {observer.GetName(), position.GetLongitude(), position.GetLatitude(), position.GetAltitude()};
    }

private:
    ObserverEdit& editor_;
    bool databaseIndexed_ = false;
    std::map<Key, uint32_t> database_;
    // Only compared by address, never followed.
    const ObserverGroup* indexedGroup_ = nullptr;
    std::set<Key> members_;
    uint32_t nextFree_ = 1;
};

bool ObserverEdit::DropOnItem(const ClipboardData& data, QTreeWidgetItem* item)
{
    if (!item || !IsGroupItem(*item) || !hooks_.observers)
        return false;
    bool added = false;
    if (HoldsObservers(data)) {
        const CSharedPtr<ObserverGroup> group = GroupOfItem(*item);
        if (!group)
            return false;
        for (const uint32_t id : GetObserversFromData(data)) {
            Observer* observer = nullptr;
            // Passes over one observer and goes on with the rest. An id that stands twice in the
            // data is caught here too, since the group contains it after the first time.
            if (group->Contains(id) || !hooks_.observers->Database().Lookup(id, observer))
                continue;
            group->AddObserver(id, observer);
            InsertObserverItem(item, *observer, false);
            item->setExpanded(true);
            added = true;
        }
        // Sorted once after the loop and not per observer.
        if (added) {
            SortChildren(item);
            modified_ = true;
        }
    } else {
        // A copy: adding observers must not disturb the list being walked.
        const std::vector<ObserverDatabaseEntry> cities = CitiesOf(data);
        if (cities.empty())
            return false;
        CityMatcher matcher(*this);
        // The call stands before the || on purpose: the other way round, the first success would
        // short-circuit the calls for all remaining cities.
        for (const ObserverDatabaseEntry& city : cities)
            added = AddCityToGroup(item, city, matcher) || added;
    }
    // One refresh covers the whole drop, however many observers came in.
    if (added)
        RefreshListBar(4);
    return added;
}

// For a single city. Each call indexes the group, and where needed the database, anew, so a loop
// should create one matcher and use the overload that takes it.
bool ObserverEdit::AddCityToGroup(QTreeWidgetItem* item, const ObserverDatabaseEntry& entry)
{
    CityMatcher matcher(*this);
    return AddCityToGroup(item, entry, matcher);
}

// Puts the city into the item's group, as the database's observer of that name and position if
// there is one, else as a new observer. False means that nothing was added, as when the group
// holds the city already.
bool ObserverEdit::AddCityToGroup(QTreeWidgetItem* item, const ObserverDatabaseEntry& entry, CityMatcher& matcher)
{
    // An observer item stands for the group it is in.
    if (item && !IsGroupItem(*item))
        item = item->parent();
    if (!item || !hooks_.observers)
        return false;
    const CSharedPtr<ObserverGroup> group = GroupOfItem(*item);
    if (!group)
        return false;
    const uint32_t freeId = matcher.FreeId();
    if (freeId == 0)
        return false;
    GeodeticPosition position;
    position.SetLongitudeDeg(entry.longitudeDeg);
    position.SetLatitudeDeg(entry.latitudeDeg);
    position.SetAltitude(entry.elevationM);
    // Read back from position and not from entry, because the indexes hold radians as stored while
    // the entry holds degrees.
    const CityMatcher::Key key{entry.name, position.GetLongitude(), position.GetLatitude(), position.GetAltitude()};
    if (matcher.InGroup(*group, key))
        return false;
    CSharedPtr<Observer> observer;
    const uint32_t known = matcher.InDatabase(key);
    if (known != 0)
        observer = hooks_.observers->Database().LookupRef(known);
    // Also true when the id was known but its observer could not be fetched; a new one is created
    // then.
    const bool created = !observer;
    if (created)
        observer = Observer::CreateShared(*hooks_.observers, freeId, entry.name, position);
    if (!observer)
        return false;
    // For a shared observer this is its own id, and the free one asked for above stays unused.
    const uint32_t id = observer->GetId();
    const bool wasEmpty = item->childCount() == 0;
    group->AddObserver(id, observer.Get());
    InsertObserverItem(item, *observer, false);
    if (wasEmpty)
        item->setExpanded(true);
    // Without this the matcher's indexes would not know the new member when the next city of the
    // same drop is looked up.
    matcher.Added(*group, key, id, created);
    modified_ = true;
    return true;
}

// ---- Horizon masks ------------------------------------------------------------------------

void ObserverEdit::OnHorizonMaskAdded()
{
    if (properties_)
        properties_->RefillHorizonMaskCombo();
}

void ObserverEdit::OnHorizonMaskDeleted()
{
    if (properties_)
        properties_->RefillHorizonMaskCombo();
}

void ObserverEdit::OnHorizonMaskRenamed(const std::string& oldName, const std::string& newName)
{
    if (properties_)
        properties_->RenameHorizonMaskItem(QString::fromStdString(oldName), QString::fromStdString(newName));
}

// ---- Input ----------------------------------------------------------------------------------

bool ObserverEdit::PreTranslatePageKey(QObject* watched, QKeyEvent* event)
{
    // Enter and Esc in the pages' fields.
    return properties_->PreTranslateKey(watched, event) || search_->PreTranslateMessage(watched, event);
}

// Expects the string id of the tab's title and not its position; any other id gives an empty
// topic.
QString ObserverEdit::HelpTopicOf(int tabTextId) const
{
    switch (tabTextId) {
    case IDS_OBSEDIT_TAB_PROPERTIES: return QStringLiteral("ObserversProperties.htm");
    case IDS_OBSEDIT_TAB_SEARCH: return QStringLiteral("ObserversSearch.htm");
    default: return {};
    }
}

// ---- Closing -----------------------------------------------------------------------------------

bool ObserverEdit::SaveFiles()
{
    // False without a registry. Each entry pairs a save function with the object it is for, passed
    // as const void* so that both types fit one list. The function casts it back unchecked, so the
    // type in the cast must be that of the object beside it.
    return hooks_.observers &&
           SaveEditorFiles(
               {{[](const void* groups) { return static_cast<const ObserverGroups*>(groups)->Save(); },
                 &hooks_.observers->Groups(), ObserverGroups::kFileName},
                {[](const void* database) { return static_cast<const ObserverDatabase*>(database)->Save(); },
                 &hooks_.observers->Database(), ObserverDatabase::kFileName}},
               IDS_OBSEDIT_SAVE_FAILED);
}

// Ends a label edit first and commits the page only if that went well; either refusal leaves the
// window open. The window is only hidden, so the object and its tree live on.
void ObserverEdit::accept()
{
    // Values the page refuses, and a group name in use, keep the editor open on them.
    if (!EndLabelEditForDone() || (editing_ && !CommitEdit()))
        return;
    // The commit above has ended the edit, so a selected observer enters edit mode again and its
    // fields are ready when the window is next shown.
    if (QTreeWidgetItem* item = SelectedItem(); item && !IsGroupItem(*item))
        BeginEditSelected();
    hide();
}

// ---- Layout ----------------------------------------------------------------------------------

int ObserverEdit::TabTop(int a, int) const
{
    // The tabs keep the page's height; the tree takes the rest.
    const int tabHeight = std::max(properties_->childrenRect().bottom() + 40, 200);
    // With a = 700 and the page's children ending at 360, tabHeight is 360 + 40 = 400 and the
    // result 700 - 8 - 400 = 292. A page whose children end above 160 gets the minimum of 200.
    return a - 8 - tabHeight;
}
