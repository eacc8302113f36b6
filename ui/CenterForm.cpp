/*
 * Moves a centre between the model and a set of edits and radios, and builds those controls.
 * FillDialog writes the centre into them and ReadDialog takes it back, both through a
 * CenterControls whose null members are passed over. The CenterForm constructor lays out the rows,
 * names the controls from one identifier table and ties them to the changed signal;
 * FindCenterControls uses the same table to collect such controls from a container. No centre type
 * is chosen right after construction, so fill the form before reading it: ReadDialog would
 * otherwise settle on the fixed position.
 */
#include "ui/CenterForm.h"

#include "ui/AppText.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Numbers.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverDatabase.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

namespace {

// Skipping an equal text keeps the cursor, selection and undo history, which setText would reset,
// and sends no needless textChanged.
void SetTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit && edit->text() != text)
        edit->setText(text);
}

// Checks or unchecks one radio, also when it is the checked one of an
// exclusive group (which would refuse to uncheck it).
void SetRadio(QRadioButton* radio, bool checked)
{
    if (!radio || radio->isChecked() == checked)
        return;
    // Checking needs no preparation: an exclusive group switches its previously checked radio off
    // by itself.
    if (checked) {
        radio->setChecked(true);
        return;
    }
    QButtonGroup* group = radio->group();
    // Both kinds of exclusiveness, the group's and the automatic one among radios of the same
    // parent, are remembered, lifted for the uncheck and put back. If either stayed off, later
    // clicks could leave several radios checked at once.
    const bool exclusive = group && group->exclusive();
    const bool autoExclusive = radio->autoExclusive();
    if (group)
        group->setExclusive(false);
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(autoExclusive);
    if (group)
        group->setExclusive(exclusive);
}

bool IsChecked(const QRadioButton* radio) { return radio && radio->isChecked(); }

// The integer of a digits-only box as the dialog reads it: leading digits,
// nothing read gives 0.
int IntegerOf(const QLineEdit* edit)
{
    if (!edit)
        return 0;
    const std::string text = edit->text().toStdString();
    const long value = CStrToL(text.c_str(), nullptr, 10);
    // The limits are applied while the value is still a long, so the cast to int cannot overflow
    // where long is the wider type.
    if (value > 1000000000L)
        return 1000000000;
    if (value < -1000000000L)
        return -1000000000;
    return static_cast<int>(value);
}

// One hemisphere pair from the sign of the degrees, the whole degrees in the
// edit. The hemisphere is the one the position texts give: 0 is East (North)
// whatever was chosen before, and -0.4 shows 0 West.
void FillHemisphere(QLineEdit* edit, QRadioButton* positive, QRadioButton* negative, double degrees)
{
    // For -73.6 the negative radio goes on and the edit shows 74: the sign is carried by the
    // radios alone. The side is chosen from the unrounded degrees, because rounding can lose the
    // sign.
    const int rounded = RoundToInt(degrees);
    QRadioButton* chosen = degrees >= 0.0 ? positive : negative;
    SetRadio(chosen, true);
    SetRadio(chosen == positive ? negative : positive, false);
    SetTextIfDifferent(edit, QString::number(std::abs(rounded)));
}

} // namespace

// The kind of id picks the catalogue and its index part is the key. An id of another kind, a null
// catalogue and a failed lookup all end in the empty name.
std::string CenterObjectName(ObjectId id, const ViewCenterSources& sources)
{
    if (IsSatelliteId(id) && sources.satellites) {
        // The shared pointer keeps the satellite alive until its name is in the returned string.
        if (CSharedPtr<Satellite> satellite = sources.satellites->LookupShared(GetIdIndex(id)))
            return satellite->GetName();
    } else if (IsSPICEBodyId(id) && sources.bodies) {
        if (SPICEBody* body = sources.bodies->Lookup(GetIdIndex(id)))
            return body->GetName();
    }
    return {};
}

std::string CenterObserverName(ObjectId id, const ViewCenterSources& sources)
{
    if (!IsObserverId(id) || !sources.observers)
        return {};
    if (CSharedPtr<Observer> observer = sources.observers->LookupRef(GetIdIndex(id)))
        return observer->GetName();
    return {};
}

// The centre is not const because the altitude row changes it through SetAltitudeInUse. Radios are
// set by setChecked, which emits no clicked, but a text that differs does emit textChanged, so
// filling a CenterForm can still emit its changed signal.
void FillDialog(ViewCenter& center, const CenterControls& c, const ViewCenterSources& sources)
{
    const int32_t type = center.GetType();
    SetRadio(c.objectRadio, type == ViewCenter::kTrackableObject);
    // Both observer types share one radio; ReadDialog tells them apart again by trying SetType
    // with each.
    SetRadio(c.observerRadio, type == ViewCenter::kDatabaseObserver || type == ViewCenter::kNamedObserver);
    SetRadio(c.longitudeRadio, type == ViewCenter::kFixedPosition);

    // The radio decides whether the name is written: on a form without it, the name edit keeps its
    // text.
    if (c.objectRadio)
        SetTextIfDifferent(c.objectName, QString::fromStdString(CenterObjectName(center.GetObjectId(), sources)));
    if (c.observerRadio) {
        std::string name;
        // A database observer shows its name from the database. When the id is no observer id, or
        // the database is null or lacks the entry, the name stored in the centre is shown instead.
        if (IsObserverId(center.GetObserverId()) && sources.observers &&
            sources.observers->LookupRef(GetIdIndex(center.GetObserverId())))
            name = CenterObserverName(center.GetObserverId(), sources);
        else
            name = center.GetObserverName();
        SetTextIfDifferent(c.observerName, QString::fromStdString(name));
    }

    const GeodeticPosition& fixed = center.GetFixedPosition();
    if (c.longitude)
        FillHemisphere(c.longitude, c.east, c.west, fixed.GetLongitudeDeg());
    if (c.latitude)
        FillHemisphere(c.latitude, c.north, c.south, fixed.GetLatitudeDeg());

    if (c.altitude) {
        const bool objectType = type == ViewCenter::kTrackableObject;
        if (c.altitudeFromObject)
            c.altitudeFromObject->setEnabled(objectType);
        // Only an object centre can take its altitude from the object. For the other types the
        // fixed radio goes on whatever the centre has stored, and a ReadDialog after that passes
        // false as the source.
        const bool fromObject = objectType && center.IsAltitudeFromObject();
        SetRadio(c.altitudeFromObject, fromObject);
        SetRadio(c.altitudeFixed, !fromObject);
        SetTextIfDifferent(c.altitude, QString::number(std::abs(center.GetFixedAltitudeKm())));
        center.SetAltitudeInUse(true);
    }
}

bool ReadDialog(ViewCenter& center, const CenterControls& c)
{
    bool set = false;
    // SetType answers whether the centre could take the type. The database observer is tried
    // before the named one, and a refusal of both, a refused object or no checked radio leads to
    // the fixed position.
    if (IsChecked(c.objectRadio))
        set = center.SetType(ViewCenter::kTrackableObject);
    else if (IsChecked(c.observerRadio))
        set = center.SetType(ViewCenter::kDatabaseObserver) || center.SetType(ViewCenter::kNamedObserver);
    if (!set)
        center.SetType(ViewCenter::kFixedPosition);

    if (c.longitude || c.latitude) {
        // Starting from the stored coordinates keeps the one whose box is missing, since both are
        // written together below.
        double longitude = center.GetFixedPosition().GetLongitudeDeg();
        double latitude = center.GetFixedPosition().GetLatitudeDeg();
        if (c.longitude) {
            // The wrap comes before the hemisphere, so the radio turns the wrapped value round.
            // 270 becomes -90, which is 90 West with East checked and 90 East with West checked;
            // 180 stays 180.
            longitude = std::fmod(static_cast<double>(IntegerOf(c.longitude)), 360.0);
            if (longitude > 180.0)
                longitude -= 360.0;
            if (IsChecked(c.west))
                longitude = -longitude;
        }
        if (c.latitude) {
            latitude = static_cast<double>(IntegerOf(c.latitude));
            // 90 itself must stay out of the fmod, which would turn the pole into 0; 95 becomes 5.
            if (latitude > 90.0)
                latitude = std::fmod(latitude, 90.0);
            if (IsChecked(c.south))
                latitude = -latitude;
        }
        center.SetFixedCoordinates(longitude, latitude, 0.0);
    }
    // The number is handed over with either source, so a fixed altitude in the box is passed on
    // even while the object's altitude is chosen.
    if (c.altitude)
        center.SetAltitudeSource(IsChecked(c.altitudeFromObject), IntegerOf(c.altitude));
    return true;
}

namespace {

// Every control of CenterControls with the identifier it is named by.
using CenterControlMember = std::variant<QRadioButton* CenterControls::*, QLineEdit* CenterControls::*>;
// The constructor names controls from this table and FindCenterControls looks them up by it, so a
// control added to CenterControls needs an entry here to be named, connected and found. The
// variant is needed because radios and edits have different member pointer types.
const std::pair<CenterControlMember, int> kCenterControlIds[] = {
    {&CenterControls::objectRadio, 1046},
    {&CenterControls::observerRadio, 1047},
    {&CenterControls::longitudeRadio, 1048},
    {&CenterControls::observerName, kCenterObserverFieldId},
    {&CenterControls::objectName, kCenterObjectFieldId},
    {&CenterControls::longitude, 1017},
    {&CenterControls::latitude, 1018},
    {&CenterControls::altitude, 1019},
    {&CenterControls::east, 1100},
    {&CenterControls::west, 1101},
    {&CenterControls::north, 1102},
    {&CenterControls::south, 1103},
    {&CenterControls::altitudeFromObject, 1110},
    {&CenterControls::altitudeFixed, 1111},
};

} // namespace

namespace {

bool InOwnIdScope(const QObject* control, const QWidget& container)
{
    // The walk stops short of the container, so the property on the container itself hides
    // nothing; only widgets between it and the control count.
    for (const QObject* o = control->parent(); o && o != &container; o = o->parent())
        if (o->property(kOwnControlIdsProperty).toBool())
            return true;
    return false;
}

} // namespace

CenterControls FindCenterControls(const QWidget& container)
{
    CenterControls c;
    for (const auto& [member, id] : kCenterControlIds)
        std::visit(
            [&](auto CenterControls::*field) {
                using Control = std::remove_pointer_t<std::remove_reference_t<decltype(c.*field)>>;
                c.*field = nullptr;
                // The search goes through all levels and matches type as well as name, so an
                // EditCopyTarget is found as the QLineEdit it derives from. The first match
                // outside a marked scope wins; without one the member stays null.
                for (Control* control : container.findChildren<Control*>(QString::number(id)))
                    if (!InOwnIdScope(control, container)) {
                        c.*field = control;
                        break;
                    }
            },
            member);
    return c;
}

namespace {

// The "Center on:" grid as it is filled, row by row.
struct CenterGrid {
    QWidget* frame;
    QGridLayout* grid;
    QValidator* digits;
    // The next free row. The name rows advance it directly and the others through AddRow, so the
    // order of the calls is the order on screen.
    int row = 0;

    // What leads the row in column 0, the rest in one box across (null
    // leaves a gap).
    void AddRow(QWidget* lead, std::initializer_list<QWidget*> rest)
    {
        grid->addWidget(lead, row, 0);
        auto* box = new QHBoxLayout;
        for (QWidget* widget : rest) {
            if (widget)
                box->addWidget(widget);
            else
                box->addSpacing(8);
        }
        // The stretch takes the spare width, which keeps the widgets together at the left.
        box->addStretch(1);
        grid->addLayout(box, row++, 1, 1, 4);
    }
    // A right-aligned field of whole numbers as wide as `widest`. A refused
    // key (a point, a sign, a letter, a digit past the last) says what the
    // box takes in a tip below it, rather than leaving the user to find the
    // digits joined.
    QLineEdit* NumberEdit(int maxLength, const char* widest, int refusedTextId) const
    {
        auto* edit = new QLineEdit(frame);
        // The validator also accepts an empty box, which IntegerOf reads as 0. It checks typed
        // input only, not texts written by setText.
        edit->setValidator(digits);
        edit->setMaxLength(maxLength);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1String(widest)) + 16);
        edit->setAlignment(Qt::AlignRight);
        QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, refusedTextId] {
            QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), Text(refusedTextId), edit);
        });
        return edit;
    }
    // Two radios that exclude each other (and nothing else).
    void RadioPair(int firstId, QRadioButton*& first, int secondId, QRadioButton*& second, QObject* owner) const
    {
        // The radios of the form share the frame as parent, so without a group of their own a
        // click on East would also switch off North or the centre type.
        first = new QRadioButton(Text(firstId), frame);
        second = new QRadioButton(Text(secondId), frame);
        auto* group = new QButtonGroup(owner);
        group->addButton(first);
        group->addButton(second);
    }
};

// The centre by name: the type's radio and a centre field.
struct NameRow {
    bool shown;
    int textId;
    // The references point into the form's own members, so filling a row stores the new widgets
    // there. The field and the control are the same widget under two types.
    QRadioButton*& radio;
    EditCopyTarget*& field;
    QLineEdit*& control;
};

// The centre by position: whole degrees and their hemisphere. Longitude is
// a centre type of its own (a radio leads it); latitude's label lines up
// with the radios' texts.
struct DegreesRow {
    // Null for a row that is no centre type; a label then leads it instead of a radio.
    QRadioButton** centerType;
    int textId;
    int maxLength;
    QLineEdit*& edit;
    int positiveId;
    QRadioButton*& positive;
    int negativeId;
    QRadioButton*& negative;
};

} // namespace

CenterForm::CenterForm(const Options& options, QWidget* parent) : QWidget(parent)
{
    auto* frame = new QGroupBox(Text(IDS_CENTER_ON), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    CenterGrid g{frame, new QGridLayout(frame),
                 new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this)};
    g.grid->setColumnStretch(2, 1);
    g.grid->setHorizontalSpacing(10);
    // One exclusive group holds the object, observer and longitude radios, so at most one centre
    // type is checked.
    auto* centerOn = new QButtonGroup(this);

    for (const NameRow& name :
         {NameRow{options.object, IDS_CENTER_SATELLITE, controls_.objectRadio, objectField_, controls_.objectName},
          NameRow{options.observer, IDS_CENTER_OBSERVER, controls_.observerRadio, observerField_,
                  controls_.observerName}}) {
        // The members of a row left out stay null, and FillDialog and ReadDialog skip them.
        if (!name.shown)
            continue;
        name.radio = new QRadioButton(Text(name.textId), frame);
        name.control = name.field = new EditCopyTarget(options.fieldKind, frame);
        // Named by its button: Qt would name it by the group's title.
        name.field->setAccessibleName(AccessibleText(name.textId));
        name.field->setMinimumWidth(220);
        centerOn->addButton(name.radio);
        g.grid->addWidget(name.radio, g.row, 0);
        g.grid->addWidget(name.field, g.row++, 1, 1, 4);
    }

    for (const DegreesRow& degrees :
         {DegreesRow{&controls_.longitudeRadio, IDS_CENTER_LONGITUDE, 3, controls_.longitude, IDS_CENTER_EAST,
                     controls_.east, IDS_CENTER_WEST, controls_.west},
          DegreesRow{nullptr, IDS_CENTER_LATITUDE, 2, controls_.latitude, IDS_CENTER_NORTH, controls_.north,
                     IDS_CENTER_SOUTH, controls_.south}}) {
        QWidget* lead = nullptr;
        QLabel* label = nullptr;
        if (degrees.centerType) {
            lead = *degrees.centerType = new QRadioButton(Text(degrees.textId), frame);
            centerOn->addButton(*degrees.centerType);
        } else {
            lead = label = new QLabel(Text(degrees.textId), frame);
            label->setIndent(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                             style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
        }
        degrees.edit = g.NumberEdit(degrees.maxLength, "0000", IDS_CENTER_WHOLE_DEGREES_ONLY);
        degrees.edit->setAccessibleName(AccessibleText(degrees.textId));
        g.RadioPair(degrees.positiveId, degrees.positive, degrees.negativeId, degrees.negative, this);
        // The degree mark beside the number, the hemisphere after a gap.
        g.AddRow(lead, {degrees.edit, new QLabel(QStringLiteral("\u00B0"), frame), nullptr, degrees.positive,
                        degrees.negative});
        // The buddy can be set only now that the edit exists; the label's shortcut key then moves
        // the focus to it.
        if (label)
            label->setBuddy(degrees.edit);
    }

    if (options.altitude) {
        auto* label = new QLabel(Text(IDS_CENTER_ALTITUDE), frame);
        g.RadioPair(IDS_CENTER_ALTITUDE_FROM_OBJECT, controls_.altitudeFromObject, IDS_CENTER_ALTITUDE_FIXED,
                    controls_.altitudeFixed, this);
        controls_.altitude = g.NumberEdit(6, "0000000", IDS_CENTER_WHOLE_KILOMETRES_ONLY);
        controls_.altitude->setAccessibleName(AccessibleText(IDS_CENTER_ALTITUDE));
        g.AddRow(label, {controls_.altitudeFromObject, controls_.altitudeFixed, controls_.altitude});
    }

    // Named by identifier: views and tests find them so (FindCenterControls);
    // every edit and radio tells of a change.
    for (const auto& [member, id] : kCenterControlIds)
        std::visit(
            [&](auto CenterControls::*field) {
                auto* control = controls_.*field;
                if (!control)
                    return;
                control->setObjectName(QString::number(id));
                // textChanged also fires for texts set by code, while clicked does not fire for
                // setChecked. A fill therefore reports changed texts but not changed radios.
                if constexpr (std::is_same_v<std::remove_pointer_t<decltype(control)>, QLineEdit>)
                    connect(control, &QLineEdit::textChanged, this, &CenterForm::changed);
                else
                    connect(control, &QRadioButton::clicked, this, &CenterForm::changed);
            },
            member);
}

// Works through textEdited and clicked, which setText and setChecked do not emit, so plain filling
// leaves the centre type alone. Call it once per form, as each call adds another set of
// connections.
void CenterForm::ChoosePositionOnEdit(std::function<bool()> skip)
{
    const auto choose = [this, skip = std::move(skip)] {
        // An empty function means that no edit is skipped.
        if (skip && skip())
            return;
        // The position's radio goes on first, because an exclusive group refuses to uncheck its
        // checked radio until another takes its place.
        if (controls_.longitudeRadio)
            controls_.longitudeRadio->setChecked(true);
        for (QRadioButton* other : {controls_.objectRadio, controls_.observerRadio})
            if (other)
                other->setChecked(false);
    };
    for (QLineEdit* edit : {controls_.longitude, controls_.latitude})
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, choose);
    for (QRadioButton* radio : {controls_.east, controls_.west, controls_.north, controls_.south})
        if (radio)
            connect(radio, &QRadioButton::clicked, this, choose);
}
