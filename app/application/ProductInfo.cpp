/*
 * Gives out the product's fixed texts and guards the one changeable value, the web address, with a
 * mutex.
 */
#include "app/application/ProductInfo.h"

#include "model/core/StringTable.h"

#include <mutex>

#ifndef SKYVANE_VERSION_TEXT
#error "the build gives the version as SKYVANE_VERSION_TEXT"
#endif

namespace product {

std::string Name() { return LoadStringText(IDS_APP_TITLE); }
const char* Version() { return SKYVANE_VERSION_TEXT; }
const char* Maker() { return "Corvane Technology Limited"; }
namespace {

std::mutex g_webAddressMutex;
std::string g_webAddress;

} // namespace

std::string WebAddress()
{
    // The address is returned as a copy made under the lock, so a later SetWebAddress cannot
    // change the text a caller holds.
    std::lock_guard lock(g_webAddressMutex);
    return g_webAddress;
}

void SetWebAddress(const std::string& address)
{
    std::lock_guard lock(g_webAddressMutex);
    g_webAddress = address;
}
const char* RightsNotice() { return "\xC2\xA9 2026 Corvane Technology Ltd."; }

} // namespace product
