#include "editors/satellites/SatelliteEdit.h"

#include "editors/EditorPrompts.h"
#include "editors/satellites/SatelliteEditSearch.h"
#include "editors/satellites/SatelliteEditSearchAdvanced.h"
#include "model/astro/TimeHelpers.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"
#include "ui/ObjectListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace {

using namespace command_id;

// The tree's left offset, the margin of every edge.
constexpr int kMargin = 8;
// The properties list's offset on its page.
constexpr int kPageOffset = 4;
constexpr int kCommands[] = {kSatelliteNewGroup, kSatelliteRename, kSatelliteCopy, kSatelliteDelete};

bool OffersSatellites(const QMimeData* mime)
{
    return mime && (mime->hasFormat(MimeTypeOf(ClipboardFormat::Satellite)) ||
                    mime->hasFormat(MimeTypeOf(ClipboardFormat::SatelliteInstance)));
}

// A 16 x 16 picture of our own, drawn smoothly on a clear ground.
template <class Draw>
QIcon DrawnIcon(QColor pen, Draw draw)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    draw(painter);
    return QIcon(pixmap);
}

// A folder for the groups.
QIcon GroupIcon()
{
    return DrawnIcon(QColor(150, 110, 20), [](QPainter& painter) {
        painter.setBrush(QColor(240, 200, 80));
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawRect(QRectF(1.5, 2.5, 5, 2));
    });
}

// A small satellite with its two panels for the members.
QIcon SatelliteIcon()
{
    return DrawnIcon(QColor(40, 60, 120), [](QPainter& painter) {
        painter.setBrush(QColor(70, 110, 200));
        painter.drawRect(QRectF(0.5, 6.5, 5, 3));
        painter.drawRect(QRectF(10.5, 6.5, 5, 3));
        painter.setBrush(QColor(200, 200, 210));
        painter.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        painter.drawLine(QPointF(8, 5.5), QPointF(8, 2));
    });
}

// A tree item whose order the editor decides: its sort key is taken once
// before each sort of its siblings.
class EditItem final : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool held = false;     // the catalogue holds its number
    std::string name;      // the satellite's name (held items)
    QString foldedLabel;   // the label for the groups' alphabetical order
    uint32_t number = 0;

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto& that = static_cast<const EditItem&>(other);
        if (held != that.held)
            return !held;
        if (!held)
            return foldedLabel < that.foldedLabel;
        if (name != that.name)
            return name < that.name;
        return number < that.number;
    }
};

// Opens a plain line editor and leaves the label to the editor.
class LabelDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

void SendKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

} // namespace

// ---- SatelliteEditTree -------------------------------------------------------------------

SatelliteEditTree::SatelliteEditTree(SatelliteEdit& editor, QWidget* parent) : QTreeWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("1001"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setItemDelegate(new LabelDelegate(this));
    setDragDropMode(QAbstractItemView::DragOnly);
    setDragEnabled(true);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    setIconSize(QSize(16, 16));
}

bool SatelliteEditTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the triggers that open an editor ask the editor first.
    if (trigger != AllEditTriggers && !(editTriggers() & trigger))
        return QTreeWidget::edit(index, trigger, event);
    QTreeWidgetItem* item = itemFromIndex(index);
    if (!item || labelEditor_ || !editor_.OnBeginLabelEdit(item))
        return false;
    editedItem_ = item;
    if (!QTreeWidget::edit(index, trigger, event)) {
        editedItem_ = nullptr;
        return false;
    }
    labelEditor_ = indexWidget(index);
    if (!labelEditor_) {
        // The delegate's editor is a child of the viewport.
        const QList<QLineEdit*> editors = viewport()->findChildren<QLineEdit*>();
        for (QLineEdit* line : editors)
            if (line->isVisibleTo(viewport()) || editors.size() == 1)
                labelEditor_ = line;
    }
    return true;
}

void SatelliteEditTree::commitData(QWidget* editor)
{
    if (!editor || editor != labelEditor_ || !editedItem_)
        return;
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString text = line ? line->text() : QString();
    QTreeWidgetItem* item = std::exchange(editedItem_, nullptr);
    // A warning box taking the focus must not commit this edit again.
    labelEditor_ = nullptr;
    editor_.OnEndLabelEdit(item, &text);
}

void SatelliteEditTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidgetItem* cancelled = editor == labelEditor_ ? std::exchange(editedItem_, nullptr) : nullptr;
    if (editor == labelEditor_)
        labelEditor_ = nullptr;
    QTreeWidget::closeEditor(editor, hint);
    if (cancelled)
        editor_.OnEndLabelEdit(cancelled, nullptr);
}

void SatelliteEditTree::startDrag(Qt::DropActions)
{
    if (QTreeWidgetItem* item = currentItem())
        editor_.OnBeginDrag(item);
}

// ---- SatelliteEditEdit -------------------------------------------------------------------

SatelliteEditEdit::SatelliteEditEdit(const SatelliteCatalog* catalog, QWidget* parent)
    : QWidget(parent), list_(new SatelliteInfoListCtrl(catalog, this))
{
    setObjectName(QString::number(kDialogId));
    list_->setObjectName(QStringLiteral("1095"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->SetupColumns();
    list_->SetupRows();
    list_->setEnabled(false);
    list_->move(kPageOffset, kPageOffset);
}

void SatelliteEditEdit::ShowSatellite(Satellite* satellite)
{
    list_->setEnabled(satellite != nullptr);
    list_->ShowSatellite(satellite);
}

void SatelliteEditEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_->setGeometry(list_->x(), list_->y(), std::max(10, width() - 2 * list_->x()),
                       std::max(10, height() - 2 * list_->x()));
}

// ---- SatelliteEdit -----------------------------------------------------------------------

SatelliteEdit::SatelliteEdit(EditorHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("SatelliteEdit"));
    setWindowTitle(Text(IDS_SATEDIT_CAPTION));
    setWindowIcon(SatelliteIcon());
    setModal(false);
    setSizeGripEnabled(true);
    BuildMenus();

    tree_ = new SatelliteEditTree(*this, this);
    const QIcon groupIcon = GroupIcon();
    tree_->setProperty("groupIcon", groupIcon);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("1066"));
    properties_ = new SatelliteEditEdit(hooks_.satellites, tabs_);
    search_ = new SatelliteEditSearch({hooks_.satellites, hooks_.satelliteGroups, hooks_.bodies}, hooks_.launchers,
                                      tabs_);
    advanced_ = new SatelliteEditSearchAdvanced(
        {hooks_.satellites, hooks_.satelliteGroups, hooks_.bodies}, hooks_.launchers,
        [inputs = hooks_.scriptSearchInputs] {
            ScriptSearchInputs values{CurrentJulianDate(), {}, false};
            if (inputs)
                inputs(values.julianDate, values.observer, values.refraction);
            return values;
        },
        tabs_);
    const int propertiesTab = tabs_->addTab(properties_, Text(IDS_SATEDIT_TAB_PROPERTIES));
    const int searchTab = tabs_->addTab(search_, Text(IDS_SATEDIT_TAB_SEARCH));
    const int advancedTab = tabs_->addTab(advanced_, Text(IDS_SATEDIT_TAB_ADVANCED_SEARCH));
    tabs_->tabBar()->setTabData(propertiesTab, IDS_SATEDIT_TAB_PROPERTIES);
    tabs_->tabBar()->setTabData(searchTab, IDS_SATEDIT_TAB_SEARCH);
    tabs_->tabBar()->setTabData(advancedTab, IDS_SATEDIT_TAB_ADVANCED_SEARCH);
    done_ = new QPushButton(Text(IDS_SATEDIT_DONE), this);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, &SatelliteEdit::accept);

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });

    setAcceptDrops(true);
    // Every input event of the dialog and its descendants passes here first.
    qApp->installEventFilter(this);
    initialised_ = true;
    BuildTree();
    resize(520, 600);
    LayoutControls();
}

SatelliteEdit::~SatelliteEdit()
{
    qApp->removeEventFilter(this);
    disconnect(tree_, nullptr, this, nullptr);
    // The exit with the editor open keeps its changes.
    SaveIfModified();
    // The tree calls back into the editor while it closes a label edit: it
    // goes while the editor's members still exist.
    delete tree_;
    tree_ = nullptr;
}

void SatelliteEdit::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    const auto add = [this](QMenu* menu, int command, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { OnToolCommand(command); });
        return action;
    };
    const QString copyText = ListBarMenuText(IDS_OBJMENU_COPY_SELECTED);
    QMenu* newMenu = menuBar_->addMenu(Text(IDS_MENU_NEW));
    add(newMenu, kSatelliteNewGroup, Text(IDS_SATEDIT_MENU_GROUP));
    QMenu* edit = menuBar_->addMenu(Text(IDS_SATEDIT_MENU_EDIT));
    add(edit, kSatelliteRename, Text(IDS_SATEDIT_MENU_RENAME));
    edit->addSeparator();
    add(edit, kSatelliteCopy, copyText);
    edit->addSeparator();
    add(edit, kSatelliteDelete, Text(IDS_OBJMENU_DELETE));
    for (QMenu* menu : {newMenu, edit})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });

    // The popup's one submenu "&New" is what a right click shows.
    popup_ = new QMenu(Text(IDS_MENU_NEW), this);
    add(popup_, kSatelliteNewGroup, Text(IDS_SATEDIT_MENU_NEW_GROUP));
    popup_->addSeparator();
    add(popup_, kSatelliteRename, Text(IDS_SATEDIT_MENU_RENAME));
    popup_->addSeparator();
    add(popup_, kSatelliteCopy, copyText);
    popup_->addSeparator();
    add(popup_, kSatelliteDelete, Text(IDS_OBJMENU_DELETE));
    connect(popup_, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
}

QAction* SatelliteEdit::MenuAction(int commandId) const
{
    for (QAction* top : menuBar_->actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->data().toInt() == commandId)
                    return action;
    return nullptr;
}

QAction* SatelliteEdit::PopupAction(int commandId) const
{
    for (QAction* action : popup_->actions())
        if (!action->isSeparator() && action->data().toInt() == commandId)
            return action;
    return nullptr;
}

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

void SatelliteEdit::UpdateCommandStates()
{
    for (int command : kCommands) {
        const bool enabled = IsToolCommandEnabled(command);
        if (QAction* action = MenuAction(command))
            action->setEnabled(enabled);
        if (QAction* action = PopupAction(command))
            action->setEnabled(enabled);
    }
}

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

std::string SatelliteEdit::RootName() const { return LoadStringText(IDS_DEFAULT_SATELLITE_GROUP); }

uint32_t SatelliteEdit::NumberOf(const QTreeWidgetItem& item) { return item.data(0, kNumberRole).toUInt(); }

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
    if (editor_.snapshot_ == &entries_)
        editor_.snapshot_ = nullptr;
}

SatelliteGroup* SatelliteEdit::GroupOfItem(const QTreeWidgetItem& item) const
{
    SatelliteGroup* group = nullptr;
    if (!hooks_.satelliteGroups || !hooks_.satelliteGroups->Lookup(item.text(0).toStdString(), group))
        return nullptr;
    return group;
}

QTreeWidgetItem* SatelliteEdit::RootItem() const
{
    const QString root = QString::fromStdString(RootName());
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        if (tree_->topLevelItem(i)->text(0) == root)
            return tree_->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* SatelliteEdit::SelectedItem() const
{
    QTreeWidgetItem* item = tree_->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

QTreeWidgetItem* SatelliteEdit::InsertGroupItem(const QString& name)
{
    QTreeWidgetItem* root = RootItem();
    if (!root)
        return nullptr;
    auto* item = new EditItem(root, QStringList{name});
    item->setData(0, kNumberRole, 0u);
    item->setIcon(0, tree_->property("groupIcon").value<QIcon>());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QTreeWidgetItem* SatelliteEdit::InsertSatelliteItem(QTreeWidgetItem* parent, uint32_t number, Satellite& satellite)
{
    auto* item = new EditItem(parent, QStringList{QString::fromStdString(satellite.GetName())});
    item->setData(0, kNumberRole, number);
    item->setIcon(0, windowIcon());
    return item;
}

void SatelliteEdit::SortChildren(QTreeWidgetItem* item)
{
    if (!item || item->childCount() < 2)
        return;
    for (int i = 0; i < item->childCount(); ++i) {
        auto* child = static_cast<EditItem*>(item->child(i));
        child->number = NumberOf(*child);
        Satellite* satellite = CatalogSatellite(child->number);
        child->held = satellite != nullptr;
        child->name = satellite ? satellite->GetName() : std::string();
        child->foldedLabel = child->text(0).toCaseFolded();
    }
    // Children already in order (a refresh that changed nothing) stay as they are.
    for (int i = 1; i < item->childCount(); ++i)
        if (*item->child(i) < *item->child(i - 1)) {
            item->sortChildren(0, Qt::AscendingOrder);
            return;
        }
}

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
    const CatalogSnapshot snapshot(*this);
    tree_->clear();
    const std::string rootName = RootName();
    auto* root = new EditItem(tree_, QStringList{QString::fromStdString(rootName)});
    root->setData(0, kNumberRole, 0u);
    root->setIcon(0, tree_->property("groupIcon").value<QIcon>());
    if (!hooks_.satelliteGroups)
        return;
    const QString rootText = QString::fromStdString(rootName);
    for (const std::string& name : hooks_.satelliteGroups->GetNames()) {
        const CSharedPtr<SatelliteGroup> group = hooks_.satelliteGroups->LookupShared(name);
        if (!group)
            continue;
        const QString label = QString::fromStdString(name);
        const bool isRoot = label.compare(rootText, Qt::CaseInsensitive) == 0;
        QTreeWidgetItem* target = isRoot ? root : InsertGroupItem(label);
        group->ForEach([&](uint32_t number, Satellite* satellite) {
            if (satellite)
                InsertSatelliteItem(target, number, *satellite);
        });
        if (!isRoot)
            SortChildren(target);
    }
    SortChildren(root);
    root->setExpanded(true);
}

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
        if (label.compare(rootText, Qt::CaseInsensitive) == 0) {
            target = root;
        } else {
            for (int i = 0; i < root->childCount() && !target; ++i)
                if (IsGroupItem(*root->child(i)) && root->child(i)->text(0) == label)
                    target = root->child(i);
            if (!target)
                target = InsertGroupItem(label);
        }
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
        for (int i = target->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* child = target->child(i);
            const uint32_t number = NumberOf(*child);
            Satellite* satellite = CatalogSatellite(number);
            if (!satellite)
                continue;
            Satellite* member = nullptr;
            if (!satellite->IsDeleted() && group->Lookup(number, member))
                continue;
            if (satellite->IsDeleted() && group->RemoveSatellite(number)) {
                // The last group's lock may have freed it and emptied its entry.
                Satellite* still = nullptr;
                if (snapshot_ && !hooks_.satellites->Lookup(number, still))
                    snapshot_->erase(number);
            }
            delete child;
        }
        SortChildren(target);
    }
    SortChildren(root);
}

// ---- Selection and edit mode -------------------------------------------------------------

void SatelliteEdit::ShowSelectionOnPage()
{
    QTreeWidgetItem* item = SelectedItem();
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

void SatelliteEdit::BeginEditSelected()
{
    QTreeWidgetItem* item = SelectedItem();
    if (!item)
        return;
    if (!IsGroupItem(*item)) {
        editing_ = true;
        ShowSelectionOnPage();
        return;
    }
    tree_->editItem(item, 0);
}

bool SatelliteEdit::OnBeginLabelEdit(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    if (!IsGroupItem(*item)) {
        editing_ = true;
        ShowSelectionOnPage();
        return false;
    }
    if (item == RootItem())
        return false;
    editing_ = true;
    return true;
}

bool SatelliteEdit::OnEndLabelEdit(QTreeWidgetItem* item, const QString* text)
{
    editing_ = false;
    if (!item || !IsGroupItem(*item) || !text)
        return false;
    const QString trimmed = text->trimmed();
    // An empty name could not be written to or read from the groups' file.
    if (trimmed.isEmpty())
        return false;
    const std::string name = trimmed.toStdString();
    SatelliteGroup* existing = nullptr;
    if (hooks_.satelliteGroups && hooks_.satelliteGroups->Lookup(name, existing)) {
        ShowEditorWarning(this, QString::fromStdString(FormatStringId(IDS_SATEDIT_GROUP_NAME_IN_USE, name.c_str())));
        editing_ = true;
        // The tree finishes closing this edit first.
        QTimer::singleShot(0, this, [this, target = QPersistentModelIndex(tree_->indexFromItem(item))] {
            if (QTreeWidgetItem* again = tree_->itemFromIndex(target)) {
                tree_->setCurrentItem(again);
                tree_->editItem(again, 0);
            }
        });
        return false;
    }
    if (hooks_.satelliteGroups) {
        const std::string old = item->text(0).toStdString();
        if (const CSharedPtr<SatelliteGroup> group = hooks_.satelliteGroups->LookupShared(old)) {
            hooks_.satelliteGroups->SetAt(name, group.Get());
            if (hooks_.satelliteGroups->Remove(old)) {
                item->setText(0, trimmed);
                modified_ = true;
            }
        }
    }
    RefreshSatelliteBar(2);
    return true;
}

void SatelliteEdit::CommitEdit()
{
    QTreeWidgetItem* item = SelectedItem();
    if (!item)
        return;
    if (IsGroupItem(*item)) {
        if (QWidget* editor = tree_->LabelEditor()) {
            forwarding_ = true;
            SendKey(editor, Qt::Key_Return);
            forwarding_ = false;
            SortChildren(RootItem());
        }
    } else if (CatalogSatellite(NumberOf(*item))) {
        QTreeWidgetItem* root = RootItem();
        bool sortRoot = false;
        for (int i = 0; root && i < root->childCount(); ++i) {
            QTreeWidgetItem* child = root->child(i);
            if (IsGroupItem(*child))
                SortChildren(child);
            else if (CatalogSatellite(NumberOf(*child)))
                sortRoot = true;
        }
        if (sortRoot)
            SortChildren(root);
        editing_ = false;
        modified_ = true;
    }
    ShowSelectionOnPage();
}

void SatelliteEdit::ApplyEdit()
{
    CommitEdit();
    if (QTreeWidgetItem* item = SelectedItem(); item && !IsGroupItem(*item))
        BeginEditSelected();
}

void SatelliteEdit::DiscardEdit()
{
    QTreeWidgetItem* item = SelectedItem();
    if (item && IsGroupItem(*item)) {
        if (QWidget* editor = tree_->LabelEditor()) {
            forwarding_ = true;
            SendKey(editor, Qt::Key_Escape);
            forwarding_ = false;
        }
    } else if (item) {
        editing_ = false;
    }
    ShowSelectionOnPage();
}

void SatelliteEdit::CancelEdit()
{
    DiscardEdit();
    if (QTreeWidgetItem* item = SelectedItem(); item && !IsGroupItem(*item))
        BeginEditSelected();
}

// ---- Commands ------------------------------------------------------------------------------

void SatelliteEdit::RefreshSatelliteBar(int kind)
{
    if (hooks_.refreshSatelliteBar)
        hooks_.refreshSatelliteBar(kind);
}

void SatelliteEdit::NewGroup()
{
    if (!hooks_.satelliteGroups)
        return;
    const QString base = Text(IDS_SATEDIT_NEW_GROUP_NAME);
    QString name = base;
    SatelliteGroup* existing = nullptr;
    for (int n = 2; hooks_.satelliteGroups->Lookup(name.toStdString(), existing); ++n)
        name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    hooks_.satelliteGroups->GetOrCreate(name.toStdString());
    if (QTreeWidgetItem* item = InsertGroupItem(name)) {
        tree_->setCurrentItem(item);
        if (item->isSelected()) {
            SortChildren(RootItem());
            tree_->editItem(item, 0);
        }
    }
    RefreshSatelliteBar(1);
    modified_ = true;
}

bool SatelliteEdit::DeleteSelected()
{
    if (!tree_->hasFocus() && focusWidget() != tree_)
        return false;
    QTreeWidgetItem* item = SelectedItem();
    if (!item)
        return true;
    if (item == RootItem()) {
        ReportInformation(LoadStringText(IDS_SATEDIT_ROOT_NOT_DELETED));
        return true;
    }
    if (IsGroupItem(*item)) {
        bool inUse = false;
        for (int i = 0; i < item->childCount() && !inUse; ++i)
            if (Satellite* satellite = CatalogSatellite(NumberOf(*item->child(i))))
                inUse = satellite->GetRefCount() > 1;
        if (inUse && !AskEditorYesNo(this, Text(IDS_SATEDIT_GROUP_ITEMS_IN_USE)))
            return true;
        editing_ = false;
        if (hooks_.satelliteGroups)
            hooks_.satelliteGroups->Remove(item->text(0).toStdString());
        delete item;
        modified_ = true;
        RefreshSatelliteBar(0);
        return true;
    }
    const uint32_t number = NumberOf(*item);
    Satellite* satellite = CatalogSatellite(number);
    if (!satellite)
        return true;
    const int references = satellite->GetRefCount();
    const int groups = satellite->GetLockCount();
    if (references > 1 && groups == 1) {
        const std::string name = satellite->GetName();
        const std::string question =
            references == 2 ? FormatStringId(IDS_SATEDIT_SATELLITE_IN_USE, name.c_str())
                            : FormatStringId(IDS_SATEDIT_SATELLITE_IN_USE_TIMES, name.c_str(), references - 1);
        if (!AskEditorYesNo(this, QString::fromStdString(question)))
            return true;
    }
    SatelliteGroup* group = item->parent() ? GroupOfItem(*item->parent()) : nullptr;
    if (group && group->RemoveSatellite(number)) {
        editing_ = false;
        delete item;
        modified_ = true;
        RefreshSatelliteBar(3);
        if (hooks_.postToAllViews)
            hooks_.postToAllViews(UWM_REFRESH_SATELLITES_PAGE, 0, 0);
    }
    return true;
}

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

void SatelliteEdit::CopySelectedToClipboard()
{
    ClipboardData data;
    if (PutItemOnDataSource(SelectedItem(), data))
        ObjectListCtrl::CopyDataToClipboard(data);
}

void SatelliteEdit::OnBeginDrag(QTreeWidgetItem* item)
{
    ClipboardData data;
    if (PutItemOnDataSource(item, data))
        DragClipboardData(tree_, data);
}

// ---- Drops and pastes ----------------------------------------------------------------------

Qt::DropAction SatelliteEdit::QueryDrop(const ClipboardData& data, const QPoint& point) const
{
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

QTreeWidgetItem* SatelliteEdit::TreeItemAt(const QPoint& point) const
{
    const QPoint inTree = tree_->viewport()->mapFrom(this, point);
    return tree_->viewport()->rect().contains(inTree) ? tree_->itemAt(inTree) : nullptr;
}

bool SatelliteEdit::DropAt(const ClipboardData& data, const QPoint& point)
{
    QTreeWidgetItem* item = TreeItemAt(point);
    return item && DropOnItem(data, item);
}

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
        if (!satellite || group->Lookup(number, member))
            continue;
        group->AddSatellite(number, satellite);
        InsertSatelliteItem(item, number, *satellite);
        item->setExpanded(true);
        added = true;
    }
    if (added) {
        SortChildren(item);
        modified_ = true;
        RefreshSatelliteBar(4);
    }
    return true;
}

void SatelliteEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!OffersSatellites(event->mimeData())) {
        event->ignore();
        return;
    }
    // Accepted so that the moves follow; each move decides.
    const Qt::DropAction effect = QueryDrop(FromMimeData(event->mimeData()), event->position().toPoint());
    event->setDropAction(effect);
    event->accept();
}

void SatelliteEdit::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction effect = OffersSatellites(event->mimeData())
                                      ? QueryDrop(FromMimeData(event->mimeData()), event->position().toPoint())
                                      : Qt::IgnoreAction;
    event->setDropAction(effect);
    if (effect == Qt::IgnoreAction)
        event->ignore();
    else
        event->accept();
}

void SatelliteEdit::dropEvent(QDropEvent* event)
{
    if (!OffersSatellites(event->mimeData())) {
        event->ignore();
        return;
    }
    if (DropAt(FromMimeData(event->mimeData()), event->position().toPoint())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- Input ----------------------------------------------------------------------------------

bool SatelliteEdit::IsOwnEvent(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && (widget == this || isAncestorOf(widget));
}

bool SatelliteEdit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A release ends the press's pass through the chain of parents.
    if (type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease) {
        lastEvent_ = nullptr;
        return false;
    }
    if (type == QEvent::ShortcutOverride && IsOwnEvent(watched) && TakesKey(watched, *static_cast<QKeyEvent*>(event))) {
        // The key press comes here instead of a window or application shortcut.
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonPress)
        return false;
    if (!IsOwnEvent(watched))
        return false;
    // An event the focus widget ignored passes here again for each parent.
    auto* widget = static_cast<QWidget*>(watched);
    if (event == lastEvent_ && type == lastEventType_ && lastWatched_ && widget->isAncestorOf(lastWatched_)) {
        lastWatched_ = widget;
        return false;
    }
    lastEvent_ = event;
    lastEventType_ = type;
    lastWatched_ = widget;
    if (type == QEvent::KeyPress)
        return HandleKey(watched, static_cast<QKeyEvent*>(event));
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonDblClick) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The search list opens the clicked row's page; elsewhere the tree's satellite.
        if (watched == search_->List()->viewport())
            search_->List()->OpenPageAt(mouse->position().toPoint());
        else
            OpenSelectedNssdcPage(mouse->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    if (mouse->button() == Qt::RightButton)
        ShowContextMenu(mouse->globalPosition().toPoint());
    return false;
}

bool SatelliteEdit::TakesKey(QObject* watched, const QKeyEvent& event) const
{
    const int key = event.key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && editing_)
        return true;
    if (watched != tree_)
        return false;
    if (key == Qt::Key_Delete && event.modifiers() == Qt::NoModifier)
        return true;
    return event.modifiers() == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_V);
}

bool SatelliteEdit::HandleKey(QObject* watched, QKeyEvent* event)
{
    if (forwarding_)
        return false;
    // The page's own handling first: Enter in a search field searches.
    if (advanced_->PreTranslateMessage(watched, event))
        return true;
    if (search_->PreTranslateMessage(watched, event))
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
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)
        return DeleteSelected();
    if (watched == tree_ && event->modifiers() == Qt::ControlModifier) {
        if (key == Qt::Key_C) {
            CopySelectedToClipboard();
            return true;
        }
        if (key == Qt::Key_V) {
            QTreeWidgetItem* item = SelectedItem();
            const QClipboard* clipboard = QGuiApplication::clipboard();
            if (item && clipboard)
                DropOnItem(FromMimeData(clipboard->mimeData()), item);
            return true;
        }
    }
    if (key == Qt::Key_F1) {
        const QByteArray topic = CurrentHelpTopic().toUtf8();
        return !topic.isEmpty() && HandleEditorHelpKey(event, topic.constData());
    }
    return false;
}

QString SatelliteEdit::CurrentHelpTopic() const
{
    const int index = tabs_->currentIndex();
    if (index < 0)
        return {};
    switch (tabs_->tabBar()->tabData(index).toInt()) {
    case IDS_SATEDIT_TAB_PROPERTIES: return QStringLiteral("SatellitesProperties.htm");
    case IDS_SATEDIT_TAB_SEARCH: return QStringLiteral("SatellitesSearch.htm");
    case IDS_SATEDIT_TAB_ADVANCED_SEARCH: return QStringLiteral("SatellitesSearchAdvanced.htm");
    default: return {};
    }
}

void SatelliteEdit::OpenSelectedNssdcPage(bool)
{
    // Whether a new browser window opens is the desktop browser's choice.
    QTreeWidgetItem* item = SelectedItem();
    if (!item || IsGroupItem(*item) || !CatalogSatellite(NumberOf(*item)))
        return;
    if (hooks_.launchers.showNssdcPage)
        hooks_.launchers.showNssdcPage(MakeSatelliteId(NumberOf(*item)));
}

void SatelliteEdit::ShowContextMenu(const QPoint& globalPoint)
{
    // Only what the tree shows: a point beside it could name a row scrolled away.
    const QPoint point = tree_->viewport()->mapFromGlobal(globalPoint);
    QTreeWidgetItem* item = tree_->viewport()->rect().contains(point) ? tree_->itemAt(point) : nullptr;
    if (!item)
        return;
    if (item != SelectedItem())
        tree_->setCurrentItem(item);
    UpdateCommandStates();
    popup_->popup(globalPoint);
}

// ---- New element sets, closing ----------------------------------------------------------------

void SatelliteEdit::OnGPDataChanged()
{
    RefreshTree();
    ShowSelectionOnPage();
    search_->OnGPDataChanged();
    advanced_->OnGPDataChanged();
}

void SatelliteEdit::SaveIfModified()
{
    if (!modified_)
        return;
    bool written = true;
    const auto save = [&written](bool saved, const char* file) {
        if (saved)
            return;
        written = false;
        const std::string path = UserDataFolder() + file;
        ReportError(FormatStringId(IDS_SATEDIT_SAVE_FAILED, path.c_str()));
    };
    if (hooks_.satelliteGroups)
        save(hooks_.satelliteGroups->Save(), SatelliteGroupMap::kFileName);
    if (hooks_.satellites)
        save(hooks_.satellites->Save(), SatelliteCatalog::kFileName);
    // A failed write keeps the flag: the next close writes again.
    if (written)
        modified_ = false;
}

void SatelliteEdit::accept()
{
    SaveIfModified();
    hide();
}

void SatelliteEdit::reject()
{
    CancelEdit();
    SaveIfModified();
    hide();
}

// ---- Layout and painting -------------------------------------------------------------------

void SatelliteEdit::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutControls();
    update();
}

void SatelliteEdit::LayoutControls()
{
    if (!initialised_)
        return;
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    const int m = kMargin;
    const QSize button = done_->sizeHint();
    const int a = height() - m - button.height();
    done_->setGeometry(width() - m - button.width(), a, button.width(), button.height());
    const int t = tree_->y() > menuHeight ? tree_->y() : menuHeight + m;
    const int tabTop = a - (2 * (a - t)) / 3;
    tabs_->setGeometry(m, tabTop, std::max(10, width() - 2 * m), std::max(10, a - m - tabTop));
    const int treeTop = menuHeight + m;
    tree_->setGeometry(m, treeTop, std::max(10, width() - 2 * m), std::max(10, tabTop - m - treeTop));
    setMinimumSize(6 * button.width(), 12 * button.height());
}

void SatelliteEdit::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!hooks_.paintHeader)
        return;
    QPainter painter(this);
    hooks_.paintHeader(this, painter);
}
