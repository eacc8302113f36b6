#include "app/application/ProductInfo.h"

#include "model/core/StringTable.h"

#ifndef SKYVANE_VERSION_TEXT
#error "the build gives the version as SKYVANE_VERSION_TEXT"
#endif

namespace product {

std::string Name() { return LoadStringText(IDS_APP_TITLE); }
const char* Version() { return SKYVANE_VERSION_TEXT; }
const char* Maker() { return "Corvane Technology Limited"; }
const char* WebAddress() { return "www.corvane.example"; }
const char* RightsNotice() { return "\xC2\xA9 2026 Corvane Technology Ltd."; }

} // namespace product
