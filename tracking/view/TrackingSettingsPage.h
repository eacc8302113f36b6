#pragma once
// The tracking view's own settings page: the common view rows (name, time
// offset, font, centre), the rotor log options and, in tab control 1128, five
// tabs of antenna settings (offsets and deadbands, limits, park, preset,
// direction-dependent offsets). Every numeric field is an edit with spin
// buttons; the view fills the page from its edited settings and reads it
// back only when the checks pass. User-interface thread only.

#include "tracking/TrackingSettings.h"
#include "tracking/view/TrackingTabDialog.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include <functional>
#include <optional>
#include <vector>

class CenterForm;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QTabWidget;
class SpinButtons;

// A tab of numeric fields: each an edit with its spin, in groups.
class TrackingValueTab : public TrackingTabDialog {
    Q_OBJECT
public:
    TrackingValueTab(int titleId, QWidget* parent = nullptr);
    QString GetTabTitle() const override;

    QLineEdit* Edit(int editId) const;
    SpinButtons* Spin(int spinId) const;
    QCheckBox* Check(int checkId) const;
    // The edit's value as the view reads it: the leading number of its text
    // (C locale), 0 when there is none or it is not finite.
    double Value(int editId) const;
    // Spin position: the value rounded down; text: one decimal.
    void SetValue(int editId, double value);
    void SetChecked(int checkId, bool checked);

protected:
    // A group box (empty caption: no frame) to add fields to.
    QGridLayout* AddGroup(int captionId);
    // A labelled edit with its spin. accelerate: steps of 5 after holding an
    // arrow; maxLength 0: no limit. The spin starts at start.
    void AddField(QGridLayout* group, int labelId, int editId, int spinId, int minimum, int maximum, bool accelerate,
                  int start = 0, int maxLength = 0);
    void AddCheck(int captionId, int checkId);

private:
    int titleId_;
};

class ViewTrackingPPConfigure final : public TrackingValueTab {
    Q_OBJECT
public:
    static constexpr int kAzimuthOffsetEditId = 1092, kAzimuthOffsetSpinId = 1022, kElevationOffsetEditId = 1093,
                         kElevationOffsetSpinId = 1131, kAzimuthDeadbandEditId = 1094, kAzimuthDeadbandSpinId = 1023,
                         kElevationDeadbandEditId = 1181, kElevationDeadbandSpinId = 1134;
    explicit ViewTrackingPPConfigure(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetAzimuthOffset(double value) { SetValue(kAzimuthOffsetEditId, value); }
    void SetElevationOffset(double value) { SetValue(kElevationOffsetEditId, value); }
    void SetAzimuthDeadband(double value) { SetValue(kAzimuthDeadbandEditId, value); }
    void SetElevationDeadband(double value) { SetValue(kElevationDeadbandEditId, value); }
};

class ViewTrackingPPLimits final : public TrackingValueTab {
    Q_OBJECT
public:
    static constexpr int kAzimuthMinimumEditId = 1017, kAzimuthMinimumSpinId = 1022, kAzimuthMaximumEditId = 1018,
                         kAzimuthMaximumSpinId = 1023, kElevationMinimumEditId = 1019, kElevationMinimumSpinId = 1024,
                         kElevationMaximumEditId = 1020, kElevationMaximumSpinId = 1025;
    explicit ViewTrackingPPLimits(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetAzimuthMinimum(double value) { SetValue(kAzimuthMinimumEditId, value); }
    void SetAzimuthMaximum(double value) { SetValue(kAzimuthMaximumEditId, value); }
    void SetElevationMinimum(double value) { SetValue(kElevationMinimumEditId, value); }
    void SetElevationMaximum(double value) { SetValue(kElevationMaximumEditId, value); }
};

class ViewTrackingPPPark final : public TrackingValueTab {
    Q_OBJECT
public:
    static constexpr int kAzimuthEditId = 1027, kAzimuthSpinId = 1029, kElevationEditId = 1028, kElevationSpinId = 1030,
                         kWhenNotTrackingCheckId = 1130, kWhenExitingCheckId = 1132;
    explicit ViewTrackingPPPark(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetParkAzimuth(double value) { SetValue(kAzimuthEditId, value); }
    void SetParkElevation(double value) { SetValue(kElevationEditId, value); }
};

class ViewTrackingPPPreset final : public TrackingValueTab {
    Q_OBJECT
public:
    static constexpr int kElevationEditId = 1032, kElevationSpinId = 1033, kMinutesEditId = 1034, kMinutesSpinId = 1031,
                         kPresetCheckId = 1133;
    explicit ViewTrackingPPPreset(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetPresetElevation(double value) { SetValue(kElevationEditId, value); }
    void SetPresetMinutes(double value) { SetValue(kMinutesEditId, value); }
};

class ViewTrackingPPAdvanced final : public TrackingValueTab {
    Q_OBJECT
public:
    static constexpr int kClockwiseEditId = 1224, kClockwiseSpinId = 1226, kCounterClockwiseEditId = 1225,
                         kCounterClockwiseSpinId = 1227, kAscendingEditId = 1035, kAscendingSpinId = 1038,
                         kDescendingEditId = 1036, kDescendingSpinId = 1037;
    explicit ViewTrackingPPAdvanced(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetClockwiseOffset(double value) { SetValue(kClockwiseEditId, value); }
    void SetCounterClockwiseOffset(double value) { SetValue(kCounterClockwiseEditId, value); }
    void SetAscendingOffset(double value) { SetValue(kAscendingEditId, value); }
    void SetDescendingOffset(double value) { SetValue(kDescendingEditId, value); }
};

// A failed check of the entered values: its message, tab and field.
struct TrackingCheckFailure {
    int messageId = 0;
    int tab = 0;
    int editId = 0;
};

// The checks in their order; the first that fails, or nothing.
std::optional<TrackingCheckFailure> CheckTrackingSettings(const TrackingSettings& values);

class ViewTrackingPP final : public ViewPropertyPage, public TrackingSettingsPageLink {
    Q_OBJECT
public:
    static constexpr int kTabControlId = 1128;
    static constexpr int kLogToFileCheckId = 1195;
    static constexpr int kLogFileNameEditId = 1091;
    static constexpr int kLogWithoutOffsetsCheckId = 1228;
    static constexpr int kReportWithoutOffsetsCheckId = 1229;
    // The symbol sizes, shown disabled: their group and labels.
    static constexpr int kSymbolSizesGroupId = 1127, kSatelliteSizeLabelId = 1125, kObserverSizeLabelId = 1126;
    enum Tab { kConfigure, kLimits, kPark, kPreset, kAdvanced, kTabCount };

    explicit ViewTrackingPP(ViewBase* view);

    void ControlChanged() override;
    void SelectTab(int index);
    QTabWidget* Tabs() const { return tabs_; }
    CenterForm* Center() const { return center_; }
    // The tab dialogs in tab order (a tab that could not be built is null).
    TrackingValueTab* TabDialog(int index) const;
    ViewTrackingPPConfigure* Configure() const;
    ViewTrackingPPLimits* Limits() const;
    ViewTrackingPPPark* Park() const;
    ViewTrackingPPPreset* Preset() const;
    ViewTrackingPPAdvanced* Advanced() const;

    // The view's fill of the tabs and the log controls (the caller marks the
    // page as updating), with tab 0 selected.
    void FillSettings(const TrackingSettings& settings);
    // The page's values over the given settings (fields the page lacks kept).
    TrackingSettings ReadSettings(TrackingSettings settings) const;
    // Runs the checks; on a failure: the message, its tab and field selected
    // and focused; false.
    bool CheckEnteredValues();
    // The rotor log's folder, while logging is on; refused with its name.
    bool CheckLogFolder();
    void ShowRefusal(const QString& text);

    // The error box (tests answer it; null: the box again).
    static void SetMessageSink(std::function<void(QWidget* page, const QString& text)> sink);

private:
    std::vector<TrackingValueTab*> tabList_;
    QTabWidget* tabs_ = nullptr;
    CenterForm* center_ = nullptr;
    QCheckBox* logToFile_ = nullptr;
    QLineEdit* logFileName_ = nullptr;
    QCheckBox* logWithoutOffsets_ = nullptr;
    QCheckBox* reportWithoutOffsets_ = nullptr;
};
