#pragma once
// Whether this process may set the clock itself: it holds CAP_SYS_TIME in its
// effective capability set. The time-synchronisation client then starts its
// helper plainly, and the menu shows no shield beside the time commands.
//
// Thread safety: any thread.

#include <cstdint>
#include <functional>
#include <optional>

// The effective capability set as a bit mask (bit n = capability n), or
// nothing when it cannot be read.
using CapabilityReader = std::function<std::optional<std::uint64_t>()>;

// The process's own effective set, through capget.
std::optional<std::uint64_t> ReadEffectiveCapabilities();

// True when the reader's set holds CAP_SYS_TIME; false when it cannot be read.
bool IsProcessElevated(const CapabilityReader& reader = ReadEffectiveCapabilities);
