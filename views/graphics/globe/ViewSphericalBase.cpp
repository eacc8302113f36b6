/*
 * Holds the edited settings of a globe view and carries changes from the page, keys, wheel and
 * mouse towards the drawing. Input writes the edited copy under the group lock, and an angle
 * change from the keys or wheel also requests a recalculation; a commit then copies edited to
 * committed settings under the settings lock. The read-out runs the other way, from the last
 * published frame through picking functions that a derived class supplies. While fitsWholeEarth_
 * is set, window sizes choose the angle; an angle picked by the user clears it.
 */
#include "views/graphics/globe/ViewSphericalBase.h"

#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/Xml.h"
#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/globe/ViewSphericalPP.h"

#include <QCheckBox>
#include <QDrag>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Pairs a control id with the flag it shows. InitPropertyPage and ApplyPropertyPage walk the same
// table in opposite directions, so a row added here is both shown and read back; saving it needs
// its own row in the settings' key tables.
struct CheckField {
    int id;
    bool GlobeSettings::* flag;
};
constexpr CheckField kChecks[] = {
    {control_id::kShowImage, &GlobeSettings::showImage},
    {control_id::kDayNight, &GlobeSettings::dayNight},
    {control_id::kLonLat, &GlobeSettings::lonLat},
    {control_id::kBoundaries, &GlobeSettings::boundaries},
    {control_id::kCoastlines, &GlobeSettings::coastlines},
    {control_id::kInternalBoundaries, &GlobeSettings::boundariesUnitedStates},
    {control_id::kFillLand, &GlobeSettings::fillLand},
    {control_id::kFillSeas, &GlobeSettings::fillSeas},
    {control_id::kTerminator, &GlobeSettings::terminator},
};
// The same pairing for colour buttons. Whether a button is enabled is decided separately in
// InitPropertyPage, and ApplyPropertyPage reads disabled buttons too.
struct ColorField {
    int id;
    uint32_t GlobeSettings::* color;
};
constexpr ColorField kColors[] = {
    {control_id::kColorLonLat, &GlobeSettings::colorLonLat},
    {control_id::kColorBoundaries, &GlobeSettings::colorBoundaries},
    {control_id::kColorBackground, &GlobeSettings::colorBackground},
    {control_id::kColorDay, &GlobeSettings::colorDay},
    {control_id::kColorNight, &GlobeSettings::colorNight},
    {control_id::kColorLand, &GlobeSettings::colorLand},
    {control_id::kColorSeas, &GlobeSettings::colorSeas},
    {control_id::kColorTerminator, &GlobeSettings::colorTerminator},
};

} // namespace

// ---- The view ----------------------------------------------------------------------------

ViewSphericalBase::ViewSphericalBase(QWidget* parent) : ViewProjection(parent)
{
    SetCapabilities({.acceptsSatellites = true, .acceptsObservers = true, .acceptsBodies = true, .prints = true,
                     .saves = true, .records = true});
    SetCenterKinds(center_kinds::kAny);
    ResolveDefaultCenter();
    SetHelpTopic(QStringLiteral("ViewsSpherical.htm"));
    // Without a focus policy the widget would not take the keyboard focus on a click or Tab, and
    // the arrow keys would not reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Qt otherwise sends move events only while a button is held, and the read-out has to follow a
    // free pointer.
    setMouseTracking(true);
    {
        // The globe's centre always carries an altitude (10000 km by default).
        std::lock_guard lock(HandOver().Worker().GroupLock());
        EditedCenter().SetAltitudeInUse(true);
    }
    page_ = std::make_unique<ViewSphericalPP>(this);
    AddSizeMeanings(*page_, *this);
}

ViewSphericalBase::~ViewSphericalBase()
{
    // The sheet gives the page back before the page goes.
    Sheet().DestroyPropertySheet();
}

GlobeSettings ViewSphericalBase::EditedGlobeSettings() const
{
    return globeSettings_.Edited();
}

void ViewSphericalBase::SetEditedGlobeSettings(const GlobeSettings& settings)
{
    globeSettings_.SetEdited(settings);
}

GlobeSettings ViewSphericalBase::CommittedGlobeSettings() const
{
    return globeSettings_.Committed();
}

QString ViewSphericalBase::GetTitlePrefix() const
{
    return Text(IDS_VIEW_SPHERICAL_TITLE);
}

void ViewSphericalBase::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child("ViewSpherical");
    SaveBaseElements(element);
}

std::shared_ptr<const GlobeFrame> ViewSphericalBase::CurrentFrame() const
{
    // The result is null both before the first frame and when the current result is not a
    // GlobeFrame. The shared pointer keeps the frame alive for the caller even if a newer one
    // replaces it meanwhile.
    return std::dynamic_pointer_cast<const GlobeFrame>(HandOver().CurrentResult());
}

// CommitEditedSettings calls this while already holding the settings lock, so the mutex must be
// one that the same thread can lock twice. Taking it here as well lets the method be called on its
// own.
void ViewSphericalBase::CommitViewSettings()
{
    std::lock_guard lock(HandOver().SettingsLock());
    globeSettings_.Commit();
    CommitSymbolSizes();
}

void ViewSphericalBase::CommitEditedSettings()
{
    // Held across both commits, so that a reader under the same lock cannot see new projection
    // settings beside old globe settings.
    std::lock_guard lock(HandOver().SettingsLock());
    ViewProjection::CommitEditedSettings();
    CommitViewSettings();
}

// The edited copy is what gets saved, so a change that has not been committed yet still reaches
// the document.
void ViewSphericalBase::SaveProperties(pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        globeSettings_.edited.Save(properties);
    }
    SaveProjectionProperties(properties);
}

void ViewSphericalBase::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        globeSettings_.edited.Load(properties);
    }
    // This has to run before the altitude flag is set below; in the other order a loaded centre
    // could switch the flag off again.
    LoadProjectionProperties(properties);
    // The globe's centre has an altitude, whatever the document says.
    std::lock_guard lock(HandOver().Worker().GroupLock());
    EditedCenter().SetAltitudeInUse(true);
}

// ---- Page ----------------------------------------------------------------------------------

ViewPropertyPage* ViewSphericalBase::GetOwnPage()
{
    return page_.get();
}

void ViewSphericalBase::RefreshZoomControl()
{
    if (!page_)
        return;
    auto* edit = page_->Control<QLineEdit>(ViewSphericalPP::kViewAngleEdit);
    if (!edit)
        return;
    const int angle = EditedGlobeSettings().viewAngle;
    page_->WhileUpdating([&] {
        // Numbers are compared, not text: an entry that already means the edited angle stays as
        // typed, because setText would move the cursor to the end. An empty field also parses to
        // some number, so without the isEmpty test it could stay blank when that number happens to
        // match.
        const int shown = globe::ClampViewAngle(CStrToL(edit->text().toStdString().c_str()));
        if (shown != angle || edit->text().isEmpty())
            edit->setText(QString::number(angle));
    });
}

void ViewSphericalBase::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == page_.get()) {
        const GlobeSettings s = EditedGlobeSettings();
        page.WhileUpdating([&] {
            for (const CheckField& f : kChecks)
                if (auto* box = page.Control<QCheckBox>(f.id))
                    box->setChecked(s.*f.flag);
            for (const ColorField& f : kColors)
                if (auto* button = page.Control<ColorButton>(f.id))
                    button->SetColor(s.*f.color);
            const auto enable = [&](int id, bool on) {
                if (auto* button = page.Control<ColorButton>(id))
                    button->EnableColor(on);
            };
            // The day and night colours can be picked only while the image is off; the other three
            // follow their own check box. With the default settings (image on, fills off,
            // terminator on) only the terminator's button of these five is enabled.
            enable(control_id::kColorDay, !s.showImage);
            enable(control_id::kColorNight, !s.showImage);
            enable(control_id::kColorLand, s.fillLand);
            enable(control_id::kColorSeas, s.fillSeas);
            enable(control_id::kColorTerminator, s.terminator);
            if (auto* edit = page.Control<QLineEdit>(ViewSphericalPP::kViewAngleEdit);
                edit && edit->text() != QString::number(s.viewAngle))
                edit->setText(QString::number(s.viewAngle));
            RefreshSatelliteSymbolSizeControl();
            RefreshObserverSymbolSizeControl();
            RefreshFontControls();
            RefreshCenterControls();
            Time().RefreshTimeOffsetControls();
        });
    }
    // Runs for every page, since the block above handles this view's own page alone.
    ViewProjection::InitPropertyPage(page);
}

bool ViewSphericalBase::ApplyPropertyPage(ViewPropertyPage& page)
{
    // A page whose controls have not been filled yet is not read, as its blank controls would
    // overwrite the settings.
    if (&page == page_.get() && page.IsInitialized()) {
        // Starting from the current settings means that a control the page lacks leaves its field
        // unchanged.
        GlobeSettings s = EditedGlobeSettings();
        for (const CheckField& f : kChecks)
            if (auto* box = page.Control<QCheckBox>(f.id))
                s.*f.flag = box->isChecked();
        for (const ColorField& f : kColors)
            if (auto* button = page.Control<ColorButton>(f.id))
                s.*f.color = button->GetColor();
        if (auto* edit = page.Control<QLineEdit>(ViewSphericalPP::kViewAngleEdit)) {
            s.viewAngle = globe::ClampViewAngle(CStrToL(edit->text().toStdString().c_str()));
            // An angle the user typed is kept.
            if (s.viewAngle != EditedGlobeSettings().viewAngle)
                fitsWholeEarth_ = false;
        }
        {
            // One assignment under the lock: another thread holding it sees the old settings or
            // the new ones, not a mixture.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            globeSettings_.edited = s;
        }
        ReadSymbolSizeControls();
        ReadFontControls();
        ReadCenterControls();
        {
            // Set again after ReadCenterControls, as in LoadProperties, so that the centre
            // controls cannot leave the altitude unused.
            std::lock_guard lock(HandOver().Worker().GroupLock());
            EditedCenter().SetAltitudeInUse(true);
        }
        Time().ReadTimeOffsetControls();
    }
    return ViewProjection::ApplyPropertyPage(page);
}

// ---- Keys, wheel, mouse ------------------------------------------------------------------

void ViewSphericalBase::FitWholeEarth(int width, int height)
{
    // The angle is stored here directly and not through ChangeViewAngle, which would clear
    // fitsWholeEarth_ and so end the fitting after the first window size.
    if (!fitsWholeEarth_)
        return;
    ViewCenter center;
    {
        // The centre is copied so that the angle can be worked out without holding the lock.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        center = EditedCenter();
    }
    // An altitude taken from an object is not known here: the default one.
    const double altitudeKm = center.IsAltitudeFromObject() ? ViewCenter::kDefaultFixedAltitudeKm
                                                            : std::clamp<double>(center.GetFixedAltitudeKm(),
                                                                                 ViewCenter::kMinAltitudeKm,
                                                                                 ViewCenter::kMaxAltitudeKm);
    const int angle = globe::WholeEarthViewAngle(width, height, altitudeKm);
    // Without a positive angle the edited one stays as it is.
    if (angle <= 0)
        return;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        // A resize that leads to the same angle costs no new frame.
        if (globeSettings_.edited.viewAngle == angle)
            return;
        globeSettings_.edited.viewAngle = angle;
    }
    RefreshZoomControl();
    HandOver().Worker().RequestRecalc();
}

void ViewSphericalBase::ChangeViewAngle(int angle)
{
    // Cleared before the comparison below, so choosing the angle that is already set also ends the
    // fitting. The angle is stored as given; keeping it in range is the caller's job.
    fitsWholeEarth_ = false;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        if (globeSettings_.edited.viewAngle == angle)
            return;
        globeSettings_.edited.viewAngle = angle;
    }
    RefreshZoomControl();
    HandOver().Worker().RequestRecalc();
}

void ViewSphericalBase::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
        if (event->modifiers() & Qt::ShiftModifier) {
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Shift+Up narrows the view by one, 33 to 32, and stops at 1; Shift+Down widens it
                // and stops at 100. Shift with Left or Right changes nothing here.
                const int angle = EditedGlobeSettings().viewAngle;
                if (key == Qt::Key_Up && angle > 1)
                    ChangeViewAngle(angle - 1);
                else if (key == Qt::Key_Down && angle < 100)
                    ChangeViewAngle(angle + 1);
            }
        } else {
            // The globe moves as if dragged in the arrow's direction.
            const double lon = key == Qt::Key_Left ? 1.0 : key == Qt::Key_Right ? -1.0 : 0.0;
            // The signs agree with OnDrag: Up gives -1, as an upward drag does. One key press pans
            // as far as a drag of two pixels.
            const double lat = key == Qt::Key_Up ? -1.0 : key == Qt::Key_Down ? 1.0 : 0.0;
            PanCenter(Time().GetViewJulianDate(), lon, lat, true);
        }
    }
    // The base class receives the event even when an arrow has been handled above.
    ViewProjection::keyPressEvent(event);
}

void ViewSphericalBase::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const int angle = EditedGlobeSettings().viewAngle;
    ChangeViewAngle(globe::WheelAngle(angle, delta));
    // An accepted wheel event is not passed on to the parent widget, which might scroll with it.
    event->accept();
}

void ViewSphericalBase::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() reports no button, so the held state has to come from buttons().
    PointerMoved(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
    ViewProjection::mouseMoveEvent(event);
}

void ViewSphericalBase::OnDrag(const QPoint& from, const QPoint& to)
{
    // A drag from (100, 100) to (110, 96) gives -5 and -2: the centre moves against the pointer in
    // longitude, so the surface seems to follow it. Window y grows downwards, hence the swapped
    // order in the second difference.
    PanCenter(Time().GetViewJulianDate(), (from.x() - to.x()) * 0.5, (to.y() - from.y()) * 0.5, true);
}

void ViewSphericalBase::leaveEvent(QEvent* event)
{
    PointerLeft();
    ViewProjection::leaveEvent(event);
}

// Without a payload no drag starts. QDrag takes ownership of the released data, and Qt deletes the
// drag object itself, so nothing is freed here; exec returns only when the drag has ended.
void ViewSphericalBase::StartObjectDrag(ObjectId id)
{
    std::unique_ptr<QMimeData> payload = ObjectPayload(id);
    if (!payload)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(payload.release());
    drag->exec(Qt::CopyAction);
}

// ---- Read-out --------------------------------------------------------------------------------

QString ViewSphericalBase::SurfaceText(const QPoint& point) const
{
    // The order of the tests matters: the frame is checked for null before its matrices are read,
    // and picking runs only with valid ones. The two lambdas pass the derived class's conversions
    // to SurfaceUnderPoint, which keeps this class free of the drawing interface.
    const std::shared_ptr<const GlobeFrame> frame = CurrentFrame();
    double lon = 0, lat = 0;
    // Before the first frame the matrices are zeros: nothing to pick with.
    if (!frame || !frame->matrices.valid ||
        !globe::SurfaceUnderPoint(
            point.x(), point.y(), frame->centerAltitudeM,
            [this](double x, double y, double d, double& lo, double& la, double& h) {
                return ScreenToGlobe(x, y, d, lo, la, h);
            },
            [this](double altitudeKm) { return GlobeToScreen(altitudeKm); }, lon, lat))
        return QStringLiteral("- -");
    std::string lonText, latText;
    // The picked position is in radians and is converted to degrees for the text, so a quarter of
    // pi becomes 45.
    FormatLongitude(lon * kRadiansToDegrees, lonText, 1, true);
    FormatLatitude(lat * kRadiansToDegrees, latText, 1, true);
    return QStringLiteral("%1 %2").arg(QString::fromStdString(lonText), QString::fromStdString(latText));
}

void ViewSphericalBase::OnHover(const QPoint& point)
{
    // Qt can report positions outside the widget while a button is held; for those the status text
    // stays as it was.
    if (!rect().contains(point))
        return;
    CurrentGraphicServices().SetStatusText(SurfaceText(point));
}
