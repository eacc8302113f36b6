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
    explicit ViewTrackingPPConfigure(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetAzimuthOffset(double value) { SetValue(1092, value); }
    void SetElevationOffset(double value) { SetValue(1093, value); }
    void SetAzimuthDeadband(double value) { SetValue(1094, value); }
    void SetElevationDeadband(double value) { SetValue(1181, value); }
};

class ViewTrackingPPLimits final : public TrackingValueTab {
    Q_OBJECT
public:
    explicit ViewTrackingPPLimits(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetAzimuthMinimum(double value) { SetValue(1017, value); }
    void SetAzimuthMaximum(double value) { SetValue(1018, value); }
    void SetElevationMinimum(double value) { SetValue(1019, value); }
    void SetElevationMaximum(double value) { SetValue(1020, value); }
};

class ViewTrackingPPPark final : public TrackingValueTab {
    Q_OBJECT
public:
    explicit ViewTrackingPPPark(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetParkAzimuth(double value) { SetValue(1027, value); }
    void SetParkElevation(double value) { SetValue(1028, value); }
};

class ViewTrackingPPPreset final : public TrackingValueTab {
    Q_OBJECT
public:
    explicit ViewTrackingPPPreset(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetPresetElevation(double value) { SetValue(1032, value); }
    void SetPresetMinutes(double value) { SetValue(1034, value); }
};

class ViewTrackingPPAdvanced final : public TrackingValueTab {
    Q_OBJECT
public:
    explicit ViewTrackingPPAdvanced(QWidget* parent = nullptr);
    void BuildControls() override;
    void SetClockwiseOffset(double value) { SetValue(1224, value); }
    void SetCounterClockwiseOffset(double value) { SetValue(1225, value); }
    void SetAscendingOffset(double value) { SetValue(1035, value); }
    void SetDescendingOffset(double value) { SetValue(1036, value); }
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
