/*
 * Builds the decays page and moves DecaySettings between the view and its controls. The view calls
 * WriteControls to fill the page and ReadControls when it is applied; nothing here stores settings
 * itself. In between, a change in any of the page's own settings controls goes through OnChanged,
 * which notifies the base page and brings the login edits in line with the check box.
 */
#include "views/tables/ViewDecaysPP.h"

#include "ui/AppText.h"
#include "views/framework/output/FontSettings.h"
#include "model/core/StringTable.h"
#include "views/tables/TablePageRows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

DecaySpinBox::DecaySpinBox(int stepMinimum, int stepMaximum, int valueMaximum, QWidget* parent)
    : QSpinBox(parent), stepMinimum_(stepMinimum), stepMaximum_(stepMaximum)
{
    // The value range may reach above the arrows' limit, but both share the same lower end.
    setRange(stepMinimum, valueMaximum);
    setSingleStep(1);
    // Held arrows speed up.
    setAccelerated(true);
}

void DecaySpinBox::stepBy(int steps)
{
    // Several steps at once stop at the limit: 95 plus 10 with a limit of 99 gives 99. A value
    // above the limit drops to it on any step that does not take it lower, even an upward one.
    setValue(std::clamp(value() + steps, stepMinimum_, stepMaximum_));
    selectAll();
}

QAbstractSpinBox::StepEnabled DecaySpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    // At the limit or above it the up arrow is off, while the down arrow still leads back into the
    // range.
    if (value() < stepMaximum_)
        enabled |= StepUpEnabled;
    if (value() > stepMinimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

ViewDecaysPP::ViewDecaysPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_DECAYS_TITLE_PREFIX));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());

    auto* options = new QGroupBox(Text(IDS_DECAYS_PAGE_OPTIONS), this);
    auto* optionsForm = new QFormLayout(options);
    // The arrows' limit and the value's limit are the same here, so the box cannot hold a longer
    // span; WriteControls clamps for that reason.
    span_ = new DecaySpinBox(DecaySettings::kMinNumDays, DecaySettings::kMaxNumDays, DecaySettings::kMaxNumDays,
                             options);
    SetControlId(span_, kSpanEditId);
    optionsForm->addRow(Text(IDS_DECAYS_PAGE_SPAN), span_);
    period_ = new DecaySpinBox(DecaySettings::kMinUpdatePeriodHours, DecaySettings::kMaxUpdatePeriodHours,
                               DecaySettings::kMaxUpdatePeriodHours, options);
    SetControlId(period_, kPeriodEditId);
    optionsForm->addRow(Text(IDS_DECAYS_PAGE_UPDATE_PERIOD), period_);
    layout->addWidget(options);

    auto* login = new QGroupBox(Text(IDS_DECAYS_PAGE_SPACE_TRACK), this);
    auto* loginForm = new QFormLayout(login);
    useToolLogin_ = new QCheckBox(Text(IDS_DECAYS_PAGE_USE_UPDATE_LOGIN), login);
    SetControlId(useToolLogin_, kUseToolLoginId);
    loginForm->addRow(useToolLogin_);
    user_ = new QLineEdit(login);
    SetControlId(user_, kUserEditId);
    loginForm->addRow(Text(IDS_DECAYS_PAGE_USERNAME), user_);
    password_ = new QLineEdit(login);
    password_->setEchoMode(QLineEdit::Password);
    password_->setContextMenuPolicy(Qt::NoContextMenu);
    password_->setDragEnabled(false);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    SetControlId(password_, kPasswordEditId);
    loginForm->addRow(Text(IDS_DECAYS_PAGE_PASSWORD), password_);
    layout->addWidget(login);

    QWidget* fontRow = MakeFontRow();
    layout->addWidget(fontRow);
    // A table's font has no size of its own here.
    DisableWithLabel(fontRow, Control(ViewFont::kSizeEditId));
    layout->addStretch(1);

    // Connected after the controls are built, so construction itself reports no change. These
    // signals also fire when WriteControls sets a new value, not just on user input.
    connect(span_, &QSpinBox::valueChanged, this, &ViewDecaysPP::OnChanged);
    connect(period_, &QSpinBox::valueChanged, this, &ViewDecaysPP::OnChanged);
    connect(useToolLogin_, &QCheckBox::toggled, this, &ViewDecaysPP::OnChanged);
    connect(user_, &QLineEdit::textChanged, this, &ViewDecaysPP::OnChanged);
    connect(password_, &QLineEdit::textChanged, this, &ViewDecaysPP::OnChanged);
    EnableLoginEdits();
}

void ViewDecaysPP::WriteControls(const DecaySettings& settings)
{
    // The edit holds two digits beside a 7-99 spin: a stored span outside
    // that (the default 100, a hand-edited document) shows as its nearest
    // value there, and is stored so only when the page is applied.
    span_->setValue(std::clamp(settings.numDays, DecaySettings::kMinNumDays, DecaySettings::kMaxNumDays));
    period_->setValue(settings.updatePeriodHours);
    user_->setText(QString::fromStdString(settings.own.user));
    password_->setText(QString::fromStdString(settings.own.password));
    // The toggled signal comes only when the state really changes, so the edits are brought in
    // line explicitly afterwards.
    useToolLogin_->setChecked(settings.useUpdateToolLogin);
    EnableLoginEdits();
}

void ViewDecaysPP::ReadControls(DecaySettings& settings) const
{
    settings.numDays = span_->value();
    settings.updatePeriodHours = ClampUpdatePeriodHours(period_->value());
    settings.useUpdateToolLogin = useToolLogin_->isChecked();
    // The view's own login is read even while the tool's login is chosen, so applying the page
    // does not lose it.
    settings.own.user = user_->text().toStdString();
    settings.own.password = password_->text().toStdString();
}

void ViewDecaysPP::OnChanged()
{
    OnControlChanged();
    EnableLoginEdits();
}

// The edits are disabled but not cleared: ticking the box and clearing it again brings back the
// same name and password.
void ViewDecaysPP::EnableLoginEdits()
{
    const bool own = !useToolLogin_->isChecked();
    user_->setEnabled(own);
    password_->setEnabled(own);
}
