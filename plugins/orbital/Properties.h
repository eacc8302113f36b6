#pragma once
// CProperties: the Orbital plug-in's settings widget (tracking mode, address,
// port, and the sources of the controller's location and time). Each list
// item carries its value; showing a value no item carries keeps the current
// choice. User-interface thread only.

#include "plugins/common/RotorPropertiesWidget.h"

#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;

class CProperties final : public RotorPropertiesWidget {
    Q_OBJECT
public:
    explicit CProperties(QWidget* notify);

    void SetTrackingMode(int mode);
    void SetAddress(const std::u16string& address);
    void SetPort(std::uint16_t port);
    void SetLocationSource(int source);
    void SetTimeSource(int source);

    // The chosen item's value, 1 when none is chosen.
    int TrackingMode() const;
    int LocationSource() const;
    int TimeSource() const;
    std::u16string Address() const;
    // The typed number in 16 bits (70000 gives 4464); 0 when empty.
    std::uint16_t Port() const;

private:
    QComboBox* trackingMode_;
    QLineEdit* address_;
    QLineEdit* port_;
    QComboBox* locationSource_;
    QComboBox* timeSource_;
};
