/*
 * Handles what the projection views share: marker size offsets, pointer drags, overlay commands
 * and the sub-solar point. An offset goes from the property page's edits through
 * ReadSymbolSizeControls into editedSymbolSizes_, clamped on the way, and from there to the
 * document or back into the edits. These functions touch the edited offsets under the worker's
 * group lock, because the worker commits them for its drawing. AddSizeMeanings puts notes on the
 * page that turn an offset into the size it gives in the current window.
 */
#include "views/graphics/ViewProjection.h"

#include "model/astro/GeodeticPosition.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "ui/ControlRows.h"
#include "views/framework/output/FontSettings.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>

int ScaleSymbolSize(long long base, int width)
{
    // A base that the clamp leaves at 5 on a width of 1000 gives 5 + 2000 / 800 = 7, the division
    // dropping the fraction. The product is made in long long so that no width can overflow it,
    // and a negative width adds nothing.
    const long long size = ClampSymbolSize(base) + 2LL * std::max(width, 0) / 800;
    return static_cast<int>(std::max<long long>(size, 1));
}

namespace {

// The label follows its edit and the window each time it shows.
class SizeMeaningLabel final : public QLabel {
public:
    // The edit must not be null: its parent widget becomes the label's parent and so its owner.
    SizeMeaningLabel(QLineEdit* edit, std::function<QString(int)> meaning)
        : QLabel(edit->parentWidget()), edit_(edit), meaning_(std::move(meaning))
    {
        setObjectName(QStringLiteral("sizeMeaning") + edit->objectName());
        setEnabled(false); // a note, not a control
        // With the label as receiver, Qt drops the connection when the label is destroyed.
        connect(edit, &QLineEdit::textChanged, this, &SizeMeaningLabel::Refresh);
        Refresh();
    }
    void Refresh()
    {
        bool ok = false;
        const int value = edit_ ? edit_->text().toInt(&ok) : 0;
        // An empty edit counts as 0 and gets the default's text. Other text that is no whole
        // number, such as a lone minus sign while typing, blanks the note.
        setText(ok || (edit_ && edit_->text().isEmpty()) ? meaning_(ok ? value : 0) : QString());
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The window may have changed size while the page was hidden, and no edit signal would
        // report that.
        Refresh();
        QLabel::showEvent(event);
    }

private:
    // Becomes null if the edit is destroyed first; Refresh then blanks the note.
    QPointer<QLineEdit> edit_;
    std::function<QString(int)> meaning_;
};

// Places the label after the edit and the spin buttons that follow it.
void PlaceAfter(QLineEdit* edit, QLabel* label)
{
    int index = -1;
    QLayout* layout = HoldingLayout(edit, index);
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        // With the edit at index 2 and a spin button at 3 the label goes in at 4; with another
        // label or edit at 3 it goes in at 3.
        int at = index + 1;
        // Spin buttons sit right after their edit.
        if (at < box->count() && box->itemAt(at)->widget() && !qobject_cast<QLabel*>(box->itemAt(at)->widget()) &&
            !qobject_cast<QLineEdit*>(box->itemAt(at)->widget()))
            ++at;
        box->insertWidget(at, label);
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // The search starts right of the edit's last column and steps over occupied cells, so the
        // row's other widgets keep their places.
        int free = column + columnSpan;
        while (grid->itemAtPosition(row, free))
            ++free;
        grid->addWidget(label, row, free);
    } else {
        // Neither kind of layout holds the edit; a label left here would lie unplaced over its
        // parent. The pointer is dead for the caller afterwards.
        delete label;
    }
}

QString SizeText(int zeroId, int otherId, int offset, int size)
{
    return QString::fromStdString(FormatStringId(offset == 0 ? zeroId : otherId, size));
}

} // namespace

void AddSizeMeanings(ViewPropertyPage& page, ViewBase& view)
{
    // The notes' functions may run after the view is gone, so they hold a guarded pointer and then
    // reckon with an empty window.
    const QPointer<ViewBase> shown(&view);
    if (auto* font = page.Control<QLineEdit>(ViewFont::kSizeEditId); font && font->isEnabled()) {
        PlaceAfter(font, new SizeMeaningLabel(font, [shown](int offset) {
                       FontSettings settings;
                       settings.size = offset;
                       const int points = ViewFont::ScaledFontSize(settings, shown ? shown->rect() : QRect());
                       return SizeText(IDS_PAGE_SIZE_DEFAULT_POINTS, IDS_PAGE_SIZE_POINTS, offset, points);
                   }));
    }
    for (int id : {ViewProjection::kSatelliteSymbolSizeEdit, ViewProjection::kObserverSymbolSizeEdit}) {
        if (auto* symbol = page.Control<QLineEdit>(id)) {
            PlaceAfter(symbol, new SizeMeaningLabel(symbol, [shown](int offset) {
                           // ScaleSymbolSize gives a half-size, so 7 is shown as 14 pixels across.
                           const int pixels = 2 * ScaleSymbolSize(offset, shown ? shown->width() : 0);
                           return SizeText(IDS_PAGE_SIZE_DEFAULT_PIXELS, IDS_PAGE_SIZE_PIXELS, offset, pixels);
                       }));
        }
    }
}

ViewProjection::ViewProjection(QWidget* parent) : ViewBase(parent) {}

bool ViewProjection::ExecuteCommand(const QString& arguments, QString& reply)
{
    // Any outcome but success hands the unchanged text to the base; on success the reply is not
    // written here.
    if (overlays_.Execute(arguments.toStdString()) == MapOverlays::Outcome::Succeeded)
        return true;
    return ViewBase::ExecuteCommand(arguments, reply);
}

SymbolSizeOffsets ViewProjection::EditedSymbolSizes() const
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    return editedSymbolSizes_;
}

void ViewProjection::SetEditedSymbolSizes(const SymbolSizeOffsets& sizes)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    editedSymbolSizes_.satelliteSymbolSize = ClampSymbolSize(sizes.satelliteSymbolSize);
    editedSymbolSizes_.observerSymbolSize = ClampSymbolSize(sizes.observerSymbolSize);
}

namespace {

// Edits are found by their control id written in decimal as the object name. Null when the view
// has no own page or the page lacks that edit.
QLineEdit* OwnPageEdit(ViewBase& view, int id)
{
    ViewPropertyPage* page = view.GetOwnPage();
    return page ? page->findChild<QLineEdit*>(QString::number(id)) : nullptr;
}

// Text that already reads as the value stays, since setText would move the cursor and drop the
// undo history.
void SetEditNumber(QLineEdit* edit, int value)
{
    // An empty edit reads as 0 but must still show the value.
    if (edit && (edit->text().isEmpty() || CStrToL(edit->text().toStdString().c_str()) != value))
        edit->setText(QString::number(value));
}

} // namespace

void ViewProjection::SetSatelliteSymbolSizeControl(const SymbolSizeOffsets& sizes)
{
    SetEditNumber(OwnPageEdit(*this, kSatelliteSymbolSizeEdit), sizes.satelliteSymbolSize);
}

void ViewProjection::SetObserverSymbolSizeControl(const SymbolSizeOffsets& sizes)
{
    SetEditNumber(OwnPageEdit(*this, kObserverSymbolSizeEdit), sizes.observerSymbolSize);
}

void ViewProjection::ReadSymbolSizeControls()
{
    // Starting from the stored offsets keeps the value of an edit the page does not have. This
    // call and the final one each take the group lock themselves.
    SymbolSizeOffsets sizes = EditedSymbolSizes();
    if (QLineEdit* e = OwnPageEdit(*this, kSatelliteSymbolSizeEdit))
        sizes.satelliteSymbolSize = ClampSymbolSize(CStrToL(e->text().toStdString().c_str()));
    if (QLineEdit* e = OwnPageEdit(*this, kObserverSymbolSizeEdit))
        sizes.observerSymbolSize = ClampSymbolSize(CStrToL(e->text().toStdString().c_str()));
    SetEditedSymbolSizes(sizes);
}

void ViewProjection::SaveProjectionProperties(pugi::xml_node& properties)
{
    {
        // The lock covers the sizes here and the centre at the end; the time offset and the font
        // are saved between the two, outside it.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        SetAttributeInt(properties, "SYMBOL_SIZE_SATELLITES", editedSymbolSizes_.satelliteSymbolSize);
        SetAttributeInt(properties, "SYMBOL_SIZE_OBSERVERS", editedSymbolSizes_.observerSymbolSize);
    }
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
    std::lock_guard lock(HandOver().Worker().GroupLock());
    EditedCenter().WriteXml(properties);
}

void ViewProjection::LoadProjectionProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        int size = 0;
        // A missing attribute keeps the offset the view already has; one that is read is clamped
        // like typed input.
        if (GetAttributeInt(properties, "SYMBOL_SIZE_SATELLITES", size))
            editedSymbolSizes_.satelliteSymbolSize = ClampSymbolSize(size);
        if (GetAttributeInt(properties, "SYMBOL_SIZE_OBSERVERS", size))
            editedSymbolSizes_.observerSymbolSize = ClampSymbolSize(size);
    }
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
    std::lock_guard lock(HandOver().Worker().GroupLock());
    EditedCenter().ReadXml(properties);
}

bool ViewProjection::SubSolarPoint(double julianDate, double& lonDeg, double& latDeg) const
{
    SPICEBodyCatalog* bodies = CurrentViewServices().Bodies();
    SPICEBodySun* sun = bodies ? bodies->GetSun() : nullptr;
    GeodeticPosition position;
    if (!sun || !sun->GetGeodeticPosition(julianDate, position))
        return false;
    lonDeg = position.GetLongitudeDeg();
    latDeg = position.GetLatitudeDeg();
    // The outputs are already written at this point, so they count only when the result is true.
    return std::isfinite(lonDeg) && std::isfinite(latDeg);
}

void ViewProjection::PointerMoved(const QPoint& point, bool leftButton)
{
    OnHover(point);
    if (!leftButton) {
        dragging_ = false;
    } else {
        // The object drag starts only on the first move with the button down, so passing over an
        // object while dragging the view does not pick it up. Without a current object, moves to
        // (10, 10) and then (14, 10) call OnDrag with those two points; the first move counts too
        // if an earlier position is known.
        const ObjectId current = Objects().CurrentObjectId();
        if (current != kNoObjectId && !dragging_)
            StartObjectDrag(current);
        else if (lastCursorPosition_.x() >= 0)
            OnDrag(lastCursorPosition_, point);
        dragging_ = true;
    }
    lastCursorPosition_ = point;
}

void ViewProjection::PointerLeft()
{
    CurrentGraphicServices().SetStatusText(QString());
    // A negative x makes PointerMoved skip OnDrag once on return, so the view does not jump by the
    // distance covered outside.
    lastCursorPosition_ = QPoint(-1, -1);
}
