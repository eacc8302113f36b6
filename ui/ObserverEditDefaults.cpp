/*
 * A group of controls for an observer's display, label, background, colours and symbol, which
 * reports each user change to a host object. The setters fill the controls, with a mixed state for
 * differing values; a user action changes a control first and then sends the host a message
 * without the value, which the getters supply. Both colours share one path through PickColor.
 */
#include "ui/ObserverEditDefaults.h"

#include "ui/AppMessages.h"
#include "ui/ColorButton.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/ControlIds.h"
#include "ui/ShapeCombo.h"
#include "ui/AppText.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A click clears a checked or mixed box and checks a cleared one.
Qt::CheckState NextObserverState(Qt::CheckState current)
{
    return current == Qt::Unchecked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

// Without a host the parent receives the notices.
ObserverEditDefaults::ObserverEditDefaults(QWidget* parent, QObject* host)
    : QWidget(parent), host_(host ? host : parent)
{
    setObjectName(QStringLiteral("166"));
    auto* group = Named(new QGroupBox(Text(IDS_EDITOR_GROUP_OBSERVER), this), control_id::kObserverGroup);
    display_ = Named(new MixedCheckBox(Text(IDS_EDITOR_DISPLAY), &NextObserverState, group), control_id::kDisplay);
    label_ = Named(new MixedCheckBox(Text(IDS_EDITOR_LABEL), &NextObserverState, group), control_id::kLabel);
    opaque_ = Named(new MixedCheckBox(Text(IDS_EDITOR_BACKGROUND), &NextObserverState, group), control_id::kLabelBackground);
    color_ = Named(new ColorButton(group), control_id::kColor);
    background_ = Named(new ColorButton(group), control_id::kBackgroundColor);
    auto* symbolLabel = Named(new QLabel(Text(IDS_EDITOR_SYMBOL), group), control_id::kSymbolLabel);
    shape_ = Named(new ShapeCombo(group), control_id::kSymbol);
    shape_->FillItems();
    // Makes a mnemonic in the label's text move the focus to the combo box.
    symbolLabel->setBuddy(shape_);

    auto* grid = new QGridLayout(group);
    grid->addWidget(display_, 0, 0);
    grid->addWidget(color_, 0, 1);
    grid->addWidget(label_, 1, 0);
    grid->addWidget(opaque_, 2, 0);
    grid->addWidget(background_, 2, 1);
    grid->addWidget(symbolLabel, 3, 0);
    grid->addWidget(shape_, 3, 1);
    // The empty third column takes the spare width, so the controls keep together on the left.
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch(1);

    // The clicked and activated signals come from user actions, not from setting a state or an
    // index in code, so filling the controls does not echo notices back to the host.
    connect(display_, &QCheckBox::clicked, this, [this] { Notify(UWM_OBSERVER_DISPLAY_CHANGED); });
    connect(label_, &QCheckBox::clicked, this, [this] { Notify(UWM_OBSERVER_LABEL_CHANGED); });
    connect(opaque_, &QCheckBox::clicked, this, [this] { Notify(UWM_OBSERVER_BACKGROUND_CHANGED); });
    connect(shape_, &QComboBox::activated, this, [this] { Notify(UWM_OBSERVER_SYMBOL_CHANGED); });
    connect(color_, &ColorButton::clicked, this, [this] { PickColor(color_, UWM_OBSERVER_COLOR_CHANGED); });
    connect(background_, &ColorButton::clicked, this,
            [this] { PickColor(background_, UWM_OBSERVER_BACKGROUND_COLOR_CHANGED); });
}

void ObserverEditDefaults::Notify(uint32_t message)
{
    SendEditorNotice(host_, message);
}

void ObserverEditDefaults::PickColor(ColorButton* swatch, uint32_t message)
{
    if (!swatch->isEnabled())
        return;
    // A dialog left without a choice gives no value: the swatch stays as it was and no notice goes
    // out. Otherwise the colour is set before the notice, so a host that calls the getter while
    // handling it reads the new one.
    if (const auto color = ChooseEditorColor(swatch->GetColor(), this)) {
        swatch->SetColor(*color);
        Notify(message);
    }
}

uint32_t ObserverEditDefaults::GetColor() const { return color_->GetColor(); }
uint32_t ObserverEditDefaults::GetBackgroundColor() const { return background_->GetColor(); }
// Gives -1 when no symbol is selected, as SetShape leaves it for a mixed value.
int ObserverEditDefaults::GetShape() const { return shape_->currentIndex(); }
bool ObserverEditDefaults::IsDisplayChecked() const { return display_->IsOn(); }
bool ObserverEditDefaults::IsLabelChecked() const { return label_->IsOn(); }
bool ObserverEditDefaults::IsBackgroundChecked() const { return opaque_->IsOn(); }

// For a mixed value the colour argument is ignored.
void ObserverEditDefaults::SetColor(uint32_t color, bool mixed)
{
    if (mixed)
        color_->ShowDisabled();
    else
        color_->SetColor(color);
}

void ObserverEditDefaults::SetBackgroundColor(uint32_t color, bool mixed)
{
    if (mixed)
        background_->ShowDisabled();
    else
        background_->SetColor(color);
}

// Mixed values and indexes outside the list all become -1, which leaves the combo box without a
// selection: with 5 items, 4 is the last index accepted and 5 gives -1.
void ObserverEditDefaults::SetShape(int index, bool mixed)
{
    shape_->setCurrentIndex(mixed || index < 0 || index >= shape_->count() ? -1 : index);
}

void ObserverEditDefaults::SetDisplay(bool checked, bool mixed) { display_->SetValue(checked, mixed); }
void ObserverEditDefaults::SetLabel(bool checked, bool mixed) { label_->SetValue(checked, mixed); }
void ObserverEditDefaults::SetBackground(bool checked, bool mixed) { opaque_->SetValue(checked, mixed); }

void ObserverEditDefaults::EnableForView(const EditorControlHost* view, std::span<const EditorControlEntry> table, bool enable)
{
    EnableEditorControls(*this, view, table, enable);
}

void ObserverEditDefaults::keyPressEvent(QKeyEvent* event)
{
    // Keys the help handler does not take go to QWidget, which ignores them so that they travel on
    // to the parent.
    if (!HandleEditorHelpKey(event, kHelpTopic))
        QWidget::keyPressEvent(event);
}
