#pragma once
// The text a serial plug-in returns for a failed opening: the message of the
// failing step for the port's role, with %s replaced by the failure's
// "<device>: <system text>". Header only: it reads the plug-in's own string
// table, so the plug-in lists strings/serial.def among its STRINGS.

#include "plugins/common/PluginStrings.h"
#include "plugins/common/SerialChannel.h"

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
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, failure.text);
    return text;
}
