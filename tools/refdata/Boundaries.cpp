/*
 * Turns packed map layers into shapefiles. Four layers are converted one to one from a table; the
 * fifth output is a subset of the country polygons, picked by testing a point of each internal
 * boundary line against the countries' outer rings. Rings come from the reader, are grouped by
 * feature and then written out. The first failure ends the run with its reason in error.
 */
#include "tools/refdata/Boundaries.h"

#include "tools/refdata/Files.h"
#include "tools/refdata/ShapeFileWriter.h"

#include <set>

namespace refdata {

bool InsideRing(const std::vector<LonLat>& ring, const LonLat& p)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const LonLat& a = ring[i];
        const LonLat& b = ring[j];
        // An edge counts when it spans the point's latitude and crosses it at a greater longitude.
        // The latitude test must come first: it ensures the two ends differ, so the division is
        // never by zero. In a square from 0 to 10 both ways, point (5, 5) flips only at longitude
        // 10, so it is inside.
        if ((a.latDeg > p.latDeg) != (b.latDeg > p.latDeg) &&
            p.lonDeg < (b.lonDeg - a.lonDeg) * (p.latDeg - a.latDeg) / (b.latDeg - a.latDeg) + a.lonDeg)
            inside = !inside;
    }
    return inside;
}

std::vector<Ring> CountriesWithInternalLines(const std::vector<Ring>& countries,
                                             const std::vector<Ring>& internalLines)
{
    std::set<std::uint32_t> chosen;
    for (const Ring& line : internalLines) {
        if (line.points.size() < 2)
            continue;
        // Between two vertices: the ends of a line touch the country's edge.
        const std::size_t k = line.points.size() / 2;
        // Two or more points make k at least 1, so k - 1 is valid: five points give k = 2 and the
        // midpoint of points 1 and 2.
        const LonLat probe{(line.points[k - 1].lonDeg + line.points[k].lonDeg) / 2,
                           (line.points[k - 1].latDeg + line.points[k].latDeg) / 2};
        for (const Ring& ring : countries)
            if (ring.kind == RingKind::OuterBoundary && ring.points.size() >= 3 && InsideRing(ring.points, probe)) {
                chosen.insert(ring.featureId);
                break;
            }
    }
    std::vector<Ring> result;
    // Selection is by feature, so a chosen country keeps its inner boundaries and its other outer
    // rings, in input order.
    for (const Ring& ring : countries)
        if (chosen.count(ring.featureId))
            result.push_back(ring);
    return result;
}

namespace {

struct Layer {
    const char* source;       // in the Natural Earth folder
    const char* target;       // in BOUNDARIES
    ShapeType type;
};

bool WriteLayer(const std::vector<Ring>& rings, ShapeType type, const std::string& path, std::string& error)
{
    std::vector<ShapeRecord> records;
    std::vector<std::vector<bool>> holes;
    GroupByFeature(rings, records, holes);
    if (!WriteFileAtomically(path, BuildShapeFile(type, records, holes))) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace

bool WriteBoundaryFiles(const std::string& naturalEarthFolder, const std::string& boundariesFolder,
                        std::string& error)
{
    const auto read = [&](const char* name, Pn2Result& out) {
        out = ReadPn2File(naturalEarthFolder + name);
        if (!out.ok)
            error = naturalEarthFolder + name + ": " + out.error;
        return out.ok;
    };
    const Layer layers[] = {
        {"ne_50m_admin_0_boundary_lines_land.pn2", "ne_50m_admin_0_boundary_lines_land.shp", ShapeType::PolyLine},
        {"ne_50m_coastline.pn2", "ne_50m_coastline_reduced_2.shp", ShapeType::PolyLine},
        {"ne_50m_lakes.pn2", "ne_50m_lakes_reduced_3.shp", ShapeType::Polygon},
        {"ne_50m_admin_1_states_provinces_lines.pn2", "ne_50m_admin_1_states_provinces_lines.shp",
         ShapeType::PolyLine},
    };
    for (const Layer& layer : layers) {
        Pn2Result rings;
        // Files written before a failure stay in place.
        if (!read(layer.source, rings) || !WriteLayer(rings.rings, layer.type, boundariesFolder + layer.target, error))
            return false;
    }
    Pn2Result internalLines, countries;
    if (!read("ne_50m_admin_1_states_provinces_lines.pn2", internalLines) ||
        !read("ne_50m_admin_0_countries.pn2", countries))
        return false;
    return WriteLayer(CountriesWithInternalLines(countries.rings, internalLines.rings), ShapeType::Polygon,
                      boundariesFolder + "ne_50m_admin_0_for_admin_1.shp", error);
}

} // namespace refdata
