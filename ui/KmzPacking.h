#pragma once
// Packing a written KML file into a KMZ archive (a ZIP archive holding the
// KML document). Plain C++ over libzip; any thread, one call per archive at a
// time.

#include <string>

// Adds the file to the archive at its root under its base name (no directory
// entries); an entry of that name already in the archive is replaced, other
// entries stay. The archive is created when it does not exist. With move the
// source file is removed, but only after the archive was written completely.
// True when the file is in the archive; every failure gives false without a
// message and leaves the source where it was.
bool ZipFileToArchive(const std::string& filePath, const std::string& archivePath, bool move);
