/*
 * Edits horizon masks, which are lists of azimuth and elevation points, in a dialog with a name
 * list above a graph. Selecting a mask copies its points into entries_; mouse and keys change that
 * copy, and OnApply writes it back to the shared collection and posts messages to the frame and
 * the views. While pending_ is set, the event filter keeps the list selection where it is. The
 * graph draws into a buffer through Render, and the hot entry, the point under work, is painted on
 * top. Changes to the collection are written to file when the dialog closes or is destroyed.
 */
#include "editors/masks/HorizonMaskEdit.h"

#include "editors/EditorTree.h"
#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/observers/HorizonMaskCollection.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {
constexpr const char* kHelpTopic = "HorizonMasks.htm";

// A key that types a character (a list searches its rows by those).
bool IsTypedText(const QKeyEvent* key)
{
    const QString text = key->text();
    // A plain "m" counts; Ctrl+M does not, nor does an arrow key, whose text is empty, nor Return,
    // whose character does not print.
    return !text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

QString Degrees(double value)
{
    char text[32];
    // One decimal: 5 becomes "5.0" and 123.44 becomes "123.4".
    std::snprintf(text, sizeof text, "%2.1f", value);
    return QString::fromLatin1(text);
}
}

// --- HorizonMaskGraph ---------------------------------------------------------------

HorizonMaskGraph::HorizonMaskGraph(HorizonMaskEdit& owner) : QWidget(&owner), owner_(owner)
{
    setCursor(Qt::CrossCursor);
    // Without tracking, Qt sends move events just while a button is down, and the hot entry could
    // not follow a hovering pointer.
    setMouseTracking(true);
    setMinimumSize(200, 100);
}

// The margins come from the font: three digits at the sides for labels up to 360, one text line
// above and below. With 21 pixels for "888" and a text height of 15, a widget of 300 by 150 gives
// left 21, top 15, right 279 and bottom 135. The maxima keep right and bottom from falling below
// left and top in a tiny widget.
MaskGraphRect HorizonMaskGraph::Plot() const
{
    const QFontMetrics metrics(font());
    const int side = metrics.horizontalAdvance(QStringLiteral("888"));
    const int top = metrics.height();
    return {side, top, std::max(side, width() - side), std::max(top, height() - top)};
}

// Redraws the buffer from the owner's entries and scale. It does not repaint the widget: callers
// follow it with update(), except resizeEvent, where Qt repaints by itself.
void HorizonMaskGraph::Render()
{
    if (size().isEmpty())
        return;
    // The buffer is kept between calls and made anew when the size differs. The fill below covers
    // it entirely, so nothing of the last drawing remains.
    if (buffer_.size() != size())
        buffer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    const QPalette& colors = palette();
    QPainter painter(&buffer_);
    painter.fillRect(buffer_.rect(), colors.color(QPalette::Button));
    const MaskGraphRect plot = Plot();
    const QRect plotRect(QPoint(plot.left, plot.top), QPoint(plot.right, plot.bottom));
    const int scale = owner_.Scale();
    const auto outline = MaskOutline(owner_.Entries(), plot, scale);
    if (!outline.empty()) {
        QPolygon polygon;
        polygon.reserve(static_cast<int>(outline.size()));
        for (const auto& p : outline)
            polygon << QPoint(p.x, p.y);
        painter.save();
        // QRect counts both corner pixels as inside, and drawRect puts the right and bottom lines
        // one pixel further out. The clip is widened by that pixel, so the filled area reaches the
        // frame.
        painter.setClipRect(plotRect.adjusted(0, 0, 1, 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.color(QPalette::ButtonText));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
        // Ends the clip, which would otherwise cut off the labels drawn outside the plot.
        painter.restore();
    }
    // Axes, labels and grid.
    painter.setPen(colors.color(QPalette::Link));
    painter.drawRect(plotRect);
    const QFontMetrics metrics(font());
    const int digit = metrics.horizontalAdvance(QLatin1Char('8'));
    const int textHeight = metrics.height();
    // With digits 7 pixels wide, a plot narrower than 315 pixels is labelled at every 90 degrees,
    // giving 5 labels, and a wider one at every 30, giving 13. Both steps land on the compass
    // points tested below.
    const int azimuthStep = plot.Width() < 45 * digit ? 90 : 30;
    for (int azimuth = 0; azimuth <= 360; azimuth += azimuthStep) {
        const int x = MapToGraph(0, azimuth, plot, scale)->x;
        const QString number = QString::number(azimuth);
        const int numberWidth = metrics.horizontalAdvance(number);
        painter.drawText(QRect(x - numberWidth / 2, plot.bottom + textHeight / 6, numberWidth, textHeight),
                         Qt::AlignCenter, number);
        QString compass;
        if (azimuth == 0 || azimuth == 360)
            compass = Text(IDS_MASK_NORTH);
        else if (azimuth == 90)
            compass = Text(IDS_MASK_EAST);
        else if (azimuth == 180)
            compass = Text(IDS_OBSERVER_SOUTH);
        else if (azimuth == 270)
            compass = Text(IDS_OBSERVER_WEST);
        if (!compass.isEmpty()) {
            const int w = metrics.horizontalAdvance(compass);
            painter.drawText(QRect(x - w / 2, plot.top - textHeight - textHeight / 6, w, textHeight), Qt::AlignCenter,
                             compass);
        }
        // The lines at 0 and 360 are left out because the frame already stands there.
        if (azimuth > 0 && azimuth < 360)
            painter.drawLine(x, plot.top, x, plot.bottom);
    }
    const double step = ElevationLabelStep(scale);
    // Each value is computed as i * step and not by adding up, so rounding errors do not pile up.
    // With a step of 5 and a scale of 20, the labels are 0, 5, 10, 15 and 20, and grid lines go to
    // 5, 10 and 15.
    for (int i = 0;; ++i) {
        const double elevation = i * step;
        if (elevation > scale)
            break;
        const auto p = MapToGraph(elevation, 0, plot, scale);
        // Also ends the loop when a value has no place on the graph.
        if (!p)
            break;
        const QString value = QString::asprintf("%g", elevation);
        const int w = metrics.horizontalAdvance(value);
        painter.drawText(QRect(plot.left - digit / 2 - w, p->y - textHeight / 2, w, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, value);
        painter.drawText(QRect(plot.right + digit / 2, p->y - textHeight / 2, w, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter, value);
        if (elevation > 0 && elevation < scale)
            painter.drawLine(plot.left, p->y, plot.right, p->y);
    }
    painter.setPen(colors.color(QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    // Entries above the current scale are left out, since their markers would fall into the top
    // margin. Drawn after the grid, so that lines do not cross the markers.
    for (const auto& entry : owner_.Entries())
        if (const auto p = MapToGraph(entry.elevation, entry.azimuth, plot, scale); p && p->y >= plot.top)
            painter.drawRect(p->x - 2, p->y - 2, 4, 4);
}

// Copies the buffer and paints the hot entry over it in another colour. A change of hot entry
// therefore needs update() alone, without a new Render.
void HorizonMaskGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!buffer_.isNull())
        painter.drawImage(0, 0, buffer_);
    const int hot = owner_.HotEntry();
    // The index is checked against the present size, as the entries can change between two paints.
    if (hot >= 0 && hot < static_cast<int>(owner_.Entries().size())) {
        const auto& entry = owner_.Entries()[hot];
        const MaskGraphRect plot = Plot();
        if (const auto p = MapToGraph(entry.elevation, entry.azimuth, plot, owner_.Scale()); p && p->y >= plot.top) {
            painter.setPen(palette().color(QPalette::Window));
            painter.drawRect(p->x - 2, p->y - 2, 4, 4);
        }
    }
}

void HorizonMaskGraph::resizeEvent(QResizeEvent*)
{
    // paintEvent draws from the buffer alone, so the buffer has to follow the new size here.
    Render();
}

void HorizonMaskGraph::mouseMoveEvent(QMouseEvent* event)
{
    const MaskGraphRect plot = Plot();
    // The owner's mouse methods take points relative to the top left corner of the plot, not of
    // the widget.
    const QPoint p = event->position().toPoint() - QPoint(plot.left, plot.top);
    // A press on empty ground has no hot entry, so moving on with the button down goes on looking
    // for one.
    if ((event->buttons() & Qt::LeftButton) && owner_.HotEntry() >= 0)
        owner_.Drag(p);
    else
        owner_.UpdateHotEntry(p);
}

void HorizonMaskGraph::mousePressEvent(QMouseEvent* event)
{
    // Just marks the drag; the entry is moved by the mouse moves that follow.
    if (event->button() == Qt::LeftButton)
        owner_.SetDragging(true);
}

void HorizonMaskGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        owner_.SetDragging(false);
}

void HorizonMaskGraph::leaveEvent(QEvent*)
{
    // The point lies outside the plot. The coordinate text alone is refreshed; the hot entry stays
    // as it is.
    owner_.UpdateCoordinates(QPoint(-1, -1));
}

// --- MaskListCtrl -------------------------------------------------------------------

MaskListCtrl::MaskListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({Text(IDS_LIST_COLUMN_NAME)});
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
}

int MaskListCtrl::currentRow() const
{
    QTreeWidgetItem* item = currentItem();
    // -1 stands for no current row, and setCurrentRow accepts it back as "select nothing".
    return item ? indexOfTopLevelItem(item) : -1;
}

void MaskListCtrl::setCurrentRow(int row)
{
    // topLevelItem gives null for a row out of range, so such a row clears the current item.
    if (QTreeWidgetItem* item = topLevelItem(row))
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
}

QString MaskListCtrl::RowText(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

void MaskListCtrl::SetRowText(int row, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(0, text);
}

void MaskListCtrl::InsertRow(int row, const QString& text)
{
    // The tree takes ownership of the new item.
    insertTopLevelItem(row, new QTreeWidgetItem(QStringList{text}));
}

void MaskListCtrl::RemoveRow(int row)
{
    // Taking the item out hands it back to the caller, who must delete it. For a row out of range
    // that is a null pointer, and deleting it does nothing.
    delete takeTopLevelItem(row);
}

void MaskListCtrl::SortRows()
{
    // QTreeWidgetItem compares texts case-sensitively, code unit by code unit.
    sortItems(0, Qt::AscendingOrder);
}

// --- HorizonMaskEdit ----------------------------------------------------------------

HorizonMaskEdit::HorizonMaskEdit(HorizonMasks& masks, EditorHooks hooks, QWidget* parent)
    : QDialog(parent), masks_(masks), hooks_(std::move(hooks))
{
    setWindowTitle(Text(IDS_MASK_EDITOR_TITLE));
    setWindowIcon(EditorHorizonMaskIcon());
    setModal(false);
    list_ = new MaskListCtrl(this);
    list_->setAccessibleName(AccessibleText(IDS_MASK_EDITOR_TITLE));
    graph_ = new HorizonMaskGraph(*this);
    coordinates_ = new QLineEdit(this);
    coordinates_->setReadOnly(true);
    coordinates_->setAccessibleName(AccessibleText(IDS_MASK_POINTER_POSITION));
    name_ = new QLineEdit(this);
    auto* label = new QLabel(Text(IDS_MASK_NAME_LABEL), this);
    label->setBuddy(name_);
    done_ = new QPushButton(Text(IDS_MASK_DONE), this);
    cancel_ = new QPushButton(Text(IDS_MASK_CANCEL), this);
    apply_ = new QPushButton(Text(IDS_MASK_APPLY), this);
    done_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* newMenu = bar->addMenu(Text(IDS_MASK_MENU_NEW));
    AddCommand(newMenu, command_id::kHorizonMaskNew, IDS_MASK_MENU_HORIZON_MASK);
    QMenu* editMenu = bar->addMenu(Text(IDS_MASK_MENU_EDIT));
    AddCommand(editMenu, command_id::kHorizonMaskCancel, IDS_MASK_CANCEL);
    AddCommand(editMenu, command_id::kHorizonMaskApply, IDS_MASK_APPLY);
    AddCommand(editMenu, command_id::kHorizonMaskDelete, IDS_MASK_MENU_DELETE);
    editMenu->addSeparator();
    AddCommand(editMenu, command_id::kHorizonMaskZoomIn, IDS_MASK_MENU_ZOOM_IN);
    AddCommand(editMenu, command_id::kHorizonMaskZoomOut, IDS_MASK_MENU_ZOOM_OUT);
    layout->setMenuBar(bar);
    layout->addWidget(list_, 1);
    layout->addWidget(graph_, 2);
    // The label and the name take the left half, the coordinates the right.
    auto* fields = new QHBoxLayout;
    auto* named = new QHBoxLayout;
    named->addWidget(label);
    named->addWidget(name_, 1);
    fields->addLayout(named, 1);
    fields->addWidget(coordinates_, 1);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    buttons->addWidget(done_);
    layout->addLayout(buttons);

    connect(done_, &QPushButton::clicked, this, [this] { this->done(QDialog::Accepted); });
    connect(apply_, &QPushButton::clicked, this, &HorizonMaskEdit::OnApply);
    connect(cancel_, &QPushButton::clicked, this, &HorizonMaskEdit::OnCancelEdits);
    // textEdited comes from the user's typing and not from setText, so loading a mask into the
    // field does not mark edits as pending.
    connect(name_, &QLineEdit::textEdited, this, [this] { SetEditsPending(true); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // While the list is being rebuilt, changes of the current item must not load masks or
        // discard the edits at hand.
        if (loading_)
            return;
        if (!current)
            ClearEditor();
        else
            LoadMaskForEditing(current->text(0).toStdString());
    });
    // Mouse events of an item view arrive at its viewport and keys at the view itself, so both are
    // watched.
    list_->viewport()->installEventFilter(this);
    // Can still be clicked to copy its text, but Tab passes it by.
    coordinates_->setFocusPolicy(Qt::ClickFocus);
    list_->installEventFilter(this);
    for (QWidget* child : {static_cast<QWidget*>(graph_), static_cast<QWidget*>(name_),
                           static_cast<QWidget*>(coordinates_), static_cast<QWidget*>(done_),
                           static_cast<QWidget*>(cancel_), static_cast<QWidget*>(apply_)})
        child->installEventFilter(this);
    // Tab follows the controls as they stand: list, name, then the buttons
    // from left to right.
    setTabOrder(list_, name_);
    setTabOrder(name_, cancel_);
    setTabOrder(cancel_, apply_);
    setTabOrder(apply_, done_);
    // Comes after all controls exist: selecting the first mask fills the name field, the graph and
    // the button states.
    FillMaskList();
    SetEditsPending(false);
    // Small enough for a corner of the screen, large enough that the graph
    // keeps its labels apart.
    const QSize button = done_->sizeHint();
    setMinimumSize(6 * button.width(), 12 * button.height());
}

HorizonMaskEdit::~HorizonMaskEdit()
{
    // Writes what no close has written yet; after a successful save this does nothing.
    SaveIfChanged();
}

int HorizonMaskEdit::RowOf(const std::string& name) const
{
    // Compares exactly, with case, unlike SelectMask. Returns -1 for a name not in the list.
    for (int row = 0; row < list_->count(); ++row)
        if (list_->RowText(row).toStdString() == name)
            return row;
    return -1;
}

void HorizonMaskEdit::FillMaskList()
{
    // Keeps the clearing and filling below from loading masks one after another.
    loading_ = true;
    list_->clear();
    HorizonMasks::Position position;
    std::string name;
    CSharedPtr<HorizonMask> mask;
    masks_.BeginIteration(position);
    while (masks_.GetNextAssoc(position, name, mask))
        list_->InsertRow(list_->count(), QString::fromStdString(name)); // name order is ordinal order
    masks_.EndIteration();
    loading_ = false;
    // loading_ is off again here, so selecting the first row loads its mask through the signal.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    else
        ClearEditor();
}

void HorizonMaskEdit::AddNewMasksToList()
{
    // The new names are gathered first, so the list and the saved state stay untouched when there
    // are none.
    HorizonMasks::Position position;
    std::string name;
    CSharedPtr<HorizonMask> mask;
    std::vector<std::string> added;
    masks_.BeginIteration(position);
    while (masks_.GetNextAssoc(position, name, mask))
        if (RowOf(name) < 0)
            added.push_back(name);
    masks_.EndIteration();
    if (added.empty())
        return;
    loading_ = true;
    // The selection is remembered by name, because sorting moves rows: with "B" in row 0, adding
    // "A" moves it to row 1. As loading_ is set, selecting it again does not reload the mask, and
    // pending edits survive.
    const QString current = list_->RowText(list_->currentRow());
    for (const auto& n : added)
        list_->InsertRow(list_->count(), QString::fromStdString(n));
    list_->SortRows();
    if (!current.isEmpty())
        list_->setCurrentRow(RowOf(current.toStdString()));
    loading_ = false;
    collectionChanged_ = true;
    // With nothing selected before, the first mask is selected, and this time loaded.
    if (!list_->currentItem())
        list_->setCurrentRow(0);
}

void HorizonMaskEdit::LoadMaskForEditing(const std::string& name)
{
    CSharedPtr<HorizonMask> mask;
    if (masks_.Lookup(name, mask) && mask) {
        currentName_ = name;
        // Takes the points into the working copy. The mask itself does not change before OnApply.
        mask->GetEntries(entries_);
        scaleIndex_ = ChooseScaleIndex(entries_);
        name_->setEnabled(true);
        name_->setText(QString::fromStdString(name));
    }
    // The old index referred to the points of the previous mask.
    hotEntry_ = -1;
    graph_->Render();
    graph_->update();
    SetEditsPending(false);
}

void HorizonMaskEdit::ClearEditor()
{
    // Used when no mask is selected: the name field is disabled, and without entries there is
    // nothing to drag or step.
    name_->clear();
    name_->setEnabled(false);
    entries_.clear();
    currentName_.clear();
    hotEntry_ = -1;
    graph_->Render();
    graph_->update();
    SetEditsPending(false);
}

// The one place that sets pending_, so that the flag and the two buttons cannot drift apart.
void HorizonMaskEdit::SetEditsPending(bool pending)
{
    pending_ = pending;
    apply_->setEnabled(pending);
    cancel_->setEnabled(pending);
}

// The common end of an edit to the points: redraws the buffer and marks the edits as pending.
void HorizonMaskEdit::ChangeEntries(bool changed)
{
    if (!changed)
        return;
    graph_->Render();
    graph_->update();
    SetEditsPending(true);
}

bool HorizonMaskEdit::PointerOverGraph() const
{
    // Asks for the real pointer position, not the focus: HandleKey uses it to decide whether a key
    // is meant for the graph.
    return graph_->rect().contains(graph_->mapFromGlobal(QCursor::pos()));
}

QPoint HorizonMaskEdit::CursorInPlot() const
{
    const MaskGraphRect plot = graph_->Plot();
    // Relative to the plot corner, as UpdateHotEntry expects; negative in the left and top
    // margins.
    return graph_->mapFromGlobal(QCursor::pos()) - QPoint(plot.left, plot.top);
}

void HorizonMaskEdit::UpdateHotEntry(QPoint p)
{
    const MaskGraphRect plot = graph_->Plot();
    const int hot = HitTestEntry(entries_, {p.x(), p.y()}, plot.Width(), plot.Height(), Scale(), true);
    // Repaints just on a change, since this runs on each hover move. The coordinates are refreshed
    // regardless.
    if (hot != hotEntry_) {
        hotEntry_ = hot;
        graph_->update();
    }
    UpdateCoordinates(p);
}

void HorizonMaskEdit::Drag(QPoint p)
{
    if (hotEntry_ < 0 || hotEntry_ >= static_cast<int>(entries_.size()))
        return;
    const MaskGraphRect plot = graph_->Plot();
    // A pointer pulled beyond the plot keeps the entry on its edge: in a plot 258 wide, x = 300
    // becomes 258 and x = -10 becomes 0.
    const MaskGraphPoint clamped{std::clamp(p.x(), 0, plot.Width()), std::clamp(p.y(), 0, plot.Height())};
    if (const auto value = MapFromGraph(clamped, plot.Width(), plot.Height(), Scale())) {
        entries_[hotEntry_] = {static_cast<float>(value->azimuth), static_cast<float>(value->elevation)};
        ChangeEntries(true);
    }
    // Gets the raw point and not the clamped one, so the text tells where the pointer really is.
    UpdateCoordinates(p);
}

void HorizonMaskEdit::UpdateCoordinates(QPoint p)
{
    const MaskGraphRect plot = graph_->Plot();
    const auto value = MapFromGraph({p.x(), p.y()}, plot.Width(), plot.Height(), Scale());
    // A dash stands in when the pointer has no position on the graph.
    const QByteArray az = value ? Degrees(value->azimuth).toLatin1() : QByteArray("-");
    const QByteArray alt = value ? Degrees(value->elevation).toLatin1() : QByteArray("-");
    std::string text;
    // The hot entry's own values are added while hovering. During a drag the entry goes with the
    // pointer, so the short text is enough.
    if (hotEntry_ < 0 || dragging_ || hotEntry_ >= static_cast<int>(entries_.size())) {
        text = FormatStringId(IDS_MASK_COORDINATES, az.constData(), alt.constData());
    } else {
        // The byte arrays are kept in variables because the formatting call below takes bare
        // pointers into them.
        const QByteArray hotAz = Degrees(entries_[hotEntry_].azimuth).toLatin1();
        const QByteArray hotAlt = Degrees(entries_[hotEntry_].elevation).toLatin1();
        text = FormatStringId(IDS_MASK_COORDINATES_HOT, az.constData(), alt.constData(), hotAz.constData(),
                              hotAlt.constData());
    }
    coordinates_->setText(QString::fromStdString(text));
}

void HorizonMaskEdit::MoveCursorToHotEntry()
{
    if (hotEntry_ < 0 || hotEntry_ >= static_cast<int>(entries_.size()))
        return;
    const auto& entry = entries_[hotEntry_];
    // MapToGraph with the full plot rectangle yields widget coordinates, so no plot offset is
    // added. Moving the pointer along keeps the entry under it, and the next mouse move does not
    // make another entry hot.
    if (const auto p = MapToGraph(entry.elevation, entry.azimuth, graph_->Plot(), Scale()))
        QCursor::setPos(graph_->mapToGlobal(QPoint(p->x, p->y)));
}

void HorizonMaskEdit::StepHot(bool elevation, float step)
{
    // The helpers report false when nothing changed; then neither the pointer nor the pending
    // state is touched.
    const bool changed = elevation ? StepEntryElevation(entries_, hotEntry_, step)
                                   : StepEntryAzimuth(entries_, hotEntry_, step);
    if (!changed)
        return;
    MoveCursorToHotEntry();
    ChangeEntries(true);
}

void HorizonMaskEdit::SelectNeighbour(bool forward)
{
    const MaskGraphRect plot = graph_->Plot();
    // Without a hot entry the search starts from the pointer, with the last argument false where
    // hovering passes true. With one, it goes on to the next or previous index.
    if (hotEntry_ < 0) {
        const QPoint p = CursorInPlot();
        hotEntry_ = HitTestEntry(entries_, {p.x(), p.y()}, plot.Width(), plot.Height(), Scale(), false);
        if (hotEntry_ < 0)
            return;
    } else {
        hotEntry_ = NextEntryIndex(static_cast<int>(entries_.size()), hotEntry_, forward);
    }
    MoveCursorToHotEntry();
    graph_->update();
}

void HorizonMaskEdit::OnNewMask()
{
    const std::string name = FirstFreeMaskName(
        [](int n) { return FormatStringId(IDS_MASK_NEW_NAME, n); },
        [this](const std::string& candidate) { return masks_.Contains(candidate); });
    // A new mask starts with a single point at azimuth 180 and elevation 1, in the order azimuth,
    // elevation.
    CSharedPtr<HorizonMask> mask(new HorizonMask(hooks_.observers, HorizonMaskEntryList{{180.0f, 1.0f}}));
    mask->Rename(name);
    masks_.AddOrReplace(name, mask.Get());
    const int row = std::max(0, list_->currentRow());
    // Goes in above the current row, which stays current, so the editor keeps showing the same
    // mask. The list is not sorted here.
    list_->InsertRow(row, QString::fromStdString(name));
    // In a list that was empty there is no current row to keep, so the new mask is selected and
    // thereby loaded.
    if (list_->count() == 1)
        list_->setCurrentRow(0);
    if (hooks_.postToFrame)
        hooks_.postToFrame(UWM_HORIZON_MASK_ADDED, 0, 0, MessagePayload::Of(name));
    collectionChanged_ = true;
}

void HorizonMaskEdit::OnDeleteMask()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    const std::string name = list_->RowText(row).toStdString();
    CSharedPtr<HorizonMask> mask;
    // Asks just when the mask has users; an unused one is deleted without a question.
    if (masks_.Lookup(name, mask) && mask && mask->GetUserCount() > 0) {
        const std::string question =
            FormatStringId(IDS_MASK_IN_USE, name.c_str(), static_cast<int>(mask->GetUserCount()));
        if (!AskEditorYesNo(this, QString::fromStdString(question)))
            return;
    }
    // The row goes before its mask leaves the collection; nothing is pending
    // once it is gone.
    SetEditsPending(false);
    // Removing the current row makes Qt choose another one. That must not load a mask while the
    // deleted one is still in the collection.
    loading_ = true;
    list_->RemoveRow(row);
    loading_ = false;
    masks_.Remove(name);
    if (list_->count() > 0) {
        // The row that moved up takes over: deleting row 1 of 3 selects row 1 again, and deleting
        // the last row, 2, selects row 1.
        const int next = std::min(row, list_->count() - 1);
        list_->setCurrentRow(next);
        // Loaded explicitly, because Qt may already have made this row current during the removal,
        // and then no signal comes.
        LoadMaskForEditing(list_->RowText(next).toStdString());
    } else {
        ClearEditor();
    }
    if (hooks_.postToFrame)
        hooks_.postToFrame(UWM_HORIZON_MASK_DELETED, 0, 0, MessagePayload::Of(name));
    if (hooks_.postToAllViews)
        hooks_.postToAllViews(UWM_HORIZON_MASK_DELETED, 0, 0);
    collectionChanged_ = true;
}

void HorizonMaskEdit::OnApply()
{
    collectionChanged_ = true;
    const std::string newName = name_->text().toStdString();
    CSharedPtr<HorizonMask> mask;
    // A changed name takes the renaming path, an unchanged one just writes the points. With "Roof"
    // changed to "Garden", the mask found under "Roof" gets the points and the new name, is
    // entered as "Garden", and the "Roof" entry is removed.
    if (newName != currentName_) {
        if (!masks_.Lookup(currentName_, mask) || !mask) {
            SetEditsPending(false);
            return;
        }
        // A name of blanks only shows as nothing in the lists: refused as an empty one.
        const bool empty = name_->text().trimmed().isEmpty();
        if (empty || masks_.Contains(newName)) {
            ShowEditorWarning(this, Text(empty ? IDS_MASK_NAME_EMPTY : IDS_MASK_NAME_IN_USE));
            name_->setFocus();
            name_->selectAll();
            // The edits stay pending: dropping the state here would let the
            // next list click throw the edited points away unasked.
            return;
        }
        // Kept because the row lookup and the message below still need the old name after
        // currentName_ has moved on.
        const std::string oldName = currentName_;
        mask->SetEntries(entries_);
        mask->Rename(newName);
        // The same mask object is entered under the new name before the old key goes, and the
        // local pointer holds it meanwhile.
        masks_.AddOrReplace(newName, mask.Get());
        masks_.Remove(oldName);
        // The text is changed in place, so the row stays current and no reload is triggered.
        if (const int row = RowOf(oldName); row >= 0)
            list_->SetRowText(row, QString::fromStdString(newName));
        currentName_ = newName;
        if (hooks_.postToFrame)
            hooks_.postToFrame(UWM_HORIZON_MASK_RENAMED, 0, 0,
                               MessagePayload::Of(std::pair<std::string, std::string>(oldName, newName)));
    } else if (masks_.Lookup(currentName_, mask) && mask) {
        mask->SetEntries(entries_);
        if (hooks_.postToFrame)
            hooks_.postToFrame(UWM_HORIZON_MASK_CHANGED, 0, 0, MessagePayload::Of(currentName_));
    } else {
        SetEditsPending(false);
        return;
    }
    // Views get the same message after a rename as after a change of points; the frame is told
    // which of the two it was.
    if (hooks_.postToAllViews)
        hooks_.postToAllViews(UWM_HORIZON_MASK_CHANGED, 0, 0);
    SetEditsPending(false);
}

void HorizonMaskEdit::OnCancelEdits()
{
    // Fetches the points again from the mask, which still has its state from the last apply. The
    // zoom stays as it is.
    entries_.clear();
    CSharedPtr<HorizonMask> mask;
    if (masks_.Lookup(currentName_, mask) && mask)
        mask->GetEntries(entries_);
    hotEntry_ = -1;
    graph_->Render();
    graph_->update();
    SetEditsPending(false);
}

void HorizonMaskEdit::OnZoomIn()
{
    // Index 0 is the end of zooming in, and the last index of kMaskScales the end of zooming out.
    if (scaleIndex_ == 0)
        return;
    --scaleIndex_;
    // With another scale the entries lie elsewhere under a resting pointer, so the hot entry is
    // found anew. Zooming changes the view and not the points, so nothing becomes pending.
    UpdateHotEntry(CursorInPlot());
    graph_->Render();
    graph_->update();
}

void HorizonMaskEdit::OnZoomOut()
{
    if (scaleIndex_ + 1 >= static_cast<int>(kMaskScales.size()))
        return;
    ++scaleIndex_;
    UpdateHotEntry(CursorInPlot());
    graph_->Render();
    graph_->update();
}

void HorizonMaskEdit::OnDeleteEntry()
{
    if (!DeleteMaskEntry(entries_, hotEntry_))
        return;
    // Indices after the deleted entry move down by one: once entry 2 is gone, the former entry 3
    // has index 2. The old index is dropped and the entry under the pointer looked up.
    hotEntry_ = -1;
    UpdateHotEntry(CursorInPlot());
    ChangeEntries(true);
}

void HorizonMaskEdit::InsertEntry(bool after)
{
    if (!InsertMaskEntry(entries_, hotEntry_, after))
        return;
    // An insertion shifts the indices too, so the hot entry is looked up again instead of kept.
    hotEntry_ = -1;
    UpdateHotEntry(CursorInPlot());
    ChangeEntries(true);
}

void HorizonMaskEdit::SelectMask(const std::string& name)
{
    showNormal();
    raise();
    activateWindow();
    int row = -1;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->RowText(i).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) {
            row = i;
            break;
        }
    // For an unknown name, or the mask already shown, the window just comes to the front, without
    // a warning even if edits are pending.
    if (row < 0 || row == list_->currentRow())
        return;
    if (pending_) {
        ShowEditorWarning(this, Text(IDS_ACCEPT_OR_CANCEL_EDITS));
        return;
    }
    list_->setCurrentRow(row);
    list_->setFocus();
    list_->scrollToItem(list_->topLevelItem(row));
}

bool HorizonMaskEdit::RefuseSelectionChange()
{
    if (!pending_)
        return false;
    // Warns at most once in five seconds: after a warning, a refusal 3 seconds later is silent and
    // one after 6 seconds warns again. The change is refused either way.
    if (!lastRefusal_.isValid() || lastRefusal_.elapsed() > 5000) {
        lastRefusal_.start();
        ShowEditorWarning(this, Text(IDS_ACCEPT_OR_CANCEL_EDITS));
    }
    return true;
}

// Returns true when the key is used up. The meaning depends on where the pointer is: over the
// graph, keys work on entries; elsewhere Delete removes the mask and other keys are passed on,
// apart from the help key, which is tried first.
bool HorizonMaskEdit::HandleKey(QObject* watched, QKeyEvent* key)
{
    if (HandleEditorHelpKey(key, kHelpTopic))
        return true;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (!PointerOverGraph()) {
        // In the name field Delete edits the text.
        if (key->key() == Qt::Key_Delete && watched != name_) {
            OnDeleteMask();
            return true;
        }
        return false;
    }
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Azimuth steps: Shift+Left gives -1.0, Ctrl+Right 5.0 and a plain Right 0.1. With both
        // modifiers held, Shift decides.
        const float step = shift ? 1.0f : ctrl ? 5.0f : 0.1f;
        StepHot(false, key->key() == Qt::Key_Left ? -step : step);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Elevation has finer steps: 0.5 with Shift, 1.0 with Ctrl and 0.1 without either.
        const float step = shift ? 0.5f : ctrl ? 1.0f : 0.1f;
        StepHot(true, key->key() == Qt::Key_Down ? -step : step);
        return true;
    }
    case Qt::Key_Delete: OnDeleteEntry(); return true;
    case Qt::Key_A: InsertEntry(true); return true;
    case Qt::Key_B: InsertEntry(false); return true;
    case Qt::Key_N: SelectNeighbour(true); return true;
    case Qt::Key_P: SelectNeighbour(false); return true;
    case Qt::Key_I:
    // Zooming returns false, so the key also goes on to the control that has the focus.
    case Qt::Key_Plus: OnZoomIn(); return false;
    case Qt::Key_O:
    case Qt::Key_Minus: OnZoomOut(); return false;
    default: return false;
    }
}

void HorizonMaskEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys not used here keep their dialog meaning, such as Escape.
    if (!HandleKey(this, event))
        QDialog::keyPressEvent(event);
}

// Sees the events of the child controls before they do. The order matters: keys for the editor
// come first, then the guard on the list while edits are pending, and last the right button.
bool HorizonMaskEdit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool inList = watched == list_->viewport() || watched == list_;
    if (type == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        if (HandleKey(watched, press))
            return true;
        // Over the graph the letters are the graph's: the zoom keys, handed
        // on, must not also search the list for a mask of that letter.
        if (inList && PointerOverGraph() && IsTypedText(press))
            return true;
    }
    if (inList && pending_) {
        const bool click = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        bool navigation = false;
        if (type == QEvent::KeyPress) {
            const auto* press = static_cast<QKeyEvent*>(event);
            const int key = press->key();
            // Typed letters search the list and would move its selection too.
            navigation = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                         key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Space ||
                         IsTypedText(press);
        }
        if (click || navigation) {
            if (click) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                QTreeWidgetItem* item = list_->itemAt(mouse->position().toPoint());
                // A click on the row already selected changes nothing, so it is let through
                // without a warning.
                if (item == list_->currentItem())
                    return QDialog::eventFilter(watched, event);
            }
            // The event is swallowed even when the warning is held back, so the selection cannot
            // move.
            RefuseSelectionChange();
            return true;
        }
    }
    // Applies to the watched controls, not just the graph. Without a hot entry no menu appears,
    // but the press is still used up.
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ShowEntryMenu();
        return true;
    }
    // Keeps the controls from opening context menus of their own, such as that of the name field.
    if (type == QEvent::ContextMenu)
        return true;
    return QDialog::eventFilter(watched, event);
}

void HorizonMaskEdit::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!hooks_.paintHeader)
        return;
    QPainter painter(this);
    hooks_.paintHeader(this, painter);
}

// Escape arrives here too, through QDialog::reject. The base version is not called, so the
// finished, accepted and rejected signals are not sent.
void HorizonMaskEdit::done(int result)
{
    SaveIfChanged();
    hide();
    setResult(result);
}

void HorizonMaskEdit::closeEvent(QCloseEvent* event)
{
    SaveIfChanged();
    QDialog::closeEvent(event);
}

void HorizonMaskEdit::SaveIfChanged()
{
    if (!collectionChanged_)
        return;
    // The flag is cleared after a successful write, so a second call on the same way out does not
    // write again.
    if (masks_.Save()) {
        collectionChanged_ = false;
        return;
    }
    // The flag stays: the next close or the exit writes again.
    const std::string path = UserDataFolder() + HorizonMasks::kFileName;
    ReportError(FormatStringId(IDS_MASK_SAVE_FAILED, path.c_str()));
}

using namespace command_id;

void HorizonMaskEdit::AddCommand(QMenu* menu, int commandId, int textId)
{
    QAction* action = menu->addAction(Text(textId));
    // Menu entries run through OnToolCommand by their id, so a menu entry and a command from
    // elsewhere take the same path.
    connect(action, &QAction::triggered, this, [this, commandId] { OnToolCommand(commandId); });
    // Enabled as the menu opens.
    connect(menu, &QMenu::aboutToShow, action, [this, action, commandId] {
        action->setEnabled(IsToolCommandEnabled(commandId));
    });
}

void HorizonMaskEdit::ShowEntryMenu()
{
    if (hotEntry_ < 0 || hotEntry_ >= static_cast<int>(entries_.size()))
        return;
    // popup() returns at once, so the menu must outlive this method; it deletes itself when it
    // closes.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto& hot = entries_[hotEntry_];
    const int last = static_cast<int>(entries_.size()) - 1;
    QAction* remove = menu->addAction(Text(IDS_MASK_MENU_DELETE), this, [this] { OnDeleteEntry(); });
    // The last remaining entry cannot be deleted.
    remove->setEnabled(entries_.size() != 1);
    QAction* before = menu->addAction(Text(IDS_MASK_MENU_INSERT_BEFORE), this, [this] { InsertEntry(false); });
    const bool room = entries_.size() < HorizonMask::kMaxEntries;
    // Nothing can lie before a first entry at azimuth 0 nor, below, after a last entry at 360. A
    // full mask takes no more entries on either side.
    before->setEnabled(room && !(hotEntry_ == 0 && hot.azimuth == 0.0f));
    QAction* after = menu->addAction(Text(IDS_MASK_MENU_INSERT_AFTER), this, [this] { InsertEntry(true); });
    after->setEnabled(room && !(hotEntry_ == last && hot.azimuth == 360.0f));
    // The hot entry follows the pointer again once the menu is gone.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // Queued, because the menu hides before its action is triggered. An immediate update could
        // replace the hot entry that the chosen action is about to work on.
        QMetaObject::invokeMethod(this, [this] { UpdateHotEntry(CursorInPlot()); }, Qt::QueuedConnection);
    });
    menu->popup(QCursor::pos());
}

// True means that the id belongs to this editor, even if the command found nothing to do.
bool HorizonMaskEdit::OnToolCommand(int commandId)
{
    switch (commandId) {
    case kHorizonMaskNew: OnNewMask(); return true;
    case kHorizonMaskApply: OnApply(); return true;
    case kHorizonMaskCancel: OnCancelEdits(); return true;
    case kHorizonMaskDelete: OnDeleteMask(); return true;
    case kHorizonMaskInsertAfter: InsertEntry(true); return true;
    case kHorizonMaskInsertBefore: InsertEntry(false); return true;
    case kHorizonMaskDeleteEntry: OnDeleteEntry(); return true;
    case kHorizonMaskZoomIn: OnZoomIn(); return true;
    case kHorizonMaskZoomOut: OnZoomOut(); return true;
    default: return false;
    }
}

bool HorizonMaskEdit::IsToolCommandEnabled(int commandId) const
{
    switch (commandId) {
    case kHorizonMaskApply:
    case kHorizonMaskCancel: return pending_;
    // While edits are pending, a new mask or a deletion has to wait until they are applied or
    // cancelled.
    case kHorizonMaskNew:
    case kHorizonMaskDelete: return !pending_;
    // These limits match the checks in OnZoomIn and OnZoomOut: with 4 scales, zooming out is
    // offered at indices 0 to 2 and zooming in at 1 to 3.
    case kHorizonMaskZoomIn: return scaleIndex_ > 0;
    case kHorizonMaskZoomOut: return scaleIndex_ + 1 < static_cast<int>(kMaskScales.size());
    default: return true;
    }
}
