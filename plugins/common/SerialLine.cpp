/*
 * Puts an already open terminal into raw mode at a requested baud rate and discards its unread
 * input. Configuration edits the settings read from the driver, writes them, then reads them back
 * to check the rate. Two helpers translate between plain rates and kernel speed codes through one
 * shared table. Nothing here closes the descriptor, even on failure.
 */
#include "plugins/common/SerialLine.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

namespace {

struct RateCode {
    std::uint32_t rate;
    unsigned code;
};

constexpr RateCode kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

unsigned CodeOfRate(std::uint32_t rate)
{
    for (const RateCode& r : kRates)
        if (r.rate == rate)
            return r.code;
    // With BOTHER the kernel takes the speed from c_ispeed and c_ospeed, so the caller must fill
    // both.
    return BOTHER;
}

std::uint32_t RateOf(const struct termios2& tio)
{
    const unsigned code = tio.c_cflag & CBAUD;
    if (code == BOTHER)
        return tio.c_ospeed;
    for (const RateCode& r : kRates)
        if (r.code == code)
            return r.rate;
    // An unlisted code, B0 included, gives 0, which the 3% check then rejects.
    return 0;
}

} // namespace

int ConfigureSerialLine(int descriptor, std::uint32_t baudRate, SerialStep& step)
{
    struct termios2 tio {};
    step = SerialStep::ReadSettings;
    if (ioctl(descriptor, TCGETS2, &tio) != 0)
        return errno;

    // Stays set through the read-back, so a failure there also counts as WriteSettings.
    step = SerialStep::WriteSettings;
    if (baudRate == 0) // B0 would hang the line up
        return EINVAL;
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Zero input-speed bits make the input rate follow the output rate.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CREAD | CLOCAL | CodeOfRate(baudRate);
    tio.c_ispeed = baudRate;
    tio.c_ospeed = baudRate;
    // A blocking read waits for at least one byte, without a timeout.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (ioctl(descriptor, TCSETS2, &tio) != 0)
        return errno;

    // A driver may round a rate or fall back to another one without failing.
    struct termios2 got {};
    if (ioctl(descriptor, TCGETS2, &got) != 0)
        return errno;
    const std::uint32_t actual = RateOf(got);
    const long long difference = std::llabs(static_cast<long long>(actual) - static_cast<long long>(baudRate));
    // At 9600 a difference of 288 passes (28800 is not above 28800), while 289 fails.
    if (difference * 100 > static_cast<long long>(baudRate) * 3)
        return EINVAL;
    return 0;
}

int DropSerialInput(int descriptor)
{
    return ioctl(descriptor, TCFLSH, TCIFLUSH) == 0 ? 0 : errno;
}
