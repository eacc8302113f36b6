#pragma once
// The RC2800PRKX2SU settings widget (CProperties): the azimuth and the
// elevation COM port, the calibration schedule with the time before the
// pass and the pass elevation it needs, and the azimuth scale. Each setter
// writes its control only when the value differs. Choosing a port, clicking
// a radio button and any change of either number (also one the plug-in
// writes) flag the host's page as changed. User-interface thread only.

#include "plugins/common/RotorPropertiesWidget.h"

#include <cstdint>

class QButtonGroup;
class QComboBox;
class QSpinBox;

class Rc2800PrkProperties final : public RotorPropertiesWidget {
public:
    static constexpr char kAzimuthPortList[] = "azimuthPort";     // 201
    static constexpr char kElevationPortList[] = "elevationPort"; // 202
    static constexpr char kScheduleNever[] = "calibrateNever";    // 209-212
    static constexpr char kScheduleEveryPass[] = "calibrateEveryPass";
    static constexpr char kScheduleEveryDay[] = "calibrateEveryDay";
    static constexpr char kScheduleEveryWeek[] = "calibrateEveryWeek";
    static constexpr char kStartPassEdit[] = "startPass";         // 215 with its spin buttons 217
    static constexpr char kElevationEdit[] = "maximumElevation";  // 213 with its spin buttons 214
    static constexpr char kCenterNorth[] = "centerNorth";         // 216
    static constexpr char kCenterSouth[] = "centerSouth";         // 218

    explicit Rc2800PrkProperties(QWidget* notify);

    void SetAzimuthPort(int port);
    void SetElevationPort(int port);
    void SetSchedule(std::int32_t schedule);
    void SetMaximumElevation(std::int32_t degrees);
    void SetStartPass(std::int32_t seconds);
    void SetAzimuthCenter(std::int32_t center);

    // The selected ports' numbers, -1 when none is listed.
    int AzimuthPort() const;
    int ElevationPort() const;
    // The checked schedule, 4 when none is checked.
    std::int32_t Schedule() const;
    std::int32_t MaximumElevation() const;
    std::int32_t StartPass() const;
    // 0 when North is checked, else 1.
    std::int32_t AzimuthCenter() const;

private:
    QComboBox* azimuthPort_;
    QComboBox* elevationPort_;
    QButtonGroup* schedule_;
    QSpinBox* startPass_;
    QSpinBox* elevation_;
    QButtonGroup* center_;
};
