/*
 * Turns a snapshot of the view's objects into one batch of page statements. BuildWebMapUpdate
 * writes the view-wide statements first, mostly only where they differ from what the sent state
 * records, then lets one helper per object kind add its part, and closes with the command end.
 * Objects are not compared with earlier batches: a shown one is written out again in full and a
 * hidden one is deleted again. The sent state changes only once the batch is complete, so an
 * abandoned batch leaves the next comparison right.
 */
#include "views/graphics/webmap/WebMapUpdate.h"

#include "model/astro/Geometry.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/Numbers.h"
#include "views/graphics/webmap/WebMapScript.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ws = webmap_script;

namespace {

// In metres; multiplied by an angle in radians it gives a distance along the ground.
constexpr double kEarthRadiusM = 6378.137 * 1000;
constexpr double kRad = std::numbers::pi / 180.0;

// Guards the batch against NaN and infinity, which would otherwise be printed into the statements
// as text.
bool Finite(const GeodeticPosition& p)
{
    return std::isfinite(p.GetLatitude()) && std::isfinite(p.GetLongitude()) && std::isfinite(p.GetAltitude());
}

// Returns a reference, so the fallback has to be static. A shape outside the array gives an empty
// path instead of an out-of-range read.
const std::string& SvgPath(const WebMapUpdateInputs& inputs, int shape)
{
    static const std::string kNone;
    return shape >= 0 && shape < int(inputs.svgPaths.size()) ? inputs.svgPaths[size_t(shape)] : kNone;
}

// Serves satellites and bodies, which share the attribute type; AppendObservers copies the same
// values from its own style type, so a new label option has to be added in both places.
void FillLabel(ws::ObjectCall& call, const WebMapUpdateInputs& inputs, const TrackableObjectInstance::Attributes& a)
{
    call.displayLabel = a.displayLabel;
    call.opaque = a.opaque;
    call.fontSize = inputs.fontSize;
    call.color = a.color;
    call.backgroundColor = a.colorBackground;
    call.svgPath = SvgPath(inputs, a.shape);
    call.bold = inputs.fontBold;
    call.italic = inputs.fontItalic;
    call.fontName = inputs.fontName;
}

// One part of a track: its start, the kept samples, its end.
void AppendTrackPart(std::string& track, Satellite& satellite, const PositionsInfoList& samples, double from,
                     double to)
{
    // Both ends are computed for their exact times, whatever the samples hold, so the part reaches
    // from "from" to "to". A point that fails or is not finite is left out and the others still go
    // in.
    GeodeticPosition position;
    if (satellite.GetGeodeticPosition(from, position) && Finite(position))
        ws::AppendTrackPoint(track, position.GetLatitudeDeg(), position.GetLongitudeDeg());
    for (size_t i = 0; i < samples.GetCount(); ++i)
        if (samples.GetPosition(int(i), position) && Finite(position))
            ws::AppendTrackPoint(track, position.GetLatitudeDeg(), position.GetLongitudeDeg());
    if (satellite.GetGeodeticPosition(to, position) && Finite(position))
        ws::AppendTrackPoint(track, position.GetLatitudeDeg(), position.GetLongitudeDeg());
}

// Each satellite ends in one of three ways: deleted when it has no instance or is hidden, passed
// over when it has no usable position, or written as an object statement followed by its track.
void AppendSatellites(std::string& batch, const ViewObjectSnapshot& snapshot, const WebMapUpdateInputs& inputs,
                      const std::function<bool()>& stop, bool& stopped)
{
    // Scales 0..255 to 0..1, so an alpha of 51 becomes 0.2.
    const double footprintOpacity = inputs.footprintAlpha / 255.0;
    std::string track;
    for (const auto& entry : snapshot.satellites) {
        // Leaves a half-written batch behind; the caller must throw it away when stopped is set.
        // Only this loop asks, the ones for bodies and observers run through.
        if (stop && stop()) {
            stopped = true;
            return;
        }
        // Taken from the entry itself, so the delete statement can be written even when the
        // instance is gone.
        const uint32_t key = GetIdIndex(entry.id);
        SatelliteInstance* instance = entry.instance.Get();
        const TrackableObjectInstance::Attributes a = instance ? instance->GetAttributes()
                                                               : TrackableObjectInstance::Attributes{};
        if (!instance || !a.display) {
            ws::AppendDeleteObject(batch, "deleteSatellite", key);
            continue;
        }
        Satellite* satellite = entry.object.Get();
        GeodeticPosition position;
        // Neither updated nor deleted: this batch then says nothing about the satellite, its track
        // included.
        if (!satellite || !satellite->GetGeodeticPosition(inputs.julianDate, position) || !Finite(position))
            continue;
        const SatelliteInstance::Style style = instance->GetStyle();
        ws::ObjectCall call;
        call.key = key;
        FillLabel(call, inputs, a);
        // The tool tip and the symbol share this longitude, so the text agrees with the place
        // drawn.
        const double lonDeg = NormalizeDegrees180(position.GetLongitudeDeg());
        satellite->FormatTooltipHtml(call.description, lonDeg, position.GetLatitudeDeg(), position.GetAltitude());
        call.name = satellite->GetName();
        call.latitudeDeg = position.GetLatitudeDeg();
        call.longitudeDeg = lonDeg;
        // The page gets kilometres here, while the tool tip and the footprint below take the
        // altitude in metres.
        call.altitude = position.GetAltitudeKm();
        call.symbolSize = inputs.satelliteSymbolSize;
        const std::string radii =
            FootprintRadiiText(position.GetAltitude(), instance->GetElevations(), inputs.refraction);
        ws::AppendUpdateSatellite(batch, call, style.footprint, style.shadow, footprintOpacity, radii);

        // The buffer is shared by the whole loop; without the clear a satellite without tracks
        // would be sent the points of the one before it.
        track.clear();
        const double period = satellite->GetPeriodDays();
        // The period sets both the track's length and its step, so a zero, negative or non-finite
        // one must not get past here.
        if (a.unitTracks != 0 && style.styleTracks != 0 && period > 0 && std::isfinite(period)) {
            const double unit = instance->GetTrackUnitDays(period);
            // A 200th of the period for a circular orbit, finer for an eccentric one, which moves
            // fast near perigee. A period of 0.0625 days with eccentricity 0 gives 0.0003125 days,
            // or 27 seconds; the floor of 0.0002 days is about 17 seconds and limits the number of
            // samples for short periods.
            const double step = std::max((1 - satellite->GetEccentricity()) * period * 0.005, 0.0002);
            const double t = inputs.julianDate;
            if (a.lineForward != 0)
                instance->UpdateTrackPositions(*satellite, t, t + unit * a.numTracksForward, step, true);
            if (a.lineBackward != 0) {
                const double from = t - unit * a.numTracksBackward;
                instance->UpdateTrackPositions(*satellite, from, t, step, false);
                AppendTrackPart(track, *satellite, instance->GetTrack(false), from, t);
            }
            // Appended after the backward part so that the points run in time order, from the past
            // through t into the future. With both parts on, the point at t is written twice.
            if (a.lineForward != 0)
                AppendTrackPart(track, *satellite, instance->GetTrack(true), t, t + unit * a.numTracksForward);
        }
        // Sent even when the track is empty, which is how the page learns that the satellite has
        // none.
        ws::AppendSatelliteTrack(batch, key, a.color, track);
    }
}

// Follows the same three outcomes as the satellites, but a body has no footprint and no track.
void AppendBodies(std::string& batch, const ViewObjectSnapshot& snapshot, const WebMapUpdateInputs& inputs)
{
    for (const auto& entry : snapshot.bodies) {
        const uint32_t key = GetIdIndex(entry.id);
        SPICEBodyInstance* instance = entry.instance.Get();
        const TrackableObjectInstance::Attributes a = instance ? instance->GetAttributes()
                                                               : TrackableObjectInstance::Attributes{};
        if (!instance || !a.display) {
            ws::AppendDeleteObject(batch, "deleteSPICEBody", key);
            continue;
        }
        SPICEBody* body = entry.object.Get();
        GeodeticPosition position;
        if (!body || !body->GetGeodeticPosition(inputs.julianDate, position) || !Finite(position))
            continue;
        ws::ObjectCall call;
        call.key = key;
        FillLabel(call, inputs, a);
        const double lonDeg = NormalizeDegrees180(position.GetLongitudeDeg());
        body->FormatTooltipHtml(call.description, lonDeg, position.GetLatitudeDeg(), position.GetAltitude());
        call.name = body->GetName();
        call.latitudeDeg = position.GetLatitudeDeg();
        call.longitudeDeg = lonDeg;
        // Kilometres, as for satellites.
        call.altitude = position.GetAltitudeKm();
        call.symbolSize = inputs.satelliteSymbolSize;
        ws::AppendUpdateSPICEBody(batch, call);
    }
}

// An observer's position is asked for without a date, and one without an object is passed over.
void AppendObservers(std::string& batch, const ViewObjectSnapshot& snapshot, const WebMapUpdateInputs& inputs)
{
    for (const auto& entry : snapshot.observers) {
        const uint32_t key = GetIdIndex(entry.id);
        ObserverInstance* instance = entry.instance.Get();
        const ObserverInstance::Style style = instance ? instance->GetStyle() : ObserverInstance::Style{};
        if (!instance || !style.display) {
            ws::AppendDeleteObject(batch, "deleteObserver", key);
            continue;
        }
        Observer* observer = entry.object.Get();
        if (!observer)
            continue;
        const GeodeticPosition position = observer->GetPosition();
        ws::ObjectCall call;
        call.key = key;
        call.displayLabel = style.displayLabel;
        call.opaque = style.opaque;
        call.fontSize = inputs.fontSize;
        call.color = style.color;
        call.backgroundColor = style.colorBackground;
        call.svgPath = SvgPath(inputs, style.shape);
        call.bold = inputs.fontBold;
        call.italic = inputs.fontItalic;
        call.fontName = inputs.fontName;
        call.description = observer->GetHtmlDescription(position.GetLongitudeDeg(), position.GetLatitudeDeg(),
                                                        position.GetAltitude());
        call.name = observer->GetName();
        call.latitudeDeg = position.GetLatitudeDeg();
        call.longitudeDeg = position.GetLongitudeDeg();
        // Metres, unlike the kilometres sent for satellites and bodies.
        call.altitude = position.GetAltitude();
        call.symbolSize = inputs.observerSymbolSize;
        ws::AppendUpdateObserver(batch, call);
    }
}

} // namespace

// Each radius is the half angle in radians times the Earth's radius: 0.35 gives 6378137 * 0.35,
// printed as "2232348". The radii keep the order of the elevations.
std::string FootprintRadiiText(double altitudeM, const std::vector<double>& elevationsDeg, bool refraction)
{
    std::string radii;
    if (elevationsDeg.empty())
        return StrFormat("%1.0f", kEarthRadiusM * FootprintHalfAngleAtHorizon(altitudeM, refraction));
    for (size_t i = 0; i < elevationsDeg.size(); ++i) {
        if (i > 0)
            radii += ',';
        radii += StrFormat("%1.0f", kEarthRadiusM * FootprintHalfAngle(altitudeM, elevationsDeg[i] * kRad, refraction));
    }
    return radii;
}

std::string BuildWebMapUpdate(const ViewObjectSnapshot& snapshot, const WebMapUpdateInputs& inputs,
                              WebMapSentState& sent, const std::function<bool()>& stop)
{
    const WebMapSettings& s = inputs.settings;
    const bool first = sent.firstUpdatePending;
    std::string batch;
    // Only an estimate to save reallocations: a snapshot of size 3 reserves 2,356 bytes, and the
    // string still grows when that is too little.
    batch.reserve(256 + snapshot.Size() * 700);
    if (first)
        ws::AppendMinMaxZoom(batch, kWebMapMinZoom, kWebMapMaxZoom);
    double lon = inputs.centerLongitudeDeg;
    // Brings a centre that lies up to one turn too far west back into range: -190 becomes 170.
    if (lon < -180)
        lon += 360;
    ws::AppendLookAt(batch, inputs.centerLatitudeDeg, lon);

    // A reference into sent, so every comparison has to come before sent.settings is overwritten
    // at the end.
    const WebMapSettings& was = sent.settings;
    // Lists the options that go out with the styles. One added to AppendStyles must be added here
    // as well, or a later change to it would not reach the page.
    if (first || s.zoomLevel != was.zoomLevel || s.fillSeas != was.fillSeas || s.seasColor != was.seasColor ||
        s.fillLand != was.fillLand || s.landColor != was.landColor || s.showBoundaries != was.showBoundaries ||
        s.showInternalBoundaries != was.showInternalBoundaries || s.boundariesColor != was.boundariesColor ||
        s.mapType != was.mapType)
        ws::AppendStyles(batch, s);
    if (first || s.showGrid != was.showGrid || s.gridColor != was.gridColor || inputs.gridAlpha != sent.gridAlpha)
        ws::AppendGrid(batch, s.showGrid, s.gridColor, inputs.gridAlpha);
    // Sent with each update while shown, because the Sun moves with the date; a new colour
    // therefore needs no test of its own. The old flag is tested so that the first update after
    // switching it off still tells the page to hide it.
    if (first || s.showTerminator || was.showTerminator || inputs.terminatorAlpha != sent.terminatorAlpha) {
        // Without a Sun there is no night side to draw.
        ws::AppendTerminator(batch, s.showTerminator && inputs.sunKnown, inputs.sunLatitudeDeg,
                             inputs.sunLongitudeDeg, s.terminatorColor, inputs.terminatorAlpha);
    }
    bool stopped = false;
    AppendSatellites(batch, snapshot, inputs, stop, stopped);
    // Returns before sent is touched, so the next update compares with the last completed batch
    // and repeats whatever this one would have changed.
    if (stopped)
        return {};
    AppendBodies(batch, snapshot, inputs);
    AppendObservers(batch, snapshot, inputs);
    ws::AppendCommandEnd(batch);

    sent.settings = s;
    sent.gridAlpha = inputs.gridAlpha;
    sent.terminatorAlpha = inputs.terminatorAlpha;
    sent.firstUpdatePending = false;
    return batch;
}
