#include "editors/EditorTree.h"

#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// Opens a plain line editor and leaves the label to the owner.
class LabelDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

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

} // namespace

EditorTree::EditorTree(EditorTreeOwner& owner, QWidget* parent) : QTreeWidget(parent), owner_(owner)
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

bool EditorTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the triggers that open an editor ask the owner first.
    if (trigger != AllEditTriggers && !(editTriggers() & trigger))
        return QTreeWidget::edit(index, trigger, event);
    QTreeWidgetItem* item = itemFromIndex(index);
    if (!item || labelEditor_ || !owner_.OnBeginLabelEdit(item))
        return false;
    editedItem_ = item;
    // The user types into what can be seen: a new group of a long tree may
    // lie below the last row shown.
    scrollTo(index);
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
    KeepLabelEditorFocus(labelEditor_);
    return true;
}

void EditorTree::KeepLabelEditorFocus(QWidget* editor)
{
    // A click gives the focus to the first widget up from the one clicked
    // that takes it, unless a widget on the way (or its proxy) holds it:
    // the scroll bars point at the label editor, so the tree stays out.
    verticalScrollBar()->setFocusProxy(editor);
    horizontalScrollBar()->setFocusProxy(editor);
}

void EditorTree::CommitLabelEditor()
{
    QWidget* editor = labelEditor_;
    if (!editor)
        return;
    commitData(editor);
    QTreeWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void EditorTree::commitData(QWidget* editor)
{
    if (!editor || editor != labelEditor_ || !editedItem_)
        return;
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString text = line ? line->text() : QString();
    QTreeWidgetItem* item = std::exchange(editedItem_, nullptr);
    // A warning box taking the focus must not commit this edit again.
    labelEditor_ = nullptr;
    KeepLabelEditorFocus(nullptr);
    owner_.OnEndLabelEdit(item, &text);
}

void EditorTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidgetItem* cancelled = editor == labelEditor_ ? std::exchange(editedItem_, nullptr) : nullptr;
    if (editor == labelEditor_) {
        labelEditor_ = nullptr;
        KeepLabelEditorFocus(nullptr);
    }
    QTreeWidget::closeEditor(editor, hint);
    if (cancelled)
        owner_.OnEndLabelEdit(cancelled, nullptr);
}

void EditorTree::startDrag(Qt::DropActions)
{
    if (QTreeWidgetItem* item = currentItem())
        owner_.OnBeginDrag(item);
}

QIcon EditorGroupIcon()
{
    return DrawnIcon(QColor(150, 110, 20), [](QPainter& painter) {
        painter.setBrush(QColor(240, 200, 80));
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawRect(QRectF(1.5, 2.5, 5, 2));
    });
}

QIcon EditorSatelliteIcon()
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

QIcon EditorObserverIcon()
{
    return DrawnIcon(QColor(30, 90, 40), [](QPainter& painter) {
        // Head and body of the figure, the pole with its flag beside it.
        painter.setBrush(QColor(80, 170, 90));
        painter.drawEllipse(QRectF(2.5, 1.5, 4, 4));
        painter.drawRect(QRectF(2.5, 6.5, 4, 5));
        painter.drawLine(QPointF(3.5, 11.5), QPointF(3.5, 15));
        painter.drawLine(QPointF(5.5, 11.5), QPointF(5.5, 15));
        painter.drawLine(QPointF(11.5, 1), QPointF(11.5, 15));
        painter.setBrush(QColor(220, 60, 50));
        painter.drawRect(QRectF(11.5, 1.5, 4, 3));
    });
}

QIcon EditorHorizonMaskIcon()
{
    return DrawnIcon(QColor(40, 60, 40), [](QPainter& painter) {
        // Sky, then the ground below the mask's line, as the editor's graph fills it.
        painter.setBrush(QColor(150, 200, 240));
        painter.drawRect(QRectF(0.5, 0.5, 15, 15));
        painter.setBrush(QColor(90, 140, 70));
        const QPointF hills[] = {{0.5, 15.5}, {0.5, 10}, {4, 5}, {7, 9}, {10, 3.5}, {15.5, 11}, {15.5, 15.5}};
        painter.drawPolygon(hills, 7);
    });
}

void SendEditorKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

bool EditorEventChain::Repeats(QObject* watched, const QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event == lastEvent_ && event->type() == lastEventType_ && lastWatched_ &&
        widget->isAncestorOf(lastWatched_)) {
        lastWatched_ = widget;
        return true;
    }
    lastEvent_ = event;
    lastEventType_ = event->type();
    lastWatched_ = widget;
    return false;
}

bool SaveEditorFiles(const std::vector<EditorSaveStep>& steps, int failureTextId)
{
    bool written = true;
    for (const EditorSaveStep& step : steps) {
        if (!step.owner || step.save(step.owner))
            continue;
        written = false;
        const std::string path = UserDataFolder() + step.fileName;
        ReportError(FormatStringId(failureTextId, path.c_str()));
    }
    return written;
}
