/*
 * Runs a dialog with a tree of groups and their objects above a set of tabs, and leaves the data
 * itself to virtual hooks. Input reaches it through an application-wide event filter, which hands
 * keys to HandleKey and from there to the edit, delete and clipboard methods. The flag editing_
 * covers both a label edit in the tree and an object edit on the page, while refusedLabel_ marks a
 * rejected name until its warning is due. Changes set modified_, and reject writes them before
 * hiding the dialog. A derived class calls FinishConstruction last when it is built, and StopInput
 * and then DeleteTree when it is destroyed.
 */
#include "editors/GroupTreeEditor.h"

#include "editors/EditorPrompts.h"
#include "editors/GroupListBox.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/EditorControls.h"
#include "ui/ObjectListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The tree's left offset, the margin of every edge.
constexpr int kMargin = 8;

// A tree item whose order the editor decides: its sort key is taken once
// before each sort of its siblings.
class EditItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool held = false;     // an object item whose object exists
    std::string name;      // the object's name (held items)
    uint32_t number = 0;

    // Orders groups before objects, groups by label, and objects by name and then number: "alpha",
    // "Beta", then object "X" number 3, then object "X" number 7. The keys are only as fresh as
    // the last SortItems call, which fills them in.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // Valid only while every sibling is an EditItem, so items must be made by NewItem or
        // NewTopItem.
        const auto& that = static_cast<const EditItem&>(other);
        if (held != that.held)
            return !held;
        if (!held)
            return CompareGroupNames(text(0), that.text(0)) < 0;
        if (name != that.name)
            return name < that.name;
        return number < that.number;
    }
};

} // namespace

GroupTreeEditor::GroupTreeEditor(EditorHooks hooks, QWidget* parent, std::string rootName, std::vector<int> commands,
                                 EditorTexts texts)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      hooks_(std::move(hooks)), rootName_(std::move(rootName)), commands_(std::move(commands)), texts_(texts)
{
    setModal(false);
    setSizeGripEnabled(true);
    menuBar_ = new QMenuBar(this);
    // The bar has to stay inside the dialog, because LayoutControls places it by hand and starts
    // the tree below it.
    menuBar_->setNativeMenuBar(false);
    // The popup's one submenu "&New" is what a right click shows.
    popup_ = new QMenu(Text(IDS_MENU_NEW), this);
    connect(popup_, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    tree_ = new EditorTree(*this, this);
    tree_->setAccessibleName(QString::fromStdString(rootName_));
    // Kept on the tree so that StartTree and InsertGroupItem give the root and the groups the same
    // picture.
    tree_->setProperty("groupIcon", EditorGroupIcon());
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("1066"));
    done_ = new QPushButton(Text(IDS_SATEDIT_DONE), this);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    setAcceptDrops(true);
}

// Both steps may already have been made by the derived destructor. Repeating them does nothing:
// removing an absent filter has no effect, and tree_ is null after the first DeleteTree.
GroupTreeEditor::~GroupTreeEditor()
{
    StopInput();
    DeleteTree();
}

// Separate from the constructor because BuildTree and TabTop are virtual and need the derived
// object. Only menus already in the menu bar get their enabling connected here, so they must be
// added before this call.
void GroupTreeEditor::FinishConstruction()
{
    for (QAction* top : menuBar_->actions())
        if (QMenu* menu = top->menu())
            connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
    // On the application, the filter sees events of every widget before the widget does;
    // IsOwnEvent narrows them down to this dialog.
    qApp->installEventFilter(this);
    initialised_ = true;
    BuildTree();
    resize(520, 600);
    // A hidden widget gets its resize event only when it is shown, so the first layout is made
    // directly.
    LayoutControls();
}

void GroupTreeEditor::StopInput()
{
    qApp->removeEventFilter(this);
    if (tree_)
        disconnect(tree_, nullptr, this, nullptr);
}

void GroupTreeEditor::DeleteTree()
{
    delete tree_;
    tree_ = nullptr;
}

// The command is stored twice: in the connection, which sends it, and as the action's data, by
// which MenuAction and PopupAction find the action again.
QAction* GroupTreeEditor::AddCommand(QMenu* menu, int command, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { OnToolCommand(command); });
    return action;
}

void GroupTreeEditor::AddTab(QWidget* page, int textId)
{
    const int index = tabs_->addTab(page, Text(textId));
    // CurrentHelpTopic reads this id back to choose the topic, so it does not depend on the order
    // of the tabs.
    tabs_->tabBar()->setTabData(index, textId);
}

// Looks one level deep, at the direct entries of each menu in the bar; an action inside a nested
// submenu is not found and keeps its enabled state.
QAction* GroupTreeEditor::MenuAction(int commandId) const
{
    for (QAction* top : menuBar_->actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->data().toInt() == commandId)
                    return action;
    return nullptr;
}

QAction* GroupTreeEditor::PopupAction(int commandId) const
{
    for (QAction* action : popup_->actions())
        if (!action->isSeparator() && action->data().toInt() == commandId)
            return action;
    return nullptr;
}

void GroupTreeEditor::UpdateCommandStates()
{
    for (int command : commands_) {
        const bool enabled = IsToolCommandEnabled(command);
        if (QAction* action = MenuAction(command))
            action->setEnabled(enabled);
        if (QAction* action = PopupAction(command))
            action->setEnabled(enabled);
    }
}

// The root is known by its label alone. The result is null before the tree is filled and after
// DeleteTree.
QTreeWidgetItem* GroupTreeEditor::RootItem() const
{
    const QString root = QString::fromStdString(rootName_);
    for (int i = 0; tree_ && i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->text(0) == root)
            return tree_->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* GroupTreeEditor::SelectedItem() const
{
    QTreeWidgetItem* item = tree_ ? tree_->currentItem() : nullptr;
    // Qt can keep a current item that is not selected; such an item counts as no selection here.
    return item && item->isSelected() ? item : nullptr;
}

// With base "A" and both "A" and "A (2)" taken, the loop tries them in turn and returns "A (3)".
// It ends only when taken returns false.
QString GroupTreeEditor::FreeGroupName(const QString& base, const std::function<bool(const std::string&)>& taken)
{
    QString name = base;
    for (int n = 2; taken(name.toStdString()); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    return name;
}

void GroupTreeEditor::ShowWarningLater(const QString& text, std::function<void()> then)
{
    // A message box runs its own event loop: opened inside a delegate's
    // commit or a selection change it lets the view delete what it is still
    // working on, so it waits until that event has been handled.
    QTimer::singleShot(0, this, [this, text, then = std::move(then)] {
        ShowEditorWarning(this, text);
        if (then)
            then();
    });
}

// The persistent index follows the item when rows move and turns invalid when its row is removed,
// which a plain item pointer could not show.
void GroupTreeEditor::RefuseLabel(QTreeWidgetItem* item, const QString& text)
{
    // The tree finishes closing this edit first; the label editor opens
    // again once the warning has been read. A cancel or close meanwhile
    // drops both.
    refusedLabel_ = QPersistentModelIndex(tree_->indexFromItem(item));
    QTimer::singleShot(0, this, [this, text] {
        // Taken and cleared in one step, before the warning starts its own event loop; a second
        // timer for the same refusal then finds nothing to do.
        const QPersistentModelIndex target = std::exchange(refusedLabel_, QPersistentModelIndex());
        if (!target.isValid())
            return;
        if (!isVisible()) {
            // Hidden meanwhile: no warning without its editor, and no edit
            // left open for the next showing.
            editing_ = false;
            return;
        }
        ShowEditorWarning(this, text);
        // Looked up only after the warning has closed, since the item or the whole tree may have
        // gone while it was open.
        QTreeWidgetItem* again = tree_ ? tree_->itemFromIndex(target) : nullptr;
        // If another label editor is open by now, editing_ belongs to that edit and is left alone.
        if (!again || tree_->IsLabelEditorOpen()) {
            if (!again)
                editing_ = false;
            return;
        }
        tree_->setCurrentItem(again);
        tree_->editItem(again, 0);
        // The refusal left editing_ true. Without an editor it must be cleared, or Enter and Esc
        // would go on being taken as edit keys.
        if (!tree_->IsLabelEditorOpen())
            editing_ = false;
    });
}

bool GroupTreeEditor::CommitLabelEdit()
{
    if (!tree_->IsLabelEditorOpen())
        return true;
    // The commit comes back through OnEndLabelEdit, where a refused name sets refusedLabel_; that
    // is why the index is read afterwards to tell the outcome.
    tree_->CommitLabelEditor();
    // Sorted here at once, so that the caller does not depend on the sort OnEndLabelEdit puts off
    // with a timer.
    SortChildren(RootItem());
    return !refusedLabel_.isValid();
}

bool GroupTreeEditor::EndLabelEditForDone()
{
    // Judged here, with the editor still shown: hiding it first would end
    // the edit by the focus leaving and show the warning without the editor.
    if (tree_->IsLabelEditorOpen())
        return CommitLabelEdit();
    // The editor may have closed already while a refusal still waits for its warning; Done must
    // not go through in that state either.
    return !refusedLabel_.isValid();
}

void GroupTreeEditor::ForwardToLabelEditor(int key)
{
    QWidget* editor = tree_->LabelEditor();
    if (!editor)
        return;
    // While this is set, eventFilter lets key presses through. Otherwise an Esc sent by
    // DiscardEdit would return to HandleKey, CancelEdit and DiscardEdit instead of reaching the
    // editor.
    forwarding_ = true;
    SendEditorKey(editor, key);
    forwarding_ = false;
}

GroupTreeEditor::LabelEnd GroupTreeEditor::EndGroupLabelEdit(
    QTreeWidgetItem* item, const QString* text, const std::function<bool(const std::string& name)>& taken,
    const std::function<bool(const std::string& oldName, const std::string& newName)>& rename)
{
    if (!item || !text)
        return LabelEnd::Ignored;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return LabelEnd::Ignored;
    const std::string name = trimmed.toStdString();
    if (taken(name)) {
        RefuseLabel(item, QString::fromStdString(FormatStringId(IDS_SATEDIT_GROUP_NAME_IN_USE, name.c_str())));
        return LabelEnd::Refused;
    }
    // The old name is read from the item, so its label may change only after rename has run. If
    // rename returns false the label stays as it was, and the end still counts as Accepted.
    if (rename(item->text(0).toStdString(), name))
        item->setText(0, trimmed);
    return LabelEnd::Accepted;
}

QTreeWidgetItem* GroupTreeEditor::NewItem(QTreeWidgetItem* parent, const QString& label, uint32_t object)
{
    auto* item = new EditItem(parent, QStringList{label});
    item->setData(0, Qt::UserRole, object);
    return item;
}

QTreeWidgetItem* GroupTreeEditor::NewTopItem(QTreeWidget* tree, const QString& label)
{
    auto* item = new EditItem(tree, QStringList{label});
    item->setData(0, Qt::UserRole, 0u);
    return item;
}

QTreeWidgetItem* GroupTreeEditor::StartTree()
{
    // Deletes every item, so item pointers held from before are invalid after this call.
    tree_->clear();
    QTreeWidgetItem* root = NewTopItem(tree_, QString::fromStdString(rootName_));
    root->setIcon(0, tree_->property("groupIcon").value<QIcon>());
    return root;
}

QTreeWidgetItem* GroupTreeEditor::TreeItemForGroup(const std::string& name, QTreeWidgetItem* root)
{
    // Exactly as the group map tells names apart: a group named like the
    // root in another case is a group of its own.
    const QString label = QString::fromStdString(name);
    return label == root->text(0) ? root : InsertGroupItem(label);
}

QTreeWidgetItem* GroupTreeEditor::InsertGroupItem(const QString& name)
{
    QTreeWidgetItem* root = RootItem();
    if (!root)
        return nullptr;
    QTreeWidgetItem* item = NewItem(root, name, 0);
    item->setIcon(0, tree_->property("groupIcon").value<QIcon>());
    // Qt items are not editable by default. Groups get the flag here; the root goes without it,
    // and OnBeginLabelEdit turns it away as well.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// Refreshes the sort keys of all children, then looks for one neighbouring pair out of order and
// sorts only if it finds one. Fewer than two children need neither.
void GroupTreeEditor::SortItems(QTreeWidgetItem* item, const std::function<bool(uint32_t, std::string&)>& nameOf)
{
    if (!item || item->childCount() < 2)
        return;
    for (int i = 0; i < item->childCount(); ++i) {
        auto* child = static_cast<EditItem*>(item->child(i));
        child->number = ObjectOf(*child);
        child->name.clear();
        // An object nameOf does not know is not held, so it is sorted by label among the groups.
        child->held = child->number != 0 && nameOf(child->number, child->name);
    }
    for (int i = 1; i < item->childCount(); ++i)
        if (*item->child(i) < *item->child(i - 1)) {
            item->sortChildren(0, Qt::AscendingOrder);
            return;
        }
}

QTreeWidgetItem* GroupTreeEditor::TreeItemAtGlobal(const QPoint& globalPoint) const
{
    // Only what the tree shows: a point beside it could name a row scrolled away.
    const QPoint point = tree_->viewport()->mapFromGlobal(globalPoint);
    return tree_->viewport()->rect().contains(point) ? tree_->itemAt(point) : nullptr;
}

void GroupTreeEditor::ShowContextMenu(const QPoint& globalPoint)
{
    QTreeWidgetItem* item = TreeItemAtGlobal(globalPoint);
    // Another item may not take the selection from unapplied page edits.
    if (!item || (item != SelectedItem() && RefusedWhilePending()))
        return;
    if (item != SelectedItem())
        tree_->setCurrentItem(item);
    UpdateCommandStates();
    popup_->popup(globalPoint);
}

QTreeWidgetItem* GroupTreeEditor::TreeItemAt(const QPoint& point) const
{
    const QPoint inTree = tree_->viewport()->mapFrom(this, point);
    return tree_->viewport()->rect().contains(inTree) ? tree_->itemAt(inTree) : nullptr;
}

// ---- Edit mode ------------------------------------------------------------------------------

void GroupTreeEditor::EnterObjectEdit()
{
    editing_ = true;
    OnObjectEditBegun();
    ShowSelectionOnPage();
}

void GroupTreeEditor::LeaveObjectEdit()
{
    editing_ = false;
    OnObjectEditLeft();
}

// Needs both conditions: edit mode alone, without unapplied values, refuses nothing. The warning
// is queued, so the caller gets its answer before the message appears.
bool GroupTreeEditor::RefusedWhilePending()
{
    if (!(editing_ && HasPendingEdits()))
        return false;
    ShowWarningLater(Text(IDS_ACCEPT_OR_CANCEL_EDITS));
    return true;
}

// A group only has its label editor requested here; editing_ is set later, in OnBeginLabelEdit,
// which also refuses the root.
void GroupTreeEditor::BeginEditSelected()
{
    QTreeWidgetItem* item = SelectedItem();
    if (!item)
        return;
    if (!IsGroupItem(*item)) {
        EnterObjectEdit();
        return;
    }
    tree_->editItem(item, 0);
}

bool GroupTreeEditor::OnBeginLabelEdit(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    if (!IsGroupItem(*item)) {
        // The label editor opens only to put the object into edit mode.
        EnterObjectEdit();
        return false;
    }
    // RootItem finds the root by its label, so a renamed root would no longer be found.
    if (item == RootItem())
        return false;
    editing_ = true;
    return true;
}

// Returns true only for an accepted name. editing_ is cleared first and set again on a refusal,
// because that edit goes on when RefuseLabel reopens the editor. modified_ is set only when
// RenameGroup has succeeded.
bool GroupTreeEditor::OnEndLabelEdit(QTreeWidgetItem* item, const QString* text)
{
    editing_ = false;
    if (!item || !IsGroupItem(*item))
        return false;
    const LabelEnd end = EndGroupLabelEdit(
        item, text, [this](const std::string& name) { return GroupNameTaken(name); },
        [this](const std::string& old, const std::string& name) {
            if (!RenameGroup(old, name))
                return false;
            modified_ = true;
            return true;
        });
    if (end == LabelEnd::Refused)
        editing_ = true;
    if (end != LabelEnd::Accepted)
        return false;
    // By the name just given, once the tree has closed the edit.
    QTimer::singleShot(0, this, [this] { SortChildren(RootItem()); });
    RefreshListBar(2);
    return true;
}

// With nothing selected there is nothing to commit, which counts as success. When CommitObjectEdit
// refuses, the page is not shown anew, so the values typed stay there to be corrected.
bool GroupTreeEditor::CommitEdit()
{
    QTreeWidgetItem* item = SelectedItem();
    if (!item)
        return true;
    if (IsGroupItem(*item)) {
        const bool ended = CommitLabelEdit();
        ShowSelectionOnPage();
        return ended;
    }
    if (!CommitObjectEdit(*item)) {
        return false;
    }
    ShowSelectionOnPage();
    return true;
}

// Enter applies an object's values and goes straight into the next edit of the same object; a
// group's label edit simply ends.
void GroupTreeEditor::ApplyEdit()
{
    if (!CommitEdit())
        return;
    if (QTreeWidgetItem* item = SelectedItem(); item && !IsGroupItem(*item))
        BeginEditSelected();
}

void GroupTreeEditor::DiscardEdit()
{
    QTreeWidgetItem* item = SelectedItem();
    // Tested before the selection: the label editor is closed at this point, so the other branches
    // would not clear the refusal, and its timer would still show the warning.
    if (refusedLabel_.isValid()) {
        // A refused name whose warning has not shown yet: the edit ends here.
        refusedLabel_ = QPersistentModelIndex();
        editing_ = false;
    } else if (item && IsGroupItem(*item) && tree_->LabelEditor()) {
        ForwardToLabelEditor(Qt::Key_Escape);
    } else {
        LeaveObjectEdit();
    }
    ShowSelectionOnPage();
}

// After the discard an object goes back into edit mode at once, so editing_ is true again for it;
// for a group the edit is over.
void GroupTreeEditor::CancelEdit()
{
    DiscardEdit();
    if (QTreeWidgetItem* item = SelectedItem(); item && !IsGroupItem(*item))
        BeginEditSelected();
}

// ---- Commands ------------------------------------------------------------------------------

void GroupTreeEditor::NewGroup()
{
    const QString name = FreeGroupName(Text(IDS_SATEDIT_NEW_GROUP_NAME),
                                       [this](const std::string& taken) { return GroupNameTaken(taken); });
    // Nothing is in the tree yet, so a failed CreateGroup leaves no item behind.
    if (!CreateGroup(name.toStdString()))
        return;
    if (QTreeWidgetItem* item = InsertGroupItem(name)) {
        tree_->setCurrentItem(item);
        // The label opens only if the new item really took the selection. The sort comes first, so
        // that the item is in its final row when the editor appears.
        if (item->isSelected()) {
            SortChildren(RootItem());
            tree_->editItem(item, 0);
        }
    }
    RefreshListBar(1);
    modified_ = true;
}

// Returning true means the key is used up, even when the delete was refused, declined or had no
// target; false passes Delete on to the widget.
bool GroupTreeEditor::DeleteSelected()
{
    if (!tree_->hasFocus() && focusWidget() != tree_)
        return false;
    QTreeWidgetItem* item = SelectedItem();
    // Deleting must not throw away values typed on the page.
    if (!item || RefusedWhilePending())
        return true;
    if (item == RootItem()) {
        ReportInformation(LoadStringText(texts_.rootNotDeleted));
        return true;
    }
    if (IsGroupItem(*item)) {
        bool inUse = false;
        // Stops at the first member with more than one reference, so one question covers the whole
        // group. Members UseOf no longer knows are skipped.
        for (int i = 0; i < item->childCount() && !inUse; ++i)
            if (const std::optional<ObjectUse> use = UseOf(ObjectOf(*item->child(i))))
                inUse = use->references > 1;
        if (inUse && !AskEditorYesNo(this, Text(IDS_SATEDIT_GROUP_ITEMS_IN_USE)))
            return true;
        LeaveObjectEdit();
        // The name is read from the item, so the group leaves the map before the item is deleted.
        // Deleting the item also deletes its children and takes it out of the tree.
        RemoveGroup(item->text(0).toStdString());
        delete item;
        modified_ = true;
        RefreshListBar(0);
        OnDeleted(0);
        return true;
    }
    const uint32_t object = ObjectOf(*item);
    const std::optional<ObjectUse> use = UseOf(object);
    if (!use)
        return true;
    // Only the last group's member is asked about: the views keep it otherwise.
    if (use->references > 1 && use->groups == 1) {
        // One reference is the last group's own and is not counted as a use: 2 references give the
        // text without a number, 4 references give the text with 3.
        const std::string question =
            use->references == 2 ? FormatStringId(texts_.objectInUse, use->name.c_str())
                                 : FormatStringId(texts_.objectInUseTimes, use->name.c_str(), use->references - 1);
        if (!AskEditorYesNo(this, QString::fromStdString(question)))
            return true;
    }
    // The item goes only when the group map has let go of the object; if RemoveFromGroup returns
    // false, tree and flags stay as they are.
    if (item->parent() && RemoveFromGroup(*item->parent(), object)) {
        LeaveObjectEdit();
        delete item;
        modified_ = true;
        RefreshListBar(3);
        OnDeleted(object);
    }
    return true;
}

void GroupTreeEditor::SaveIfModified()
{
    // A failed write keeps the flag: the next close writes again.
    if (modified_ && SaveFiles())
        modified_ = false;
}

// The edit is cancelled first, so that values not applied are out of the way before the files are
// written. QDialog::reject is not called, so its finished and rejected signals are not sent, and
// the dialog object stays for the next showing.
void GroupTreeEditor::reject()
{
    if (editing_)
        CancelEdit();
    SaveIfModified();
    hide();
}

// ---- Keys ------------------------------------------------------------------------------------

bool GroupTreeEditor::TakesKey(QObject* watched, const QKeyEvent& event) const
{
    const int key = event.key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && editing_)
        return true;
    // The remaining keys are claimed only on the tree itself, so that Delete, Ctrl+C and Ctrl+V
    // keep their usual meaning in the page's text fields.
    if (watched != tree_)
        return false;
    if (key == Qt::Key_Delete && event.modifiers() == Qt::NoModifier)
        return true;
    return event.modifiers() == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_V);
}

bool GroupTreeEditor::HandleKey(QObject* watched, QKeyEvent* event)
{
    if (PreTranslatePageKey(watched, event))
        return true;
    UpdateCommandStates();
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Escape) && editing_) {
        if (enter)
            ApplyEdit();
        else
            CancelEdit();
        return true;
    }
    // Not limited to the tree here: DeleteSelected checks the focus itself and returns false
    // elsewhere, which lets a text field have the key.
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)
        return DeleteSelected();
    if (watched == tree_ && event->modifiers() == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_V)) {
        if (key == Qt::Key_C)
            CopySelectedToClipboard();
        else
            PasteOnSelected();
        return true;
    }
    if (key == Qt::Key_F1) {
        const QByteArray topic = CurrentHelpTopic().toUtf8();
        // Without a tab or a topic F1 is not taken and goes on to the widget.
        return !topic.isEmpty() && HandleEditorHelpKey(event, topic.constData());
    }
    return false;
}

// ---- Copy, drag and drop -------------------------------------------------------------------

bool GroupTreeEditor::DropAt(const ClipboardData& data, const QPoint& point)
{
    QTreeWidgetItem* item = TreeItemAt(point);
    return item && DropOnItem(data, item);
}

bool GroupTreeEditor::CopySelectedToClipboard()
{
    ClipboardData data;
    // SelectedItem may be null, so PutItemOnDataSource has to accept that. When it puts nothing,
    // the clipboard keeps its contents.
    return PutItemOnDataSource(SelectedItem(), data) && ObjectListCtrl::CopyDataToClipboard(data);
}

// A paste takes the same path as a drop, so DropOnItem decides for both what the target item
// accepts.
void GroupTreeEditor::PasteOnSelected()
{
    QTreeWidgetItem* item = SelectedItem();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (item && clipboard)
        DropOnItem(FromMimeData(clipboard->mimeData()), item);
}

void GroupTreeEditor::OnBeginDrag(QTreeWidgetItem* item)
{
    ClipboardData data;
    if (PutItemOnDataSource(item, data))
        DragClipboardData(tree_, data);
}

void GroupTreeEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!OffersDropData(event->mimeData())) {
        event->ignore();
        return;
    }
    // Accepted so that the moves follow; each move decides.
    event->setDropAction(QueryDrop(FromMimeData(event->mimeData()), event->position().toPoint()));
    event->accept();
}

void GroupTreeEditor::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction effect = OffersDropData(event->mimeData())
                                      ? QueryDrop(FromMimeData(event->mimeData()), event->position().toPoint())
                                      : Qt::IgnoreAction;
    // Set before accept(), which keeps this action; acceptProposedAction() would put the source's
    // own proposal back.
    event->setDropAction(effect);
    if (effect == Qt::IgnoreAction)
        event->ignore();
    else
        event->accept();
}

void GroupTreeEditor::dragLeaveEvent(QDragLeaveEvent* event)
{
    QDialog::dragLeaveEvent(event);
    OnDragFinished();
}

void GroupTreeEditor::dropEvent(QDropEvent* event)
{
    if (OffersDropData(event->mimeData()) && DropAt(FromMimeData(event->mimeData()), event->position().toPoint())) {
        // Reported as a copy, so that the source of the drag has no reason to remove its original.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Qt sends no leave event after a drop, so the end of the drag is announced here, whether or
    // not the data was taken.
    OnDragFinished();
}

QString GroupTreeEditor::CurrentHelpTopic() const
{
    const int index = tabs_->currentIndex();
    return index < 0 ? QString() : HelpTopicOf(tabs_->tabBar()->tabData(index).toInt());
}

bool GroupTreeEditor::IsOwnEvent(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf holds only within one window, so menus, message boxes and other popups opened
    // from the dialog do not count and keep their own input.
    return widget && (widget == this || isAncestorOf(widget));
}

bool GroupTreeEditor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease) {
        // A release from any widget ends the chain, so the next press counts as new.
        chain_.Reset();
        return false;
    }
    if (type == QEvent::ShortcutOverride && IsOwnEvent(watched) && TakesKey(watched, *static_cast<QKeyEvent*>(event))) {
        // The key press comes here instead of a window or application shortcut.
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonPress)
        return false;
    // Qt offers an ignored event to each parent in turn, and the filter sees it every time;
    // without this check one key press could act more than once.
    if (!IsOwnEvent(watched) || chain_.Repeats(watched, event))
        return false;
    if (type == QEvent::KeyPress)
        return !forwarding_ && HandleKey(watched, static_cast<QKeyEvent*>(event));
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonDblClick)
        return mouse->button() == Qt::LeftButton && HandleDoubleClick(watched, *mouse);
    // The press is not used up: after the popup has been requested the widget under the mouse
    // still gets it.
    if (mouse->button() == Qt::RightButton)
        ShowContextMenu(mouse->globalPosition().toPoint());
    return false;
}

void GroupTreeEditor::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
    update();
}

// Works inwards from the edges, with TabTop choosing the split. With height 600, menu 22 and
// button 24, the button starts at 568 and the tree at 30; a split at 300 gives tabs from 300 to
// 560 and a tree from 30 to 292, each 8 from its neighbour.
void GroupTreeEditor::LayoutControls()
{
    // A resize before FinishConstruction must not get further, since TabTop belongs to the derived
    // class.
    if (!initialised_)
        return;
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    const int m = kMargin;
    const QSize button = done_->sizeHint();
    const int a = height() - m - button.height();
    done_->setGeometry(width() - m - button.width(), a, button.width(), button.height());
    const int treeTop = menuHeight + m;
    // Before the first layout the tree still lies at the top, so treeTop stands in for its
    // position. The lower bound keeps the tabs at least two margins below the tree's top.
    const int tabTop = std::max(treeTop + 2 * m, TabTop(a, tree_->y() > menuHeight ? tree_->y() : treeTop));
    // The minimum of 10 keeps sizes positive when the dialog is too small for the margins.
    tabs_->setGeometry(m, tabTop, std::max(10, width() - 2 * m), std::max(10, a - m - tabTop));
    tree_->setGeometry(m, treeTop, std::max(10, width() - 2 * m), std::max(10, tabTop - m - treeTop));
    setMinimumSize(6 * button.width(), 12 * button.height());
}

void GroupTreeEditor::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!hooks_.paintHeader)
        return;
    QPainter painter(this);
    // The hook draws with a painter already open on the dialog, after the base class has painted;
    // a painter on a widget works only inside its paint event.
    hooks_.paintHeader(this, painter);
}
