/*
 * Saves a KML text either directly through the atomic writer or by way of a work folder, where it
 * is written, zipped and then renamed into place.
 */
#include "views/graphics/webmap/WebMapFiles.h"

#include "model/core/AtomicFile.h"
#include "ui/KmzPacking.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool WriteKmlFile(const std::string& path, std::string_view kml) { return WriteFileAtomically(path, kml) == 0; }

bool WriteKmzFile(const std::string& path, std::string_view kml)
{
    const fs::path target(path);
    const std::string baseName = target.stem().string();
    // A path such as maps/ has no file name, so there is nothing to call the document.
    if (baseName.empty())
        return false;
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ".skyvane-kmz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return false;
    const fs::path work(pattern);
    const fs::path document = work / (baseName + ".kml");
    const fs::path archive = work / "archive.kmz";
    bool ok = WriteKmlFile(document.string(), kml) && ZipFileToArchive(document.string(), archive.string(), true);
    std::error_code error;
    if (ok) {
        fs::rename(archive, target, error);
        ok = !error;
    }
    // Runs after a failure too. ok is already settled, so trouble in cleaning up does not change
    // the answer.
    fs::remove_all(work, error);
    return ok;
}
