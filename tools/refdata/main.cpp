// refdata: makes the program's reference data from Debian packages, without
// the network: the boundary shapefiles (BOUNDARIES), the bright-star
// catalogue and constellation files (Constellations) and the Earth images
// (Images) of a program folder, each folder with a SOURCES.txt naming where
// its files come from.
//
//   refdata [--xplanet DIR] [--xplanet-images DIR] [--marble DIR] [--kstars DIR] PROGRAM_FOLDER
//
// Exit status 0 when every file was written, 1 with the reason on standard
// error otherwise (a missing source names its Debian package).

#include "model/core/Numbers.h"
#include "tools/refdata/Boundaries.h"
#include "tools/refdata/Constellations.h"
#include "tools/refdata/EarthImages.h"
#include "tools/refdata/Files.h"
#include "tools/refdata/KStarsStars.h"
#include "tools/refdata/StarCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace refdata;

// Folder paths, each ending in a slash because file names are appended to them directly; main adds
// the slash to paths given as options.
struct Sources {
    std::string xplanet = "/usr/share/xplanet/";
    std::string xplanetImages = "/usr/share/xplanet/images/";
    std::string marble = "/usr/share/marble/data/naturalearth/";
    std::string kstars = "/usr/share/kstars/";
};

// The same text goes into all three data folders, so its paths are relative to the program folder.
// It is kept by hand: a change to the source files named in WriteConstellations needs a matching
// change here.
const char kSourcesText[] =
    "Where the reference data of this folder come from (made by tools/refdata at build time\n"
    "from Debian 12 packages; no file is fetched from the network).\n"
    "\n"
    "BOUNDARIES/*.shp\n"
    "  Natural Earth 1:50m cultural and physical vectors (public domain,\n"
    "  https://www.naturalearthdata.com), as packed in Marble's PN2 files by the Debian\n"
    "  package marble-qt-data (package licence LGPL-2.1+), converted to ESRI shapefiles:\n"
    "    ne_50m_admin_0_boundary_lines_land.shp      <- ne_50m_admin_0_boundary_lines_land.pn2\n"
    "    ne_50m_coastline_reduced_2.shp              <- ne_50m_coastline.pn2\n"
    "    ne_50m_lakes_reduced_3.shp                  <- ne_50m_lakes.pn2\n"
    "    ne_50m_admin_1_states_provinces_lines.shp   <- ne_50m_admin_1_states_provinces_lines.pn2\n"
    "    ne_50m_admin_0_for_admin_1.shp              <- the countries of ne_50m_admin_0_countries.pn2\n"
    "                                                   that hold a line of the file above\n"
    "  Positions are kept to Marble's 0.5 arcminute.\n"
    "\n"
    "Constellations/catalog\n"
    "  Bright Star Catalogue, 5th Revised Edition (Hoffleit and Warren 1991, CDS V/50,\n"
    "  public domain), from the copy in the Debian package xplanet (stars/BSC; package\n"
    "  licence GPL-2+): HR, name, HD and SAO numbers, J2000 position and V magnitude in\n"
    "  the catalogue's fixed-width layout. B-V and a two-character spectral class come\n"
    "  from KStars' Hipparcos/Tycho star files (namedstars.dat, unnamedstars.dat; Debian\n"
    "  package kstars-data, GPL-2+), matched by HD number; U-B and R-I are blank.\n"
    "\n"
    "Constellations/constellations.dat, constellationNames.dat, 6049_bound_20.dat\n"
    "  The Western sky culture of KStars, Debian package kstars-data (GPL-2+):\n"
    "    constellations.dat      <- clines.dat (stick figures; HD numbers turned into HR\n"
    "                               numbers through the catalogue above)\n"
    "    constellationNames.dat  <- cnames.dat (label positions)\n"
    "    6049_bound_20.dat       <- cbounds.dat (IAU boundaries, J2000, interpolated; the\n"
    "                               layout of CDS VI/49 bound_20.dat)\n"
    "\n"
    "Images/EarthDay.jpg, Images/EarthNight.jpg\n"
    "  NASA Visible Earth (not copyrighted), the files earth.jpg and night.jpg of the Debian\n"
    "  package xplanet-images, copied unchanged.\n"
    "Images/EarthMonochrome.bmp\n"
    "  Land/sea mask (white land, black sea and lakes) drawn from Natural Earth 1:50m land\n"
    "  and lakes (public domain) of marble-qt-data.\n";

// The result is false so that a caller can return it directly or put it after || in a chain of
// steps.
bool Fail(const std::string& what, const char* package)
{
    std::fprintf(stderr, "refdata: %s (Debian package %s; tools/install-deps.sh installs it)\n", what.c_str(),
                 package);
    return false;
}

// The folder must end in a slash. The message is printed here and not through Fail, which would
// name a package to install.
bool WriteSourcesFile(const std::string& folder)
{
    if (WriteFileAtomically(folder + "SOURCES.txt", kSourcesText))
        return true;
    std::fprintf(stderr, "refdata: %sSOURCES.txt: cannot be written\n", folder.c_str());
    return false;
}

// Makes the four constellation files from the xplanet star list and the KStars tables. Their
// contents are built in memory before the first write, so a source that cannot be read leaves the
// existing files as they were. The colours are joined first, then the stars are sorted, and only
// then are the catalogue text and the HR lookup made from them.
bool WriteConstellations(const Sources& sources, const std::string& folder)
{
    std::string error;
    std::vector<CatalogueStar> stars;
    if (!ReadXplanetStars(sources.xplanet + "stars/BSC", stars, error))
        return Fail(error, "xplanet");
    // B-V and the spectral class from KStars (Hipparcos and Tycho), by HD number.
    std::map<long, StarColor> colors;
    // Both files fill one map, where the first entry for an HD number stays, so namedstars.dat
    // wins over unnamedstars.dat.
    for (const char* file : {"namedstars.dat", "unnamedstars.dat"})
        if (!ReadKStarsStarFile(sources.kstars + file, colors, error))
            return Fail(error, "kstars-data");
    std::size_t colored = 0;
    // Stars without a match keep hasBv false and an empty spectral type, which leaves those
    // columns blank in the record.
    for (CatalogueStar& star : stars)
        if (const auto it = colors.find(star.hd); star.hd > 0 && it != colors.end()) {
            star.hasBv = true;
            star.bv = it->second.bv;
            star.spectralType = it->second.spectralClass;
            ++colored;
        }
    // At least half the stars must have found a colour, a guard against sources that do not match.
    // Of 9000 stars, 4500 pass and 4499 do not, since 8998 < 9000.
    if (colored * 2 < stars.size())
        return Fail(StrFormat("only %zu of %zu catalogue stars have a colour in KStars' star files", colored,
                              stars.size()),
                    "kstars-data");
    // In HR order, as the published catalogue.
    std::sort(stars.begin(), stars.end(), [](const auto& a, const auto& b) { return a.hr < b.hr; });
    // Made from the sorted vector, so the order in the file depends on the sort above; a record is
    // 148 characters plus the newline.
    std::string catalogue;
    for (const CatalogueStar& star : stars)
        catalogue += FormatCatalogueRecord(star) + "\n";

    std::vector<std::string> clines, cnames, cbounds;
    if (!ReadTextLines(sources.kstars + "clines.dat", clines) || !ReadTextLines(sources.kstars + "cnames.dat", cnames) ||
        !ReadTextLines(sources.kstars + "cbounds.dat", cbounds))
        return Fail(sources.kstars + "{clines,cnames,cbounds}.dat: cannot be read", "kstars-data");
    const std::vector<ConstellationName> names = ParseNames(WesternSection(cnames));
    std::vector<long> missingHd;
    std::vector<std::string> unknown;
    // HrByHd keeps the first star of a repeated HD number; after the sort that is one with the
    // lowest HR number.
    const std::string figures = BuildFiguresFile(WesternSection(clines), names, HrByHd(stars), missingHd);
    const std::string boundaries = BuildBoundariesFile(cbounds, names, unknown);
    // An empty result counts as a failed source, whereas the two lists reported below only give
    // warnings and the run goes on.
    if (names.empty() || figures.empty() || boundaries.empty())
        return Fail(sources.kstars + ": no Western constellation found", "kstars-data");
    for (const std::string& name : unknown)
        std::fprintf(stderr, "refdata: the boundary of '%s' has no abbreviation and is left out\n", name.c_str());
    if (!missingHd.empty())
        std::fprintf(stderr, "refdata: %zu figure stars are not in the bright-star catalogue; their lines are cut\n",
                     missingHd.size());

    const std::pair<const char*, std::string> files[] = {{"catalog", catalogue},
                                                         {"constellations.dat", figures},
                                                         {"constellationNames.dat", BuildNamesFile(names)},
                                                         {"6049_bound_20.dat", boundaries}};
    // Each file is replaced whole, but not the four together: when one write fails, those before
    // it are already new.
    for (const auto& [name, contents] : files)
        if (!WriteFileAtomically(folder + name, contents)) {
            std::fprintf(stderr, "refdata: %s%s: cannot be written\n", folder.c_str(), name);
            return false;
        }
    return WriteSourcesFile(folder);
}

} // namespace

// Exit status 2 stands for a wrong command line and 1 for a failed step. Arguments are read first,
// then the three folders are made, then the data are written.
int main(int argc, char** argv)
{
    Sources sources;
    std::string programFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Points at the path the option sets, or is null when the argument is no known option.
        std::string* option = argument == "--xplanet"          ? &sources.xplanet
                              : argument == "--xplanet-images" ? &sources.xplanetImages
                              : argument == "--marble"         ? &sources.marble
                              : argument == "--kstars"         ? &sources.kstars
                                                               : nullptr;
        // An option without a value after it ends in the usage message, as do an unknown argument
        // starting with -- and a second program folder. The value is taken as it stands, even if
        // it starts with --.
        if (option && i + 1 < argc) {
            *option = std::string(argv[++i]) + "/";
        } else if (!option && programFolder.empty() && argument.rfind("--", 0) != 0) {
            programFolder = argument + "/";
        } else {
            std::fprintf(stderr, "usage: refdata [--xplanet DIR] [--xplanet-images DIR] [--marble DIR] "
                                 "[--kstars DIR] PROGRAM_FOLDER\n");
            return 2;
        }
    }
    if (programFolder.empty()) {
        std::fprintf(stderr, "refdata: no program folder given\n");
        return 2;
    }

    std::string error;
    const std::string boundaries = programFolder + "BOUNDARIES/";
    const std::string images = programFolder + "Images/";
    // A folder that already exists is no error. Making them here reports an unusable program
    // folder before the sources are read.
    for (const std::string& folder : {boundaries, images, programFolder + "Constellations/"}) {
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        if (failed) {
            std::fprintf(stderr, "refdata: %s: %s\n", folder.c_str(), failed.message().c_str());
            return 1;
        }
    }
    // Each step runs only if those before it succeeded. Where a writer hands back its reason in
    // error, Fail prints it and yields false, which stops the chain; WriteConstellations and
    // WriteSourcesFile print their own messages. The notes for the other two folders come last, so
    // a failed data step leaves them unwritten.
    const bool written = (WriteBoundaryFiles(sources.marble, boundaries, error) || Fail(error, "marble-qt-data")) &&
                         WriteConstellations(sources, programFolder + "Constellations/") &&
                         (WriteEarthImages(sources.xplanetImages, sources.marble, images, error) ||
                          Fail(error, "xplanet-images and marble-qt-data")) &&
                         WriteSourcesFile(boundaries) && WriteSourcesFile(images);
    return written ? 0 : 1;
}
