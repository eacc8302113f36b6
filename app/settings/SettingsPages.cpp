/*
 * Builds the controls of four settings pages and converts between what they show and plain values.
 * Small helpers make the digit boxes, spin pairs and labels and find combo items by their stored
 * value. User changes go through SendSettingsPageChanged to the receiver given at construction;
 * setters that alter an edit's text raise the same notice, while those that select a combo item or
 * tick the check box do not. Getters read the controls at the moment of the call, several with a
 * fallback value, and only the alpha boxes have a separate validation step.
 */
#include "app/settings/SettingsPages.h"

#include "app/application/SkyvaneApp.h"
#include "ui/ColorButton.h"
#include "ui/AppText.h"
#include "app/settings/SettingsPageNotice.h"
#include "ui/SpinButtons.h"
#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The pattern also matches empty text, so whoever reads the box must cope with an empty one. A
// maxLength of 0 leaves Qt's own limit in place; widthDigits sets only the visible width, not how
// much can be typed.
QLineEdit* DigitsEdit(QWidget* parent, int maxLength, int widthDigits)
{
    auto* edit = new QLineEdit(parent);
    // The edit is the validator's parent, so both are deleted together.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(widthDigits, QLatin1Char('0'))) + 16);
    return edit;
}

// An edit with its up-down buttons right beside it.
QWidget* WithSpin(QLineEdit* edit, SpinButtons* spin, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Adding them to this layout moves the edit and the buttons from their first parent into the
    // box, which then owns them.
    layout->addWidget(edit);
    layout->addWidget(spin);
    return box;
}

// The buddy must exist already, so the page constructors make each control before its label.
QLabel* Label(int textId, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(Text(textId), parent);
    // Named as well: an edit with spin buttons sits in a box of its own,
    // where Qt would not find its label.
    SetLabelBuddy(label, buddy);
    return label;
}

// Gives the first item whose data equals the value, or -1. The callers treat -1 differently:
// SetTimeZone keeps the selection, Set3DApi falls back to the first item.
int ComboIndexOfData(const QComboBox* combo, int data)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == data)
            return i;
    return -1;
}

} // namespace

// --- General --------------------------------------------------------------------------------

SettingsGeneral::SettingsGeneral(QObject* notify, QWidget* parent) : QWidget(parent), notify_(notify)
{
    auto* group = new QGroupBox(Text(IDS_SETTINGS_CLOCK_GROUP), this);
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(2, 1);

    updateRate_ = DigitsEdit(group, 5, 6);
    auto* spin = new SpinButtons(updateRate_, 0, 90000, 5, 50, group);
    grid->addWidget(Label(IDS_SETTINGS_UPDATE_PERIOD, updateRate_, group), 0, 0);
    grid->addWidget(WithSpin(updateRate_, spin, group), 0, 1, Qt::AlignLeft);

    timeOffset_ = new QLineEdit(group);
    // The sample text only sets the width. This box has no validator, unlike the digit boxes, so
    // any text can reach GetTimeOffset.
    timeOffset_->setFixedWidth(timeOffset_->fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000")) + 16);
    timeOffset_->setAlignment(Qt::AlignRight);
    unit_ = new QComboBox(group);
    // Each item's data equals its row. SetTimeOffset uses the unit as a row while GetTimeOffset
    // reads the data, so reordering or inserting items without keeping the two equal would select
    // the wrong unit.
    const int units[] = {IDS_UNIT_SECONDS, IDS_UNIT_MINUTES, IDS_UNIT_HOURS, IDS_UNIT_DAYS};
    for (int i = 0; i < 4; ++i)
        unit_->addItem(Text(units[i]), i);
    NameDropDown(unit_, Text(IDS_SETTINGS_TIME_OFFSET_UNIT));
    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(timeOffset_);
    offsetRow->addWidget(unit_);
    offsetRow->addStretch(1);
    grid->addWidget(Label(IDS_SETTINGS_TIME_OFFSET, timeOffset_, group), 1, 0);
    grid->addLayout(offsetRow, 1, 1, 1, 2);

    timeZone_ = new QComboBox(group);
    timeZone_->addItem(Text(IDS_TIME_ZONE_UTC), 0);
    timeZone_->addItem(Text(IDS_TIME_ZONE_SYSTEM), 1);
    timeZone_->setCurrentIndex(0);
    grid->addWidget(Label(IDS_SETTINGS_TIME_ZONE, timeZone_, group), 2, 0);
    grid->addWidget(timeZone_, 2, 1, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    // Connected last, so building the page sends no notice. textChanged also fires when a setter
    // changes the text, whereas activated fires only for a choice made by the user.
    const auto changed = [this] { SendSettingsPageChanged(notify_); };
    connect(updateRate_, &QLineEdit::textChanged, this, changed);
    connect(timeOffset_, &QLineEdit::textChanged, this, changed);
    connect(unit_, &QComboBox::activated, this, changed);
    connect(timeZone_, &QComboBox::activated, this, changed);
}

// Only plain digits count: "250" gives 250, while "-5" or an empty box gives 1000.
int SettingsGeneral::GetUpdateRate() const
{
    const std::string text = updateRate_->text().toStdString();
    // This is a view into text, so text has to stay a named local for as long as the view is used.
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string_view::npos)
        return 1000;
    long long value = 0;
    // The five-character limit of the box keeps its text far below this bound, which guards the
    // narrowing to int.
    if (!ParseInt64(trimmed, value) || value > 0x7FFFFFFF)
        return 1000;
    return static_cast<int>(value);
}

// An empty box already reads as 1000, so without the isEmpty test SetUpdateRate(1000) would leave
// a new page's box blank. Skipping an equal value also avoids a needless change notice.
void SettingsGeneral::SetUpdateRate(int ms)
{
    if (GetUpdateRate() != ms || updateRate_->text().isEmpty())
        updateRate_->setText(QString::number(ms));
}

GlobalTimeOffsetValue SettingsGeneral::GetTimeOffset() const
{
    const std::string text = timeOffset_->text().toStdString();
    GlobalTimeOffsetValue offset;
    offset.value = CStrToD(text.c_str());
    const int index = unit_->currentIndex();
    // With no item selected the unit falls back to seconds.
    offset.unit = index < 0 ? kOffsetSeconds : unit_->itemData(index).toInt();
    return offset;
}

// Numbers are compared, not spellings: a box showing "1.50" keeps its text when 1.5 is set. An
// empty box needs its own test because it reads as 0, and setting 0 would otherwise write nothing.
void SettingsGeneral::SetTimeOffset(const GlobalTimeOffsetValue& offset)
{
    const std::string text = timeOffset_->text().toStdString();
    if (timeOffset_->text().isEmpty() || CStrToD(text.c_str()) != offset.value)
        timeOffset_->setText(QString::fromStdString(FormatDoubleForEdit(offset.value)));
    // A unit outside the list, such as -1 or 4, leaves the selection alone, though the number
    // above has been written by then.
    if (unit_->currentIndex() != offset.unit && offset.unit >= 0 && offset.unit < unit_->count())
        unit_->setCurrentIndex(offset.unit);
}

int SettingsGeneral::GetTimeZone() const
{
    const int index = timeZone_->currentIndex();
    return index < 0 ? 0 : timeZone_->itemData(index).toInt();
}

// Looks the zone up by item data, so the order of the items does not matter here. Selecting in
// code does not emit activated, so no notice goes out.
void SettingsGeneral::SetTimeZone(int zone)
{
    const int index = ComboIndexOfData(timeZone_, zone);
    if (index >= 0)
        timeZone_->setCurrentIndex(index);
}

// --- Visual ---------------------------------------------------------------------------------

SettingsVisual::SettingsVisual(QObject* notify, QWidget* parent) : QWidget(parent), notify_(notify)
{
    auto* group = new QGroupBox(Text(IDS_SETTINGS_MAP_LAYERS), this);
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(3, 1);

    struct Row {
        int label;
        Alpha first;
        int firstMax; // spin range 10..firstMax
        int second;   // second alpha of the row, or -1
    };
    // Together the rows must name every Alpha once. Validate walks the whole edits_ array and
    // GetAlpha and SetAlpha index it, so a value left out here would leave a null pointer for them
    // to use.
    const Row rows[] = {{IDS_SETTINGS_ALPHA_FOOTPRINTS, kFootprints, 100, -1},
                        {IDS_SETTINGS_ALPHA_GRID, kLongLatGrid, 100, -1},
                        {IDS_SETTINGS_ALPHA_BOUNDARIES, kBoundaries, 100, -1},
                        {IDS_SETTINGS_ALPHA_FILL, kFillLand, 255, kFillSeas},
                        {IDS_SETTINGS_ALPHA_TERMINATOR, kTerminator, 100, -1}};
    int row = 0;
    for (const Row& r : rows) {
        const auto makeEdit = [&](Alpha which) {
            // The terminator's box has no length limit; the others take 3 digits.
            QLineEdit* edit = DigitsEdit(group, which == kTerminator ? 0 : 3, 4);
            edits_[which] = edit;
            auto* spin = new SpinButtons(edit, 10, which == kFillLand || which == kFillSeas ? 255 : 100, 1, 5, group);
            // This lambda outlives the constructor and therefore captures only this; makeEdit may
            // capture locals by reference because it runs inside the loop.
            connect(edit, &QLineEdit::textChanged, this, [this] { SendSettingsPageChanged(notify_); });
            return WithSpin(edit, spin, group);
        };
        // Must run before the label is made, since makeEdit fills the edits_ entry that the label
        // takes as its buddy.
        QWidget* first = makeEdit(r.first);
        grid->addWidget(Label(r.label, edits_[r.first], group), row, 0);
        grid->addWidget(first, row, 1, Qt::AlignLeft);
        if (r.second >= 0)
            grid->addWidget(makeEdit(static_cast<Alpha>(r.second)), row, 2, Qt::AlignLeft);
        ++row;
    }
    // One label stands for the land's and the seas' edits.
    edits_[kFillLand]->setAccessibleName(AccessibleText(IDS_SETTINGS_ALPHA_LAND));
    edits_[kFillSeas]->setAccessibleName(AccessibleText(IDS_SETTINGS_ALPHA_SEAS));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
}

// Does not report text that fails to parse, so Validate has to accept the page first.
int SettingsVisual::GetAlpha(Alpha which) const
{
    int value = 0;
    ParseInt(edits_[which]->text().toStdString(), value);
    return value;
}

void SettingsVisual::SetAlpha(Alpha which, int value) { edits_[which]->setText(QString::number(value)); }

// Checks the boxes in enum order and stops at the first refusal, so prompt and failing describe
// that box alone. Both are left untouched when the page passes.
bool SettingsVisual::Validate(QString& prompt, QLineEdit*& failing) const
{
    for (QLineEdit* edit : edits_) {
        int value = 0;
        if (!ParseInt(edit->text().toStdString(), value)) {
            prompt = Text(IDS_SETTINGS_PROMPT_INTEGER);
            failing = edit;
            return false;
        }
        // One range holds for all six boxes, wider than the 10..100 given to most of the spin
        // buttons. Three digits can still exceed it: "300" passes the typing filter and is refused
        // here.
        if (value < 0 || value > 255) {
            prompt = QString::fromStdString(FormatStringId(IDS_SETTINGS_PROMPT_INTEGER_RANGE, 0, 255));
            failing = edit;
            return false;
        }
    }
    return true;
}

// --- Textual --------------------------------------------------------------------------------

SettingsTextual::SettingsTextual(QObject* notify, const SystemTableColors& system, QWidget* parent)
    : QWidget(parent), notify_(notify), system_(system)
{
    // The chooser is a replaceable member, so the colour logic can run without opening a dialog.
    // QColorDialog returns an invalid colour on cancel, which becomes nullopt.
    chooser_ = [](const QColor& initial, QWidget* owner) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, owner);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };

    auto* group = new QGroupBox(Text(IDS_SETTINGS_TABLE_COLORS), this);
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(2, 1);
    const int labels[] = {IDS_SETTINGS_COLOR_NORMAL, IDS_SETTINGS_COLOR_ACTIVE, IDS_SETTINGS_COLOR_SELECTED};
    for (int i = 0; i < kSwatchCount; ++i) {
        auto* swatch = new ColorButton(group);
        swatch->setFixedSize(72, 22);
        swatches_[i] = swatch;
        grid->addWidget(Label(labels[i], swatch, group), i, 0);
        grid->addWidget(swatch, i, 1);
        // The index is captured by value because the loop variable is gone by the time of a click.
        connect(swatch, &ColorButton::clicked, this, [this, i] { ChooseColor(static_cast<Swatch>(i)); });
    }
    reset_ = new QPushButton(Text(IDS_SETTINGS_RESET), group);
    grid->addWidget(reset_, kSwatchCount, 1, Qt::AlignLeft);
    connect(reset_, &QPushButton::clicked, this, &SettingsTextual::Reset);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
}

ColorRefValue SettingsTextual::GetColor(Swatch which) const { return swatches_[which]->GetColor(); }

void SettingsTextual::SetColor(Swatch which, ColorRefValue color) { swatches_[which]->SetColor(color); }

// Does nothing for a disabled swatch or an empty chooser. A confirmed colour sends the notice even
// when it equals the old one; a cancelled choice changes nothing and sends none.
void SettingsTextual::ChooseColor(Swatch which)
{
    ColorButton* swatch = swatches_[which];
    if (!swatch->isEnabled() || !chooser_)
        return;
    const std::optional<QColor> chosen = chooser_(ColorFromRef(swatch->GetColor()), this);
    if (!chosen)
        return;
    swatch->SetColor(RefFromColor(*chosen));
    SendSettingsPageChanged(notify_);
}

// Changes only the swatches, using the system colours copied at construction, and sends a single
// notice after all three are set.
void SettingsTextual::Reset()
{
    swatches_[kNormal]->SetColor(system_.window);
    swatches_[kActive]->SetColor(0x00FF00);
    swatches_[kSelected]->SetColor(system_.highlight);
    SendSettingsPageChanged(notify_);
}

// --- Advanced -------------------------------------------------------------------------------

SettingsAdvanced::SettingsAdvanced(QObject* notify, QWidget* parent) : QWidget(parent), notify_(notify)
{
    auto* group = new QGroupBox(Text(IDS_SETTINGS_CALCULATION), this);
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    api_ = new QComboBox(group);
    // The interfaces this system offers for the globe, each with its value.
    for (int kind = 0; kind < 5; ++kind)
        if (CSkyvaneApp::Is3DApiAvailable(kind))
            api_->addItem(kind == 0 ? Text(IDS_SETTINGS_OPENGL) : QString::number(kind), kind);
    apiLabel_ = Label(IDS_SETTINGS_3D_API, api_, group);
    grid->addWidget(apiLabel_, 0, 0);
    grid->addWidget(api_, 0, 1, Qt::AlignLeft);
    refraction_ = new QCheckBox(Text(IDS_SETTINGS_REFRACTION), group);
    grid->addWidget(refraction_, 1, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    connect(api_, &QComboBox::activated, this, [this] { SendSettingsPageChanged(notify_); });
    // clicked, unlike toggled, stays silent when SetRefraction sets the box in code.
    connect(refraction_, &QCheckBox::clicked, this, [this] { SendSettingsPageChanged(notify_); });
    UpdateApiVisibility();
}

// The label is hidden with the combo so that it never stands alone; both must exist before this is
// called.
void SettingsAdvanced::UpdateApiVisibility()
{
    const bool choice = api_->count() >= 2;
    api_->setVisible(choice);
    apiLabel_->setVisible(choice);
}

// An empty combo has index -1 and reads as 0.
int SettingsAdvanced::Get3DApi() const
{
    const int index = api_->currentIndex();
    if (index < 0)
        return 0;
    const int value = api_->itemData(index).toInt();
    return value < 5 ? value : 0;
}

// With kinds 0 and 3 listed, setting 3 selects row 1, while setting 2 selects row 0 and Get3DApi
// then returns 0.
void SettingsAdvanced::Set3DApi(int api)
{
    const int index = ComboIndexOfData(api_, api);
    api_->setCurrentIndex(index >= 0 ? index : 0);
    UpdateApiVisibility();
}

bool SettingsAdvanced::GetRefraction() const { return refraction_->isChecked(); }

void SettingsAdvanced::SetRefraction(bool on) { refraction_->setChecked(on); }
