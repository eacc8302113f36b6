#pragma once
// Line settings of an open terminal descriptor, for SerialChannel. Kept apart
// because it speaks the kernel's termios2 (<asm/termbits.h>), which cannot
// share a file with the C library's <termios.h>.

#include "plugins/common/SerialChannel.h"

#include <cstdint>

// Raw 8N1, no parity check, no flow control, receiver on, modem lines
// ignored, at `baudRate` (a termios constant where there is one, BOTHER
// otherwise). The rate the driver reports back must lie within 3% of the one
// asked for (a UART's tolerance). 0 on success; otherwise the errno and the
// failing step in `step` (EINVAL for a rate of 0 or one the driver did not
// take).
int ConfigureSerialLine(int descriptor, std::uint32_t baudRate, SerialStep& step);

// Drops input that waited in the driver. 0 or the errno.
int DropSerialInput(int descriptor);
