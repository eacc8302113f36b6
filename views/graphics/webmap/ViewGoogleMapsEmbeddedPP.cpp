/*
 * Builds the property page's controls in one constructor. A grid takes a check box per row, with a
 * colour button where one applies, and then the map type, zoom and symbol size fields; the centre
 * form and the base's rows go below it. The controls made here share one handler, which passes
 * their changes to OnControlChanged. The rows share one running line counter, so the order of the
 * code is the order on the page.
 */
#include "views/graphics/webmap/ViewGoogleMapsEmbeddedPP.h"

#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "views/graphics/webmap/WebMapSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

ViewGoogleMapsEmbeddedPP::ViewGoogleMapsEmbeddedPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_WEBMAP_PAGE_CAPTION));
    auto changed = [this] { OnControlChanged(); };
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    struct Row {
        // A colorId of 0 means no colour button, as for the internal boundaries, and leaves the
        // row's second column empty.
        int checkId, textId, colorId;
        bool colorFollowsBox;
    };
    const Row rows[] = {
        {kGridId, IDS_WEBMAP_SHOW_GRID, kGridColorId, false},
        {kBoundariesId, IDS_WEBMAP_SHOW_BOUNDARIES, kBoundariesColorId, false},
        {kInternalId, IDS_WEBMAP_SHOW_INTERNAL, 0, false},
        {kTerminatorId, IDS_WEBMAP_SHOW_TERMINATOR, kTerminatorColorId, false},
        {kFillLandId, IDS_WEBMAP_FILL_LAND, kLandColorId, true},
        {kFillSeasId, IDS_WEBMAP_FILL_SEAS, kSeasColorId, true},
    };
    int line = 0;
    for (const Row& row : rows) {
        auto* box = new QCheckBox(Text(row.textId), this);
        SetControlId(box, row.checkId);
        grid->addWidget(box, line, 0);
        connect(box, &QCheckBox::toggled, this, changed);
        if (row.colorId) {
            auto* swatch = new ColorButton(this);
            SetControlId(swatch, row.colorId);
            grid->addWidget(swatch, line, 1);
            // swatch is captured by value because the variable ends with this pass of the loop,
            // while the button lives on under its parent, the page. A click that ends without a
            // choice leaves the page unmarked.
            connect(swatch, &ColorButton::clicked, this, [this, swatch, changed] {
                bool chose = false;
                ChooseButtonColor(swatch, &chose);
                if (chose)
                    changed();
            });
            if (row.colorFollowsBox)
                connect(box, &QCheckBox::toggled, swatch, &QWidget::setEnabled);
        }
        ++line;
    }
    // Captures grid and line by reference, so it must not outlive this constructor. The buddy lets
    // a shortcut in the label's text move the focus to the control.
    auto addLabelled = [&](int textId, QWidget* control, int id) {
        SetControlId(control, id);
        auto* label = new QLabel(Text(textId), this);
        label->setBuddy(control);
        grid->addWidget(label, line, 0);
        grid->addWidget(control, line, 1);
        ++line;
    };
    auto* type = new QComboBox(this);
    for (const char* name : kWebMapTypes)
        type->addItem(QString::fromLatin1(name));
    addLabelled(IDS_WEBMAP_MAP_TYPE, type, kMapTypeId);
    // Connected after the items are in: the first item added to an empty combo box moves its index
    // from -1 to 0, which would mark the page modified.
    connect(type, &QComboBox::currentIndexChanged, this, changed);
    auto* zoom = new QSpinBox(this);
    zoom->setRange(kWebMapMinZoom, kWebMapMaxZoom);
    addLabelled(IDS_WEBMAP_ZOOM_LEVEL, zoom, kZoomId);
    // Connected after setRange for the same reason, as a new range can move the value.
    connect(zoom, &QSpinBox::valueChanged, this, changed);
    for (auto [textId, id] : {std::pair{IDS_WEBMAP_SYMBOL_SATELLITES, int(kSatelliteSizeId)},
                              std::pair{IDS_WEBMAP_SYMBOL_OBSERVERS, int(kObserverSizeId)}}) {
        auto* edit = new QLineEdit(this);
        addLabelled(textId, edit, id);
        connect(edit, &QLineEdit::textChanged, this, changed);
    }
    CenterForm::Options options;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    auto* center = new CenterForm(options, this);
    // Until the view fills the page: West and 0 degrees.
    center->Controls().west->setChecked(true);
    center->Controls().longitude->setText(QStringLiteral("0"));
    layout->addWidget(center);
    // Connected after West and 0 are set, so these starting values do not count as a change.
    connect(center, &CenterForm::changed, this, changed);
    layout->addWidget(MakeTimeOffsetRow());
    layout->addWidget(MakeFontRow());
    layout->addWidget(MakeNameRow());
    layout->addStretch();
}
