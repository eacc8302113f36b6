#pragma once
// The one check of a host name before it goes into a URL, for the engine's
// HTTP helpers and for plug-ins that speak HTTP themselves (header-only: a
// plug-in links no more of the engine for it).

#include <cstring>
#include <string_view>

// A host name a URL can carry as it is: 1 to 253 bytes, no blank or control
// character, and none of the characters that would end the host or start
// another part of the URL (user, port, path, query, fragment, escape, IPv6
// literal brackets).
inline bool IsUsableHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (const char ch : host) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b == 0x7F || std::strchr("/?#@\\[]%:", ch))
            return false;
    }
    return true;
}
