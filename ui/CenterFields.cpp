/*
 * Lets a line edit that stands for a view's centre take an object by drop or paste, and give its
 * own out by copy or drag. EditDropTarget filters the field's drag events, turns their MIME data
 * into ClipboardData and hands accepted formats to its receiver. EditCopyTarget is a read-only
 * edit that leans on such a target: it reads the centre through the target's view and pastes
 * through the target's Drop. Without a target it neither offers nor takes an object. Its kind
 * decides how much of QLineEdit's own key, mouse and menu handling remains.
 */
#include "ui/CenterFields.h"

#include "ui/ClipboardMime.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <string>

namespace {

constexpr ClipboardFormat kTrackableFormats[] = {ClipboardFormat::Satellite, ClipboardFormat::SatelliteInstance,
                                                 ClipboardFormat::SpiceBody, ClipboardFormat::SpiceBodyInstance};
constexpr ClipboardFormat kObserverFormats[] = {ClipboardFormat::Observer, ClipboardFormat::ObserverInstance,
                                                ClipboardFormat::ObserverDatabase};

template <size_t N>
bool OffersAny(const ClipboardData& data, const ClipboardFormat (&formats)[N])
{
    for (const ClipboardFormat format : formats)
        if (data.Has(format))
            return true;
    return false;
}

} // namespace

EditDropTarget::EditDropTarget(QObject* parent) : QObject(parent) {}

void EditDropTarget::Register(QLineEdit* field)
{
    // Qt delivers drag events only to a widget that accepts drops; the filter then sees them
    // before the field does.
    field->setAcceptDrops(true);
    field->installEventFilter(this);
}

bool EditDropTarget::AcceptsData(const ClipboardData& data) const
{
    return (acceptTrackables_ && OffersAny(data, kTrackableFormats)) ||
           (acceptObservers_ && OffersAny(data, kObserverFormats));
}

bool EditDropTarget::Drop(const ClipboardData& data)
{
    // Stays false when there is no receiver or it refuses the data, and OnCenterDropped is then
    // not called.
    bool result = false;
    if (acceptTrackables_ && OffersAny(data, kTrackableFormats))
        result = receiver_ && receiver_->OnDropOnCenterBar(data, controlId_);
    if (acceptObservers_ && OffersAny(data, kObserverFormats) && receiver_)
        result = receiver_->OnDropObserverOnCenterBar(data, controlId_);
    if (result && receiver_)
        receiver_->OnCenterDropped();
    return result;
}

bool EditDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (AcceptsData(FromMimeData(drag->mimeData()))) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Answering true in each drag case keeps the event from QLineEdit, whose own handling
        // would treat the drop as text.
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const ClipboardData data = FromMimeData(drop->mimeData());
        if (AcceptsData(data)) {
            drop->setDropAction(Qt::CopyAction);
            // The event is accepted for its format alone, before the receiver has its say; Drop's
            // answer does not change that.
            drop->accept();
            Drop(data);
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

EditCopyTarget::EditCopyTarget(Kind kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    setReadOnly(true);
    // Turns off the edit's own dragging of selected text; mouseMoveEvent starts an object drag
    // instead.
    setDragEnabled(false);
}

bool EditCopyTarget::FillDataSource(ClipboardData& data) const
{
    if (!dropTarget_ || !dropTarget_->View())
        return false;
    const ViewCenter& center = dropTarget_->View()->FieldCenter();
    // Trackables come first: a field that accepts both kinds offers its satellite or body and
    // never gets to the observer.
    if (dropTarget_->AcceptsTrackables()) {
        const ObjectId id = center.GetObjectId();
        const std::string text = std::to_string(GetIdIndex(id));
        if (IsSatelliteId(id))
            return PutTextOnDataSource(data, ClipboardFormat::Satellite, text);
        if (IsSPICEBodyId(id))
            return PutTextOnDataSource(data, ClipboardFormat::SpiceBody, text);
        return false;
    }
    if (dropTarget_->AcceptsObservers()) {
        // A centre without a database observer has nothing to offer; its
        // all-ones identifier is no observer.
        const ObjectId id = center.GetObserverId();
        if (!IsObserverId(id))
            return false;
        return PutTextOnDataSource(data, ClipboardFormat::Observer, std::to_string(GetIdIndex(id)));
    }
    return false;
}

bool EditCopyTarget::CopyToClipboard() const
{
    ClipboardData data;
    if (!FillDataSource(data))
        return false;
    // The clipboard takes ownership of the MIME data, hence the release.
    QApplication::clipboard()->setMimeData(ToMimeData(data).release());
    return true;
}

bool EditCopyTarget::PasteFromClipboard()
{
    if (!dropTarget_)
        return false;
    // Pasting takes the same path as a drop, so the target's accepted formats limit it too.
    return dropTarget_->Drop(FromMimeData(QApplication::clipboard()->mimeData()));
}

void EditCopyTarget::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    if (control && event->key() == Qt::Key_C) {
        const bool copied = CopyToClipboard();
        // The settings field lets the edit copy its selected text, but only
        // when the object was not copied: that text would replace it.
        if (kind_ == Kind::SettingsField && !copied)
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    if (control && event->key() == Qt::Key_V) {
        PasteFromClipboard();
        // The settings field passes the key on whether or not the paste was taken; being
        // read-only, the edit inserts no text itself.
        if (kind_ == Kind::SettingsField)
            QLineEdit::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditCopyTarget::mousePressEvent(QMouseEvent* event)
{
    // Accepting the right press here keeps it from both the edit and the parent widget.
    if (kind_ == Kind::ViewField && event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPosition_ = event->position().toPoint();
    }
    QLineEdit::mousePressEvent(event);
}

void EditCopyTarget::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: with a start distance of 10, a move from (5,5) to
    // (11,9) is 6 + 4 and begins the drag.
    if (kind_ == Kind::ViewField && pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the data is asked for, so each press makes one attempt; with nothing to
        // offer, this and later moves go to the edit.
        pressed_ = false;
        ClipboardData data;
        if (FillDataSource(data)) {
            auto* drag = new QDrag(this);
            // The drag owns the MIME data from here on. exec returns only when the drag has ended.
            drag->setMimeData(ToMimeData(data).release());
            drag->exec(Qt::CopyAction);
            return;
        }
    }
    QLineEdit::mouseMoveEvent(event);
}

void EditCopyTarget::contextMenuEvent(QContextMenuEvent* event)
{
    if (kind_ == Kind::ViewField) {
        // An ignored menu event would travel on to the parent widget; accepting it means no menu
        // opens from this field.
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}
