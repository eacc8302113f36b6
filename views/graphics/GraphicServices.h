#pragma once
// What the graphic views need of the application beyond ViewServices: the
// global alpha-blend settings, the shared Earth images and the main frame's
// status text. The application installs its implementation at start
// (SetGraphicServices); until then a stand-in answers with the settings'
// defaults, no images and no status bar.
//
// Threads: the alpha values and the Earth images are read by the views'
// workers; SetStatusText is for the user-interface thread.

#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class AlphaBlend { Footprints, LongLatGrid, Boundaries, FillLand, FillSeas, Terminator };

// The polyline sets of the maps: (longitude, latitude) pairs in degrees, a
// pair with either value -999 lifting the pen.
enum class BoundarySet { Countries, CoastlinesAndLakes, InternalBoundaries, CountriesWithInternalBoundaries };
using BoundaryPolylines = std::vector<std::pair<double, double>>;

class GraphicServices {
public:
    virtual ~GraphicServices() = default;

    // 0..255 (the global settings' ALPHA_BLEND_* values).
    virtual int GetAlphaBlend(AlphaBlend which) const;
    // A copy of the shared Earth image, taken between its lock and unlock;
    // null when the application has none. QImage shares the pixels until
    // someone writes, so the copy is cheap and safe to read on a worker.
    virtual QImage EarthDayImage() { return {}; }
    virtual QImage EarthNightImage() { return {}; }
    // The land and sea mask: white land, black sea.
    virtual QImage EarthMonochromeImage() { return {}; }
    virtual void SetStatusText(const QString& /*text*/) {}
    // The set, loaded once at start and unchanged after; null (or empty)
    // when the application has none.
    virtual std::shared_ptr<const BoundaryPolylines> Boundaries(BoundarySet /*which*/) const { return nullptr; }
    // The web map's online XYZ tile source (an address template with {z},
    // {x} and {y}); empty, the default: the offline base map only.
    virtual std::string WebMapTileSource() const { return {}; }
};

// Installs the application's services (null: the stand-in again). The object
// must outlive every view.
void SetGraphicServices(GraphicServices* services);
GraphicServices& CurrentGraphicServices();
// The application's services are installed (false: the stand-in answers).
bool GraphicServicesInstalled();
