// The radar's objects layer: each satellite and solar-system body where it
// stands in the centre's sky, with its tracks (tracks mode) or its next pass
// (next-pass mode, the pass cached in the instance between frames).

#include "views/graphics/radar/ViewRadar.h"

#include "views/framework/output/ViewPicture.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBody.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/PassPart.h"
#include "model/objects/Satellite.h"
#include "views/framework/ViewServices.h"
#include "views/framework/picture/DrawableSatellites.h"
#include "views/framework/worker/ParallelChunks.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/observers/HorizonMask.h"
#include "model/instances/InstanceTooltips.h"
#include "views/graphics/plots/AltitudeGeometry.h"
#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/TrackBands.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <atomic>
#include <climits>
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

radar_plot::ProjectedPoint Projected(const LookAngles& angles, const QRect& rect)
{
    radar_plot::ProjectedPoint point;
    point.finite = std::isfinite(angles.elevation) && std::isfinite(angles.azimuth);
    if (point.finite) {
        point.azimuth = angles.azimuth;
        point.nearNadir = angles.elevation < -85;
        point.pixel = Pixel(angles, rect);
    }
    return point;
}

radar_plot::ProjectedPoint Project(const GeodeticPosition& position, const GeodeticPosition& center, bool refraction,
                                  const QRect& rect)
{
    LookAngles angles;
    ComputeLookAngles(center, position, angles.elevation, angles.azimuth, refraction);
    return Projected(angles, rect);
}

} // namespace

namespace {

// One track window in pixels: the position at from, the samples, the
// position at to, broken before a point near the nadir whose azimuth jumps by
// more than 30 degrees (the projection spreads the nadir over the outer
// circle). Pieces of a single pixel are left out.
std::vector<QPolygon> TrackPieces(TrackableObject& object, const PositionsInfoList& samples, double from, double to,
                                  const GeodeticPosition& center, bool refraction, const QRect& rect)
{
    std::vector<QPolygon> pieces;
    // The path is gathered in the thread's own list and each piece kept at
    // its size: a piece holds its distinct pixels, often far fewer than
    // the samples.
    thread_local std::vector<QPoint> path;
    path.clear();
    bool any = false;
    double previousAzimuth = 0;
    const auto flush = [&] {
        if (path.size() > 1)
            pieces.emplace_back(QList<QPoint>(path.begin(), path.end()));
        path.clear();
    };
    const auto add = [&](const radar_plot::ProjectedPoint& point) {
        if (!point.finite)
            return;
        if (any && radar_plot::BreaksAfter(point, previousAzimuth))
            flush();
        if (path.empty() || path.back() != point.pixel)
            path.push_back(point.pixel);
        previousAzimuth = point.azimuth;
        any = true;
    };
    GeodeticPosition position;
    if (object.GetGeodeticPosition(from, position))
        add(Project(position, center, refraction, rect));
    for (size_t i = 0; i < samples.GetCount(); ++i)
        if (samples.GetPosition(int(i), position))
            add(Project(position, center, refraction, rect));
    if (object.GetGeodeticPosition(to, position))
        add(Project(position, center, refraction, rect));
    flush();
    return pieces;
}

// The spans that paint pieces made for one drawing.
void SpansOf(const std::vector<QPolygon>& pieces, std::vector<radar_plot::PixelSpan>& spans)
{
    spans.clear();
    for (const QPolygon& piece : pieces)
        spans.push_back({piece.constData(), int(piece.size())});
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

// A pass ahead's track window sampled as an instance that holds none of it
// samples it (the grid from the window's start), kept nowhere: the frames
// keep its pixels while the pass stays, and its samples would only weigh on
// the instance (a pass of hours has thousands).
PositionsInfoList SampleWindow(TrackableObject& object, double from, double to, double step)
{
    PositionsInfoList list;
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || !(step > 0) || to < from ||
        (to - from) / step > 1e6)
        return list;
    list.SetStep(step);
    list.SetMeanElements(object.GetMeanElements());
    const double first = from + step;
    list.SetFirstTime(first);
    const auto count = static_cast<int64_t>((to - from) / step);
    GeodeticPosition position;
    for (int64_t k = 0; k < count; ++k) {
        if (!object.GetGeodeticPosition(first + static_cast<double>(k) * step, position))
            break;
        list.AddTail(position);
    }
    return list;
}

// Screen frames of a catalogue larger than kWholeCatalogue spend about
// kFrameWork on what the view has not made before, new labels first (for
// kLabelWork at most), then new passes and tracks, and always make
// kAlwaysGranted passes or tracks from the object where the frame before
// stopped (so that the frames go round the whole catalogue, however long
// their positions take and however many objects near its start have no pass
// to find). Until the frames have gone round the catalogue once (a new view,
// centre or frame size) they spend kFirstRoundWork: the objects whose pass
// is still to come show only their position, and the work is the search
// threads', never the window's.
constexpr auto kFrameWork = std::chrono::milliseconds(150);
constexpr auto kFirstRoundWork = std::chrono::milliseconds(400);
constexpr size_t kWholeCatalogue = 500;
constexpr int kAlwaysGranted = 50;
// A window frame searches again for the pass of an object that had none
// once the date has moved this far past the search (which looks days
// ahead): an object that never passes would otherwise be searched in every
// frame, and the frames would never rest.
constexpr double kNoPassRetryDays = 1.0 / 24.0;

// Objects a search thread takes at a time: the first ones are done first, and
// a frame stopped by its window's closing stops within a few objects.
constexpr size_t kObjectsPerChunk = 32;
// The tracks of passes ahead that make a band of the layer worth a thread.
constexpr size_t kTracksPerBand = 32;
// The objects that make a band of the picture worth a thread.
constexpr size_t kObjectsPerBand = 32;
constexpr auto kLabelWork = std::chrono::milliseconds(100);

// The pixels the pieces of a track cover (their points' bounding box).
QRect PiecesBounds(const std::vector<QPolygon>& pieces)
{
    QRect bounds;
    for (const QPolygon& piece : pieces)
        bounds |= piece.boundingRect();
    return bounds;
}

// Lowers value to candidate unless it is lower already.
void LowerTo(std::atomic<size_t>& value, size_t candidate)
{
    size_t current = value.load(std::memory_order_relaxed);
    while (candidate < current && !value.compare_exchange_weak(current, candidate, std::memory_order_relaxed)) {
    }
}

} // namespace

bool ViewRadar::FrameBudget::Grant(size_t object)
{
    if (whole || (object >= resume && granted.fetch_add(1, std::memory_order_relaxed) < kAlwaysGranted))
        return true;
    const auto work = firstRound ? kFirstRoundWork : kFrameWork;
    if (!spent.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() - start > work)
        spent.store(true, std::memory_order_relaxed);
    const bool refused = spent.load(std::memory_order_relaxed);
    if (refused && object >= resume)
        LowerTo(stopped, object);
    return !refused;
}

void ViewRadar::ObjectWork::Reset()
{
    for (Track& track : tracks) {
        track.pieces.clear();
        track.spans.clear();
        // Chords here are a frame's own (a kept track keeps its own).
        std::vector<QPoint>().swap(track.chords);
        spare.push_back(std::move(track));
    }
    tracks.clear();
    known = invalid = mark = false;
    attributes = TrackableObjectInstance::Attributes{};
    name.clear();
    label = nullptr;
    ahead = nullptr;
    losMarker = false;
    losAt = markAt = QPoint();
    registered = false;
}

ViewRadar::ObjectWork::Track& ViewRadar::ObjectWork::NewTrack()
{
    if (spare.empty())
        return tracks.emplace_back();
    Track& track = tracks.emplace_back(std::move(spare.back()));
    spare.pop_back();
    track.style = 0;
    track.bounds = QRect();
    return track;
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
    const bool onScreen = drawing.OnScreen();
    const bool nextPass = settings.options.showNextPassOnly;
    if (onScreen) {
        context.budget = &budget;
        context.releaseSamples = Output().RecordIdleEvent().IsSet();
    }
    if (nextPass && GetCenterObserverHorizonMask(context.mask) && context.mask)
        context.mask->GetEntries(context.maskEntries);
    context.halfSize = ScaleSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect.width());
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

    // What the screen frames keep of each object; a new rectangle, centre or
    // refraction keeps nothing.
    std::vector<KeptObject*> kept(entries.size(), nullptr);
    if (onScreen) {
        if (rect != keptRect_ || !(drawing.center == keptCenter_) || context.refraction != keptRefraction_) {
            kept_.clear();
            aheadLayerKey_.clear();
            keptRect_ = rect;
            keptCenter_ = drawing.center;
            keptRefraction_ = context.refraction;
            // A new round of the catalogue, from its start.
            resumeWork_ = FrameBudget::kNone;
            roundDone_ = false;
        }
        // A new mask: the searches that found no pass are made again.
        if (!EntryListsEqual(context.maskEntries, keptMask_)) {
            for (auto& [id, object] : kept_)
                object.noPass.valid = false;
            keptMask_ = context.maskEntries;
        }
        ++keptFrame_;
        kept_.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            KeptObject& object = kept_[entries[i].id];
            object.frame = keptFrame_;
            kept[i] = &object;
        }
        if (!nextPass && (!aheadLayer_.isNull() || !aheadLayerKey_.empty())) {
            // Tracks mode keeps nothing of the passes.
            aheadLayerKey_.clear();
            aheadLayer_ = QImage();
        }
    }
    budget.resume = resumeWork_ < entries.size() ? resumeWork_ : 0;
    budget.firstRound = !roundDone_;

    // Every object's position, pass and tracks are worked out over the
    // search threads, each object by one of them; then they are painted here
    // in the catalogue's order, so the picture is the same however many
    // threads worked on it. The screen worker keeps its lists between frames.
    std::vector<ObjectWork> outputWork;
    std::vector<ObjectWork>& work = onScreen ? screenWork_ : outputWork;
    // Each object's lists too (reset as the frame reads the object).
    work.resize(entries.size());

    // A window frame first reads each object's style and name and lays out
    // the labels new to the view, before any pass or track is searched: a
    // label shows which object a marker is. A frame of the whole catalogue
    // lays them out for a while; an object whose label is not made yet shows
    // without it until a later frame.
    bool labelled = false, labelsLeft = false;
    if (onScreen) {
        UseLabelFont(painter, rect);
        const LabelLayouts& labels = Labels();
        ChunkRun read;
        read.count = entries.size();
        read.threads = ChunkThreads(read.count, kObjectsPerChunk);
        read.chunk = kObjectsPerChunk;
        read.body = [&](size_t i) {
            ObjectWork& object = work[i];
            object.Reset();
            object.attributes = entries[i].instance->GetAttributes();
            object.name = entries[i].object->GetName();
            object.known = true;
            if (object.attributes.display && object.attributes.displayLabel && !object.name.empty())
                object.label = labels.Peek(object.name);
        };
        RunInChunks(read);
        std::vector<size_t> unlabelled;
        std::vector<const std::string*> names;
        for (size_t i = 0; i < work.size(); ++i) {
            const ObjectWork& object = work[i];
            if (!object.attributes.display || !object.attributes.displayLabel || object.name.empty())
                continue;
            labelled = true;
            if (!object.label) {
                unlabelled.push_back(i);
                names.push_back(&object.name);
            }
        }
        if (!names.empty()) {
            labelsLeft = !Labels().LayOutNew(
                names, budget.whole ? std::nullopt : std::optional(budget.start + kLabelWork));
            for (const size_t i : unlabelled)
                work[i].label = labels.Peek(work[i].name);
        }
    }

    ChunkRun run;
    run.count = entries.size();
    run.threads = ChunkThreads(run.count, kObjectsPerChunk);
    run.chunk = kObjectsPerChunk;
    if (onScreen)
        run.stop = [this] { return HandOver().Worker().StopRequested(); };
    // A frame of the whole catalogue starts where the frame before stopped:
    // its time for new passes and tracks goes to the objects that have none
    // yet, not to bringing the ones that have them up to date first.
    const size_t first = budget.whole ? 0 : budget.resume;
    run.body = [&](size_t k) {
        const size_t i = (first + k) % entries.size();
        WorkOutObject(rect, settings, drawing, context, *entries[i].instance, *entries[i].object, i, kept[i],
                      work[i]);
    };
    if (!RunInChunks(run))
        return;

    // A window frame in next-pass mode draws the tracks of the passes still
    // ahead as one layer under the objects: the date does not move them, so
    // the layer is drawn again only when one of them changes.
    if (nextPass && onScreen) {
        std::vector<AheadLayerEntry> layer;
        for (size_t i = 0; i < entries.size(); ++i)
            if (work[i].ahead)
                layer.push_back({entries[i].id, work[i].ahead->version, work[i].attributes.color,
                                 work[i].ahead->style});
        DrawAheadLayer(painter, rect, std::move(layer), work);
    }
    if (!onScreen) {
        for (size_t i = 0; i < entries.size(); ++i)
            PaintObject(painter, rect, drawing, entries[i].id, entries[i].instance, entries[i].satellite,
                        context.halfSize, work[i], nullptr, nullptr, nullptr);
        return;
    }

    // A window frame places every mark here, in the catalogue's order (the
    // labels found, the tooltip areas registered); then it paints the
    // objects by bands of rows at once, each band every object that reaches
    // it in the catalogue's order, which gives the pixels one painter of the
    // whole picture gives.
    DrawingContext unregistered = drawing;
    unregistered.frame = nullptr;
    if (drawing.frame)
        drawing.frame->tooltips.reserve(drawing.frame->tooltips.size() + entries.size());
    std::vector<PlacedMark>& marks = screenMarks_;
    marks.clear();
    marks.resize(entries.size());
    // The rows each object can paint (its tracks, markers and label), so
    // that a band passes over the objects that cannot reach it without
    // reading them.
    std::vector<std::pair<int, int>>& rows = screenRows_;
    rows.assign(entries.size(), {1, 0});
    bool ownFace = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i % kObjectsPerChunk == 0 && HandOver().Worker().StopRequested())
            return;
        const ObjectWork& object = work[i];
        if (object.invalid) {
            if (drawing.frame && entries[i].satellite)
                drawing.frame->AddInvalid(entries[i].id,
                                          FormatStringId(IDS_REMOVED_INVALID_SATELLITE, int(GetIdIndex(entries[i].id))));
            else if (drawing.frame)
                drawing.frame->AddInvalid(entries[i].id, std::string());
            continue;
        }
        if (!object.mark)
            continue;
        PlaceMark(rect, object.registered ? drawing : unregistered, entries[i].id, entries[i].instance,
                  object.attributes, object.label, object.markAt, context.halfSize, marks[i]);
        if (marks[i].label && !marks[i].label->InFontOwnFace())
            ownFace = false;
        int top = INT_MAX, bottom = INT_MIN;
        const auto add = [&](const QRect& reach) {
            top = std::min(top, reach.top());
            bottom = std::max(bottom, reach.bottom());
        };
        if (marks[i].placed && marks[i].marker)
            add(marks[i].markerReach);
        if (marks[i].placed && marks[i].label)
            add(marks[i].labelReach);
        for (const ObjectWork::Track& track : object.tracks)
            add(track.bounds);
        if (object.losMarker)
            add(QRect(0, object.losAt.y() - context.halfSize - 2, 1, 2 * context.halfSize + 5));
        rows[i] = {top, bottom};
    }
    const size_t bands = ChunkThreads(entries.size(), kObjectsPerBand);
    QImage* picture = painter.device() && painter.device()->devType() == QInternal::Image
                          ? static_cast<QImage*>(painter.device())
                          : nullptr;
    const bool inBands = bands > 1 && !bandsRefused_ && ownFace && picture &&
                         picture->format() == QImage::Format_ARGB32_Premultiplied &&
                         painter.worldTransform().isIdentity() && !painter.hasClipping() &&
                         painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                         (!labelled || Labels().FontOfThisThread());
    if (inBands) {
        std::atomic<bool> fontless{false};
        radar_plot::PaintOverInBands(
            *picture, bands, painter.renderHints(), QPoint(0, 0), [&](QPainter& band, const QRect* reach) {
                const LabelLayouts::ThreadFont* font = labelled ? Labels().FontOfThisThread() : nullptr;
                if (labelled && !font)
                    fontless.store(true);
                for (size_t i = 0; i < entries.size(); ++i) {
                    if (reach && (rows[i].second < reach->top() || rows[i].first > reach->bottom()))
                        continue;
                    const ObjectWork& object = work[i];
                    if (!object.mark)
                        continue;
                    // A thread whose copy of the font fails its check (the
                    // frame thread's passed) paints no label.
                    PlacedMark unlabelled;
                    if (!font && marks[i].label) {
                        unlabelled = marks[i];
                        unlabelled.label = nullptr;
                    }
                    PaintObject(band, rect, drawing, entries[i].id, entries[i].instance, entries[i].satellite,
                                context.halfSize, object, font || !marks[i].label ? &marks[i] : &unlabelled, reach,
                                font);
                }
            });
        // Later frames paint on this thread alone.
        if (fontless.load())
            bandsRefused_ = true;
    } else {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i % kObjectsPerChunk == 0 && HandOver().Worker().StopRequested())
                return;
            PaintObject(painter, rect, drawing, entries[i].id, entries[i].instance, entries[i].satellite,
                        context.halfSize, work[i], &marks[i], nullptr, nullptr);
        }
    }
    // What the objects gone from the view kept goes.
    std::erase_if(kept_, [this](const auto& entry) { return entry.second.frame != keptFrame_; });
    // What this frame left undone comes in the next.
    if (budget.spent.load() || labelsLeft)
        HandOver().Worker().RequestRecalc();
    resumeWork_ = budget.stopped.load();
    // Each round starts at the catalogue's start, so a frame that refused
    // nothing from where it started ends it.
    if (resumeWork_ == FrameBudget::kNone && !labelsLeft)
        roundDone_ = true;
}

void ViewRadar::WorkOutObject(const QRect& rect, const RadarSettings& settings, const DrawingContext& drawing,
                              const ObjectContext& context, TrackableObjectInstance& instance,
                              TrackableObject& object, size_t index, KeptObject* kept, ObjectWork& work)
{
    // Tracks and passes the frame before kept and this one does not draw go
    // (the track behind a pass that ended would stay until the next pass
    // begins: hours, for every object that passed).
    struct Forget {
        KeptObject* kept;
        ~Forget()
        {
            if (!kept)
                return;
            if (!kept->forwardSeen)
                kept->forward.Clear();
            if (!kept->backwardSeen)
                kept->backward.Clear();
            if (!kept->ahead.seen)
                kept->ahead = {};
        }
    } forget{kept};
    if (kept) {
        kept->forwardSeen = kept->backwardSeen = kept->ahead.seen = false;
        // The window's frames keep pixels, not samples: samples a
        // recording left in the instance go once it ends.
        if (context.releaseSamples)
            instance.ReleaseTracks();
    }

    if (!work.known) {
        work.attributes = instance.GetAttributes();
        work.name = object.GetName();
        work.known = true;
    }
    const TrackableObjectInstance::Attributes& attributes = work.attributes;
    if (!attributes.display)
        return; // no tooltip area: the window deletes the object's tool
    const double date = drawing.julianDate;
    GeodeticPosition position;
    if (!DrawablePosition(object, date, false, position)) {
        work.invalid = true;
        return;
    }
    LookAngles now;
    ComputeLookAngles(drawing.center, position, now.elevation, now.azimuth, context.refraction);
    const QPoint nowPixel = Pixel(now, rect);
    const auto store = [&] {
        instance.SetSelectionRange(true, position.GetLongitudeDeg(), position.GetLatitudeDeg(), position.GetAltitude(),
                                   now.elevation, now.azimuth);
    };
    // The marker and label at a point, with (registered) or without a
    // tooltip area.
    const auto mark = [&](const QPoint& at, bool registered) {
        work.mark = true;
        work.markAt = at;
        work.registered = registered;
    };

    const double period = object.GetPeriodDays();
    if (!(period > 0) || !std::isfinite(period)) {
        mark(nowPixel, false);
        store();
        return;
    }
    const double step = std::max(0.0001, (1 - object.GetEccentricity()) * period * 0.0005);
    const GeodeticPosition& center = drawing.center;

    // A track the frames do not hold yet waits for a frame with time to
    // sample it.
    const auto trackDue = [&](bool forward, double from, double to) {
        return !context.budget || (forward ? kept->forward : kept->backward).Holds(from, to, step) ||
               context.budget->Grant(index);
    };
    // The projected position at a date (the object's own at the frame's).
    const radar_plot::ProjectedPoint nowPoint = Projected(now, rect);
    const auto end = [&](double at) {
        GeodeticPosition there;
        if (at == date)
            return nowPoint;
        return object.GetGeodeticPosition(at, there) ? Project(there, center, context.refraction, rect)
                                                     : radar_plot::ProjectedPoint{};
    };
    const radar_plot::TrackPixels::Sampler sample = [&](double at, radar_plot::ProjectedPoint& point) {
        GeodeticPosition there;
        if (!object.GetGeodeticPosition(at, there))
            return false;
        point = Project(there, center, context.refraction, rect);
        return true;
    };
    // One track window for painting: a window frame's from the pixels it
    // keeps (moved on by the samples new to the window), an output's from
    // samples (a movie's kept in the instance from one picture to the
    // next).
    const auto track = [&](int style, bool forward, double from, double to) {
        if (style == 0)
            return;
        ObjectWork::Track& made = work.NewTrack();
        made.style = style;
        if (kept) {
            radar_plot::TrackPixels& pixels = forward ? kept->forward : kept->backward;
            (forward ? kept->forwardSeen : kept->backwardSeen) = true;
            if (pixels.Update(from, to, step, object.GetMeanElements(), rect, sample)) {
                pixels.Pieces(end(from), end(to), sample, made.spans, made.bounds);
                pixels.Chords(made.spans, rect);
                return;
            }
        }
        const PositionsInfoList samples = drawing.target == DrawingContext::Target::Movie
                                              ? instance.UpdateTrackPositions(object, from, to, step, forward)
                                              : SampleWindow(object, from, to, step);
        made.pieces = TrackPieces(object, samples, from, to, center, context.refraction, rect);
        made.bounds = PiecesBounds(made.pieces);
        SpansOf(made.pieces, made.spans);
        // A window frame draws chords (an output every sample's pixel).
        if (kept)
            radar_plot::ChordsOf(made.spans, rect, made.chords);
    };
    if (!settings.options.showNextPassOnly) {
        const double unit = instance.GetTrackUnitDays(period);
        if (attributes.lineForward != 0) {
            const double to = date + unit * attributes.numTracksForward;
            if (trackDue(true, date, to))
                track(attributes.lineForward, true, date, to);
        }
        if (attributes.lineBackward != 0) {
            const double from = date - unit * attributes.numTracksBackward;
            if (trackDue(false, from, date))
                track(attributes.lineBackward, false, from, date);
        }
        mark(nowPixel, true);
        store();
        return;
    }

    if (attributes.unitTracks == 0)
        return;
    const HorizonMaskEntryList* maskEntries = context.mask ? &context.maskEntries : nullptr;
    CachedPassInformation found;
    bool known = false;
    SystemTime epoch{};
    if (context.budget) {
        object.GetEpoch(epoch);
        known = instance.GetCachedPass(center, date, found, context.refraction, maskEntries, epoch);
    }
    const bool knownNone = !known && kept && kept->noPass.valid && SameEpoch(kept->noPass.epoch, epoch) &&
                           date >= kept->noPass.from && date < kept->noPass.from + kNoPassRetryDays;
    // A search waits for a frame with time for it. A pass known by one end
    // is none: its track and markers need both.
    if (!known && !knownNone && (!context.budget || context.budget->Grant(index))) {
        known = instance.GetOrFindPass(object, center, date, context.refraction, context.mask, maskEntries, found);
        if (!known && kept)
            kept->noPass = {true, date, epoch};
    }
    if (!known) {
        mark(nowPixel, false);
        store();
        return;
    }
    const PassPart part = ShownPassPart(found.pass);
    const double aos = part.aos;
    const double los = part.los;
    if (aos < date) {
        // In progress: the date moves its tracks.
        const double end = PassTrackEnd(date, los, period);
        const double start = PassTrackStart(aos, date, period);
        if (attributes.lineForward != 0 && trackDue(true, date, end))
            track(attributes.lineForward, true, date, end);
        if (attributes.lineBackward != 0 && trackDue(false, start, date))
            track(attributes.lineBackward, false, start, date);
    } else if (attributes.lineForward != 0) {
        const double end = PassTrackEnd(aos, los, period);
        if (!kept) {
            if (trackDue(true, aos, end))
                track(attributes.lineForward, true, aos, end);
        } else {
            // A window frame keeps the pixels of a pass still ahead for its
            // layer while the pass stays.
            AheadTrack& ahead = kept->ahead;
            const bool same = ahead.version != 0 && ahead.aos == aos && ahead.los == los && ahead.step == step &&
                              SameEpoch(ahead.epoch, found.epoch);
            if (same || context.budget->Grant(index)) {
                if (!same) {
                    ahead.pieces = TrackPieces(object, SampleWindow(object, aos, end, step), aos, end, center,
                                               context.refraction, rect);
                    radar_plot::ChordsOf(ahead.pieces, rect);
                    ahead.bounds = PiecesBounds(ahead.pieces);
                    ahead.aos = aos;
                    ahead.los = los;
                    ahead.step = step;
                    ahead.epoch = found.epoch;
                    ahead.version = aheadVersions_.fetch_add(1, std::memory_order_relaxed) + 1;
                }
                ahead.seen = true;
                ahead.style = attributes.lineForward;
                work.ahead = &ahead;
            }
        }
    }
    if (date > aos) {
        mark(nowPixel, true);
    } else {
        work.losMarker = true;
        work.losAt = Pixel(LookAngles{part.losElevation, part.losAzimuth}, rect);
        mark(Pixel(LookAngles{part.aosElevation, part.aosAzimuth}, rect), true);
    }
    store();
}

void ViewRadar::DrawAheadLayer(QPainter& painter, const QRect& rect, std::vector<AheadLayerEntry> layer,
                               const std::vector<ObjectWork>& work)
{
    if (layer.empty())
        return;
    if (layer != aheadLayerKey_ || aheadLayer_.size() != rect.size()) {
        if (aheadLayer_.size() != rect.size())
            aheadLayer_ = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "sky plot layer");
        if (aheadLayer_.isNull())
            return;
        std::vector<const ObjectWork*> tracks;
        tracks.reserve(layer.size());
        for (const ObjectWork& object : work)
            if (object.ahead)
                tracks.push_back(&object);
        // Bands of rows drawn at once on the search threads; a band draws
        // only the parts of tracks that reach it.
        const auto bands = size_t(ChunkThreads(tracks.size(), kTracksPerBand));
        radar_plot::PaintInBands(aheadLayer_, bands, painter.renderHints(), rect.topLeft(),
                                 [&](QPainter& layerPainter, const QRect* reach) {
                                     for (const ObjectWork* object : tracks) {
                                         if (reach && !object->ahead->bounds.intersects(*reach))
                                             continue;
                                         radar_plot::DrawPieces(layerPainter,
                                                                ColorFromRef(object->attributes.color),
                                                                object->ahead->style, object->ahead->pieces, reach);
                                     }
                                 });
        aheadLayerKey_ = std::move(layer);
    }
    painter.drawImage(rect.topLeft(), aheadLayer_);
}

void ViewRadar::PaintObject(QPainter& painter, const QRect& rect, const DrawingContext& drawing, ObjectId id,
                            TrackableObjectInstance* instance, bool satellite, int halfSize, const ObjectWork& work,
                            const PlacedMark* mark, const QRect* reach, const LabelLayouts::ThreadFont* font)
{
    if (!mark && work.invalid) {
        if (drawing.frame) {
            drawing.frame->AddInvalid(
                id, satellite ? FormatStringId(IDS_REMOVED_INVALID_SATELLITE, int(GetIdIndex(id))) : std::string());
        }
        return;
    }
    if (!work.mark)
        return;
    if (!work.tracks.empty() || work.losMarker) {
        const QColor color = ColorFromRef(work.attributes.color);
        for (const ObjectWork::Track& track : work.tracks)
            if (!reach || track.bounds.intersects(*reach))
                radar_plot::DrawPieces(painter, color, track.style, track.spans.data(), track.spans.size(), reach);
        const QRect losReach(work.losAt.x() - halfSize - 2, work.losAt.y() - halfSize - 2, 2 * halfSize + 5,
                             2 * halfSize + 5);
        if (work.losMarker && (!reach || losReach.intersects(*reach)))
            DrawWholePixelMarker(painter, radar_plot::TrackPen(color, LineSolid), work.losAt.x(), work.losAt.y(),
                                 work.attributes.shape, halfSize);
    }
    if (mark) {
        PaintMark(painter, rect, *mark, reach, font);
    } else if (work.registered) {
        DrawMark(painter, rect, drawing, id, instance, work.name, work.markAt, halfSize);
    } else {
        DrawingContext unregistered = drawing;
        unregistered.frame = nullptr;
        DrawMark(painter, rect, unregistered, id, instance, work.name, work.markAt, halfSize);
    }
}

ViewRadar::KeptTracks ViewRadar::KeptTrackTotals() const
{
    KeptTracks totals;
    for (const auto& [id, object] : kept_) {
        for (const radar_plot::TrackPixels* track : {&object.forward, &object.backward}) {
            if (track->Samples() == 0 && track->Points() == 0)
                continue;
            ++totals.tracks;
            totals.samples += track->Samples();
            totals.points += track->Points();
            totals.bytes += track->HeapBytes();
        }
        for (const QPolygon& piece : object.ahead.pieces)
            totals.aheadPixels += size_t(piece.size());
    }
    return totals;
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
    // Only a pass known by both ends is cached: one known by one end, none
    // to the sky plot, gives no pass times.
    CachedPassInformation record;
    if (!instance->GetCachedPass(CenterPosition(), date, record, refraction, masked ? &entries : nullptr, epoch))
        return QString::fromStdString(text);
    const PassPart part = ShownPassPart(record.pass);
    const double aos = part.aos;
    const double los = part.los;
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

