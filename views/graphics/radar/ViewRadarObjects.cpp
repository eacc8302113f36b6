// The radar's objects layer: each satellite and solar-system body where it
// stands in the centre's sky, with its tracks (tracks mode) or its next pass
// (next-pass mode, the pass cached in the instance between frames).

#include "views/graphics/radar/ViewRadar.h"

#include "views/framework/output/ViewPicture.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBody.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "views/framework/ViewServices.h"
#include "views/framework/picture/DrawableSatellites.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/observers/HorizonMask.h"
#include "model/instances/InstanceTooltips.h"
#include "ui/MarkerShapes.h"
#include "views/graphics/plots/AltitudeGeometry.h"
#include "views/graphics/radar/RadarGeometry.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct LookAngles {
    double elevation = 0;
    double azimuth = 0;
};

QPoint Pixel(const LookAngles& angles, const QRect& rect)
{
    const radar_plot::Point p = radar_plot::ProjectAltAz(angles.elevation, angles.azimuth, rect.width(), rect.height());
    return {altitude_plot::RoundPixel(rect.left() + p.x), altitude_plot::RoundPixel(rect.top() + p.y)};
}

radar_plot::ProjectedPoint Project(const GeodeticPosition& position, const GeodeticPosition& center, bool refraction,
                                  const QRect& rect)
{
    radar_plot::ProjectedPoint point;
    point.longitude = position.GetLongitude();
    point.latitude = position.GetLatitude();
    point.altitude = position.GetAltitude();
    LookAngles angles;
    ComputeLookAngles(center, position, angles.elevation, angles.azimuth, refraction);
    point.finite = std::isfinite(angles.elevation) && std::isfinite(angles.azimuth);
    if (point.finite) {
        point.elevation = angles.elevation;
        point.azimuth = angles.azimuth;
        point.pixel = Pixel(angles, rect);
    }
    return point;
}

bool SameSource(const radar_plot::ProjectedPoint& point, const GeodeticPosition& position)
{
    return point.longitude == position.GetLongitude() && point.latitude == position.GetLatitude() &&
           point.altitude == position.GetAltitude();
}

} // namespace

template <class ProjectSample>
void radar_plot::KeptProjection::Update(const PositionsInfoList& samples, ProjectSample&& project)
{
    seen = true;
    if (revision != 0 && samples.Revision() == revision)
        return;
    // The samples still in the window keep their place on the grid: each
    // one found where it was, from the same position, keeps its projection.
    std::vector<ProjectedPoint> before = std::move(points);
    const double shift = step > 0 && samples.GetStep() == step ? (samples.GetFirstTime() - firstTime) / step : 0.5;
    const double offset = std::round(shift);
    const bool aligned = std::fabs(shift - offset) < 1e-6 && std::fabs(offset) < 1e9;
    points.clear();
    points.reserve(samples.GetCount());
    GeodeticPosition position;
    for (size_t i = 0; i < samples.GetCount(); ++i) {
        if (!samples.GetPosition(int(i), position))
            continue;
        const double j = double(i) + offset;
        if (aligned && j >= 0 && j < double(before.size()) && SameSource(before[size_t(j)], position))
            points.push_back(before[size_t(j)]);
        else
            points.push_back(project(position));
    }
    // Indices move with the head only when every sample has its position.
    if (points.size() != samples.GetCount())
        step = 0;
    else
        step = samples.GetStep();
    firstTime = samples.GetFirstTime();
    revision = samples.Revision();
}

namespace {

// One track window in pixels: the position at from, the samples, the
// position at to, broken before a point near the nadir whose azimuth jumps by
// more than 30 degrees (the projection spreads the nadir over the outer
// circle). Pieces of a single pixel are left out. kept: the samples as a
// frame before projected them (null: projected here).
std::vector<QPolygon> TrackPieces(TrackableObject& object, const PositionsInfoList& samples, double from, double to,
                                  const GeodeticPosition& center, bool refraction, const QRect& rect,
                                  radar_plot::KeptProjection* kept = nullptr)
{
    std::vector<QPolygon> pieces;
    QPolygon path;
    path.reserve(int(samples.GetCount()) + 2);
    bool any = false;
    double previousAzimuth = 0;
    const auto flush = [&] {
        if (path.size() > 1)
            pieces.push_back(path);
        path.clear();
    };
    const auto add = [&](const radar_plot::ProjectedPoint& point) {
        if (!point.finite)
            return;
        if (any && std::fabs(point.azimuth - previousAzimuth) > 30 && point.elevation < -85)
            flush();
        if (path.isEmpty() || path.back() != point.pixel)
            path << point.pixel;
        previousAzimuth = point.azimuth;
        any = true;
    };
    GeodeticPosition position;
    if (object.GetGeodeticPosition(from, position))
        add(Project(position, center, refraction, rect));
    if (kept) {
        kept->Update(samples, [&](const GeodeticPosition& p) { return Project(p, center, refraction, rect); });
        for (const radar_plot::ProjectedPoint& point : kept->points)
            add(point);
    } else {
        for (size_t i = 0; i < samples.GetCount(); ++i)
            if (samples.GetPosition(int(i), position))
                add(Project(position, center, refraction, rect));
    }
    if (object.GetGeodeticPosition(to, position))
        add(Project(position, center, refraction, rect));
    flush();
    return pieces;
}

void DrawPieces(QPainter& painter, QPen pen, int style, const std::vector<QPolygon>& pieces)
{
    if (style == 0 || pieces.empty())
        return;
    ApplyLineStyleGdiplus(pen, style);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygon& piece : pieces)
        painter.drawPolyline(piece);
    painter.restore();
}

void DrawRadarTrack(QPainter& painter, const QPen& pen, int style, TrackableObject& object,
                    const PositionsInfoList& samples, double from, double to, const GeodeticPosition& center,
                    bool refraction, const QRect& rect, radar_plot::KeptProjection* kept)
{
    if (style == 0)
        return;
    DrawPieces(painter, pen, style, TrackPieces(object, samples, from, to, center, refraction, rect, kept));
}

// The AOS and LOS of a pass: the mask-limited ones when it has them.
double AosOf(const PassInformation& pass)
{
    return pass.aboveMask ? pass.maskAosTime : pass.aosTime;
}
double LosOf(const PassInformation& pass)
{
    return pass.aboveMask ? pass.maskLosTime : pass.losTime;
}

bool SameEpoch(const SystemTime& a, const SystemTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A pass longer than an orbit (a geosynchronous satellite's lasts months)
// retraces its own sky path: its tracks stop one period from the date (or
// from the AOS of a pass ahead) instead of sampling months.
double PassTrackEnd(double from, double los, double period)
{
    return std::min(los, from + period);
}
double PassTrackStart(double aos, double to, double period)
{
    return std::max(aos, to - period);
}

// Whether the instance holds samples of this track window already, so that
// bringing them up to date costs a few new samples, not the whole window.
bool TrackKept(const TrackableObjectInstance& instance, bool forward, double from, double to, double step)
{
    const PositionsInfoList kept = instance.GetTrack(forward);
    if (kept.IsEmpty() || kept.GetStep() != step)
        return false;
    const double first = kept.GetFirstTime();
    const double last = first + double(kept.GetCount() - 1) * step;
    return first <= to && last >= from;
}

// Screen frames of a catalogue larger than kWholeCatalogue spend about
// kFrameWork on new passes and tracks, and always make kAlwaysGranted of
// them from the object where the frame before stopped (so that the frames
// go round the whole catalogue, however long their positions take and
// however many objects near its start have no pass to find).
constexpr auto kFrameWork = std::chrono::milliseconds(150);
constexpr size_t kWholeCatalogue = 500;
constexpr int kAlwaysGranted = 50;

} // namespace

radar_plot::KeptProjection* ViewRadar::KeptTrack(const DrawingContext& drawing, ObjectId id, bool forward)
{
    return drawing.OnScreen() ? &keptTracks_[{id, forward}] : nullptr;
}

void ViewRadar::BeginKeptTracks(const QRect& rect, const DrawingContext& drawing, bool refraction)
{
    if (rect != keptRect_ || !(drawing.center == keptCenter_) || refraction != keptRefraction_) {
        keptTracks_.clear();
        keptRect_ = rect;
        keptCenter_ = drawing.center;
        keptRefraction_ = refraction;
    }
    for (auto& [key, kept] : keptTracks_)
        kept.seen = false;
}

bool ViewRadar::FrameBudget::Grant()
{
    if (whole || (object >= resume && ++granted <= kAlwaysGranted))
        return true;
    if (!spent)
        spent = std::chrono::steady_clock::now() - start > kFrameWork;
    if (spent && object >= resume && stopped == kNone)
        stopped = object;
    return !spent;
}

void ViewRadar::DrawObjects(QPainter& painter, const QRect& rect, const RadarSettings& settings,
                            const DrawingContext& drawing)
{
    FrameBudget budget;
    if (!drawing.snapshot)
        return;
    ObjectContext context;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        context.refraction = applyRefraction_;
    }
    if (drawing.OnScreen()) {
        context.budget = &budget;
        BeginKeptTracks(rect, drawing, context.refraction);
    }
    if (settings.options.showNextPassOnly && GetCenterObserverHorizonMask(context.mask) && context.mask)
        context.mask->GetEntries(context.maskEntries);
    struct Entry {
        ObjectId id;
        TrackableObjectInstance* instance;
        TrackableObject* object;
        bool satellite;
    };
    std::vector<Entry> entries;
    entries.reserve(drawing.snapshot->satellites.size() + drawing.snapshot->bodies.size());
    for (const auto& entry : drawing.snapshot->satellites)
        if (entry.instance && entry.object)
            entries.push_back({entry.id, entry.instance.Get(), entry.object.Get(), true});
    for (const auto& entry : drawing.snapshot->bodies)
        if (entry.instance && entry.object)
            entries.push_back({entry.id, entry.instance.Get(), entry.object.Get(), false});
    budget.whole = entries.size() <= kWholeCatalogue;
    budget.resume = resumeWork_ < entries.size() ? resumeWork_ : 0;

    // A window frame in next-pass mode finds every pass first and draws the
    // tracks of the passes still ahead as one layer under the objects: the
    // date does not move them, so the layer is drawn again only when one of
    // them changes.
    std::vector<ObjectPlan> plans;
    if (settings.options.showNextPassOnly && drawing.OnScreen()) {
        BeginAheadTracks(rect, drawing, context);
        plans.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            if (HandOver().Worker().StopRequested())
                return;
            budget.object = i;
            PlanObject(rect, drawing, context, entries[i].id, entries[i].instance, *entries[i].object, plans[i]);
        }
        std::vector<AheadLayerEntry> layer;
        for (size_t i = 0; i < entries.size(); ++i)
            if (plans[i].ahead)
                layer.push_back({entries[i].id, plans[i].ahead->version, plans[i].color, plans[i].ahead->style});
        DrawAheadLayer(painter, rect, std::move(layer), plans);
    } else if (drawing.OnScreen() && !aheadTracks_.empty()) {
        // Tracks mode keeps nothing of the passes.
        aheadTracks_.clear();
        aheadLayerKey_.clear();
        aheadLayer_ = QImage();
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (drawing.OnScreen() && HandOver().Worker().StopRequested())
            return;
        budget.object = i;
        DrawObject(painter, rect, settings, drawing, context, entries[i].id, entries[i].instance,
                   *entries[i].object, entries[i].satellite, plans.empty() ? nullptr : &plans[i]);
    }
    // Projections of tracks this frame did not draw go.
    if (drawing.OnScreen())
        std::erase_if(keptTracks_, [](const auto& entry) { return !entry.second.seen; });
    // What this frame left undone comes in the next.
    if (budget.spent)
        HandOver().Worker().RequestRecalc();
    if (drawing.OnScreen())
        resumeWork_ = budget.stopped;
}

void ViewRadar::BeginAheadTracks(const QRect& rect, const DrawingContext& drawing, const ObjectContext& context)
{
    if (rect != aheadRect_ || !(drawing.center == aheadCenter_) || context.refraction != aheadRefraction_) {
        aheadTracks_.clear();
        aheadLayerKey_.clear();
        aheadRect_ = rect;
        aheadCenter_ = drawing.center;
        aheadRefraction_ = context.refraction;
    }
    // Objects that no longer have a pass ahead give their pixels up.
    std::erase_if(aheadTracks_, [](const auto& entry) { return !entry.second.seen; });
    for (auto& [id, track] : aheadTracks_)
        track.seen = false;
}

void ViewRadar::PlanObject(const QRect& rect, const DrawingContext& drawing, const ObjectContext& context, ObjectId id,
                           TrackableObjectInstance* instance, TrackableObject& object, ObjectPlan& plan)
{
    // The steps of DrawObject up to the pass, in its order.
    const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
    if (!attributes.display)
        return;
    plan.planned = true;
    plan.color = attributes.color;
    const double date = drawing.julianDate;
    plan.positioned = DrawablePosition(object, date, false, plan.position);
    const double period = object.GetPeriodDays();
    if (!plan.positioned || !(period > 0) || !std::isfinite(period) || attributes.unitTracks == 0)
        return;
    const HorizonMaskEntryList* maskEntries = context.mask ? &context.maskEntries : nullptr;
    if (context.budget) {
        SystemTime epoch{};
        object.GetEpoch(epoch);
        CachedPassInformation cached;
        if (!instance->GetCachedPass(drawing.center, date, cached, context.refraction, maskEntries, epoch) &&
            !context.budget->Grant()) {
            plan.passDeferred = true;
            return;
        }
    }
    plan.passFound = instance->GetOrFindPass(object, drawing.center, date, context.refraction, context.mask,
                                             maskEntries, plan.record);
    if (!plan.passFound || attributes.lineForward == 0)
        return;
    const double aos = AosOf(plan.record.pass), los = LosOf(plan.record.pass);
    if (aos < date)
        return; // in progress: the date moves its tracks
    const double step = std::max(0.0001, (1 - object.GetEccentricity()) * period * 0.0005);
    const double end = PassTrackEnd(aos, los, period);
    const auto found = aheadTracks_.find(id);
    const bool kept = found != aheadTracks_.end() && found->second.version != 0 && found->second.aos == aos &&
                      found->second.los == los && found->second.step == step &&
                      SameEpoch(found->second.epoch, plan.record.epoch);
    if (!kept && context.budget && !TrackKept(*instance, true, aos, end, step) && !context.budget->Grant()) {
        plan.trackDeferred = true;
        return;
    }
    AheadTrack& track = aheadTracks_[id];
    track.seen = true;
    if (!kept) {
        track.pieces = TrackPieces(object, instance->UpdateTrackPositions(object, aos, end, step, true), aos, end,
                                   drawing.center, context.refraction, rect);
        track.aos = aos;
        track.los = los;
        track.step = step;
        track.epoch = plan.record.epoch;
        track.version = ++aheadVersions_;
    }
    track.style = attributes.lineForward;
    plan.ahead = &track;
}

void ViewRadar::DrawAheadLayer(QPainter& painter, const QRect& rect, std::vector<AheadLayerEntry> layer,
                               const std::vector<ObjectPlan>& plans)
{
    if (layer.empty())
        return;
    if (layer != aheadLayerKey_ || aheadLayer_.size() != rect.size()) {
        if (aheadLayer_.size() != rect.size())
            aheadLayer_ = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "sky plot layer");
        if (aheadLayer_.isNull())
            return;
        aheadLayer_.fill(Qt::transparent);
        QPainter layerPainter(&aheadLayer_);
        layerPainter.setRenderHints(painter.renderHints());
        layerPainter.translate(-rect.topLeft());
        for (const ObjectPlan& plan : plans)
            if (plan.ahead)
                DrawPieces(layerPainter, QPen(ColorFromRef(plan.color), 1), plan.ahead->style, plan.ahead->pieces);
        aheadLayerKey_ = std::move(layer);
    }
    painter.drawImage(rect.topLeft(), aheadLayer_);
}

void ViewRadar::DrawObject(QPainter& painter, const QRect& rect, const RadarSettings& settings,
                           const DrawingContext& drawing, const ObjectContext& context, ObjectId id,
                           TrackableObjectInstance* instance, TrackableObject& object, bool satellite,
                           const ObjectPlan* plan)
{
    const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
    if (!attributes.display)
        return; // no tooltip area: the window deletes the object's tool
    const bool planned = plan && plan->planned;
    const double date = drawing.julianDate;
    GeodeticPosition position;
    const bool positioned = planned ? plan->positioned : DrawablePosition(object, date, false, position);
    if (planned)
        position = plan->position;
    if (!positioned) {
        if (drawing.frame) {
            drawing.frame->AddInvalid(
                id, satellite ? FormatStringId(IDS_REMOVED_INVALID_SATELLITE, int(GetIdIndex(id))) : std::string());
        }
        return;
    }
    LookAngles now;
    ComputeLookAngles(drawing.center, position, now.elevation, now.azimuth, context.refraction);
    const int halfSize = ScaleSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect.width());
    const QPen pen(ColorFromRef(attributes.color), 1);
    const std::string name = object.GetName();
    // The marker and label without a tooltip area.
    DrawingContext unregistered = drawing;
    unregistered.frame = nullptr;
    const auto store = [&] {
        instance->SetSelectionRange(true, position.GetLongitudeDeg(), position.GetLatitudeDeg(),
                                    position.GetAltitude(), now.elevation, now.azimuth);
    };

    const double period = object.GetPeriodDays();
    if (!(period > 0) || !std::isfinite(period)) {
        DrawMark(painter, rect, unregistered, id, instance, name, Pixel(now, rect), halfSize);
        store();
        return;
    }
    const double step = std::max(0.0001, (1 - object.GetEccentricity()) * period * 0.0005);

    // A track the instance does not hold yet waits for a frame with time
    // to sample it.
    const auto trackDue = [&](bool forward, double from, double to) {
        return !context.budget || TrackKept(*instance, forward, from, to, step) || context.budget->Grant();
    };
    if (!settings.options.showNextPassOnly) {
        const double unit = instance->GetTrackUnitDays(period);
        if (attributes.lineForward != 0) {
            const double to = date + unit * attributes.numTracksForward;
            if (trackDue(true, date, to))
                DrawRadarTrack(painter, pen, attributes.lineForward, object,
                               instance->UpdateTrackPositions(object, date, to, step, true), date, to,
                               drawing.center, context.refraction, rect, KeptTrack(drawing, id, true));
        }
        if (attributes.lineBackward != 0) {
            const double from = date - unit * attributes.numTracksBackward;
            if (trackDue(false, from, date))
                DrawRadarTrack(painter, pen, attributes.lineBackward, object,
                               instance->UpdateTrackPositions(object, from, date, step, false), from, date,
                               drawing.center, context.refraction, rect, KeptTrack(drawing, id, false));
        }
        DrawMark(painter, rect, drawing, id, instance, name, Pixel(now, rect), halfSize);
        store();
        return;
    }

    if (attributes.unitTracks == 0)
        return;
    CachedPassInformation found;
    const bool passFound = planned ? plan->passFound
                                   : instance->GetOrFindPass(object, drawing.center, date, context.refraction,
                                                             context.mask,
                                                             context.mask ? &context.maskEntries : nullptr, found);
    if (!passFound || (planned && plan->passDeferred)) {
        DrawMark(painter, rect, unregistered, id, instance, name, Pixel(now, rect), halfSize);
        store();
        return;
    }
    const PassInformation& pass = planned ? plan->record.pass : found.pass;
    const bool masked = pass.aboveMask;
    const double aos = AosOf(pass);
    const double los = LosOf(pass);
    const LookAngles aosPoint{masked ? pass.maskAosElevation : 0.0, masked ? pass.maskAosAzimuth : pass.aosAzimuth};
    const LookAngles losPoint{masked ? pass.maskLosElevation : 0.0, masked ? pass.maskLosAzimuth : pass.losAzimuth};
    if (aos < date) {
        const double end = PassTrackEnd(date, los, period);
        const double start = PassTrackStart(aos, date, period);
        if (attributes.lineForward != 0 && trackDue(true, date, end))
            DrawRadarTrack(painter, pen, attributes.lineForward, object,
                           instance->UpdateTrackPositions(object, date, end, step, true), date, end, drawing.center,
                           context.refraction, rect, KeptTrack(drawing, id, true));
        if (attributes.lineBackward != 0 && trackDue(false, start, date))
            DrawRadarTrack(painter, pen, attributes.lineBackward, object,
                           instance->UpdateTrackPositions(object, start, date, step, false), start, date,
                           drawing.center, context.refraction, rect, KeptTrack(drawing, id, false));
    } else if (!(plan && (plan->ahead || plan->trackDeferred))) { // else in the layer of passes ahead
        const double end = PassTrackEnd(aos, los, period);
        if (attributes.lineForward != 0 && trackDue(true, aos, end)) {
            DrawRadarTrack(painter, pen, attributes.lineForward, object,
                           instance->UpdateTrackPositions(object, aos, end, step, true), aos, end, drawing.center,
                           context.refraction, rect, KeptTrack(drawing, id, true));
        }
    }
    if (date > aos) {
        DrawMark(painter, rect, drawing, id, instance, name, Pixel(now, rect), halfSize);
    } else {
        const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QPoint at = Pixel(losPoint, rect);
        DrawShapeGdiplus(painter, pen, at.x(), at.y(), attributes.shape, halfSize, 0.0);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
        DrawMark(painter, rect, drawing, id, instance, name, Pixel(aosPoint, rect), halfSize);
    }
    store();
}

QString ViewRadar::ObjectToolTipText(ObjectId id)
{
    const QString text = FormatObjectTooltip(ClearIdSubIndex(id));
    // The object has left the view: its tool goes too.
    if (text.isEmpty())
        Objects().DeleteToolTip(id);
    return text;
}

QString ViewRadar::FormatObjectTooltip(ObjectId id)
{
    std::string text;
    CSharedPtr<TrackableObjectInstance> instance;
    TrackableObject* object = nullptr;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        if (IsSatelliteId(id)) {
            CSharedPtr<SatelliteInstance> found = GetSatelliteGroup().Lookup(id);
            if (found)
                if (Satellite* satellite = found->GetSatellite(&GetSatelliteGroup())) {
                    text = FormatTooltipAtInstance(*satellite, *found);
                    object = satellite;
                    instance = CSharedPtr<TrackableObjectInstance>(found.Get());
                }
        } else {
            CSharedPtr<SPICEBodyInstance> found = GetSPICEBodyGroup().Lookup(id);
            if (found)
                if (SPICEBody* body = found->GetBody(&GetSPICEBodyGroup())) {
                    text = FormatTooltipAtInstance(*body, *found);
                    object = body;
                    instance = CSharedPtr<TrackableObjectInstance>(found.Get());
                }
        }
    }
    if (!instance || !object)
        return {};
    double elevation = 0, azimuth = 0;
    if (instance->GetSelectionRange(nullptr, nullptr, nullptr, &elevation, &azimuth))
        text += '\n' + FormatStringId(IDS_RADAR_TIP_ELEVATION, elevation) + '\n' +
                FormatStringId(IDS_RADAR_TIP_AZIMUTH, azimuth);

    const RadarSettings settings = CommittedSettings();
    if (!settings.options.showNextPassOnly)
        return QString::fromStdString(text);
    bool refraction = true;
    double date = 0;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        refraction = applyRefraction_;
        date = Time().ViewJulianDate();
    }
    HorizonMaskEntryList entries;
    const bool masked = GetCenterHorizonMaskEntries(entries);
    SystemTime epoch{};
    object->GetEpoch(epoch);
    CachedPassInformation record;
    if (!instance->GetCachedPass(CenterPosition(), date, record, refraction, masked ? &entries : nullptr, epoch))
        return QString::fromStdString(text);
    const PassInformation& pass = record.pass;
    const double aos = pass.aboveMask ? pass.maskAosTime : pass.aosTime;
    const double los = pass.aboveMask ? pass.maskLosTime : pass.losTime;
    const bool local = CurrentViewServices().DisplaysLocalTime();
    std::string aosText, losText, contact, remaining;
    FormatJulianDate(aos, aosText, false, local);
    FormatJulianDate(los, losText, false, local);
    FormatDuration(los - aos, contact);
    FormatDuration(aos > date ? aos - date : los - date, remaining);
    text += StrFormat("\n%s\n%s\n%s: %s\n%s: %s", FormatStringId(IDS_PASSES_SUMMARY_TIP_AOS, aosText.c_str()).c_str(),
                      FormatStringId(IDS_PASSES_SUMMARY_TIP_LOS, losText.c_str()).c_str(),
                      LoadStringText(IDS_TEXTUAL_CONTACT_TIME), contact.c_str(),
                      LoadStringText(IDS_TEXTUAL_DURATION), remaining.c_str());
    return QString::fromStdString(text);
}
