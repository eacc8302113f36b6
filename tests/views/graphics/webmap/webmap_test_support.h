/*
 * Supplies a map test with its inputs and catches its outputs. AddIss and MakeStyle build the
 * satellite and the style a test shows. RecordingTarget receives posted messages under the number
 * webmap_host gives it on construction; the messages pile up in order of arrival, and the save
 * path it answers with is whatever the test has set. ArchiveEntries unpacks an archive so that a
 * test can compare its content.
 */
#pragma once
// What the web map tests share: the ISS from a published element set, a
// satellite instance style, and a host target that keeps what it was posted.

#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "views/graphics/webmap/WebMapHost.h"

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace webmaptest {

// ISS (ZARYA) element set of 2008-09-20 (the SGP4 test cases' 25544 epoch).
inline Satellite* AddIss(SatelliteCatalog& catalog, const std::string& name = "ISS (ZARYA)")
{
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    if (!ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                              "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements,
                              parsed))
        return nullptr;
    // The catalogue number goes both to the satellite and to SetAt, so the two must stay equal;
    // the number read into parsed is not used.
    Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), 25544, name, elements, false);
    if (!satellite || !catalog.SetAt(25544, satellite))
        return nullptr;
    return satellite;
}

// Julian date of the element set's epoch (2008-09-20 12:25:40 UTC).
inline constexpr double kIssEpochJd = 2454730.0178252800;

struct StyleOptions {
    uint32_t color = 0x10F0E0;
    int shape = 5;
    bool display = true;
    bool label = false;
    bool footprint = false;
    bool shadow = false;
    int unitTracks = 0;
    int numTracksForward = 1;
    std::string elevations = "0";
};

inline CSharedPtr<SatelliteInstance> MakeStyle(const StyleOptions& o)
{
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    // The local copy is changed and handed back through SetAttributes, so fields not named here
    // keep the values of a new instance. The style part below works the same way.
    TrackableObjectInstance::Attributes a = style->GetAttributes();
    a.color = o.color;
    a.shape = o.shape;
    a.display = o.display;
    a.displayLabel = o.label;
    a.unitTracks = o.unitTracks;
    // Derived from unitTracks: 0 draws no forward line, while 2, for example, gives 1.
    a.lineForward = o.unitTracks ? 1 : 0;
    a.lineBackward = 0;
    a.numTracksForward = o.numTracksForward;
    style->SetAttributes(a);
    SatelliteInstance::Style s = style->GetStyle();
    s.footprint = o.footprint;
    s.shadow = o.shadow;
    s.elevationsText = o.elevations;
    style->SetStyle(s);
    return style;
}

// Name and bytes of every entry of a ZIP archive (none when it cannot be
// read).
inline std::vector<std::pair<std::string, std::string>> ArchiveEntries(const std::filesystem::path& archive)
{
    std::vector<std::pair<std::string, std::string>> out;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        // An entry that does not open is still listed, with stat.size zero bytes in place of its
        // content.
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (file) {
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
        }
        // The name belongs to the open archive, so it has to be copied into the result before
        // zip_close.
        out.emplace_back(stat.name, bytes);
    }
    zip_close(zip);
    return out;
}

struct Posted {
    uint32_t message = 0;
    WParam wParam = 0;
    bool hasPosition = false;
    WebMapPointerPosition position;
};

class RecordingTarget final : public WebMapHostTarget {
public:
    // Registration lasts exactly as long as the object, so the host is not left with a pointer to
    // a destroyed target.
    RecordingTarget() : number(webmap_host::Register(this)) {}
    ~RecordingTarget() override { webmap_host::Unregister(number); }
    void PostFromPage(uint32_t message, WParam wParam, MessagePayload payload) override
    {
        Posted p{message, wParam, false, {}};
        // Get gives null unless the payload holds a pointer position; hasPosition then stays
        // false, which tells such a message from one whose position is the default.
        if (auto* position = payload.Get<WebMapPointerPosition>()) {
            p.hasPosition = true;
            p.position = *position;
        }
        posted.push_back(p);
    }
    std::string ChosenSavePath() const override { return chosen; }

    const uint32_t number;
    std::string chosen;
    std::vector<Posted> posted;
};

} // namespace webmaptest
