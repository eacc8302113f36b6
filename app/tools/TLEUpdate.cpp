/*
 * Runs the dialog that edits the update settings and starts updates by hand, at launch, on
 * schedule or from files. Values flow from the profile into settings_, from there into the
 * controls, and back through ApplyControls, which also publishes them to the application record
 * and the mutex-guarded Shared copy. The updater's settings callback reads that copy, not the
 * widgets. RestartTimer turns the applied settings into a schedule, whose due callback leads
 * through OnTimer to StartUpdate. After a successful start a polling timer waits for the worker to
 * become idle and clears the progress text.
 */
#include "app/tools/TLEUpdate.h"

#include "ui/AppText.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/dialogs/Help.h"

#include <QPainter>

#include "app/application/SkyvaneApp.h"
#include "ui/ControlRows.h"
#include "app/tools/GPFileImport.h"
#include "app/tools/GPUpdateSchedule.h"
#include "model/acquisition/Celestrak.h"
#include "model/acquisition/GPUpdateWorker.h"
#include "model/core/AtomicFile.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the dialog looks whether the update it started has ended, to
// clear the progress text.
constexpr int kProgressWatchMs = 250;

// The folder of the element-set files chosen last (section TLE_UPDATE).
constexpr const char* kLocalFileFolderKey = "LOCAL_FILE_FOLDER";

// Empty when the path can be opened for reading as a regular file; else the
// message that says why not.
std::string WhyUnreadable(const std::string& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG test below
    // then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FormatStringId(IDS_GP_FILE_UNREADABLE, path.c_str(), std::strerror(errno));
    struct stat info{};
    const bool known = ::fstat(fd, &info) == 0;
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (!known)
        return FormatStringId(IDS_GP_FILE_UNREADABLE, path.c_str(), std::strerror(error));
    if (!S_ISREG(info.st_mode))
        return FormatStringId(IDS_GP_NOT_A_FILE, path.c_str(), FileTypeText(info.st_mode).c_str());
    return {};
}

} // namespace

// What the worker thread reads: a copy of the applied settings and where the
// progress goes. Outlives the dialog, since the updater keeps the providers.
struct CTLEUpdate::Shared {
    mutable std::mutex mutex;
    GPUpdateToolSettings settings;
    std::function<void(const std::string&)> statusText;

    // Returns a copy made under the lock, so the caller works on one consistent set of values
    // while the dialog may apply new ones.
    GPUpdateToolSettings Get() const
    {
        std::lock_guard lock(mutex);
        return settings;
    }
    void ShowStatus(const std::string& text) const
    {
        std::function<void(const std::string&)> show;
        {
            std::lock_guard lock(mutex);
            // The function is copied out and called after the lock is released. A receiver that
            // reads the settings through Get would otherwise lock the same non-recursive mutex
            // again.
            show = statusText;
        }
        if (show)
            show(text);
        else
            SetStatusText(StatusBarTextOfProgress(text));
    }
};

std::string StatusBarTextOfProgress(const std::string& progressText)
{
    return progressText.empty() ? std::string(LoadStringText(IDS_STATUS_READY)) : progressText;
}

namespace {

// Fills the members the application supplies. The clock, status text, shutdown test and file
// chooser stay at their defaults; where one is empty, the dialog uses the system clock, the status
// bar, no shutdown test and its own file dialog.
GPUpdateToolContext ContextOf(CSkyvaneApp& app)
{
    GPUpdateToolContext context;
    context.profile = &app.Profile();
    context.worker = &app.UpdateWorker();
    context.updater = &app.Celestrak();
    context.applicationRecord = &app.TleUpdate();
    return context;
}

} // namespace

CTLEUpdate::CTLEUpdate(CSkyvaneApp& app, QWidget* parent) : CTLEUpdate(ContextOf(app), parent) {}

// The order matters: settings_ and the shared copy are filled before InstallProviders lets the
// updater read them, and the controls exist before EnableSourceControls, RestartTimer and
// ShowValues use them. ShowValues comes last, so it shows a period RestartTimer has raised.
CTLEUpdate::CTLEUpdate(const GPUpdateToolContext& context, QWidget* parent)
    : QDialog(parent), context_(context), shared_(std::make_shared<Shared>())
{
    setWindowTitle(tr("GP Data Updates"));
    InstallHelpKey(this, QStringLiteral("ToolsTLEUpdates.htm"));
    schedule_ = new GPUpdateSchedule(context_.clock, [this] { OnTimer(); }, this);
    progressWatch_ = new QTimer(this);
    progressWatch_->setInterval(kProgressWatchMs);
    connect(progressWatch_, &QTimer::timeout, this, &CTLEUpdate::WatchProgress);

    // Opening, in its order.
    settings_ = ReadGPUpdateToolSettings(*context_.profile);
    shared_->settings = settings_;
    shared_->statusText = context_.statusText;
    if (context_.applicationRecord)
        *context_.applicationRecord = settings_.core;
    InstallProviders();
    BuildControls();
    EnableSourceControls();
    if (settings_.atLaunch)
        PostUpdateRequest();
    RestartTimer();
    ShowValues();
}

// Saves settings_, so edits that ApplyControls has not taken over are dropped.
CTLEUpdate::~CTLEUpdate()
{
    schedule_->Stop();
    SaveSettings();
}

void CTLEUpdate::InstallProviders()
{
    if (!context_.updater)
        return;
    std::weak_ptr<Shared> weak = shared_;
    // This callback owns a share of Shared, so the settings stay readable after the dialog is
    // gone. The progress callback below holds a weak reference and does nothing once Shared has
    // been released.
    context_.updater->SetSettingsProvider([shared = shared_] { return ToUpdaterSettings(shared->Get()); });
    context_.updater->SetProgress([weak](int64_t done, int64_t total, std::string_view stage) {
        const std::shared_ptr<Shared> shared = weak.lock();
        // A report without a stage only closes the count.
        if (!shared || stage.empty())
            return true;
        const std::string what(stage);
        // The text counts from 1 and stops at the total: done 0 of 5 shows 1, and done 5 of 5
        // shows 5.
        const int step = static_cast<int>(std::min(done + 1, total));
        shared->ShowStatus(total > 0 ? FormatStringId(IDS_GP_UPDATE_PROGRESS, what.c_str(), step, static_cast<int>(total))
                                     : FormatStringId(IDS_GP_UPDATE_PROGRESS_STAGE, what.c_str()));
        return true;
    });
}

void CTLEUpdate::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    // Source and its parameters.
    auto* sourceBox = new QGroupBox(tr("Source"), this);
    auto* sourceForm = new QFormLayout(sourceBox);
    AddFormRows(*sourceForm, {{tr("&Source:"), &source_, "source"},
                              {tr("User &name:"), &user_, "user"},
                              {tr("&Password:"), &password_, "password"},
                              {tr("&HTTP file:"), &httpFile_, "httpFile"}});
    for (const GPSourceItem& item : kGPSources)
        source_->addItem(Text(item.textId), item.source);
    password_->setEchoMode(QLineEdit::Password);
    // The local file has its browse button beside it.
    auto* localRow = new QHBoxLayout;
    localRow->addWidget(MakeControl(&localFile_, {}, "localFile", sourceBox), 1);
    localRow->addWidget(MakeControl(&browse_, tr("..."), "browse", sourceBox));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one instead of Done.
    browse_->setAutoDefault(false);
    browse_->setAccessibleName(tr("Choose local files"));
    auto* localLabel = new QLabel(tr("&Local file:"), sourceBox);
    localLabel->setBuddy(localFile_);
    sourceForm->addRow(localLabel, localRow);
    layout->addWidget(sourceBox);

    // Schedule.
    auto* scheduleBox = new QGroupBox(tr("Update"), this);
    auto* scheduleGrid = new QGridLayout(scheduleBox);
    AddGridCells(*scheduleGrid, {{&atLaunch_, tr("&At time of launch"), "atLaunch", 0, 0, 1, 3},
                                 {&atInterval_, tr("&Every:"), "atInterval", 1, 0},
                                 {&numIntervals_, {}, "numIntervals", 1, 1},
                                 {&interval_, {}, "interval", 1, 2}});
    numIntervals_->setAccelerated(true);
    // The boxes before them name the spin boxes (Qt would take the group's title).
    numIntervals_->setAccessibleName(AccessibleText(atInterval_->text()));
    numIntervals_->setRange(1, 99);
    for (const GPIntervalUnit& unit : kGPIntervalUnits)
        interval_->addItem(Text(unit.textId), unit.key);
    NameDropDown(interval_, tr("Update interval unit"));
    scheduleGrid->setColumnStretch(3, 1);
    layout->addWidget(scheduleBox);

    // After an update.
    auto* deleteBox = new QGroupBox(tr("After an update, delete"), this);
    auto* deleteGrid = new QGridLayout(deleteBox);
    AddGridCells(*deleteGrid,
                 {{&deleteDebris_, tr("&debris"), "deleteDebris", 0, 0},
                  {&deleteRocketBody_, tr("&rocket body"), "deleteRocketBody", 0, 1},
                  {&deleteKnownDecayed_, tr("de&cayed satellite"), "deleteKnownDecayed", 0, 2},
                  {&deleteDecays_, tr("&satellite with GP data older than (days):"), "deleteDecays", 1, 0, 1, 2},
                  {&decayLimit_, {}, "decayLimit", 1, 2, 1, 1, Qt::AlignLeft}});
    decayLimit_->setAccelerated(true);
    decayLimit_->setAccessibleName(AccessibleText(deleteDecays_->text()));
    // ApplyControls checks the same limits, 5 to 100 here and 1 to 99 for the interval count;
    // change them together.
    decayLimit_->setRange(5, 100);
    layout->addWidget(deleteBox);

    auto* alsoBox = new QGroupBox(tr("Also update"), this);
    AddGridCells(*new QGridLayout(alsoBox),
                 {{&recentLaunches_, tr("&Last 30 days' launches group"), "recentLaunches", 0, 0},
                  {&groupMembership_, tr("&group membership"), "groupMembership", 0, 1},
                  {&satcat_, tr("satellite ca&talogue data"), "satcat", 1, 0},
                  {&decays_, tr("decay &information"), "decays", 1, 1}});
    layout->addWidget(alsoBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(MakeControl(&update_, tr("&Update"), "update", this));
    buttons->addWidget(MakeControl(&done_, tr("&Done"), "done", this));
    update_->setAutoDefault(false);
    done_->setDefault(true);
    layout->addLayout(buttons);

    // Connected after the controls exist: adding the first item to a combo box already changes its
    // index, and EnableSourceControls touches check boxes built after the source box.
    connect(source_, &QComboBox::currentIndexChanged, this, [this] { EnableSourceControls(); });
    connect(interval_, &QComboBox::currentIndexChanged, this, [this] { OnIntervalUnitChanged(); });
    connect(browse_, &QPushButton::clicked, this, [this] { ChooseLocalFiles(); });
    connect(update_, &QPushButton::clicked, this, [this] {
        // Applying first puts the values on screen into the shared copy the updater reads. The
        // schedule is not restarted here; a changed period takes effect through Done.
        if (ApplyControls())
            StartUpdate();
    });
    connect(done_, &QPushButton::clicked, this, &CTLEUpdate::accept);
}

void CTLEUpdate::ShowValues()
{
    const GPUpdateToolSettings& s = settings_;
    int sourceIndex = source_->findData(s.core.source);
    // findData gives -1 for a value not in the list, which would leave the box without a
    // selection; the first item is taken instead.
    source_->setCurrentIndex(sourceIndex >= 0 ? sourceIndex : 0);
    user_->setText(QString::fromStdString(s.spaceTrackUser));
    password_->setText(QString::fromStdString(s.spaceTrackPassword));
    httpFile_->setText(QString::fromStdString(s.httpFile));
    localFile_->setText(QString::fromStdString(s.localFile));
    atLaunch_->setChecked(s.atLaunch);
    atInterval_->setChecked(s.atInterval);
    const int unitIndex = interval_->findData(s.interval);
    interval_->setCurrentIndex(unitIndex >= 0 ? unitIndex : 0);
    // Called directly because setCurrentIndex gives no signal when the index stays the same. The
    // range has to be set before setValue, which clamps to the range in force.
    OnIntervalUnitChanged();
    numIntervals_->setValue(s.numIntervals);
    deleteDebris_->setChecked(s.core.deleteDebris);
    deleteRocketBody_->setChecked(s.core.deleteRocketBody);
    deleteDecays_->setChecked(s.core.deleteDecays);
    decayLimit_->setValue(s.core.decayLimitDays);
    deleteKnownDecayed_->setChecked(s.core.deleteKnownDecayed);
    recentLaunches_->setChecked(s.core.deleteUpdateRecentLaunches);
    groupMembership_->setChecked(s.core.updateGroupMembership);
    satcat_->setChecked(s.updateSatcat);
    decays_->setChecked(s.updateDecays);
    EnableSourceControls();
}

// Disabled controls keep their contents and ApplyControls still reads them, so switching the
// source and back loses neither credentials nor file lists.
void CTLEUpdate::EnableSourceControls()
{
    const GPSourceControls c = ControlsForSource(source_->currentData().toInt());
    user_->setEnabled(c.credentials);
    password_->setEnabled(c.credentials);
    httpFile_->setEnabled(c.httpFile);
    localFile_->setEnabled(c.localFile);
    browse_->setEnabled(c.localFile);
    groupMembership_->setEnabled(c.groupMembership);
    satcat_->setEnabled(c.satcat);
    decays_->setEnabled(c.decays);
}

void CTLEUpdate::OnIntervalUnitChanged()
{
    const GPIntervalUnit* unit = FindIntervalUnit(interval_->currentData().toInt());
    if (unit)
        numIntervals_->setRange(unit->spinMinimum, unit->spinMaximum); // clamps the value
}

// Takes the controls over into settings_, the shared copy and the application record. Returns
// false with all three untouched when a number is out of range. Nothing is written to the profile
// here.
bool CTLEUpdate::ApplyControls()
{
    const int numIntervals = numIntervals_->value();
    const int decayLimit = decayLimit_->value();
    if (numIntervals < 1 || numIntervals > 99 || decayLimit < 5 || decayLimit > 100)
        return false;
    GPUpdateToolSettings s = settings_;
    s.core.source = source_->currentData().toInt();
    s.spaceTrackUser = user_->text().toStdString();
    s.spaceTrackPassword = password_->text().toStdString();
    s.httpFile = httpFile_->text().toStdString();
    s.localFile = localFile_->text().toStdString();
    s.atLaunch = atLaunch_->isChecked();
    s.atInterval = atInterval_->isChecked();
    s.interval = interval_->currentData().toInt();
    s.numIntervals = numIntervals;
    s.core.deleteDebris = deleteDebris_->isChecked();
    s.core.deleteRocketBody = deleteRocketBody_->isChecked();
    s.core.deleteDecays = deleteDecays_->isChecked();
    s.core.decayLimitDays = decayLimit;
    s.core.deleteKnownDecayed = deleteKnownDecayed_->isChecked();
    s.core.deleteUpdateRecentLaunches = recentLaunches_->isChecked();
    s.core.updateGroupMembership = groupMembership_->isChecked();
    s.updateSatcat = satcat_->isChecked();
    s.updateDecays = decays_->isChecked();
    settings_ = s;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->settings = s;
    }
    if (context_.applicationRecord)
        *context_.applicationRecord = s.core;
    return true;
}

// A refused value leaves the dialog open. RestartTimer runs after ApplyControls because it reads
// settings_, and it counts a fresh period from now even when nothing was changed.
void CTLEUpdate::accept()
{
    if (!ApplyControls())
        return;
    RestartTimer();
    QDialog::accept();
}

int64_t CTLEUpdate::Now() const { return context_.clock ? context_.clock() : static_cast<int64_t>(std::time(nullptr)); }

int64_t CTLEUpdate::ScheduledPeriodSeconds() const { return schedule_->PeriodSeconds(); }

void CTLEUpdate::RestartTimer()
{
    schedule_->Stop();
    if (!settings_.atInterval)
        return;
    bool raised = false;
    const int64_t period = EffectivePeriodSeconds(settings_, CelestrakHost(*context_.profile), raised);
    if (period <= 0)
        return;
    if (raised) {
        // A one-hour CelesTrak schedule (3600) comes back as 10800, so hours is 3 and the settings
        // become 3 of the first unit, hours.
        const int hours = static_cast<int>(GPUpdateToolSettings::kCelestrakMinimumSeconds / 3600);
        ReportWarning(FormatStringId(IDS_GP_CELESTRAK_INTERVAL_RAISED, hours));
        // The dialog shows and keeps the three hours, so the exit does not
        // write the shorter period back.
        settings_.interval = kGPIntervalUnits.front().key;
        settings_.numIntervals = hours;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->settings.interval = settings_.interval;
            shared_->settings.numIntervals = settings_.numIntervals;
        }
        context_.profile->WriteInt(GPUpdateToolSettings::kSection, "INTERVAL", settings_.interval);
        context_.profile->WriteInt(GPUpdateToolSettings::kSection, "NUM_INTERVALS", settings_.numIntervals);
        // The unit is selected before the number, because its change handler sets the range that
        // setValue clamps to.
        if (interval_) {
            interval_->setCurrentIndex(interval_->findData(settings_.interval));
            numIntervals_->setValue(settings_.numIntervals);
        }
    }
    schedule_->Start(period);
    LogNextUpdate();
}

void CTLEUpdate::LogNextUpdate()
{
    if (!schedule_->IsActive())
        return;
    ReportInformation(FormatStringId(IDS_GP_NEXT_UPDATE, FormatScheduleTime(schedule_->DueTime()).c_str()));
}

// Returns false during shutdown or when the worker declines. A refused request does not start the
// progress watch.
bool CTLEUpdate::StartUpdate()
{
    if (context_.isShuttingDown && context_.isShuttingDown())
        return false;
    if (!context_.worker->StartUpdate())
        return false;
    progressWatch_->start();
    return true;
}

// Serves both the schedule and the launch request. CheckDue moves the due time on before it calls
// here, so the logged time is that of the next update; it is logged even if this one could not
// start.
void CTLEUpdate::OnTimer()
{
    StartUpdate();
    LogNextUpdate();
}

// A zero-length single shot runs when the event loop next gets control, not inside the constructor
// that asks for it. With this as its context, the call is dropped if the dialog is destroyed
// first.
void CTLEUpdate::PostUpdateRequest()
{
    QTimer::singleShot(0, this, [this] { OnTimer(); });
}

// No value for paths means ask the user; a given list skips the chooser. Unreadable files are
// reported one by one and left out, and the rest are still imported. If none is left,
// StartGPFileImport returns false and the watch is not started.
void CTLEUpdate::UpdateFromFile(std::optional<std::vector<std::string>> paths)
{
    if (context_.isShuttingDown && context_.isShuttingDown())
        return;
    // Tested before the chooser opens, so that the user does not pick files in vain. An update can
    // still begin while the chooser is open; the result of StartGPFileImport covers that case.
    if (!context_.worker->IsIdle()) {
        ReportWarning(LoadStringText(IDS_GP_ALREADY_UPDATING));
        return;
    }
    if (!paths) {
        paths = ChooseFiles();
        if (!paths)
            return;
    }
    // A file that cannot be read gets a message that says why.
    std::vector<std::string> readable;
    for (const std::string& path : *paths) {
        const std::string why = WhyUnreadable(path);
        if (why.empty())
            readable.push_back(path);
        else
            ReportError(why);
    }
    if (StartGPFileImport(*context_.worker, readable))
        progressWatch_->start();
}

// An empty optional from the dialog means nothing was chosen; a list from it holds at least one
// path. A chooser in the context replaces both the dialog and the remembered folder.
std::optional<std::vector<std::string>> CTLEUpdate::ChooseFiles()
{
    if (context_.chooseFiles)
        return context_.chooseFiles();
    // The dialog opens on every type the readers take, so that no element
    // set file is hidden behind the first type of the list.
    QStringList every;
    QStringList filters;
    for (const GPFileFilter& filter : kGPFileFilters) {
        const QString pattern = QString::fromLatin1(filter.pattern);
        // Left out of the combined filter, which would otherwise match any file with a dot in its
        // name.
        if (pattern != QLatin1String("*.*"))
            every << pattern;
        filters << QStringLiteral("%1 (%2)").arg(Text(filter.textId), pattern);
    }
    every << QStringLiteral("*.2le") << QStringLiteral("*.txt");
    filters.prepend(QStringLiteral("%1 (%2)").arg(Text(IDS_FILTER_ALL_GP_FILES), every.join(QLatin1Char(' '))));
    QFileDialog dialog(nullptr);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    // The folder of the last files chosen, else the home folder; never the
    // program's working folder.
    const QString last = QString::fromStdString(
        context_.profile->GetString(GPUpdateToolSettings::kSection, kLocalFileFolderKey, std::string()));
    dialog.setDirectory(!last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(file.toStdString());
    if (chosen.empty())
        return std::nullopt;
    // Stored after a successful choice, so cancelling keeps the old folder. Choosing
    // /data/gp/a.tle stores /data/gp.
    context_.profile->WriteString(GPUpdateToolSettings::kSection, kLocalFileFolderKey,
                                  QFileInfo(dialog.selectedFiles().front()).absolutePath().toStdString());
    return chosen;
}

// Replaces the text of the field, not the applied settings; those change when ApplyControls runs.
// Cancelling leaves the field as it was.
void CTLEUpdate::ChooseLocalFiles()
{
    const std::optional<std::vector<std::string>> chosen = ChooseFiles();
    if (chosen)
        localFile_->setText(QString::fromStdString(JoinFileList(*chosen)));
}

// Polls on the dialog's thread until the worker is idle, then stops itself. The empty text goes to
// the status receiver if one is set; otherwise the status bar shows the ready text.
void CTLEUpdate::WatchProgress()
{
    if (!context_.worker->IsIdle())
        return;
    progressWatch_->stop();
    shared_->ShowStatus(std::string());
}

// This and the getters below read the shared copy, so they give the last applied values, not
// pending edits in the controls.
int CTLEUpdate::GetSource() const { return shared_->Get().core.source; }

bool CTLEUpdate::GetHttpFile(std::string& list) const
{
    list = shared_->Get().httpFile;
    return !list.empty();
}

bool CTLEUpdate::GetLocalFile(std::string& list) const
{
    list = shared_->Get().localFile;
    return !list.empty();
}

// One Get supplies both values, so user and password belong to the same applied settings. False
// when either is empty; both outputs are set regardless.
bool CTLEUpdate::GetSpaceTrackCredentials(std::string& user, std::string& password) const
{
    const GPUpdateToolSettings s = shared_->Get();
    user = s.spaceTrackUser;
    password = s.spaceTrackPassword;
    return !user.empty() && !password.empty();
}

GPUpdateToolSettings CTLEUpdate::Settings() const { return shared_->Get(); }

void CTLEUpdate::SaveSettings() { WriteGPUpdateToolSettings(*context_.profile, settings_); }

void CTLEUpdate::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintDialogHeader(this, painter);
}
