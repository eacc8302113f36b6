/*
 * Moves a view's centre between a ViewCenter and the controls that edit it, and builds the widget
 * holding such controls. FillDialog writes the centre into a CenterControls, a set of pointers in
 * which a missing control is null, and ReadDialog takes the type, coordinates and altitude back
 * out. The set can be gathered from a container by FindCenterControls, which searches by object
 * name, so the numbers there must agree with those the CenterForm constructor assigns. Names go
 * one way here: they are looked up for display, but ReadDialog does not read them back.
 */
#include "app/core/CenterForm.h"

#include "app/core/AppText.h"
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
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Skipping an equal text keeps the cursor, selection and undo history, which setText would reset.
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
    if (checked) {
        radio->setChecked(true);
        return;
    }
    // Both kinds of exclusivity are lifted for the uncheck and then put back as they were.
    // Restoring them checks no other button, so the group can be left with nothing checked until
    // the caller checks one.
    QButtonGroup* group = radio->group();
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
    // A control the dialog lacks reads as 0, like an empty box.
    if (!edit)
        return 0;
    const std::string text = edit->text().toStdString();
    const long value = CStrToL(text.c_str(), nullptr, 10);
    // The limits keep the narrowing to int in range: a value of 3000000000 comes out as
    // 1000000000.
    if (value > 1000000000L)
        return 1000000000;
    if (value < -1000000000L)
        return -1000000000;
    return static_cast<int>(value);
}

// One hemisphere pair from the sign of the rounded degrees.
void FillHemisphere(QLineEdit* edit, QRadioButton* positive, QRadioButton* negative, double degrees)
{
    // The sign goes to the radios and the size to the box: -77.2 checks the negative radio and
    // shows 77.
    const int rounded = RoundToInt(degrees);
    if (rounded > 0) {
        // Checking one radio unchecks the other only inside an exclusive group, so both are set
        // explicitly.
        SetRadio(positive, true);
        SetRadio(negative, false);
    } else if (rounded < 0) {
        SetRadio(negative, true);
        // Zero has no sign, so a negative choice already made stays (0 West remains West);
        // otherwise the positive radio is checked.
        SetRadio(positive, false);
    } else if (!IsChecked(negative)) {
        SetRadio(positive, true);
    }
    SetTextIfDifferent(edit, QString::number(std::abs(rounded)));
}

} // namespace

// The kind of id picks the catalog. An id of another kind, a catalog that was not supplied or an
// entry not found gives an empty name.
std::string CenterObjectName(ObjectId id, const ViewCenterSources& sources)
{
    if (IsSatelliteId(id) && sources.satellites) {
        if (CSharedPtr<Satellite> satellite = sources.satellites->LookupShared(GetIdIndex(id)))
            return satellite->GetName();
    } else if (IsSPICEBodyId(id) && sources.bodies) {
        if (SPICEBody* body = sources.bodies->Lookup(GetIdIndex(id)))
            return body->GetName();
    }
    return {};
}

// Gives an empty name for an id that is not an observer's, without a database, or when the
// observer is no longer found.
std::string CenterObserverName(ObjectId id, const ViewCenterSources& sources)
{
    if (!IsObserverId(id) || !sources.observers)
        return {};
    if (CSharedPtr<Observer> observer = sources.observers->LookupRef(GetIdIndex(id)))
        return observer->GetName();
    return {};
}

// Shows the centre in whichever controls exist. The centre is not const because showing an
// altitude box also marks the altitude as in use.
void FillDialog(ViewCenter& center, const CenterControls& c, const ViewCenterSources& sources)
{
    const int32_t type = center.GetType();
    SetRadio(c.objectRadio, type == ViewCenter::kTrackableObject);
    // Two types share the observer radio; ReadDialog tells them apart again by trying the database
    // type first.
    SetRadio(c.observerRadio, type == ViewCenter::kDatabaseObserver || type == ViewCenter::kNamedObserver);
    SetRadio(c.longitudeRadio, type == ViewCenter::kFixedPosition);

    // The name fields are filled whatever the type is, so the object and observer stay visible
    // while another radio is checked.
    if (c.objectRadio)
        SetTextIfDifferent(c.objectName, QString::fromStdString(CenterObjectName(center.GetObjectId(), sources)));
    if (c.observerRadio) {
        std::string name;
        // An observer still in the database shows its current name there; otherwise the name
        // stored in the centre is shown, which covers a named observer and one since removed.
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
        // Taking the altitude from the object makes sense only while the centre is an object, so
        // for other types the radio is disabled and the fixed one is checked.
        if (c.altitudeFromObject)
            c.altitudeFromObject->setEnabled(objectType);
        const bool fromObject = objectType && center.IsAltitudeFromObject();
        SetRadio(c.altitudeFromObject, fromObject);
        SetRadio(c.altitudeFixed, !fromObject);
        // The box accepts digits only in CenterForm, so the altitude is shown without a sign.
        SetTextIfDifferent(c.altitude, QString::number(std::abs(center.GetFixedAltitudeKm())));
        center.SetAltitudeInUse(true);
    }
}

// Writes the controls into the centre and reports success in every case. Parts whose controls are
// missing keep what the centre already had, apart from the type, which falls back to a fixed
// position.
bool ReadDialog(ViewCenter& center, const CenterControls& c)
{
    // SetType may refuse a type. A refusal of both observer types, or no checked radio, ends in
    // the fixed position below.
    bool set = false;
    if (IsChecked(c.objectRadio))
        set = center.SetType(ViewCenter::kTrackableObject);
    else if (IsChecked(c.observerRadio))
        set = center.SetType(ViewCenter::kDatabaseObserver) || center.SetType(ViewCenter::kNamedObserver);
    if (!set)
        center.SetType(ViewCenter::kFixedPosition);

    if (c.longitude || c.latitude) {
        // Starting from the present coordinates lets a dialog with just one of the two boxes
        // change that one alone.
        double longitude = center.GetFixedPosition().GetLongitudeDeg();
        double latitude = center.GetFixedPosition().GetLatitudeDeg();
        if (c.longitude) {
            // Brings the typed degrees into -180 to 180 before the hemisphere applies: 270 with
            // East becomes -90, and 270 with West becomes 90.
            longitude = std::fmod(static_cast<double>(IntegerOf(c.longitude)), 360.0);
            if (longitude > 180.0)
                longitude -= 360.0;
            if (IsChecked(c.west))
                longitude = -longitude;
        }
        if (c.latitude) {
            latitude = static_cast<double>(IntegerOf(c.latitude));
            if (latitude > 90.0)
                latitude = std::fmod(latitude, 90.0);
            if (IsChecked(c.south))
                latitude = -latitude;
        }
        center.SetFixedCoordinates(longitude, latitude, 0.0);
    }
    if (c.altitude)
        center.SetAltitudeSource(IsChecked(c.altitudeFromObject), IntegerOf(c.altitude));
    return true;
}

// Searches the container's descendants, nested ones included. findChild gives null for a control
// that is absent or of another class, and FillDialog and ReadDialog allow for that.
CenterControls FindCenterControls(const QWidget& container)
{
    auto radio = [&container](int id) { return container.findChild<QRadioButton*>(QString::number(id)); };
    auto edit = [&container](int id) { return container.findChild<QLineEdit*>(QString::number(id)); };
    CenterControls c;
    c.objectRadio = radio(1046);
    c.observerRadio = radio(1047);
    c.longitudeRadio = radio(1048);
    c.observerName = edit(kCenterObserverFieldId);
    c.objectName = edit(kCenterObjectFieldId);
    c.longitude = edit(1017);
    c.latitude = edit(1018);
    c.altitude = edit(1019);
    c.east = radio(1100);
    c.west = radio(1101);
    c.north = radio(1102);
    c.south = radio(1103);
    c.altitudeFromObject = radio(1110);
    c.altitudeFixed = radio(1111);
    return c;
}

// Builds the rows from top to bottom with a running row number, so an option left out leaves no
// gap and its pointers are not assigned here. The widgets belong to the frame and the button
// groups to the form, so Qt deletes them with it.
CenterForm::CenterForm(const Options& options, QWidget* parent) : QWidget(parent)
{
    auto* frame = new QGroupBox(Text(IDS_CENTER_ON), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(10);

    auto* centerOn = new QButtonGroup(this);
    // The pattern also matches an empty box, which IntegerOf reads as 0. One validator serves
    // every number box.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    int row = 0;

    // The pointers are taken by reference, so the row's widgets land directly in the members
    // passed in.
    auto addNameRow = [&](int textId, QRadioButton*& radio, EditCopyTarget*& field) {
        radio = new QRadioButton(Text(textId), frame);
        field = new EditCopyTarget(options.fieldKind, frame);
        field->setMinimumWidth(220);
        // The radios of the separate rows join one group, which makes object, observer and
        // longitude exclude each other.
        centerOn->addButton(radio);
        grid->addWidget(radio, row, 0);
        grid->addWidget(field, row, 1, 1, 4);
        ++row;
    };
    if (options.object) {
        addNameRow(IDS_CENTER_SATELLITE, controls_.objectRadio, objectField_);
        controls_.objectName = objectField_;
    }
    if (options.observer) {
        addNameRow(IDS_CENTER_OBSERVER, controls_.observerRadio, observerField_);
        controls_.observerName = observerField_;
    }

    // Builds one row of degrees box and hemisphere pair. The lead widget is the longitude radio in
    // one row and a plain label in the other.
    auto addDegreesRow = [&](QWidget* lead, int maxLength, QLineEdit*& edit, int positiveId, QRadioButton*& positive,
                             int negativeId, QRadioButton*& negative) {
        edit = new QLineEdit(frame);
        edit->setValidator(digits);
        edit->setMaxLength(maxLength);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
        edit->setAlignment(Qt::AlignRight);
        positive = new QRadioButton(Text(positiveId), frame);
        negative = new QRadioButton(Text(negativeId), frame);
        // The pair needs a group of its own: these radios share one parent with the others, and
        // without groups checking North would uncheck East.
        auto* hemisphere = new QButtonGroup(this);
        hemisphere->addButton(positive);
        hemisphere->addButton(negative);
        auto* degreesMark = new QLabel(QStringLiteral("\u00B0"), frame);
        grid->addWidget(lead, row, 0);
        auto* box = new QHBoxLayout;
        box->addWidget(edit);
        box->addWidget(degreesMark);
        box->addSpacing(8);
        box->addWidget(positive);
        box->addWidget(negative);
        box->addStretch(1);
        grid->addLayout(box, row, 1, 1, 4);
        ++row;
    };
    controls_.longitudeRadio = new QRadioButton(Text(IDS_CENTER_LONGITUDE), frame);
    centerOn->addButton(controls_.longitudeRadio);
    // Three digits hold a longitude up to 999, which ReadDialog folds; the latitude row below
    // takes two.
    addDegreesRow(controls_.longitudeRadio, 3, controls_.longitude, IDS_CENTER_EAST, controls_.east, IDS_CENTER_WEST,
                  controls_.west);
    auto* latitudeLabel = new QLabel(Text(IDS_CENTER_LATITUDE), frame);
    // The indent is the width of a radio's indicator plus its gap, so the label's text lines up
    // with that of the longitude radio above.
    latitudeLabel->setIndent(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                             style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
    addDegreesRow(latitudeLabel, 2, controls_.latitude, IDS_CENTER_NORTH, controls_.north, IDS_CENTER_SOUTH,
                  controls_.south);
    latitudeLabel->setBuddy(controls_.latitude);

    if (options.altitude) {
        auto* label = new QLabel(Text(IDS_CENTER_ALTITUDE), frame);
        controls_.altitudeFromObject = new QRadioButton(Text(IDS_CENTER_ALTITUDE_FROM_OBJECT), frame);
        controls_.altitudeFixed = new QRadioButton(Text(IDS_CENTER_ALTITUDE_FIXED), frame);
        // Separate from the centre group, so choosing an altitude source leaves the centre type
        // alone.
        auto* source = new QButtonGroup(this);
        source->addButton(controls_.altitudeFromObject);
        source->addButton(controls_.altitudeFixed);
        controls_.altitude = new QLineEdit(frame);
        controls_.altitude->setValidator(digits);
        controls_.altitude->setMaxLength(6);
        controls_.altitude->setAlignment(Qt::AlignRight);
        controls_.altitude->setFixedWidth(controls_.altitude->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
        grid->addWidget(label, row, 0);
        auto* box = new QHBoxLayout;
        box->addWidget(controls_.altitudeFromObject);
        box->addWidget(controls_.altitudeFixed);
        box->addWidget(controls_.altitude);
        box->addStretch(1);
        grid->addLayout(box, row, 1, 1, 4);
        ++row;
        // The altitude controls are connected here because they exist only with this option, and
        // the loops at the end do not list them.
        connect(controls_.altitude, &QLineEdit::textChanged, this, &CenterForm::changed);
        for (QRadioButton* radio : {controls_.altitudeFromObject, controls_.altitudeFixed})
            connect(radio, &QRadioButton::clicked, this, &CenterForm::changed);
    }

    // Named by identifier: views and tests find them so (FindCenterControls).
    const std::pair<QWidget*, int> ids[] = {
        {controls_.objectRadio, 1046}, {controls_.observerRadio, 1047}, {controls_.longitudeRadio, 1048},
        {controls_.observerName, kCenterObserverFieldId}, {controls_.objectName, kCenterObjectFieldId},
        {controls_.longitude, 1017}, {controls_.latitude, 1018}, {controls_.altitude, 1019},
        {controls_.east, 1100}, {controls_.west, 1101}, {controls_.north, 1102}, {controls_.south, 1103},
        {controls_.altitudeFromObject, 1110}, {controls_.altitudeFixed, 1111}};
    // Controls the options left out are null and are passed over.
    for (const auto& [control, id] : ids)
        if (control)
            control->setObjectName(QString::number(id));

    // textChanged also fires for setText, so FillDialog can raise changed() when it alters a
    // field. SetTextIfDifferent keeps it quiet when the text is the same.
    for (QLineEdit* edit : {controls_.observerName, controls_.objectName, controls_.longitude, controls_.latitude})
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, &CenterForm::changed);
    // clicked, unlike toggled, is not emitted by setChecked, so radios set by FillDialog do not
    // raise changed().
    for (QRadioButton* radio : {controls_.objectRadio, controls_.observerRadio, controls_.longitudeRadio, controls_.east,
                                controls_.west, controls_.north, controls_.south})
        if (radio)
            connect(radio, &QRadioButton::clicked, this, &CenterForm::changed);
}
