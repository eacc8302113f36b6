#pragma once
// The text a serial plug-in returns for a failed opening: the message of the
// failing step for the port's role, with %s replaced by the failure's
// "<device>: <system text>", or "<device>: <IDS_SERIAL_NOT_A_LINE>" for a
// path that is no serial line. Header only: it reads the plug-in's own string
// table, so the plug-in lists strings/serial.def among its STRINGS.

#include "plugins/common/PluginStrings.h"
#include "plugins/common/SerialChannel.h"
#include "plugins/common/SerialPortSettings.h"

#include <cerrno>
#include <string>
#include <string_view>

enum class SerialPortRole { Single, Azimuth, Elevation };

inline int SerialFailureMessageId(SerialStep step, SerialPortRole role)
{
    // The same three steps for each role: open, read settings, write settings.
    static constexpr int kIds[3][3] = {
        {IDS_SERIAL_OPEN_FAILED, IDS_SERIAL_RETRIEVE_FAILED, IDS_SERIAL_CONFIGURE_FAILED},
        {IDS_SERIAL_AZIMUTH_OPEN_FAILED, IDS_SERIAL_AZIMUTH_RETRIEVE_FAILED, IDS_SERIAL_AZIMUTH_CONFIGURE_FAILED},
        {IDS_SERIAL_ELEVATION_OPEN_FAILED, IDS_SERIAL_ELEVATION_RETRIEVE_FAILED,
         IDS_SERIAL_ELEVATION_CONFIGURE_FAILED},
    };
    return kIds[static_cast<int>(role)][static_cast<int>(step)];
}

inline std::string SerialFailureMessage(const SerialFailure& failure, SerialPortRole role = SerialPortRole::Single)
{
    std::string text = PluginStringText(SerialFailureMessageId(failure.step, role));
    // The system's text for ENOTTY speaks of an ioctl: say what the path is not.
    const std::string reason = failure.step == SerialStep::Open && failure.error == ENOTTY
                                   ? failure.device + ": " + PluginStringText(IDS_SERIAL_NOT_A_LINE)
                                   : failure.text;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, reason);
    return text;
}

// The port list's texts for devices without a number (FillComPortCombo).
inline SerialPortListTexts SerialPortListTextsOfPlugin()
{
    return {PluginStringText(IDS_SERIAL_NO_NUMBER_ONE), PluginStringText(IDS_SERIAL_NO_NUMBER_SEVERAL),
            PluginStringText(IDS_SERIAL_NO_NUMBER_TIP)};
}
