/*
 * Edits the satellite groups in a tree, with tabs below it for one satellite's properties and two
 * searches. SatelliteEdit supplies the satellite side of GroupTreeEditor through its overrides. A
 * tree item holds a label and a catalogue number but no pointer: CatalogSatellite turns the number
 * into a satellite and GroupOfItem turns the label into a group, so labels and map names must stay
 * equal. Drops and group commands change the shared group map at once, and modified_ marks what
 * the destructor or Done still has to save. Long passes over the tree first take a
 * CatalogSnapshot, which CatalogSatellite then reads instead of the catalogue.
 */
#include "editors/satellites/SatelliteEdit.h"

#include "editors/EditorPrompts.h"
#include "editors/satellites/SatelliteEditSearch.h"
#include "editors/satellites/SatelliteEditSearchAdvanced.h"
#include "model/astro/TimeHelpers.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "model/core/Paths.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <unordered_map>

namespace {

using namespace command_id;

// The properties list's offset on its page.
constexpr int kPageOffset = 4;
// Goes to the base as this editor's command list. A command added here also needs a case in
// IsToolCommandEnabled, whose default refuses it, and one in OnToolCommand.
constexpr int kCommands[] = {kSatelliteNewGroup, kSatelliteRename, kSatelliteCopy, kSatelliteDelete};

bool OffersSatellites(const QMimeData* mime)
{
    // Either format is enough, and null data offers nothing. Only the formats are looked at, so
    // the numbers inside may still turn out empty or unknown when the drop is read.
    return mime && (mime->hasFormat(MimeTypeOf(ClipboardFormat::Satellite)) ||
                    mime->hasFormat(MimeTypeOf(ClipboardFormat::SatelliteInstance)));
}

} // namespace

// ---- SatelliteEditEdit -------------------------------------------------------------------

SatelliteEditEdit::SatelliteEditEdit(const SatelliteCatalog* catalog, QWidget* parent)
    : QWidget(parent), list_(new SatelliteInfoListCtrl(catalog, this))
{
    setObjectName(QString::number(kDialogId));
    list_->setObjectName(QStringLiteral("1095"));
    list_->setAccessibleName(AccessibleText(IDS_SATEDIT_TAB_PROPERTIES));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->SetupColumns();
    list_->SetupRows();
    // Stays grey until ShowSatellite gets a satellite, as there is nothing to edit before the
    // first selection.
    list_->setEnabled(false);
    list_->move(kPageOffset, kPageOffset);
}

// Null is a normal argument: it greys the list and is passed on, so that the list does not go on
// holding the satellite shown before.
void SatelliteEditEdit::ShowSatellite(Satellite* satellite)
{
    list_->setEnabled(satellite != nullptr);
    list_->ShowSatellite(satellite);
}

void SatelliteEditEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list keeps the same margin on both sides: at x 4, a page 200 wide gives 200 - 8 = 192.
    // The x offset also serves for the height because the constructor puts the list at kPageOffset
    // in both directions. The floor of 10 keeps the size positive while the page is still tiny.
    list_->setGeometry(list_->x(), list_->y(), std::max(10, width() - 2 * list_->x()),
                       std::max(10, height() - 2 * list_->x()));
}

// ---- SatelliteEdit -----------------------------------------------------------------------

SatelliteEdit::SatelliteEdit(EditorHooks hooks, QWidget* parent)
    : GroupTreeEditor(std::move(hooks), parent, LoadStringText(IDS_DEFAULT_SATELLITE_GROUP),
                      std::vector<int>(std::begin(kCommands), std::end(kCommands)),
                      {IDS_SATEDIT_ROOT_NOT_DELETED, IDS_SATEDIT_SATELLITE_IN_USE, IDS_SATEDIT_SATELLITE_IN_USE_TIMES})
{
    setObjectName(QStringLiteral("SatelliteEdit"));
    setWindowTitle(Text(IDS_SATEDIT_CAPTION));
    setWindowIcon(EditorSatelliteIcon());
    BuildMenus();

    // The hooks argument was moved into the base above, so from here on only hooks_ may be read.
    properties_ = new SatelliteEditEdit(hooks_.satellites, tabs_);
    search_ = new SatelliteEditSearch({hooks_.satellites, hooks_.satelliteGroups, hooks_.bodies}, hooks_.launchers,
                                      tabs_);
    advanced_ = new SatelliteEditSearchAdvanced(
        {hooks_.satellites, hooks_.satelliteGroups, hooks_.bodies}, hooks_.launchers,
        [inputs = hooks_.scriptSearchInputs] {
            // Starts from the current time, a default observer and no refraction. The hook, when
            // set, receives the three values by reference and may overwrite them. It is captured
            // by copy, so this function does not reach back into the editor.
            ScriptSearchInputs values{CurrentJulianDate(), {}, false};
            if (inputs)
                inputs(values.julianDate, values.observer, values.refraction);
            return values;
        },
        tabs_);
    AddTab(properties_, IDS_SATEDIT_TAB_PROPERTIES);
    AddTab(search_, IDS_SATEDIT_TAB_SEARCH);
    AddTab(advanced_, IDS_SATEDIT_TAB_ADVANCED_SEARCH);

    // Connected after the pages exist, since the handler uses properties_ without a null check.
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });

    FinishConstruction();
}

// The order matters: input stops first, then the changes are saved, and the tree goes last. This
// runs here and not in a base destructor, where virtual calls would no longer reach this class's
// overrides such as SaveFiles.
SatelliteEdit::~SatelliteEdit()
{
    StopInput();
    // The exit with the editor open keeps its changes.
    SaveIfModified();
    DeleteTree();
}

// Puts the same four commands into the menu bar and the context menu. Both carry the same command
// ids, so IsToolCommandEnabled decides for the two alike.
void SatelliteEdit::BuildMenus()
{
    const QString copyText = ListBarMenuText(IDS_OBJMENU_COPY_SELECTED);
    QMenu* newMenu = menuBar_->addMenu(Text(IDS_MENU_NEW));
    AddCommand(newMenu, kSatelliteNewGroup, Text(IDS_SATEDIT_MENU_GROUP));
    QMenu* edit = menuBar_->addMenu(Text(IDS_SATEDIT_MENU_EDIT));
    AddCommand(edit, kSatelliteRename, Text(IDS_SATEDIT_MENU_RENAME));
    edit->addSeparator();
    AddCommand(edit, kSatelliteCopy, copyText);
    edit->addSeparator();
    AddCommand(edit, kSatelliteDelete, Text(IDS_OBJMENU_DELETE));

    AddCommand(popup_, kSatelliteNewGroup, Text(IDS_SATEDIT_MENU_NEW_GROUP));
    popup_->addSeparator();
    AddCommand(popup_, kSatelliteRename, Text(IDS_SATEDIT_MENU_RENAME));
    popup_->addSeparator();
    AddCommand(popup_, kSatelliteCopy, copyText);
    popup_->addSeparator();
    AddCommand(popup_, kSatelliteDelete, Text(IDS_OBJMENU_DELETE));
}

// The root item can be neither renamed, deleted nor copied. A running edit blocks new groups and
// renaming, but not deleting or copying. Only the new group needs no selection.
bool SatelliteEdit::IsToolCommandEnabled(int commandId) const
{
    QTreeWidgetItem* selected = SelectedItem();
    const bool root = selected && selected == RootItem();
    switch (commandId) {
    case kSatelliteNewGroup: return !editing_;
    case kSatelliteRename: return selected && !root && !editing_;
    case kSatelliteDelete:
    case kSatelliteCopy: return selected && !root;
    default: return false;
    }
}

// Returns true when the command was carried out. For a deletion that is DeleteSelected's own
// result, so a refused one can report false.
bool SatelliteEdit::OnToolCommand(int commandId)
{
    // A command the menus grey does nothing, however it arrives.
    if (!IsToolCommandEnabled(commandId))
        return false;
    switch (commandId) {
    case kSatelliteNewGroup: NewGroup(); return true;
    case kSatelliteRename: BeginEditSelected(); return true;
    case kSatelliteDelete: return DeleteSelected();
    case kSatelliteCopy: CopySelectedToClipboard(); return true;
    default: return false;
    }
}

// ---- Tree contents ---------------------------------------------------------------------

uint32_t SatelliteEdit::NumberOf(const QTreeWidgetItem& item) { return item.data(0, kNumberRole).toUInt(); }

// Resolves an item's number, giving null for 0, for a missing catalogue and for an unknown number.
// While a snapshot is active only the snapshot is asked, so a satellite that enters the catalogue
// after it was taken is not found until it ends.
Satellite* SatelliteEdit::CatalogSatellite(uint32_t number) const
{
    if (number == 0 || !hooks_.satellites)
        return nullptr;
    if (snapshot_) {
        const auto found = snapshot_->find(number);
        return found == snapshot_->end() ? nullptr : found->second;
    }
    Satellite* satellite = nullptr;
    return hooks_.satellites->Lookup(number, satellite) ? satellite : nullptr;
}

// Copies the catalogue's number-to-pointer pairs for the length of a scope. When a snapshot is
// already active, the inner one stays empty and the outer one keeps serving. The pointers are
// plain, so no satellite may be freed while the snapshot lives.
SatelliteEdit::CatalogSnapshot::CatalogSnapshot(SatelliteEdit& editor) : editor_(editor)
{
    if (!editor.hooks_.satellites || editor.snapshot_)
        return;
    entries_.reserve(editor.hooks_.satellites->GetCount());
    editor.hooks_.satellites->ForEach(
        [this](uint32_t number, Satellite* satellite) { entries_.emplace(number, satellite); });
    editor.snapshot_ = &entries_;
}

SatelliteEdit::CatalogSnapshot::~CatalogSnapshot()
{
    // Only the snapshot that installed itself removes itself; an inner one that did nothing must
    // not end the outer one early.
    if (editor_.snapshot_ == &entries_)
        editor_.snapshot_ = nullptr;
}

// Finds the group by the item's label, so it fails for a label that no longer matches a name in
// the map. The result is a plain pointer, good only while the group itself lives.
SatelliteGroup* SatelliteEdit::GroupOfItem(const QTreeWidgetItem& item) const
{
    SatelliteGroup* group = nullptr;
    if (!hooks_.satelliteGroups || !hooks_.satelliteGroups->Lookup(item.text(0).toStdString(), group))
        return nullptr;
    return group;
}

// Does not place the item by name; callers sort the parent once after their last insertion.
QTreeWidgetItem* SatelliteEdit::InsertSatelliteItem(QTreeWidgetItem* parent, uint32_t number, Satellite& satellite)
{
    QTreeWidgetItem* item = NewItem(parent, QString::fromStdString(satellite.GetName()), number);
    item->setIcon(0, windowIcon());
    return item;
}

// Hands SortItems a way to get each name from the catalogue rather than from the label. The
// callback returns false for a number the catalogue does not know.
void SatelliteEdit::SortChildren(QTreeWidgetItem* item)
{
    SortItems(item, [this](uint32_t number, std::string& name) {
        Satellite* satellite = CatalogSatellite(number);
        if (satellite)
            name = satellite->GetName();
        return satellite != nullptr;
    });
}

// Orders by name, then by number, so that satellites of the same name keep a fixed order: with
// equal names, 100 against 200 gives -1. Items without a satellite come before those with one, and
// two such items count as equal.
int SatelliteEdit::CompareTreeItems(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const
{
    Satellite* first = CatalogSatellite(NumberOf(a));
    Satellite* second = CatalogSatellite(NumberOf(b));
    if (!first || !second)
        return first ? 1 : (second ? -1 : 0);
    const int names = first->GetName().compare(second->GetName());
    if (names != 0)
        return names < 0 ? -1 : 1;
    return NumberOf(a) < NumberOf(b) ? -1 : (NumberOf(a) > NumberOf(b) ? 1 : 0);
}

void SatelliteEdit::BuildTree()
{
    // Taken before the loops because each sort looks up names by number, and a satellite is looked
    // up again for every group it belongs to.
    const CatalogSnapshot snapshot(*this);
    QTreeWidgetItem* root = StartTree();
    if (!hooks_.satelliteGroups)
        return;
    for (const std::string& name : hooks_.satelliteGroups->GetNames()) {
        // The shared pointer keeps the group alive while its members are walked.
        const CSharedPtr<SatelliteGroup> group = hooks_.satelliteGroups->LookupShared(name);
        if (!group)
            continue;
        QTreeWidgetItem* target = TreeItemForGroup(name, root);
        group->ForEach([&](uint32_t number, Satellite* satellite) {
            if (satellite)
                InsertSatelliteItem(target, number, *satellite);
        });
        // The root is left for the end, since later groups can still add items to it.
        if (target != root)
            SortChildren(target);
    }
    SortChildren(root);
    root->setExpanded(true);
}

// Updates the tree in place instead of rebuilding it, so items that remain valid survive along
// with their selection and expansion. For each group it finds or adds the item, adds and relabels
// members, drops stale ones and sorts.
void SatelliteEdit::RefreshTree()
{
    const CatalogSnapshot snapshot(*this);
    QTreeWidgetItem* root = RootItem();
    if (!root || !hooks_.satelliteGroups)
        return;
    const QString rootText = root->text(0);
    for (const std::string& name : hooks_.satelliteGroups->GetNames()) {
        const CSharedPtr<SatelliteGroup> group = hooks_.satelliteGroups->LookupShared(name);
        if (!group)
            continue;
        const QString label = QString::fromStdString(name);
        QTreeWidgetItem* target = nullptr;
        if (label == rootText) {
            target = root;
        } else {
            // Satellites can sit directly under the root beside the groups, so a label match alone
            // is not enough: a satellite may bear a group's name.
            for (int i = 0; i < root->childCount() && !target; ++i)
                if (IsGroupItem(*root->child(i)) && root->child(i)->text(0) == label)
                    target = root->child(i);
            if (!target)
                target = InsertGroupItem(label);
        }
        // Indexes the existing children by number, so that each member is found without a walk
        // over all siblings. Number 0 is skipped, as it names no satellite.
        std::unordered_map<uint32_t, QTreeWidgetItem*> children;
        children.reserve(static_cast<size_t>(target->childCount()));
        for (int i = 0; i < target->childCount(); ++i)
            if (const uint32_t number = NumberOf(*target->child(i)))
                children.emplace(number, target->child(i));
        group->ForEach([&](uint32_t number, Satellite* satellite) {
            if (!satellite)
                return;
            const QString current = QString::fromStdString(satellite->GetName());
            if (const auto found = children.find(number); found != children.end()) {
                if (found->second->text(0) != current)
                    found->second->setText(0, current);
            } else {
                InsertSatelliteItem(target, number, *satellite);
            }
        });
        // The groups let go of deleted satellites before this refresh
        // (SatelliteGroupMap::RemoveDeletedMembers), often freeing them: an
        // item whose satellite its group no longer holds goes, whether or
        // not the catalogue still knows the number.
        for (int i = target->childCount() - 1; i >= 0; --i) {
            // The loop counts down because deleting an item takes it out of its parent and shifts
            // those after it: removing child 5 moves only child 6 and up, which were already
            // checked.
            QTreeWidgetItem* child = target->child(i);
            if (IsGroupItem(*child))
                continue;
            const uint32_t number = NumberOf(*child);
            Satellite* satellite = CatalogSatellite(number);
            Satellite* member = nullptr;
            // An item stays only if the catalogue knows the number, the satellite is not marked
            // deleted and this group still holds it. The IsDeleted call is made on the catalogue's
            // pointer, never on one remembered by the item.
            if (satellite && !satellite->IsDeleted() && group->Lookup(number, member))
                continue;
            delete child;
        }
        SortChildren(target);
    }
    // Sorted once more because groups handled after the root may have added their items to it.
    SortChildren(root);
}

// ---- Selection and edit mode -------------------------------------------------------------

void SatelliteEdit::ShowSelectionOnPage()
{
    QTreeWidgetItem* item = SelectedItem();
    // A group, an empty selection or an unknown number all lead to null, which empties and greys
    // the page.
    properties_->ShowSatellite(item && !IsGroupItem(*item) ? CatalogSatellite(NumberOf(*item)) : nullptr);
}

void SatelliteEdit::OnSelectionChanged()
{
    // Leaving a satellite discards its edit; the tree ends a label edit itself.
    if (editing_ && !tree_->IsLabelEditorOpen())
        editing_ = false;
    ShowSelectionOnPage();
    QTreeWidgetItem* item = SelectedItem();
    if (item && !IsGroupItem(*item))
        BeginEditSelected();
}

// Takes over a finished edit. The name is the sort key and a satellite may belong to several
// groups, so every group is sorted again, not just the item's parent. An item without a satellite
// returns true but leaves editing_ and modified_ alone.
bool SatelliteEdit::CommitObjectEdit(QTreeWidgetItem& item)
{
    if (!CatalogSatellite(NumberOf(item)))
        return true;
    QTreeWidgetItem* root = RootItem();
    bool sortRoot = false;
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        if (IsGroupItem(*child))
            SortChildren(child);
        else if (CatalogSatellite(NumberOf(*child)))
            sortRoot = true;
    }
    // Needed only when a satellite sits directly under the root, because a satellite's edit does
    // not change the order of the groups.
    if (sortRoot)
        SortChildren(root);
    editing_ = false;
    modified_ = true;
    return true;
}

// ---- The group map and its satellites --------------------------------------------------------

bool SatelliteEdit::GroupNameTaken(const std::string& name) const
{
    SatelliteGroup* existing = nullptr;
    return hooks_.satelliteGroups && hooks_.satelliteGroups->Lookup(name, existing);
}

// Enters the group under the new name before removing the old entry, while the shared pointer
// keeps it alive throughout. The two names must differ, or Remove would take out the entry just
// set.
bool SatelliteEdit::RenameGroup(const std::string& oldName, const std::string& newName)
{
    const CSharedPtr<SatelliteGroup> group =
        hooks_.satelliteGroups ? hooks_.satelliteGroups->LookupShared(oldName) : CSharedPtr<SatelliteGroup>();
    if (!group)
        return false;
    hooks_.satelliteGroups->SetAt(newName, group.Get());
    return hooks_.satelliteGroups->Remove(oldName);
}

// Reports true for an existing name as well, so the result does not tell whether a group was made.
bool SatelliteEdit::CreateGroup(const std::string& name)
{
    if (!hooks_.satelliteGroups)
        return false;
    hooks_.satelliteGroups->GetOrCreate(name);
    return true;
}

void SatelliteEdit::RemoveGroup(const std::string& name)
{
    if (hooks_.satelliteGroups)
        hooks_.satelliteGroups->Remove(name);
}

// An empty result means that the catalogue has no such satellite, which is different from one with
// counts of zero.
std::optional<GroupTreeEditor::ObjectUse> SatelliteEdit::UseOf(uint32_t object) const
{
    Satellite* satellite = CatalogSatellite(object);
    if (!satellite)
        return std::nullopt;
    return ObjectUse{satellite->GetUserCount(), satellite->GetLockCount(), satellite->GetName()};
}

// Takes the satellite out of this one group only; the catalogue and the other groups are not
// touched here.
bool SatelliteEdit::RemoveFromGroup(const QTreeWidgetItem& groupItem, uint32_t object)
{
    SatelliteGroup* group = GroupOfItem(groupItem);
    return group && group->RemoveSatellite(object);
}

// Object 0 stands for no satellite, so its removal posts no refresh to the views.
void SatelliteEdit::OnDeleted(uint32_t object)
{
    if (object != 0 && hooks_.postToAllViews)
        hooks_.postToAllViews(UWM_REFRESH_SATELLITES_PAGE, 0, 0);
}

// ---- Commands ------------------------------------------------------------------------------

void SatelliteEdit::RefreshListBar(int kind)
{
    if (hooks_.refreshSatelliteBar)
        hooks_.refreshSatelliteBar(kind);
}

// Writes a satellite as its bare number, such as "5", and a group as a list with a comma after
// each number, such as "5,11,". An empty group or an unknown satellite gives no text and returns
// false. The item also becomes the tree's current one.
bool SatelliteEdit::PutItemOnDataSource(QTreeWidgetItem* item, ClipboardData& data)
{
    if (!item)
        return false;
    tree_->setCurrentItem(item);
    std::string text;
    if (!IsGroupItem(*item)) {
        if (CatalogSatellite(NumberOf(*item)))
            text = std::to_string(NumberOf(*item));
    } else if (SatelliteGroup* group = GroupOfItem(*item)) {
        for (const uint32_t number : group->GetNumbers())
            text += std::to_string(number) + ',';
    }
    return !text.empty() && PutSatelliteTextOnDataSource(data, text);
}

// ---- Drops and pastes ----------------------------------------------------------------------

Qt::DropAction SatelliteEdit::QueryDrop(const ClipboardData& data, const QPoint& point)
{
    // Only a group item accepts a drop, and only if it gains something. With 5 and 11 in the
    // group, dragging both is refused, while dragging 5 and 20 is a copy because 20 is new.
    const std::vector<uint32_t> numbers = GetSatellitesFromData(data);
    if (numbers.empty())
        return Qt::IgnoreAction;
    const QTreeWidgetItem* item = TreeItemAt(point);
    if (!item || !IsGroupItem(*item))
        return Qt::IgnoreAction;
    SatelliteGroup* group = GroupOfItem(*item);
    if (!group)
        return Qt::IgnoreAction;
    Satellite* member = nullptr;
    for (const uint32_t number : numbers)
        if (!group->Lookup(number, member))
            return Qt::CopyAction;
    return Qt::IgnoreAction;
}

// True means that the drop was dealt with, not that anything was added: a satellite item as target
// or a group that already holds everything also gives true. False is left for data without numbers
// or a missing item.
bool SatelliteEdit::DropOnItem(const ClipboardData& data, QTreeWidgetItem* item)
{
    const std::vector<uint32_t> numbers = GetSatellitesFromData(data);
    if (numbers.empty() || !item)
        return false;
    SatelliteGroup* group = IsGroupItem(*item) ? GroupOfItem(*item) : nullptr;
    if (!group)
        return true;
    bool added = false;
    Satellite* member = nullptr;
    for (const uint32_t number : numbers) {
        Satellite* satellite = CatalogSatellite(number);
        // Unknown numbers and present members are passed over one by one, so the rest of a mixed
        // drop still arrives. The lookup also catches a number that occurs twice in the data, as
        // the first one has joined by then.
        if (!satellite || group->Lookup(number, member))
            continue;
        group->AddSatellite(number, satellite);
        InsertSatelliteItem(item, number, *satellite);
        item->setExpanded(true);
        added = true;
    }
    // Sorting, marking and the list bar's refresh happen once after the loop, and not at all when
    // nothing was added, so an empty drop causes no save.
    if (added) {
        SortChildren(item);
        modified_ = true;
        RefreshListBar(4);
    }
    return true;
}

bool SatelliteEdit::OffersDropData(const QMimeData* mime) const { return OffersSatellites(mime); }

// ---- Input ----------------------------------------------------------------------------------

bool SatelliteEdit::HandleDoubleClick(QObject* watched, const QMouseEvent& mouse)
{
    // The search list opens the clicked row's page; elsewhere the tree's satellite.
    if (watched == search_->List()->viewport())
        search_->List()->OpenPageAt(mouse.position().toPoint());
    else
        OpenSelectedNssdcPage(mouse.modifiers().testFlag(Qt::ShiftModifier));
    // The double click counts as handled in both cases, even when no page could be opened.
    return true;
}

// The advanced page is asked first; if it takes the key, the search page never sees it.
bool SatelliteEdit::PreTranslatePageKey(QObject* watched, QKeyEvent* event)
{
    // Enter in a search field searches.
    return advanced_->PreTranslateMessage(watched, event) || search_->PreTranslateMessage(watched, event);
}

QString SatelliteEdit::HelpTopicOf(int tabTextId) const
{
    switch (tabTextId) {
    case IDS_SATEDIT_TAB_PROPERTIES: return QStringLiteral("SatellitesProperties.htm");
    case IDS_SATEDIT_TAB_SEARCH: return QStringLiteral("SatellitesSearch.htm");
    case IDS_SATEDIT_TAB_ADVANCED_SEARCH: return QStringLiteral("SatellitesSearchAdvanced.htm");
    default: return {};
    }
}

// Does nothing for a group, an empty selection or a number the catalogue lacks. The launcher hook
// is optional.
void SatelliteEdit::OpenSelectedNssdcPage(bool)
{
    // Whether a new browser window opens is the desktop browser's choice.
    QTreeWidgetItem* item = SelectedItem();
    if (!item || IsGroupItem(*item) || !CatalogSatellite(NumberOf(*item)))
        return;
    if (hooks_.launchers.showNssdcPage)
        hooks_.launchers.showNssdcPage(MakeSatelliteId(NumberOf(*item)));
}

// ---- New element sets, closing ----------------------------------------------------------------

void SatelliteEdit::OnGPDataChanged()
{
    // The tree comes first because the refresh may delete the selected item. The page then gets
    // the satellite looked up afresh, in place of a pointer that may have been freed with the old
    // elements.
    RefreshTree();
    ShowSelectionOnPage();
    search_->OnGPDataChanged();
    advanced_->OnGPDataChanged();
}

bool SatelliteEdit::SaveFiles()
{
    // A save of new element sets still being written holds the groups and
    // numbers of before the edits: it must not replace these files after.
    if (hooks_.waitForSatelliteFiles)
        hooks_.waitForSatelliteFiles();
    // Each entry pairs a save function with an untyped pointer, so the cast in the lambda must
    // match the object beside it; the compiler cannot check that.
    return SaveEditorFiles(
        {{[](const void* groups) { return static_cast<const SatelliteGroupMap*>(groups)->Save(); },
          hooks_.satelliteGroups, SatelliteGroupMap::kFileName},
         {[](const void* catalog) { return static_cast<const SatelliteCatalog*>(catalog)->Save(); },
          hooks_.satellites, SatelliteCatalog::kFileName}},
        IDS_SATEDIT_SAVE_FAILED);
}

// When the open label edit cannot be ended, the window stays open and nothing is saved. Otherwise
// it is only hidden, so the tree and pages remain for the next showing.
void SatelliteEdit::accept()
{
    if (!EndLabelEditForDone())
        return;
    SaveIfModified();
    hide();
}

// ---- Layout ----------------------------------------------------------------------------------

int SatelliteEdit::TabTop(int a, int t) const
{
    // The tabs take two thirds of the height above Done.
    return a - (2 * (a - t)) / 3;
}
