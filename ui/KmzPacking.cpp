/*
 * Puts one file into a ZIP archive through libzip, checking the input first and dropping the
 * pending changes on any failure.
 */
#include "ui/KmzPacking.h"

#include <zip.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool ZipFileToArchive(const std::string& filePath, const std::string& archivePath, bool move)
{
    if (filePath.empty() || archivePath.empty())
        return false;
    std::error_code error;
    if (!fs::is_regular_file(filePath, error))
        return false;
    const std::string entryName = fs::path(filePath).filename().string();
    if (entryName.empty())
        return false;

    int openError = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE, &openError);
    if (!archive)
        return false;
    zip_source_t* source = zip_source_file(archive, filePath.c_str(), 0, -1);
    if (!source) {
        zip_discard(archive);
        return false;
    }
    // Once added, the source belongs to the archive; only a failed add leaves it to be freed here.
    // The file itself is read in zip_close, so it must exist until then.
    if (zip_file_add(archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // zip_close writes to a temporary file and renames it over the archive,
    // so a failure leaves any older archive as it was.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    // A failed removal is ignored: the file is already in the archive, so the result stays true.
    if (move)
        fs::remove(filePath, error);
    return true;
}
