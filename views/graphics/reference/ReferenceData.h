#pragma once
// The reference data of the graphic views, owned for the life of the program:
// four boundary point sets from the shipped shapefiles, the bright-star
// catalogue and the three constellation collections.
//
// Start-up calls the loaders once each, in order, on its loader thread; a file
// that is missing or holds nothing usable costs one warning naming it, and its
// collection (or its part of a shared one) stays empty; a missing BOUNDARIES
// folder costs one warning for its five files. Nothing changes after
// start-up, so the views read the collections from any thread without a lock.

#include "views/graphics/reference/BrightStarCatalog.h"
#include "views/graphics/reference/ConstellationData.h"
#include "views/graphics/reference/GISShapeFile.h"

#include <functional>
#include <string>

class ReferenceData {
public:
    using WarningSink = std::function<void(const std::string& text)>;

    // The program's own folder (ProgramFolder()).
    ReferenceData();
    // programFolder ends with '/'. Warnings go to ReportWarning unless a sink is given.
    explicit ReferenceData(std::string programFolder, WarningSink warn = {});

    // The five shapefiles of "BOUNDARIES" (the lakes appended to the coastlines).
    void LoadBoundaries();
    void LoadBrightStars();
    void LoadConstellationBoundaries();
    void LoadConstellationLines();
    void LoadConstellationNames();

    const GISShapeFile& CountryBoundaries() const { return countryBoundaries_; }
    const GISShapeFile& Coastlines() const { return coastlines_; }  // with the lake shores
    const GISShapeFile& InternalBoundaries() const { return internalBoundaries_; }
    const GISShapeFile& CountriesWithInternalBoundaries() const { return countriesWithInternal_; }
    const BrightStarCatalog& BrightStars() const { return brightStars_; }
    const ConstellationBoundaries& ConstellationBoundaryData() const { return constellationBoundaries_; }
    const ConstellationLines& ConstellationFigures() const { return constellationLines_; }
    const ConstellationNames& ConstellationLabels() const { return constellationNames_; }

    static constexpr const char* kBoundaryFolder = "BOUNDARIES";
    // The shipped file names, in loading order.
    static constexpr const char* kCountryBoundaryFile = "ne_50m_admin_0_boundary_lines_land.shp";
    static constexpr const char* kCoastlineFile = "ne_50m_coastline_reduced_2.shp";
    static constexpr const char* kLakeFile = "ne_50m_lakes_reduced_3.shp";
    static constexpr const char* kInternalBoundaryFile = "ne_50m_admin_1_states_provinces_lines.shp";
    static constexpr const char* kCountriesForInternalFile = "ne_50m_admin_0_for_admin_1.shp";

private:
    std::string ConstellationPath(const char* fileName) const;
    void LoadShapeFile(GISShapeFile& target, const char* fileName);
    // One warning for a file that did not open, or opened with nothing usable.
    void Check(bool opened, bool usable, const std::string& path);

    std::string programFolder_;
    WarningSink warn_;
    GISShapeFile countryBoundaries_;
    GISShapeFile coastlines_;
    GISShapeFile internalBoundaries_;
    GISShapeFile countriesWithInternal_;
    BrightStarCatalog brightStars_;
    ConstellationBoundaries constellationBoundaries_;
    ConstellationLines constellationLines_;
    ConstellationNames constellationNames_;
};

// Sets the five start-up hooks of the application's services (a struct with
// loadBoundaries, loadBrightStars, loadConstellationBoundaries,
// loadConstellationLines and loadConstellationNames) to the loaders of data,
// which must outlive the start-up. A template, so that this library stays
// without the application's (Qt) headers.
template <class StartupHooks>
void InstallReferenceDataLoaders(ReferenceData& data, StartupHooks& hooks)
{
    hooks.loadBoundaries = [&data] { data.LoadBoundaries(); };
    hooks.loadBrightStars = [&data] { data.LoadBrightStars(); };
    hooks.loadConstellationBoundaries = [&data] { data.LoadConstellationBoundaries(); };
    hooks.loadConstellationLines = [&data] { data.LoadConstellationLines(); };
    hooks.loadConstellationNames = [&data] { data.LoadConstellationNames(); };
}
