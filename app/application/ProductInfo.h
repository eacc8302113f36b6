#pragma once
// The product's own data, in one place: the name (the application title of
// the string table), the version (from the build), the maker, its web address,
// the rights notice and the splash picture. Constant except the web address,
// a setting (section "APP_SETTINGS", text "WEBSITE", empty by default) that
// start-up reads; any thread.

#include <string>

namespace product {

// "Skyvane" (IDS_APP_TITLE).
std::string Name();
// The version of the build, "major.minor.patch".
const char* Version();
const char* Maker();
// The maker's web address: empty until set, and then the commands that open
// it (Help > Website, the About box's link) are greyed or hidden.
std::string WebAddress();
void SetWebAddress(const std::string& address);
inline constexpr const char* kWebAddressSection = "APP_SETTINGS";
inline constexpr const char* kWebAddressKey = "WEBSITE";
const char* RightsNotice();
// The splash picture in the program's "Images" folder.
inline constexpr const char* kImagesFolder = "Images";
inline constexpr const char* kSplashPicture = "skyvane_splash.gif";
// The program's icon beside it.
inline constexpr const char* kIcon = "skyvane.png";

} // namespace product
