#pragma once
// The product's own data, in one place: the name (the application title of
// the string table), the version (from the build), the maker, its web address,
// the rights notice and the splash picture. Constant; any thread.

#include <string>

namespace product {

// "Skyvane" (string 57344).
std::string Name();
// The version of the build, "major.minor.patch".
const char* Version();
const char* Maker();
const char* WebAddress();
const char* RightsNotice();
// The splash picture in the program's "Images" folder.
inline constexpr const char* kImagesFolder = "Images";
inline constexpr const char* kSplashPicture = "skyvane_splash.gif";
// The program's icon beside it.
inline constexpr const char* kIcon = "skyvane.png";

} // namespace product
