/*
 * Builds the property page of the globe view: a grid of boxes, colour swatches and number fields,
 * then the centre form, the time offset and the font. Edits are passed on through
 * OnControlChanged. The rest of the wiring keeps controls consistent with each other: swatches
 * follow their boxes, spinners follow their edits, and the centre and altitude choices exclude
 * combinations that do not fit. Handlers that switch centre or altitude choices do nothing while
 * IsUpdating holds.
 */
#include "views/graphics/globe/ViewSphericalPP.h"

#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "views/graphics/globe/ViewSphericalBase.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

ViewSphericalPP::ViewSphericalPP(ViewSphericalBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_VIEW_SPHERICAL_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());

    auto* grid = new QGridLayout;
    // The helpers below capture row by reference and place their control in the current row, so
    // calls between two increments share a line. The connected slots outlive this constructor and
    // therefore capture by value only.
    int row = 0;
    const auto check = [&](int id, int text, int column = 0) {
        auto* box = new QCheckBox(Text(text), this);
        SetControlId(box, id);
        connect(box, &QCheckBox::toggled, this, [this] { OnControlChanged(); });
        grid->addWidget(box, row, column);
        return box;
    };
    const auto swatch = [&](int id, int column) {
        auto* button = new ColorButton(this);
        SetControlId(button, id);
        connect(button, &ColorButton::clicked, this, [this, button] {
            // The dialog reports through this flag whether a colour was really chosen, so closing
            // it without a change does not mark the page as edited.
            bool changed = false;
            ChooseButtonColor(button, &changed);
            if (changed)
                OnControlChanged();
        });
        grid->addWidget(button, row, column);
        return button;
    };
    const auto label = [&](int text, int column) {
        auto* shown = new QLabel(Text(text), this);
        grid->addWidget(shown, row, column);
        return shown;
    };

    QCheckBox* image = check(control_id::kShowImage, IDS_GLOBE_SHOW_IMAGE);
    ++row;
    check(control_id::kDayNight, IDS_GLOBE_DAY_NIGHT);
    label(IDS_GLOBE_DAY, 1);
    ColorButton* day = swatch(control_id::kColorDay, 2);
    label(IDS_GLOBE_NIGHT, 3);
    ColorButton* night = swatch(control_id::kColorNight, 4);
    ++row;
    check(control_id::kLonLat, IDS_GLOBE_GRID);
    swatch(control_id::kColorLonLat, 2);
    ++row;
    check(control_id::kBoundaries, IDS_GLOBE_BOUNDARIES);
    swatch(control_id::kColorBoundaries, 2);
    ++row;
    check(control_id::kCoastlines, IDS_GLOBE_COASTLINES);
    ++row;
    check(control_id::kInternalBoundaries, IDS_GLOBE_INTERNAL);
    ++row;
    QCheckBox* land = check(control_id::kFillLand, IDS_GLOBE_FILL_LAND);
    ColorButton* landColor = swatch(control_id::kColorLand, 2);
    ++row;
    QCheckBox* seas = check(control_id::kFillSeas, IDS_GLOBE_FILL_SEAS);
    ColorButton* seasColor = swatch(control_id::kColorSeas, 2);
    ++row;
    check(control_id::kTerminator, IDS_GLOBE_TERMINATOR);
    swatch(control_id::kColorTerminator, 2);
    ++row;
    label(IDS_GLOBE_BACKGROUND, 0);
    swatch(control_id::kColorBackground, 2);
    ++row;
    // An edit with its spinner; the spinner writes the edit, typing moves
    // the spinner; holding an arrow speeds it up.
    const auto spinEdit = [&](int text, int editId, int spinId, int low, int high, int maxLength) {
        QLabel* shown = label(text, 0);
        auto* edit = new QLineEdit(this);
        shown->setBuddy(edit);
        // A length of 0 means no limit is set here, and the edit keeps Qt's default.
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        SetControlId(edit, editId);
        grid->addWidget(edit, row, 1, 1, 2);
        auto* spin = new QSpinBox(this);
        spin->setRange(low, high);
        spin->setAccelerated(true);
        // As wide as it is high, which leaves room for little more than the arrows.
        spin->setFixedWidth(spin->sizeHint().height());
        // Only the arrows show: the edit beside it holds the number.
        spin->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; selection-color: transparent; "
                                           "selection-background-color: transparent; }"));
        SetControlId(spin, spinId);
        spin->setAccessibleName(AccessibleText(text));
        grid->addWidget(spin, row, 3);
        // A value from the start: the view writes only values that differ
        // from what the edit reads (an empty edit reads 0).
        spin->setValue(std::clamp(0, low, high));
        // Clamping 0 gives 1 for the view angle's range of 1 to 100 and 0 for the symbol sizes'
        // range of -5 to 5. Both values are set before the connections below, so filling them in
        // does not count as an edit.
        edit->setText(QString::number(spin->value()));
        connect(edit, &QLineEdit::textChanged, this, [this, spin](const QString& value) {
            OnControlChanged();
            bool ok = false;
            // Text that is not a number, such as an empty field or a lone minus sign, leaves the
            // spinner where it was, though the change has already been reported.
            const int number = value.toInt(&ok);
            if (ok) {
                // Without the blocker the spinner would write back while the user types: 250 in
                // the view angle is clamped to 100 by the spinner, and the edit would jump to 100.
                const QSignalBlocker block(spin);
                spin->setValue(number);
            }
        });
        // An arrow click changes the edit, whose textChanged handler reports the change and sets
        // the spinner to the value it already has, so the round ends there.
        connect(spin, &QSpinBox::valueChanged, this, [edit](int value) {
            if (edit->text() != QString::number(value))
                edit->setText(QString::number(value));
        });
        ++row;
    };
    spinEdit(IDS_GLOBE_VIEW_ANGLE, kViewAngleEdit, kViewAngleSpin, 1, 100, 3);
    spinEdit(IDS_GLOBE_SATELLITES, control_id::kSatelliteSymbolSize, control_id::kSatelliteSymbolSizeSpin, -5, 5, 0);
    spinEdit(IDS_GLOBE_OBSERVERS, control_id::kObserverSymbolSize, control_id::kObserverSymbolSizeSpin, -5, 5, 0);
    layout->addLayout(grid);

    // The swatches follow their boxes.
    connect(image, &QCheckBox::toggled, this, [day, night](bool on) {
        day->EnableColor(!on);
        night->EnableColor(!on);
    });
    connect(land, &QCheckBox::toggled, landColor, &ColorButton::EnableColor);
    connect(seas, &QCheckBox::toggled, seasColor, &ColorButton::EnableColor);

    CenterForm::Options options;
    options.object = true;
    options.observer = true;
    options.altitude = true;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    auto* center = new CenterForm(options, this);
    layout->addWidget(center);
    connect(center, &CenterForm::changed, this, [this] { OnControlChanged(); });
    // The lambdas below capture c by value and so hold their own copy of the control pointers.
    // Some of these may be null, which is why each is tested before use.
    const CenterControls& c = center->Controls();
    // Switches to a fixed altitude, since taking it from the object makes sense only with an
    // object as centre. With position true it also selects the longitude and latitude centre and
    // clears object and observer.
    const auto toFixed = [this, c](bool position) {
        if (IsUpdating())
            return;
        if (position) {
            if (c.longitudeRadio)
                c.longitudeRadio->setChecked(true);
            for (QRadioButton* other : {c.objectRadio, c.observerRadio})
                if (other)
                    other->setChecked(false);
        }
        if (c.altitudeFromObject) {
            c.altitudeFromObject->setChecked(false);
            c.altitudeFromObject->setEnabled(false);
        }
        if (c.altitudeFixed)
            c.altitudeFixed->setChecked(true);
    };
    // Choosing an object makes its altitude available again but does not select it, so a fixed
    // altitude stays in force until the user changes it.
    if (c.objectRadio && c.altitudeFromObject)
        connect(c.objectRadio, &QRadioButton::clicked, this, [this, c] {
            if (!IsUpdating())
                c.altitudeFromObject->setEnabled(true);
        });
    // The click has already selected the radio button itself, so only the altitude part is needed.
    for (QRadioButton* radio : {c.observerRadio, c.longitudeRadio})
        if (radio)
            connect(radio, &QRadioButton::clicked, this, [toFixed] { toFixed(false); });
    // Picking a hemisphere edits the position just as typing a coordinate does, so it moves the
    // centre away from an object or observer.
    for (QRadioButton* radio : {c.east, c.west, c.north, c.south})
        if (radio)
            connect(radio, &QRadioButton::clicked, this, [toFixed] { toFixed(true); });
    // textEdited fires for typing only, not for setText, so filling the fields from code does not
    // switch the centre.
    for (QLineEdit* edit : {c.longitude, c.latitude})
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, [toFixed] { toFixed(true); });
    // Typing an altitude leaves the centre choice alone and keeps altitudeFromObject enabled, so
    // an object can remain the centre at a fixed altitude.
    if (c.altitude)
        connect(c.altitude, &QLineEdit::textEdited, this, [this, c] {
            if (IsUpdating())
                return;
            if (c.altitudeFromObject)
                c.altitudeFromObject->setChecked(false);
            if (c.altitudeFixed)
                c.altitudeFixed->setChecked(true);
        });
    layout->addWidget(MakeTimeOffsetRow());
    layout->addWidget(MakeFontRow());
    // The stretch takes up the spare height, which keeps the rows together at the top when the
    // page is taller than its contents.
    layout->addStretch(1);
}
