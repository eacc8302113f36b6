#pragma once
// Writing the KML document the page builds: as a .kml file, or packed alone
// in a .kmz archive. The document is written as UTF-8 exactly as given. A
// KMZ is built in a private folder beside the target (the document as
// "<base name>.kml", packed with ZipFileToArchive) and renamed over the
// target once complete, so a failed save leaves the old file alone, the
// shared temporary folder gains nothing and the process's current folder
// never changes. Plain C++; any thread.

#include <string>
#include <string_view>

// True when the whole document reached the file.
bool WriteKmlFile(const std::string& path, std::string_view kml);
// True when the archive at path holds just "<base name>.kml".
bool WriteKmzFile(const std::string& path, std::string_view kml);
