#pragma once
// The RC2800P (newer protocol) settings widget (CProperties): the COM port,
// the calibration schedule, the pass elevation that a calibration needs and
// the stuck check. Each setter writes its control only when the value
// differs; showing values never flags the host's page as changed, but a
// change of the elevation edit does, also when the plug-in writes it.
// User-interface thread only.

#include "plugins/common/RotorPropertiesWidget.h"

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSpinBox;

class Rc2800pNewProperties final : public RotorPropertiesWidget {
public:
    static constexpr char kPortList[] = "comPort";             // 201
    static constexpr char kScheduleNever[] = "calibrateNever"; // 209-212
    static constexpr char kScheduleEveryPass[] = "calibrateEveryPass";
    static constexpr char kScheduleEveryDay[] = "calibrateEveryDay";
    static constexpr char kScheduleEveryWeek[] = "calibrateEveryWeek";
    static constexpr char kElevationEdit[] = "maximumElevation"; // 213 with its spin buttons 214
    static constexpr char kStuckCheck[] = "stopStuck";           // 215

    explicit Rc2800pNewProperties(QWidget* notify);

    void SetComPort(int port);
    void SetSchedule(std::int32_t schedule);
    void SetMaximumElevation(std::int32_t degrees);
    void SetCheckStuck(bool on);

    int ComPort() const;
    // The checked schedule, 4 when none is checked.
    std::int32_t Schedule() const;
    std::int32_t MaximumElevation() const;
    bool CheckStuck() const;

private:
    QComboBox* port_;
    QButtonGroup* schedule_;
    QSpinBox* elevation_;
    QCheckBox* stuck_;
};
