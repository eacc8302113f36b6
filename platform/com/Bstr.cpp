/*
 * Keeps each string in one malloc block: the byte length, the code units, then a 0. Callers hold a
 * pointer to the units, and freeing or measuring steps back over the prefix, so only pointers made
 * by these allocators may be passed in. Lengths come from the prefix, which lets a text contain
 * 0s.
 */
#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* PrefixOf(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length)
{
    // The byte length must fit the 32-bit prefix.
    if (length > (std::numeric_limits<std::uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    // Three code units take 4 + 6 + 2 = 12 bytes, of which the prefix counts only the 6.
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const std::uint32_t prefix = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &prefix, kPrefix);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    std::size_t length = 0;
    while (text[length])
        ++length;
    // Guards the narrowing cast below, which would otherwise cut the length modulo 2^32.
    if (length > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(length));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(PrefixOf(text));
}

std::uint32_t SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, PrefixOf(text), kPrefix);
    return bytes;
}

std::uint32_t SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}
