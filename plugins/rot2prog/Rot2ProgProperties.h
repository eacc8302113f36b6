#pragma once
// The Rot2Prog settings widget (CProperties): the COM port, the resolution
// ("Degrees per impulse"), the baud rate and the inter-command delay. Each
// setter writes the control only when the value differs, and showing values
// never flags the host's page as changed. User-interface thread only.

#include "plugins/common/RotorPropertiesWidget.h"

#include <cstdint>

class QComboBox;
class QSpinBox;

class Rot2ProgProperties final : public RotorPropertiesWidget {
public:
    // Object names of the controls, for tests and accessibility.
    static constexpr char kPortList[] = "comPort";             // 201
    static constexpr char kResolutionList[] = "resolution";    // 202
    static constexpr char kDelayEdit[] = "interCommandDelay";  // 203 with its spin buttons 204
    static constexpr char kBaudList[] = "baudRate";            // 205

    explicit Rot2ProgProperties(QWidget* notify);

    void SetComPort(int port);
    void SetResolution(std::uint8_t pulsesPerDegree);
    void SetBaudRate(std::uint32_t rate);
    void SetDelay(std::uint16_t milliseconds);

    // The selected port's number, or -1 when none is listed.
    int ComPort() const;
    // Pulses per degree; 1 when nothing is selected.
    std::uint8_t Resolution() const;
    // The selected rate, or 0 when nothing is selected.
    std::uint32_t BaudRate() const;
    std::uint16_t Delay() const;

private:
    QComboBox* port_;
    QComboBox* resolution_;
    QComboBox* baud_;
    QSpinBox* delay_;
    bool updating_ = false; // set while code writes the delay
};
