/*
 * Runs a dock bar that shows groups above the objects of the selected groups, and carries its
 * state from one run to the next. LoadSettings reads the state, Reload applies it to the filled
 * lists, and SaveSettings writes it once, at the latest from the destructor. Derived classes
 * supply the group names and the object rows; a change of group selection leads to their FillList.
 * While selecting_ is set, selection signals are ignored, so code that changes the group list
 * decides itself when to refill. The object list also builds the context menu and remembers which
 * object it acts on.
 */
#include "editors/ObjectListBar.h"

#include "model/core/ProfileStore.h"
#include "model/core/StringTable.h"
#include "ui/AppText.h"
#include "ui/EditorControls.h"
#include "ui/RowRangeSelection.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// ---- ListBarCtrl --------------------------------------------------------------------

ListBarCtrl::ListBarCtrl(QWidget* parent) : ObjectListCtrl(parent) { header()->setSortIndicatorShown(true); }

void ListBarCtrl::BeginFill()
{
    // The rows leave the list all at once; the selection goes with them.
    clearSelection();
    filling_.clear();
    // The old row count serves as a size estimate, so it has to be read before ClearRows.
    filling_.reserve(static_cast<size_t>(RowCount()));
    ClearRows();
}

void ListBarCtrl::FillRow(ObjectId id, const QStringList& texts) { filling_.push_back(ObjectListRow{texts, id}); }

void ListBarCtrl::EndFill()
{
    // One reset of the list for the whole fill, whatever its size.
    SetRows(std::move(filling_));
    // A moved-from vector may hold anything, so it is put back to empty for the next fill.
    filling_ = {};
}

void ListBarCtrl::SetUsage(ObjectId id, int referenceCount)
{
    // The shown number is one less than the count passed in: 3 shows as "2".
    if (const int row = RowOf(id); row >= 0)
        SetRowText(row, UsageColumn(), QString::number(referenceCount - 1));
}

std::string ListBarCtrl::SelectionText() const
{
    const std::vector<ObjectId> ids = SelectedIds();
    return FormatSelectedIds(std::vector<uint32_t>(ids.begin(), ids.end()));
}

void ListBarCtrl::RestoreSelection(const std::string& text)
{
    std::vector<int> rows;
    // Ids that no longer have a row are passed over, so a remembered object that has gone does not
    // disturb the rest.
    for (const uint32_t id : ParseSelectedIds(text))
        if (const int row = RowOf(id); row >= 0)
            rows.push_back(row);
    // One selection change for the whole of it, whatever its size.
    const QItemSelection selection = RowRangeSelection(*model(), std::move(rows));
    // Select adds to the current selection and clears nothing; rows already selected stay so.
    if (!selection.isEmpty() && selectionModel())
        selectionModel()->select(selection, QItemSelectionModel::Select);
}

int ListBarCtrl::TopIndex() const
{
    // A point just inside the viewport's corner hits the top row even when it is partly scrolled
    // off. An empty list has no row there and gives 0.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int ListBarCtrl::CountPerPage() const
{
    // Row 0's height stands for every row, and the division drops a partly shown one: 100 pixels
    // at 18 a row count as 5. Without rows there is no height to divide by, so the result is 0.
    const int rowHeight = RowCount() > 0 ? RowRect(0).height() : 0;
    return rowHeight > 0 ? viewport()->height() / rowHeight : 0;
}

void ListBarCtrl::EnsureVisible(int row)
{
    // Must come before the clamp, whose upper limit would be -1 in an empty list, below its lower
    // limit.
    if (RowCount() == 0)
        return;
    ScrollToRow(std::clamp(row, 0, RowCount() - 1), QAbstractItemView::EnsureVisible);
}

std::unique_ptr<QMenu> ListBarCtrl::MakeContextMenu(ObjectId id)
{
    const QString name = ContextName(id);
    if (name.isEmpty())
        return nullptr;
    // Set before the commands are added, because RunContextCommand gets just the command number
    // and takes the object from here. An object without a name leaves the previous one in place.
    contextObject_ = id;
    auto menu = std::make_unique<QMenu>(this);
    QAction* title = menu->addAction(name);
    title->setEnabled(false);
    menu->addSeparator();
    AddContextCommands(*menu, id);
    connect(menu.get(), &QMenu::triggered, this, [this](QAction* action) {
        // Entries run by the integer in their data; an action without data does nothing here.
        if (action->data().isValid())
            RunContextCommand(action->data().toInt());
    });
    return menu;
}

void ListBarCtrl::mousePressEvent(QMouseEvent* event)
{
    // A right press on an object's row keeps the selection: the menu that
    // follows acts on that row alone.
    if (event->button() == Qt::RightButton) {
        const int row = RowAt(event->position().toPoint());
        if (row >= 0 && !ContextName(IdOfRow(row)).isEmpty()) {
            event->accept();
            return;
        }
    }
    ObjectListCtrl::mousePressEvent(event);
}

void ListBarCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    int row = -1;
    QPoint at = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: the current row, below its name.
        row = CurrentRow();
        if (row >= 0)
            at = RowRect(row).bottomLeft();
    } else {
        row = RowAt(at);
    }
    std::unique_ptr<QMenu> menu = row >= 0 ? MakeContextMenu(IdOfRow(row)) : nullptr;
    // No row, or an object without a name, leaves the event to the base class.
    if (!menu) {
        ObjectListCtrl::contextMenuEvent(event);
        return;
    }
    event->accept();
    // exec returns once the menu has closed, so the local pointer keeps the menu alive for as long
    // as it is needed.
    menu->exec(viewport()->mapToGlobal(at));
}

QString ListBarMenuText(int textId)
{
    QString text = QString::fromUtf8(LoadStringText(textId));
    // Looks for the last parenthesis, so earlier ones stay in the label. In "&Copy (Ctrl^C)" the
    // left part is trimmed to "&Copy", chopped removes the closing parenthesis, and "^" becomes
    // "+", giving "&Copy", a tab and "Ctrl+C".
    const int open = text.lastIndexOf(QLatin1Char('('));
    if (open > 0 && text.endsWith(QLatin1Char(')')))
        text = text.left(open).trimmed() + QLatin1Char('\t') +
               text.mid(open + 1).chopped(1).replace(QLatin1Char('^'), QLatin1Char('+'));
    return text;
}

// ---- ObjectListDialogBar -----------------------------------------------------------

ObjectListDialogBar::ObjectListDialogBar(ProfileStore& profile, std::string section, const char* helpTopic,
                                         int splitDivisor, int titleId, GroupListBox* groups, ListBarCtrl* list,
                                         QWidget* parent)
    : CSkyvaneDialogBar(parent), profile_(profile), section_(std::move(section)), helpTopic_(helpTopic),
      splitDivisor_(splitDivisor), groups_(groups), list_(list)
{
    setWindowTitle(QString::fromUtf8(LoadStringText(titleId)));
    // The group list is what the bar's title names.
    groups_->setAccessibleName(AccessibleText(titleId));
    contents_ = new QWidget(this);
    groups_->setParent(contents_);
    list_->setParent(contents_);
    setWidget(contents_);
    // The contents are watched for size changes, the two lists for the help key.
    contents_->installEventFilter(this);
    groups_->installEventFilter(this);
    list_->installEventFilter(this);
    connect(groups_, &QListWidget::itemSelectionChanged, this, &ObjectListDialogBar::OnGroupSelectionChanged);
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        list_->SetSortColumn(column);
        list_->Sort();
    });
}

// The lists are children of the bar's contents, which QWidget's destructor deletes after this
// body, so CurrentState can still read them.
ObjectListDialogBar::~ObjectListDialogBar() { SaveSettings(); }

void ObjectListDialogBar::LoadSettings()
{
    // Until the user sizes it: the object list's columns side by side.
    const int columns = list_->PreferredColumnsWidth();
    const int f = std::max(2, style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this));
    const int scroll = list_->verticalScrollBar()->sizeHint().width();
    // The width adds up the columns, the scroll bar, LayOut's margins of 2 * f on each side, the
    // list's own frame and 3 pixels. Columns of 300, a scroll bar of 16, f = 2 and a frame of 1
    // give 329.
    SetDefaultBarSize(QSize(std::max(260, columns + scroll + 4 * f + 2 * list_->frameWidth() + 3), 360));
    // The list must have its columns by now, since their number decides whether the stored sort
    // column is kept.
    state_.Load(profile_, section_, list_->ColumnCount());
    ReadSizeAndStyle(profile_, section_);
}

ListBarState ObjectListDialogBar::CurrentState() const
{
    // Lists never filled show nothing of what was remembered: keep it (a
    // start that ends before the bars are filled must not wipe it).
    if (!reloaded_)
        return state_;
    ListBarState state;
    QStringList texts = groups_->SelectedTexts();
    std::vector<std::string> lines;
    for (const QString& text : texts)
        lines.push_back(text.toStdString());
    state.groupsSelected = JoinGroupLines(lines);
    state.groupsTopIndex = groups_->TopIndex();
    state.sortColumn = list_->SortColumn();
    state.sortReverse = list_->IsDescending();
    state.selected = list_->SelectionText();
    state.topIndex = list_->TopIndex();
    state.countPerPage = list_->CountPerPage();
    return state;
}

void ObjectListDialogBar::SaveSettings()
{
    // The first call writes and later ones do nothing, so an explicit save also settles what the
    // destructor would have written.
    if (saved_)
        return;
    saved_ = true;
    CurrentState().Save(profile_, section_);
    WriteSizeAndStyle(profile_, section_);
}

bool ObjectListDialogBar::CreateBar(QMainWindow*, int, int)
{
    // The contents exist from construction on; the frame finds the bar by
    // its object name.
    LayOut();
    return true;
}

void ObjectListDialogBar::Reload()
{
    // From here on CurrentState reads the lists instead of state_. state_ keeps what LoadSettings
    // read, so a further Reload restores those same values.
    reloaded_ = true;
    FillGroups();
    {
        selecting_ = true;
        const bool selected = groups_->SelectNames(QString::fromStdString(state_.groupsSelected));
        selecting_ = false;
        // FillGroups has already filled the objects for the first item; a second fill is needed
        // just when remembered groups were selected.
        if (selected)
            FillList();
    }
    groups_->SetTopIndex(state_.groupsTopIndex);
    list_->SetSortColumn(state_.sortColumn);
    list_->SetSortReverse(state_.sortReverse);
    // Sorting comes before the scrolling below, because the remembered top row is a position in
    // the sorted list.
    list_->Sort();
    list_->RestoreSelection(state_.selected);
    // The rows a page holds depend on the list's height: lay the window out
    // first when a new bar is still waiting for its place.
    if (QWidget* top = window(); top && top->layout())
        top->layout()->activate();
    // With top row 20 and 10 rows a page this asks for row 29. A list scrolled to its start moves
    // down until 29 is its last row, which puts 20 back on top.
    list_->EnsureVisible(state_.LastVisibleIndex());
}

void ObjectListDialogBar::FillGroups()
{
    // Clearing and selecting both emit selection changes; with the flag set they cause no fill,
    // and the single FillList at the end does the work.
    selecting_ = true;
    groups_->clear();
    if (const QString pseudo = PseudoGroupText(); !pseudo.isEmpty())
        groups_->AddText(pseudo);
    for (const std::string& name : GroupNames())
        groups_->AddText(groups_->DisplayText(QString::fromStdString(name)));
    // The root sorts first.
    if (groups_->count() > 0)
        groups_->item(0)->setSelected(true);
    selecting_ = false;
    FillList();
}

void ObjectListDialogBar::DropVanishedGroups()
{
    const QString pseudo = PseudoGroupText();
    selecting_ = true;
    // Runs backwards so that removing an item does not shift the rows still to be visited.
    for (int row = groups_->count() - 1; row >= 0; --row) {
        const QString text = groups_->item(row)->text();
        if ((pseudo.isEmpty() || text != pseudo) && !HasGroup(GroupListBox::GroupName(text)))
            delete groups_->takeItem(row);
    }
    selecting_ = false;
}

void ObjectListDialogBar::AddNewGroups()
{
    const std::string root = groups_->RootName().toStdString();
    selecting_ = true;
    for (const std::string& name : GroupNames()) {
        if (name == root)
            continue;
        const QString text = groups_->DisplayText(QString::fromStdString(name));
        // Compares the text as displayed, since that is what the items hold. Existing items are
        // left alone and keep their selection, unlike in FillGroups, which starts from an empty
        // list.
        if (groups_->FindExact(text) < 0)
            groups_->AddText(text);
    }
    selecting_ = false;
}

void ObjectListDialogBar::Refresh(int kind)
{
    switch (kind) {
    case 0:
        DropVanishedGroups();
        FillList();
        break;
    case 1:
        // The objects are not refilled here, as adding items leaves the selected groups as they
        // were.
        AddNewGroups();
        break;
    case 2:
        DropVanishedGroups();
        AddNewGroups();
        FillList();
        break;
    case 3:
    case 4:
    case 5:
        FillList();
        break;
    default:
        break;
    }
}

void ObjectListDialogBar::OnGroupSelectionChanged()
{
    if (!selecting_)
        FillList();
}

bool ObjectListDialogBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == contents_ && event->type() == QEvent::Resize)
        LayOut();
    if ((watched == groups_ || watched == list_) && event->type() == QEvent::ShortcutOverride) {
        // F1 is also the main window's Help Topics shortcut, which would take
        // the key before the lists see it: here it opens the bar's own topic.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which comes
            // back through this filter and reaches HandleEditorHelpKey below.
            key->accept();
            return true;
        }
    }
    if ((watched == groups_ || watched == list_) && event->type() == QEvent::KeyPress &&
        HandleEditorHelpKey(static_cast<QKeyEvent*>(event), helpTopic_))
        return true;
    return CSkyvaneDialogBar::eventFilter(watched, event);
}

void ObjectListDialogBar::LayOut()
{
    // The lists' margin: the style's frame around a dock's contents.
    const int f = std::max(2, style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this));
    const int width = contents_->width();
    const int height = contents_->height();
    // With a height of 300, a divisor of 3 and f = 2 the split is at 100: the groups take 4 to 100
    // and the objects 104 to 296. The divisor must not be 0. In a very small bar the sizes would
    // turn negative, so they stop at 0.
    const int split = height / splitDivisor_;
    groups_->setGeometry(2 * f, 2 * f, std::max(0, width - 4 * f), std::max(0, split - 2 * f));
    list_->setGeometry(2 * f, 2 * f + split, std::max(0, width - 4 * f), std::max(0, height - 2 * f - split - 2 * f));
}
