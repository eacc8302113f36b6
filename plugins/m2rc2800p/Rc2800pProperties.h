#pragma once
// The RC2800P (older protocol) settings widget (CProperties): the COM port
// list only. Showing a value never flags the host's page as changed.
// User-interface thread only.

#include "plugins/common/RotorPropertiesWidget.h"

class QComboBox;

class Rc2800pProperties final : public RotorPropertiesWidget {
public:
    static constexpr char kPortList[] = "comPort"; // 201

    explicit Rc2800pProperties(QWidget* notify);

    void SetComPort(int port);
    // The selected port's number, or -1 when none is listed.
    int ComPort() const;

private:
    QComboBox* port_;
};
