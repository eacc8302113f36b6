/*
 * Asks the kernel for the capability mask and tests a single bit of it; the reader is a parameter,
 * so the test also works on a supplied mask.
 */
#include "app/timesync/ProcessElevation.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

std::optional<std::uint64_t> ReadEffectiveCapabilities()
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    // Zero stands for the caller itself.
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return std::nullopt;
    // Version 3 splits the set into two 32-bit words, low word first: CAP_SYS_TIME, number 25, is
    // bit 25 of data[0].
    return (std::uint64_t{data[1].effective} << 32) | data[0].effective;
}

bool IsProcessElevated(const CapabilityReader& reader)
{
    if (!reader)
        return false;
    const std::optional<std::uint64_t> effective = reader();
    return effective && (*effective & (std::uint64_t{1} << CAP_SYS_TIME)) != 0;
}
