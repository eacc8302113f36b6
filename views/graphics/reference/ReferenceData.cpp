/*
 * Loads the map and sky reference collections from the program folder and turns each load's
 * outcome into at most one warning. The star and constellation loaders share one pattern: call
 * Load, see whether the collection holds anything usable, and hand both answers with the path to
 * Check. Shapefiles go through LoadShapeFile instead, because their reader answers false both for
 * a missing file and for a rejected one. The loaders return nothing, so a failed file does not
 * stop the ones after it.
 */
#include "views/graphics/reference/ReferenceData.h"

#include "model/core/Paths.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

ReferenceData::ReferenceData() : ReferenceData(ProgramFolder())
{
}

ReferenceData::ReferenceData(std::string programFolder, WarningSink warn)
    : programFolder_(std::move(programFolder)), warn_(std::move(warn))
{
    // Calling an empty std::function throws, so the default sink is in place before a loader can
    // warn.
    if (!warn_)
        warn_ = [](const std::string& text) { ReportWarning(text); };
}

std::string ReferenceData::ConstellationPath(const char* fileName) const
{
    return programFolder_ + kConstellationFolder + "/" + fileName;
}

void ReferenceData::Check(bool opened, bool usable, const std::string& path)
{
    if (!opened)
        warn_(FormatStringId(IDS_REFERENCE_FILE_MISSING, path.c_str()));
    else if (!usable)
        warn_(FormatStringId(IDS_REFERENCE_FILE_REJECTED, path.c_str()));
}

void ReferenceData::LoadShapeFile(GISShapeFile& target, const char* fileName)
{
    const std::string path = programFolder_ + kBoundaryFolder + "/" + fileName;
    if (!FileExists(path)) {
        Check(false, false, path);
        return;
    }
    // A header that is not a shapefile's counts as rejected, not missing.
    Check(true, target.ReadShapeFile(path), path);
}

void ReferenceData::LoadBoundaries()
{
    // Without the folder, one warning instead of five.
    const std::string folder = programFolder_ + kBoundaryFolder;
    // With the error code argument is_directory does not throw; a folder that cannot be examined
    // counts as missing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        warn_(FormatStringId(IDS_REFERENCE_FOLDER_MISSING, folder.c_str()));
        return;
    }
    LoadShapeFile(countryBoundaries_, kCountryBoundaryFile);
    LoadShapeFile(coastlines_, kCoastlineFile);
    // Appends to the points of the coastline file, so a rejected lake file leaves the coastlines
    // as they are.
    LoadShapeFile(coastlines_, kLakeFile);
    LoadShapeFile(internalBoundaries_, kInternalBoundaryFile);
    LoadShapeFile(countriesWithInternal_, kCountriesForInternalFile);
}

void ReferenceData::LoadBrightStars()
{
    const bool opened = brightStars_.Load(programFolder_);
    const auto& stars = brightStars_.Stars();
    // The catalogue may hold entries that are not valid, so its size proves nothing; for an empty
    // catalogue any_of is false as well.
    const bool usable = std::any_of(stars.begin(), stars.end(), [](const BrightStarInfo& s) { return s.isValid; });
    Check(opened, usable, ConstellationPath(BrightStarCatalog::kFileName));
}

void ReferenceData::LoadConstellationBoundaries()
{
    const bool opened = constellationBoundaries_.Load(programFolder_);
    Check(opened, !constellationBoundaries_.Entries().empty(), ConstellationPath(ConstellationBoundaries::kFileName));
}

void ReferenceData::LoadConstellationLines()
{
    const bool opened = constellationLines_.Load(programFolder_);
    Check(opened, !constellationLines_.Entries().empty(), ConstellationPath(ConstellationLines::kFileName));
}

void ReferenceData::LoadConstellationNames()
{
    const bool opened = constellationNames_.Load(programFolder_);
    Check(opened, !constellationNames_.Entries().empty(), ConstellationPath(ConstellationNames::kFileName));
}
