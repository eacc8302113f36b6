/*
 * Lets the user choose which space weather alerts to report and how often to check, and runs those
 * checks itself. The period and the enabled flags in the members are the applied settings; the
 * controls hold edits until Apply copies them over and saves them, and TransferToControls goes the
 * other way. The timer starts a download whose function hands its result back as posted messages,
 * and customEvent passes the text to the tracker for reporting. The downloading_ flag spans that
 * round trip, so only one check runs at a time.
 */
#include "views/spaceweather/SpaceWeatherDlg.h"

#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <chrono>

using namespace spaceweather;

namespace {

const char* const kPeriodKey = "UPDATE_PERIOD";

std::string AlertKey(const char* code) { return std::string("ALERT_") + code; }

} // namespace

// The order matters: the controls are built before the signals are connected, and the settings are
// loaded before they are shown and before the timer is armed from them.
SpaceWeatherDlg::SpaceWeatherDlg(ProfileStore& profile, Services services, QWidget* parent)
    : QDialog(parent), profile_(profile), services_(std::move(services))
{
    setWindowTitle(Text(IDS_SPACE_WEATHER_DIALOG_TITLE));
    setObjectName(QStringLiteral("SpaceWeather"));
    auto* layout = new QVBoxLayout(this);
    auto* periodRow = new QHBoxLayout;
    auto* periodLabel = new QLabel(Text(IDS_SPACE_WEATHER_CHECK_PERIOD));
    period_ = new QLineEdit;
    period_->setObjectName(QString::number(kPeriodEditId));
    period_->setMaxLength(4);
    // Allows an empty field, so that the user can clear it while typing; Apply refuses it. Four
    // digits limit the period to 9999 minutes, which is 599,940,000 milliseconds and fits the
    // timer's int.
    period_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), period_));
    periodLabel->setBuddy(period_);
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(period_);
    periodRow->addStretch();
    layout->addLayout(periodRow);
    auto* selectLabel = new QLabel(Text(IDS_SPACE_WEATHER_SELECT));
    layout->addWidget(selectLabel);
    list_ = new QListWidget;
    list_->setObjectName(QString::number(kListId));
    SetLabelBuddy(selectLabel, list_);
    for (size_t i = 0; i < kAlertCodes.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(AlertRowText(kAlertCodes[i])), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Set before itemChanged is connected, since the handler uses apply_, which does not exist
        // yet.
        item->setCheckState(Qt::Unchecked);
        // The index into kAlertCodes; reading and writing the ticks both find their code through
        // it instead of through the row number.
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    // Every row readable without scrolling sideways.
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() +
                           list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    list_->setMinimumHeight(list_->sizeHintForRow(0) * 16);
    layout->addWidget(list_, 1);
    auto* ticks = new QHBoxLayout;
    auto* all = new QPushButton(Text(IDS_SPACE_WEATHER_ALL));
    auto* none = new QPushButton(Text(IDS_SPACE_WEATHER_NONE));
    all->setObjectName(QString::number(kAllId));
    none->setObjectName(QString::number(kNoneId));
    ticks->addWidget(all);
    ticks->addWidget(none);
    ticks->addStretch();
    layout->addLayout(ticks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    apply_ = buttons->addButton(Text(IDS_SPACE_WEATHER_APPLY), QDialogButtonBox::ApplyRole);
    apply_->setObjectName(QString::number(kApplyId));
    layout->addWidget(buttons);

    connect(all, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
    // setCheckState raises itemChanged as well, so updating_ separates the program's own changes
    // from the user's.
    connect(list_, &QListWidget::itemChanged, this, [this] {
        if (!updating_)
            apply_->setEnabled(true);
    });
    // textEdited is raised by typing only and not by setText, so this needs no updating_ test.
    connect(period_, &QLineEdit::textEdited, this, [this] { apply_->setEnabled(true); });
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &SpaceWeatherDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SpaceWeatherDlg::reject);
    connect(&timer_, &QTimer::timeout, this, &SpaceWeatherDlg::OnCheckTimer);

    LoadSettings();
    TransferToControls();
    // The timer first fires after a whole period, so the first check is made at once.
    if (checkPeriodMinutes_ > 0)
        OnCheckTimer();
    ArmTimer();
}

// The timer goes first so that it cannot start another download, then the download, whose function
// uses this object. Saving writes the applied members, so edits still waiting in the controls are
// not kept.
SpaceWeatherDlg::~SpaceWeatherDlg()
{
    timer_.stop();
    download_.Stop();
    SaveSettings();
}

// A code that is not in the map counts as off.
bool SpaceWeatherDlg::IsAlertEnabled(const std::string& code) const
{
    const auto it = alertEnabled_.find(code);
    return it != alertEnabled_.end() && it->second;
}

// Keys missing from the profile read as 0: no periodic checks and every alert off.
void SpaceWeatherDlg::LoadSettings()
{
    checkPeriodMinutes_ = profile_.GetInt(kProfileSection, kPeriodKey, 0);
    for (const AlertCode& code : kAlertCodes)
        alertEnabled_[code.code] = profile_.GetInt(kProfileSection, AlertKey(code.code), 0) != 0;
}

void SpaceWeatherDlg::SaveSettings()
{
    profile_.WriteInt(kProfileSection, kPeriodKey, checkPeriodMinutes_);
    for (const AlertCode& code : kAlertCodes)
        profile_.WriteInt(kProfileSection, AlertKey(code.code), IsAlertEnabled(code.code) ? 1 : 0);
}

// Drops any edits not yet applied. Afterwards the controls equal the members, which is why the
// Apply button is disabled last.
void SpaceWeatherDlg::TransferToControls()
{
    updating_ = true;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const auto& code = kAlertCodes[static_cast<size_t>(item->data(Qt::UserRole).toInt())];
        item->setCheckState(IsAlertEnabled(code.code) ? Qt::Checked : Qt::Unchecked);
    }
    period_->setText(QString::number(checkPeriodMinutes_));
    updating_ = false;
    apply_->setEnabled(false);
}

// Changes the ticks only; alertEnabled_ follows when Apply reads the list.
void SpaceWeatherDlg::SetAllTicks(bool ticked)
{
    updating_ = true;
    for (int row = 0; row < list_->count(); ++row)
        list_->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    updating_ = false;
}

// Checks the period before it changes anything, so a refused entry leaves both the members and the
// profile as they were. The result tells accept whether the dialog may close.
bool SpaceWeatherDlg::Apply()
{
    const int oldPeriod = checkPeriodMinutes_;
    bool ok = false;
    const int period = period_->text().trimmed().toInt(&ok);
    if (!ok) {
        // open() returns at once, so the box has to live on the heap and delete itself when
        // closed.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), Text(IDS_SPACE_WEATHER_PERIOD_INVALID),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        period_->setFocus();
        return false;
    }
    checkPeriodMinutes_ = period;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const auto& code = kAlertCodes[static_cast<size_t>(item->data(Qt::UserRole).toInt())];
        alertEnabled_[code.code] = item->checkState() == Qt::Checked;
    }
    SaveSettings();
    apply_->setEnabled(false);
    // Starting a running timer begins its interval again, so a change of ticks alone must not
    // postpone the next check.
    if (period != oldPeriod)
        ArmTimer();
    return true;
}

// A period of 0 or less turns the checks off; 30 minutes become 1,800,000 milliseconds.
void SpaceWeatherDlg::ArmTimer()
{
    if (checkPeriodMinutes_ <= 0) {
        timer_.stop();
        return;
    }
    timer_.start(checkPeriodMinutes_ * 60000);
}

// Stays open when the period was refused, so that the user can correct it.
void SpaceWeatherDlg::accept()
{
    if (Apply())
        QDialog::accept();
}

// Leaves the members alone; the abandoned edits stay in the hidden controls until showEvent
// overwrites them.
void SpaceWeatherDlg::reject()
{
    QDialog::reject();
}

void SpaceWeatherDlg::showEvent(QShowEvent* event)
{
    // What was cancelled last time is not shown again.
    if (!event->spontaneous())
        TransferToControls();
    QDialog::showEvent(event);
}

// Seconds since the epoch; a clock supplied with the services takes precedence and has to use the
// same unit.
int64_t SpaceWeatherDlg::Now() const
{
    if (services_.now)
        return services_.now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A check that falls due while another is still running is dropped, not queued. The flag is
// cleared by the done message, or right here when the download could not start.
void SpaceWeatherDlg::OnCheckTimer()
{
    if (downloading_)
        return;
    downloading_ = true;
    const bool started = download_.Start([target = target_.Get(), this](const CancelFlag& cancel) {
        ++downloads_;
        ProductReply reply = FetchProduct(kAlertsHostKey, kAlertsPath, cancel);
        // A check that was cancelled or never attempted ends silently, with neither alerts nor a
        // warning.
        if (reply.attempted && !cancel.IsCancelled()) {
            if (reply.ok)
                target->Post(UWM_SPACE_WEATHER_ALERT, 0, 0, MessagePayload::Of(std::move(reply)));
            else
                ReportWarning(LoadStringText(IDS_SPACE_WEATHER_ALERTS_FAILED) + reply.error);
        }
        // Posted on every path, failed and cancelled ones included; otherwise downloading_ would
        // stay set and block all later checks. It follows the alert message, so the text is posted
        // before the check counts as finished.
        target->Post(UWM_SPACE_WEATHER_DONE);
    });
    if (!started)
        downloading_ = false;
}

// The ticks are looked up now and not when the download began, so a choice applied in the meantime
// already counts. Notes on NUL characters are gathered over the whole text and reported after the
// lines.
void SpaceWeatherDlg::ProcessProduct(const std::string& text, const std::string& source)
{
    const auto enabled = [this](const std::string& code) { return IsAlertEnabled(code); };
    NulNotes nul;
    for (const std::string& line : tracker_.Process(text, Now(), enabled, &nul))
        ReportSpaceWeather(line);
    ReportNulNotes(nul, IDS_SPACE_WEATHER_MESSAGE_HOLDS_NUL, source);
}

// Events that are not private messages must go on to the base class.
void SpaceWeatherDlg::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (!message) {
        QDialog::customEvent(event);
        return;
    }
    if (message->Message() == UWM_SPACE_WEATHER_ALERT) {
        // A payload of another type gives null and the message is ignored.
        if (const ProductReply* reply = message->PayloadAs<ProductReply>())
            ProcessProduct(reply->body, reply->source);
    } else if (message->Message() == UWM_SPACE_WEATHER_DONE) {
        downloading_ = false;
    }
}

// The header is painted after the base class so that it lies on top. The painter is made only when
// there is a header to paint and ends with the block.
void SpaceWeatherDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (services_.paintHeader) {
        QPainter painter(this);
        services_.paintHeader(this, painter);
    }
}
