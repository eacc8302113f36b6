#pragma once
// The "Time Synchronization" tool (dialog 132): picks an SNTP server, checks
// the clock against it or sets the clock from it, and schedules
// synchronisation at launch and every chosen interval. The exchange runs in
// the helper through ChronolinkService (the main frame's ChronolinkClient);
// the results come back through ChronolinkSink into OnSync*.
//
// The main frame creates it hidden at start-up (that reads the settings and
// TimeSrvrs.xml and posts the at-launch request), shows it from the Tools
// menu, and posts UWM_SYNCHRONIZE_TIME to it for "Synchronize time".
// Destroying it writes the settings, and TimeSrvrs.xml when the list was
// edited.
//
// User-interface thread.

#include "app/timesync/ChronolinkService.h"
#include "app/timesync/ChronolinkSink.h"
#include "app/timesync/TimeSyncTimer.h"

#include <QDialog>

#include <string>
#include <vector>

// The help page of the tool and its server editor (the editor opens its
// "servers" part).
inline constexpr char kTimeSyncHelpTopic[] = "ToolsTimeSynchronization.htm";

class CChronolinkEdit;
class ChronolinkService;
class ProfileStore;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Settings section TIME_UPDATE.
struct TimeUpdateSettings {
    std::string server;      // SERVER
    int interval = 2;        // INTERVAL: unit key (days)
    int numIntervals = 1;    // NUM_INTERVALS, 1 to 100
    bool atLaunch = false;   // AT_LAUNCH
    bool atInterval = false; // AT_INTERVAL

    static TimeUpdateSettings Read(const ProfileStore& profile);
    void Write(ProfileStore& profile) const;
};

class CChronolink final : public QDialog, public ChronolinkResults {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    enum ControlId {
        kServerCombo = 1012,
        kCheckButton = 1013,
        kSynchronizeButton = 1014,
        kIntervalCountEdit = 1017,
        kAtLaunchCheck = 1018,
        kEveryCheck = 1019,
        kIntervalUnitCombo = 1020,
        kIntervalSpin = 1022,
        kSentLocal = 1038,
        kReceivedServer = 1039,
        kRepliedServer = 1040,
        kReceivedLocal = 1041,
        kRoundTrip = 1042,
        kOffset = 1043,
        kLastUpdate = 1044,
        kEditServersButton = 1175,
    };

    CChronolink(ChronolinkService& service, ProfileStore& profile, QWidget* parent = nullptr);
    ~CChronolink() override;

    // Nothing while the program closes; 61684 without a chosen server;
    // otherwise asks the service for one exchange. Always false: the
    // outcome arrives as an event. `started` learns whether the helper is
    // connected, once its start (if one was needed) has ended.
    bool RequestSync(bool setClock, ChronolinkService::ConnectDone started = {});

    // ChronolinkResults
    void OnSyncPassed(const ChronolinkTimes& result) override;
    void OnSyncChecked(const ChronolinkTimes& result) override;
    void OnSyncFailed(std::int32_t code, const QString& text) override;

    // Program exit: writes the list when edited, stops the schedule and writes
    // the settings. Once; the destructor calls it too.
    void SaveAndClose();

    const TimeUpdateSettings& Settings() const { return settings_; }
    const std::vector<std::string>& Servers() const { return servers_; }
    bool ListEdited() const { return listEdited_; }
    CChronolinkEdit* Editor() const { return editor_; }
    TimeSyncTimer& Schedule() { return schedule_; }
    // The text of a result field (1038-1044).
    QString FieldText(int controlId) const;

protected:
    void customEvent(QEvent* event) override;
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void FillServerCombo();
    void RestartTimer();
    void ShowValues();
    void ApplyControls();
    void ShowEditor();
    void TakeEditorList();
    void ShowTimes(const ChronolinkTimes& result);
    void OnTimerTick();

    ChronolinkService& service_;
    ProfileStore& profile_;
    TimeUpdateSettings settings_;
    std::vector<std::string> servers_;
    CChronolinkEdit* editor_ = nullptr;
    bool listEdited_ = false;
    bool closed_ = false;
    TimeSyncTimer schedule_;

    QComboBox* serverCombo_ = nullptr;
    QComboBox* unitCombo_ = nullptr;
    QSpinBox* countSpin_ = nullptr;
    QCheckBox* atLaunchCheck_ = nullptr;
    QCheckBox* everyCheck_ = nullptr;
    QPushButton* editServersButton_ = nullptr;
    QLineEdit* fields_[7] = {};  // 1038-1044
};
