/*
 * Runs the modeless settings dialog and moves values between the application and its tab pages.
 * FillPages pushes the application's values into the pages; on Apply or OK, ReadPages gathers them
 * into a GlobalSettingsRecord and ApplyGlobalSettings writes that record back. Pages report edits
 * with UWM_SETTINGS_PAGE_CHANGED, which enables the Apply button until the next apply or fill. The
 * observers and satellites pages exist only if an installed maker supplies them, so their pointers
 * are tested before use.
 */
#include "app/settings/GlobalSettingsDlg.h"

#include "ui/AppText.h"
#include "app/dialogs/Help.h"

#include "app/dialogs/DialogHelpers.h"

#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "ui/ColorButton.h"
#include "app/settings/DefaultObserver.h"
#include "app/settings/DisplayDefaultsPages.h"
#include "app/settings/SettingsPages.h"
#include "model/astro/Geometry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Ties a tab's title id to its help topic. Lookup goes by title id and not by tab position,
// because positions shift when an optional page is absent.
struct PageTopic {
    int titleId;
    const char* topic;
};
constexpr PageTopic kTopics[] = {
    {IDS_SETTINGS_TAB_GENERAL, "GlobalSettingsGeneral.htm"},
    {IDS_SETTINGS_TAB_DEFAULT_CENTER, "GlobalSettingsDefaultObserver.htm"},
    {IDS_SETTINGS_TAB_OBSERVERS, "GlobalSettingsObservers.htm"},
    {IDS_SETTINGS_TAB_SATELLITES, "GlobalSettingsSatellites.htm"},
    {IDS_SETTINGS_TAB_VISUAL, "GlobalSettingsVisual.htm"},
    {IDS_SETTINGS_TAB_TEXTUAL, "GlobalSettingsTextual.htm"},
    {IDS_SETTINGS_TAB_ADVANCED, "GlobalSettingsAdvanced.htm"},
};

// Samples the palette at the time of the call. The constructor calls it once, so the textual page
// gets the colours in force when the dialog is made.
SystemTableColors CurrentSystemColors()
{
    const QPalette palette = QGuiApplication::palette();
    return {RefFromColor(palette.color(QPalette::Base)), RefFromColor(palette.color(QPalette::Highlight))};
}

} // namespace

GlobalSettingsDlg::GlobalSettingsDlg(CSkyvaneApp& app, QWidget* parent) : QDialog(parent), app_(app)
{
    setWindowTitle(Text(IDS_SETTINGS_CAPTION));
    setModal(false);
    setSizeGripEnabled(false);

    // Both callbacks are tested before each call, so an empty one merely drops the message or the
    // help request.
    prompt_ = [this](const QString& text) { QMessageBox::warning(this, Text(IDS_APP_TITLE), text); };
    help_ = [](const QString& topic) { ShowHelpTopic(topic); };

    // The buttons first: the pages send change notices while they are made.
    okButton_ = new QPushButton(Text(IDS_SETTINGS_OK), this);
    cancelButton_ = new QPushButton(Text(IDS_SETTINGS_CANCEL), this);
    applyButton_ = new QPushButton(Text(IDS_SETTINGS_APPLY), this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("1066"));
    // Every tab title stays in sight.
    tabs_->tabBar()->setUsesScrollButtons(false);
    // Tabs keep their natural width instead of stretching to fill the bar.
    tabs_->tabBar()->setExpanding(false);

    general_ = new SettingsGeneral(this);
    AddPage(general_, IDS_SETTINGS_TAB_GENERAL);
    defaultCenter_ = new DefaultObserver(this, app_.CenterSources());
    AddPage(defaultCenter_, IDS_SETTINGS_TAB_DEFAULT_CENTER);
    if (const ObserverDefaultsPageMaker& maker = GetObserverDefaultsPageMaker()) {
        // The page is made without a parent; addTab, called in AddPage, hands it to the tab
        // widget, which then owns it.
        observers_ = maker(this, nullptr);
        if (observers_)
            AddPage(observers_, IDS_SETTINGS_TAB_OBSERVERS);
    }
    if (const SatelliteDefaultsPageMaker& maker = GetSatelliteDefaultsPageMaker()) {
        satellites_ = maker(this, nullptr);
        if (satellites_)
            AddPage(satellites_, IDS_SETTINGS_TAB_SATELLITES);
    }
    visual_ = new SettingsVisual(this);
    AddPage(visual_, IDS_SETTINGS_TAB_VISUAL);
    textual_ = new SettingsTextual(this, CurrentSystemColors());
    AddPage(textual_, IDS_SETTINGS_TAB_TEXTUAL);
    advanced_ = new SettingsAdvanced(this);
    AddPage(advanced_, IDS_SETTINGS_TAB_ADVANCED);

    okButton_->setDefault(true);
    okButton_->setAutoDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &GlobalSettingsDlg::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &GlobalSettingsDlg::reject);
    connect(applyButton_, &QPushButton::clicked, this, [this] { Apply(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(applyButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // The shortcut works while the focus is on the dialog or one of its child widgets, and does
    // not fire for the main window behind this modeless dialog.
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, &GlobalSettingsDlg::OnCommandHelp);

    ShowPage(0);
    // Filling comes after all pages exist and ends by disabling Apply, so notices handled up to
    // then do not count as user edits.
    FillPages();
}

GlobalSettingsDlg::~GlobalSettingsDlg() = default;

// An id without an entry gives an empty string, which OnCommandHelp takes as nothing to show.
QString GlobalSettingsDlg::HelpTopicOf(int titleId)
{
    for (const PageTopic& t : kTopics)
        if (t.titleId == titleId)
            return QString::fromLatin1(t.topic);
    return {};
}

// Adds the page to the tabs and to pages_ together, so an index means the same page in both; Apply
// relies on this to show a failing page. The title id travels as tab data for the help lookup.
// With neither optional page, for example, the Visual tab has index 2 instead of 4.
void GlobalSettingsDlg::AddPage(QWidget* page, int titleId)
{
    const int index = tabs_->addTab(page, Text(titleId));
    tabs_->tabBar()->setTabData(index, titleId);
    pages_.push_back(page);
}

// An index outside the existing tabs is ignored and the current page stays.
void GlobalSettingsDlg::ShowPage(int index)
{
    if (index >= 0 && index < tabs_->count())
        tabs_->setCurrentIndex(index);
}

void GlobalSettingsDlg::FillPages()
{
    general_->SetUpdateRate(app_.GetUpdateRateMs());
    general_->SetTimeOffset(app_.GetGlobalTimeOffset());
    general_->SetTimeZone(app_.GetTimeZone());

    defaultCenter_->LoadCenter(app_.DefaultCenter());

    RefillDisplayDefaults();

    visual_->SetAlpha(SettingsVisual::kFootprints, app_.GetAlphaBlendFootprints());
    visual_->SetAlpha(SettingsVisual::kLongLatGrid, app_.GetAlphaBlendLongLatGrid());
    visual_->SetAlpha(SettingsVisual::kBoundaries, app_.GetAlphaBlendBoundaries());
    visual_->SetAlpha(SettingsVisual::kFillLand, app_.GetAlphaBlendFillLand());
    visual_->SetAlpha(SettingsVisual::kFillSeas, app_.GetAlphaBlendFillSeas());
    visual_->SetAlpha(SettingsVisual::kTerminator, app_.GetAlphaBlendTerminator());
    textual_->SetColor(SettingsTextual::kNormal, app_.GetColorTextualNormal());
    textual_->SetColor(SettingsTextual::kActive, app_.GetColorTextualActive());
    textual_->SetColor(SettingsTextual::kSelected, app_.GetColorTextualSelected());
    advanced_->SetRefraction(app_.GetRefractionCorrection());
    advanced_->Set3DApi(app_.Get3DApi());

    // Must stay last: the setters above may cause change notices, and freshly loaded values are
    // not edits to apply.
    applyButton_->setEnabled(false);
}

// Refills just the two optional pages. The mixed flag is false throughout because each page shows
// a single default record, so there are no differing values to represent. The satellite values
// come from two structures: attributes for colours, shape, lines and track lengths, and style for
// the footprint, elevations and track style.
void GlobalSettingsDlg::RefillDisplayDefaults()
{
    if (satellites_) {
        const SatelliteInstance& satellite = app_.DefaultSatellite();
        const TrackableObjectInstance::Attributes a = satellite.GetAttributes();
        const SatelliteInstance::Style s = satellite.GetStyle();
        satellites_->SetColor(a.color, false);
        satellites_->SetBackgroundColor(a.colorBackground, false);
        satellites_->SetShape(a.shape, false);
        satellites_->SetForwardLineStyle(a.lineForward, false);
        satellites_->SetBackwardLineStyle(a.lineBackward, false);
        satellites_->SetOutlineLineStyle(s.lineFootprint, false);
        satellites_->SetOutline(s.footprint, false);
        satellites_->SetShade(s.shadow, false);
        satellites_->SetElevationsText(s.elevationsText, false);
        satellites_->SetDisplay(a.display, false);
        satellites_->SetLabel(a.displayLabel, false);
        satellites_->SetBackground(a.opaque, false);
        satellites_->SetForwardTrackLength(a.numTracksForward, false);
        satellites_->SetBackwardTrackLength(a.numTracksBackward, false);
        satellites_->SetTrackUnits(a.unitTracks, false);
        satellites_->SetTrackStyle(s.styleTracks, false);
    }
    if (observers_) {
        const ObserverInstance::Style o = app_.DefaultObserver().GetStyle();
        observers_->SetColor(o.color, false);
        observers_->SetBackgroundColor(o.colorBackground, false);
        observers_->SetShape(o.shape, false);
        observers_->SetDisplay(o.display, false);
        observers_->SetLabel(o.displayLabel, false);
        observers_->SetBackground(o.opaque, false);
    }
}

// Works from the record alone and touches no widgets. The satellite and observer parts are
// optional: when one is absent, the application's current defaults for it stay as they are.
void ApplyGlobalSettings(CSkyvaneApp& app, const GlobalSettingsRecord& record)
{
    using V = SettingsVisual;
    using T = SettingsTextual;
    app.SetUpdateRate(record.updateRateMs);
    app.SetGlobalTimeOffset(record.timeOffset);
    app.SetTimeZone(record.timeZone);
    record.defaultCenter.CopyTo(app.DefaultCenter());

    if (record.satellite) {
        const TrackableObjectInstance::Attributes& a = record.satellite->attributes;
        app.DefaultSatellite().SetAttributes(a);
        app.DefaultSatellite().SetStyle(record.satellite->style);
        // The bodies have no page of their own: they follow the satellites'
        // display attributes.
        SPICEBodyInstance& body = app.DefaultSPICEBody();
        // Starting from the body's own attributes keeps the fields that are not copied below. The
        // satellite style (footprint, shadow, elevations, track style) is not passed on to bodies.
        TrackableObjectInstance::Attributes b = body.GetAttributes();
        b.color = a.color;
        b.colorBackground = a.colorBackground;
        b.shape = a.shape;
        b.display = a.display;
        b.displayLabel = a.displayLabel;
        b.opaque = a.opaque;
        b.lineForward = a.lineForward;
        b.lineBackward = a.lineBackward;
        b.numTracksForward = a.numTracksForward;
        b.numTracksBackward = a.numTracksBackward;
        b.unitTracks = a.unitTracks;
        body.SetAttributes(b);
    }
    if (record.observer)
        app.DefaultObserver().SetStyle(*record.observer);

    // The arrays are indexed with the pages' own enumerators, the same ones ReadPages fills them
    // by, so each value returns to the setting it was read for.
    app.SetAlphaBlendFootprints(record.alpha[V::kFootprints]);
    app.SetAlphaBlendLongLatGrid(record.alpha[V::kLongLatGrid]);
    app.SetAlphaBlendBoundaries(record.alpha[V::kBoundaries]);
    app.SetAlphaBlendFillLand(record.alpha[V::kFillLand]);
    app.SetAlphaBlendFillSeas(record.alpha[V::kFillSeas]);
    app.SetAlphaBlendTerminator(record.alpha[V::kTerminator]);
    app.SetColorTextualNormal(record.tableColors[T::kNormal]);
    app.SetColorTextualActive(record.tableColors[T::kActive]);
    app.SetColorTextualSelected(record.tableColors[T::kSelected]);
    app.SetRefractionCorrection(record.refractionCorrection);
    app.Set3DApi(record.api3D);
}

// Collects every page into one record without writing to the application. It is not free of side
// effects: StoreCenter also updates the centre page's record and refills its controls.
GlobalSettingsRecord GlobalSettingsDlg::ReadPages()
{
    GlobalSettingsRecord r;
    r.updateRateMs = general_->GetUpdateRate();
    r.timeOffset = general_->GetTimeOffset();
    r.timeZone = general_->GetTimeZone();
    defaultCenter_->StoreCenter(r.defaultCenter);

    if (satellites_) {
        const SatelliteInstance& satellite = app_.DefaultSatellite();
        // Begins with copies of the current defaults, so a field that has no control on the page
        // goes back unchanged instead of being reset.
        GlobalSettingsRecord::SatelliteDefaults d{satellite.GetAttributes(), satellite.GetStyle()};
        TrackableObjectInstance::Attributes& a = d.attributes;
        a.color = satellites_->GetColor();
        a.colorBackground = satellites_->GetBackgroundColor();
        a.shape = satellites_->GetShape();
        a.lineForward = satellites_->GetForwardLineStyle();
        a.lineBackward = satellites_->GetBackwardLineStyle();
        a.display = satellites_->IsDisplayChecked();
        a.displayLabel = satellites_->IsLabelChecked();
        a.opaque = satellites_->IsBackgroundChecked();
        a.numTracksForward = satellites_->GetForwardTrackLength();
        a.numTracksBackward = satellites_->GetBackwardTrackLength();
        a.unitTracks = satellites_->GetTrackUnits();
        SatelliteInstance::Style& s = d.style;
        s.lineFootprint = satellites_->GetOutlineLineStyle();
        s.footprint = satellites_->IsOutlineChecked();
        s.shadow = satellites_->IsShadeChecked();
        s.elevationsText = satellites_->GetElevationsText();
        s.styleTracks = satellites_->GetTrackStyle();
        // Set only when the page exists; otherwise the member stays empty and ApplyGlobalSettings
        // skips the satellites and the bodies.
        r.satellite = d;
    }
    if (observers_) {
        // Copied from the current style for the same reason as the satellite defaults above.
        ObserverInstance::Style o = app_.DefaultObserver().GetStyle();
        o.color = observers_->GetColor();
        o.colorBackground = observers_->GetBackgroundColor();
        o.shape = observers_->GetShape();
        o.display = observers_->IsDisplayChecked();
        o.displayLabel = observers_->IsLabelChecked();
        o.opaque = observers_->IsBackgroundChecked();
        r.observer = o;
    }

    // Both loops turn the counter into an enumerator, so the enumerators must run from 0 without
    // gaps up to the count; a new one has to go before the count.
    for (int i = 0; i < SettingsVisual::kAlphaCount; ++i)
        r.alpha[static_cast<size_t>(i)] = visual_->GetAlpha(static_cast<SettingsVisual::Alpha>(i));
    for (int i = 0; i < SettingsTextual::kSwatchCount; ++i)
        r.tableColors[static_cast<size_t>(i)] = textual_->GetColor(static_cast<SettingsTextual::Swatch>(i));
    r.refractionCorrection = advanced_->GetRefraction();
    r.api3D = advanced_->Get3DApi();
    return r;
}

// Returns true once the settings are written. Validation finishes before the first write, so a
// false return leaves the application's settings untouched, and accept uses the result to decide
// whether to close.
bool GlobalSettingsDlg::Apply()
{
    // Only the Visual page checks its values; the others accept anything.
    for (size_t i = 0; i < pages_.size(); ++i) {
        // The loop looks for the page's index as well as the page, since the Visual tab's position
        // depends on which optional pages were added.
        if (pages_[i] != visual_)
            continue;
        QString prompt;
        QLineEdit* failing = nullptr;
        if (!visual_->Validate(prompt, failing)) {
            // The page comes to the front before the prompt, so the user sees the rejected field
            // behind the message.
            ShowPage(static_cast<int>(i));
            if (prompt_)
                prompt_(prompt);
            // The default prompt blocks until it is dismissed, so the focus is set afterwards; set
            // earlier, it would be taken by the message box.
            failing->setFocus();
            failing->selectAll();
            // The same values would fail again, so Apply stays off until a page reports another
            // edit.
            applyButton_->setEnabled(false);
            return false;
        }
    }

    ApplyGlobalSettings(app_, ReadPages());

    // Nothing left to apply; one extra clock tick at once, so the views
    // advance and recalculate with the new settings.
    applyButton_->setEnabled(false);
    // The tick runs when control returns to the event loop, after Apply has finished and, on OK,
    // after accept has closed the dialog. Passing this as context cancels the call if the dialog
    // is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (clockTick_)
            clockTick_();
    });
    return true;
}

void GlobalSettingsDlg::OnSettingsChanged() { applyButton_->setEnabled(true); }

// The current index is -1 when there are no tabs, which gives an empty topic. Otherwise the title
// id that AddPage stored leads to the topic.
QString GlobalSettingsDlg::CurrentHelpTopic() const
{
    const int index = tabs_->currentIndex();
    if (index < 0)
        return {};
    return HelpTopicOf(tabs_->tabBar()->tabData(index).toInt());
}

void GlobalSettingsDlg::OnCommandHelp()
{
    const QString topic = CurrentHelpTopic();
    if (!topic.isEmpty() && help_)
        help_(topic);
}

// OK applies even when the Apply button is disabled, and a failed check keeps the dialog open on
// the offending field.
void GlobalSettingsDlg::accept()
{
    if (Apply())
        QDialog::accept();
}

// Cancel needs no undo for pending edits, because they live in the pages until Apply writes them.
// Settings applied earlier remain in force.
void GlobalSettingsDlg::reject() { QDialog::reject(); }

// Private messages end here whatever their number; only the page change notice has an effect.
// Other custom events go on to the base class.
void GlobalSettingsDlg::customEvent(QEvent* event)
{
    if (PrivateMessageEvent* message = AsPrivateMessage(event)) {
        if (message->Message() == UWM_SETTINGS_PAGE_CHANGED)
            OnSettingsChanged();
        return;
    }
    QDialog::customEvent(event);
}

// The header is painted after the base class has drawn, so that it lies on top.
void GlobalSettingsDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintDialogHeader(this, painter);
}
