/*
 * Runs the time synchronization dialog on three stores: settings_ holds the applied choices,
 * servers_ the list behind the combo box, and fields_ the last result. Controls reach settings_
 * through ApplyControls on Done and go back through ShowValues; the profile is written only by
 * SaveAndClose. Buttons, timer ticks and posted messages all end in RequestSync, which hands the
 * exchange to the service and returns without a result. The answer comes later through one of the
 * OnSync methods, which fill the result fields.
 */
#include "app/timesync/Chronolink.h"

#include "ui/AppText.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/dialogs/Help.h"

#include <QPainter>

#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "ui/ControlRows.h"
#include "ui/PrivateMessages.h"
#include "app/timesync/ChronolinkEdit.h"
#include "app/timesync/ChronolinkService.h"
#include "app/timesync/TimeServerList.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <strings.h>

namespace {

constexpr char kSection[] = "TIME_UPDATE";

}  // namespace

TimeUpdateSettings TimeUpdateSettings::Read(const ProfileStore& profile)
{
    TimeUpdateSettings settings;
    settings.server = profile.GetString(kSection, "SERVER", "");
    // The unit key is kept as read, even when no unit has it. ShowValues then selects the unit
    // with key 2, and RestartTimer starts nothing if TimeSyncPeriodMs gives no period.
    settings.interval = profile.GetInt(kSection, "INTERVAL", 2);
    // The spin's range: a stored 0 would fire without pause.
    settings.numIntervals =
        std::clamp(profile.GetInt(kSection, "NUM_INTERVALS", 1), kMinTimeSyncIntervals, kMaxTimeSyncIntervals);
    // Any stored number other than 0 counts as on; Write stores exactly 1 or 0.
    settings.atLaunch = profile.GetInt(kSection, "AT_LAUNCH", 0) != 0;
    settings.atInterval = profile.GetInt(kSection, "AT_INTERVAL", 0) != 0;
    return settings;
}

// Uses the same section and key names as Read, so a key renamed in one must be renamed in the
// other or the stored value is lost.
void TimeUpdateSettings::Write(ProfileStore& profile) const
{
    profile.WriteString(kSection, "SERVER", server);
    profile.WriteInt(kSection, "INTERVAL", interval);
    profile.WriteInt(kSection, "NUM_INTERVALS", numIntervals);
    profile.WriteInt(kSection, "AT_LAUNCH", atLaunch ? 1 : 0);
    profile.WriteInt(kSection, "AT_INTERVAL", atInterval ? 1 : 0);
}

CChronolink::CChronolink(ChronolinkService& service, ProfileStore& profile, QWidget* parent)
    : QDialog(parent), service_(service), profile_(profile)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(tr("Time Synchronization"));
    BuildControls();

    editor_ = new CChronolinkEdit(this);
    editor_->SetDoneHandler([this] { TakeEditorList(); });
    connect(&schedule_, &TimeSyncTimer::Fired, this, &CChronolink::OnTimerTick);

    // The order matters from here: FillServerCombo compares servers_ with settings_.server and may
    // replace the latter, and RestartTimer and ShowValues read the finished settings_.
    settings_ = TimeUpdateSettings::Read(profile_);
    servers_ = ReadTimeServers();
    FillServerCombo();
    // At most one request is posted. With the launch option it carries 1 and sets the clock. With
    // only the interval option it carries 0, a mere check, but that still gets the helper started,
    // and OnTimerTick does nothing without a connected helper.
    if (settings_.atLaunch)
        PostPrivateMessage(this, UWM_SYNCHRONIZE_AT_LAUNCH, 1, 0);
    else if (settings_.atInterval)
        PostPrivateMessage(this, UWM_SYNCHRONIZE_AT_LAUNCH, 0, 0);
    RestartTimer();
    editor_->SetServers(servers_);
    ShowValues();
}

// The editor is a child widget, which Qt deletes only after this body, so SaveAndClose can still
// use it. The profile is held by reference and must outlive the dialog.
CChronolink::~CChronolink() { SaveAndClose(); }

void CChronolink::BuildControls()
{
    auto* serverLabel = new QLabel(tr("SNTP &Time Server:"), this);
    QPushButton* check = nullptr;
    QPushButton* synchronize = nullptr;
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(MakeControl(&serverCombo_, {}, QString::number(kServerCombo), this), 1);
    serverRow->addWidget(MakeControl(&editServersButton_, tr("..."), QString::number(kEditServersButton), this));
    auto* actionRow = new QHBoxLayout;
    actionRow->addStretch(1);
    actionRow->addWidget(MakeControl(&check, tr("&Check"), QString::number(kCheckButton), this));
    actionRow->addWidget(MakeControl(&synchronize, tr("&Synchronize"), QString::number(kSynchronizeButton), this));
    serverCombo_->setMinimumContentsLength(24);
    serverCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    serverLabel->setBuddy(serverCombo_);
    editServersButton_->setToolTip(tr("Edit the list of time servers"));
    editServersButton_->setAccessibleName(editServersButton_->toolTip());
    editServersButton_->setFixedWidth(editServersButton_->fontMetrics().horizontalAdvance("....") + 16);
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would take the
    // Enter key from Done.
    for (QPushButton* button : {editServersButton_, check, synchronize})
        button->setAutoDefault(false);

    auto* schedule = new QGroupBox(tr("Automatic synchronization"), this);
    auto* scheduleLayout = new QGridLayout(schedule);
    AddGridCells(*scheduleLayout,
                 {{&atLaunchCheck_, tr("&At time of launch"), QString::number(kAtLaunchCheck), 0, 0, 1, 3},
                  {&everyCheck_, tr("&Every:"), QString::number(kEveryCheck), 1, 0},
                  {&countSpin_, {}, QString::number(kIntervalSpin), 1, 1},
                  {&unitCombo_, {}, QString::number(kIntervalUnitCombo), 1, 2}});
    countSpin_->setRange(kMinTimeSyncIntervals, kMaxTimeSyncIntervals);
    countSpin_->setValue(1);
    countSpin_->setAccelerated(true);
    // The box before it names the spin box (Qt would take the group's title).
    countSpin_->setAccessibleName(AccessibleText(everyCheck_->text()));
    // Each entry carries its unit key as item data. Settings store that key and not the position,
    // so ShowValues has to search for it.
    for (int i = 0; i < kTimeSyncUnitCount; ++i)
        unitCombo_->addItem(Text(TimeSyncUnits()[i].textId), TimeSyncUnits()[i].key);
    NameDropDown(unitCombo_, tr("Synchronization interval unit"));
    // Column 3 holds no control; it takes the spare width and keeps the others together on the
    // left.
    scheduleLayout->setColumnStretch(3, 1);

    auto* results = new QGroupBox(tr("Last result"), this);
    auto* resultsLayout = new QFormLayout(results);
    // The order must follow the control ids from kSentLocal to kLastUpdate, because label i
    // belongs to id 1038 + i. "Roundtrip time" is i = 4, which gives 1042, kRoundTrip.
    const char* const labels[7] = {"Sent (local):",         "Received (server):", "Replied (server):",
                                   "Received (local):",     "Roundtrip time (sec):", "Offset (sec):",
                                   "Last update:"};
    for (int i = 0; i < 7; ++i) {
        fields_[i] = new QLineEdit(results);
        fields_[i]->setObjectName(QString::number(kSentLocal + i));
        fields_[i]->setReadOnly(true);
        fields_[i]->setFocusPolicy(Qt::TabFocus);
        // Room for the longest date and time of the usual locales.
        fields_[i]->setMinimumWidth(fields_[i]->fontMetrics().horizontalAdvance("0000-00-00 00:00:00.000") + 24);
        auto* label = new QLabel(tr(labels[i]), results);
        label->setBuddy(fields_[i]);
        resultsLayout->addRow(label, fields_[i]);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(tr("&Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName("1");
    done->setDefault(true);
    QPushButton* help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    help->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverLabel);
    layout->addLayout(serverRow);
    layout->addLayout(actionRow);
    layout->addWidget(schedule);
    layout->addWidget(results);
    layout->addWidget(buttons);

    connect(check, &QPushButton::clicked, this, [this] { RequestSync(false); });
    connect(synchronize, &QPushButton::clicked, this, [this] { RequestSync(true); });
    connect(editServersButton_, &QPushButton::clicked, this, &CChronolink::ShowEditor);
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // clearing the selection in ShowEditor leaves settings_.server alone. A choice counts at once,
    // without Done, and Check and Synchronize use it directly.
    connect(serverCombo_, &QComboBox::activated, this,
            [this](int) { settings_.server = serverCombo_->currentText().toStdString(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Must come before RestartTimer, which reads the interval from settings_ and not from the
        // controls.
        ApplyControls();
        RestartTimer();
        accept();
    });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(QLatin1String(kTimeSyncHelpTopic)); });
    InstallHelpKey(this, QLatin1String(kTimeSyncHelpTopic));
    // The controls' order, not the layouts' (the action row follows the server row).
    QWidget* const tabOrder[] = {serverCombo_,   editServersButton_, check,      synchronize,
                                 atLaunchCheck_, everyCheck_,        countSpin_, unitCombo_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// Rebuilds the combo box from servers_ and makes sure settings_.server names an entry in it. The
// saved server is kept if it is still listed; otherwise the first entry replaces it, or it is
// cleared when there is none, and the user is told.
void CChronolink::FillServerCombo()
{
    serverCombo_->clear();
    int selected = -1;
    for (const std::string& server : servers_) {
        if (server.empty())
            continue;
        serverCombo_->addItem(QString::fromStdString(server));
        // The first match wins, ignoring case. The index counts combo entries, since blank servers
        // are skipped: with a blank, "alpha" and "Beta" in the list and "beta" saved, Beta is the
        // second entry and selected becomes 1, not 2.
        if (selected < 0 && strcasecmp(server.c_str(), settings_.server.c_str()) == 0)
            selected = serverCombo_->count() - 1;
    }
    if (selected >= 0) {
        serverCombo_->setCurrentIndex(selected);
        return;
    }
    if (serverCombo_->count() == 0) {
        // With no server left, RequestSync warns instead of calling the service.
        settings_.server.clear();
        ReportInformation(LoadStringText(IDS_NO_TIME_SERVER_DEFINED));
        return;
    }
    serverCombo_->setCurrentIndex(0);
    // Set by hand, because the selection made by the line before does not trigger the activated
    // handler.
    settings_.server = serverCombo_->itemText(0).toStdString();
    ReportInformation(FormatStringId(IDS_TIME_SERVER_SET, settings_.server.c_str()));
}

void CChronolink::RestartTimer()
{
    // Stopping first means that a switched-off schedule, or one without a valid period, stays
    // stopped.
    schedule_.Stop();
    if (!settings_.atInterval)
        return;
    if (const std::optional<std::int64_t> period = TimeSyncPeriodMs(settings_.interval, settings_.numIntervals))
        schedule_.Start(*period);
}

void CChronolink::ShowValues()
{
    const int unit = unitCombo_->findData(settings_.interval);
    unitCombo_->setCurrentIndex(unit >= 0 ? unit : unitCombo_->findData(2));
    countSpin_->setValue(settings_.numIntervals);
    atLaunchCheck_->setChecked(settings_.atLaunch);
    everyCheck_->setChecked(settings_.atInterval);
    // MatchFixedString ignores case, like the comparison in FillServerCombo. Without a match the
    // selection stays as it is.
    const int server = serverCombo_->findText(QString::fromStdString(settings_.server), Qt::MatchFixedString);
    if (server >= 0)
        serverCombo_->setCurrentIndex(server);
}

void CChronolink::ApplyControls()
{
    // Nothing is selected after ShowEditor has cleared the combo box; the server in settings_ then
    // stays in force.
    if (serverCombo_->currentIndex() >= 0)
        settings_.server = serverCombo_->currentText().toStdString();
    settings_.interval = unitCombo_->currentData().toInt();
    settings_.numIntervals = countSpin_->value();
    settings_.atLaunch = atLaunchCheck_->isChecked();
    settings_.atInterval = everyCheck_->isChecked();
}

void CChronolink::reject()
{
    // Esc leaves the applied values as they were.
    ShowValues();
    QDialog::reject();
}

void CChronolink::ShowEditor()
{
    editor_->show();
    editor_->raise();
    editor_->activateWindow();
    // Clears only the display. FillServerCombo selects an entry again once the editor hands over
    // its list.
    serverCombo_->setCurrentIndex(-1);
}

// Called by the editor's done handler. The list is marked as edited even if it came back
// unchanged, so SaveAndClose will write it.
void CChronolink::TakeEditorList()
{
    servers_ = editor_->GetServers();
    FillServerCombo();
    listEdited_ = true;
}

bool CChronolink::RequestSync(bool setClock, ChronolinkService::ConnectDone started)
{
    // Answers the caller on the paths that never reach the service. It holds started by reference,
    // so it must not be used after started has been moved into SynchronizeTime.
    const auto tell = [this, &started] {
        if (started)
            started(service_.IsChronolinkConnected());
    };
    // Tested before the server, so that no warning appears while the program closes.
    if (service_.IsShuttingDown()) {
        tell();
        return false;
    }
    if (settings_.server.empty()) {
        ReportWarning(LoadStringText(IDS_NO_TIME_SERVER_SELECTED));
        tell();
        return false;
    }
    service_.SynchronizeTime(settings_.server, setClock, std::move(started));
    return false;
}

void CChronolink::OnTimerTick()
{
    // A tick without a connected helper is skipped, so the schedule itself never starts the helper
    // or brings up its authentication prompt.
    if (service_.IsChronolinkConnected())
        RequestSync(true);
}

void CChronolink::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (!message)
        return;
    if (message->Message() == UWM_SYNCHRONIZE_TIME) {
        RequestSync(message->GetWParam() != 0);
    } else if (message->Message() == UWM_SYNCHRONIZE_AT_LAUNCH) {
        // The helper may still be starting: the error waits for the outcome.
        RequestSync(message->GetWParam() != 0, [](bool connected) {
            if (!connected)
                ReportError(LoadStringText(IDS_TIME_SERVER_NOT_RUNNING));
        });
    }
}

void CChronolink::ShowTimes(const ChronolinkTimes& result)
{
    for (int i = 0; i < 4; ++i) {
        fields_[i]->setText(result.times[static_cast<std::size_t>(i)]);
        // Moves the view back to the start, so that a text wider than the field shows its
        // beginning.
        fields_[i]->setCursorPosition(0);
    }
    // The id minus kSentLocal is the index: 1042 - 1038 = 4. The format gives three decimals, so
    // 1.5 seconds shows as "1.500".
    fields_[kRoundTrip - kSentLocal]->setText(QString::fromStdString(StrFormat("%5.3f", result.roundTripDelay)));
    fields_[kOffset - kSentLocal]->setText(QString::fromStdString(StrFormat("%5.3f", result.localClockOffset)));
}

// A check leaves the "Last update" field alone and reports no message; only a passed
// synchronization stamps it.
void CChronolink::OnSyncChecked(const ChronolinkTimes& result) { ShowTimes(result); }

void CChronolink::OnSyncPassed(const ChronolinkTimes& result)
{
    ShowTimes(result);
    std::string now;
    // The stamp is this computer's clock when the result arrives here, not a time taken from the
    // exchange.
    FormatTime64(static_cast<int64_t>(std::time(nullptr)), now, true);
    fields_[kLastUpdate - kSentLocal]->setText(QString::fromStdString(now));
    fields_[kLastUpdate - kSentLocal]->setCursorPosition(0);
    ReportInformation(FormatStringId(IDS_TIME_SYNCHRONIZED, result.localClockOffset));
}

void CChronolink::OnSyncFailed(std::int32_t code, const QString& text)
{
    // The code goes out as unsigned, so -1 is passed as 4294967295. The UTF-8 copy of the text is
    // a temporary that lives until the whole statement ends, which covers the formatting.
    if (text.isEmpty())
        ReportWarning(FormatStringId(IDS_TIME_SYNC_FAILED, static_cast<unsigned>(code)));
    else
        ReportWarning(FormatStringId(IDS_TIME_SYNC_FAILED_TEXT, text.toUtf8().constData(), static_cast<unsigned>(code)));
    // Only this field is cleared, after a failed check as well; the other six keep the previous
    // result.
    fields_[kLastUpdate - kSentLocal]->clear();
}

QString CChronolink::FieldText(int controlId) const
{
    // Ids outside 1038 to 1044 give an empty string and never index fields_, whose last element is
    // 1044 - 1038 = 6.
    if (controlId < kSentLocal || controlId > kLastUpdate)
        return {};
    return fields_[controlId - kSentLocal]->text();
}

void CChronolink::SaveAndClose()
{
    if (closed_)
        return;
    // Later calls return early, so changes to settings_ or the list after the first call are not
    // stored.
    closed_ = true;
    if (editor_)
        editor_->hide();
    if (listEdited_)
        WriteTimeServers(servers_);  // a failed write is not reported
    schedule_.Stop();
    // Stores the applied settings, not the controls: a changed interval or check box that was not
    // confirmed with Done is lost.
    settings_.Write(profile_);
}

void CChronolink::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so the header is drawn over its background.
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintDialogHeader(this, painter);
}
