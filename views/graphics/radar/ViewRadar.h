#pragma once
// The radar sky plot: the sky above the view's centre (an observer or a
// position) as a disc, the zenith in the middle, the horizon on a circle,
// north up and east to the right; the region below the horizon or the
// centre observer's mask shaded, the R.A./dec. and alt/az grids, the
// constellations, the bright stars and the centre's description. Drawn,
// printed, saved and recorded by ViewPlot.
//
// Its own page is ViewRadarPP.
//
// Threads: loading writes the edited settings (group lock); the drawing
// reads the committed copy, written by the commit under the settings lock.
// A drawing works its objects out over the process's search threads
// (ParallelChunks.h), each object on one of them, and paints them on its
// own thread in the catalogue's order.
// The reference data is read without a lock (it never changes after
// start-up).

#include "model/instances/TrackableObjectInstance.h"
#include "views/graphics/plots/ViewPlot.h"
#include "views/graphics/radar/RadarSettings.h"
#include "views/graphics/radar/TrackPixels.h"

#include <pugixml.hpp>

#include <QImage>
#include <QPolygon>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>


class ReferenceData;
class ViewRadarPP;

class ViewRadar : public SettingsPlot<RadarSettings> {
    Q_OBJECT
public:
    static constexpr const char* kElement = "ViewRadar";
    static constexpr int kFrameResourceId = 154;

    explicit ViewRadar(const pugi::xml_node* element = nullptr);
    ~ViewRadar() override;
    static bool CreateView(const pugi::xml_node* element);

    // The stars and constellations every radar draws; set once at start
    // (null: none drawn). The data must outlive every view.
    static void SetReferenceData(const ReferenceData* data);

    QString GetViewClassName() const override { return QString::fromLatin1(kElement); }
    QString GetTitlePrefix() const override;
    // The committed centre's description, as the tracking view names its own:
    // a plot centred nowhere in particular says where it computes for.
    QString GetSubtitle() const override;
    QString DocumentName() const override { return QStringLiteral("Radar"); }
    ViewPropertyPage* GetObserversPage() override { return nullptr; }
    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;
    bool ShowsSatellitesPageControl(int controlId) const override;
    void SaveToXml(pugi::xml_node& parent) override;

    // "Alt: %3.2f Az: %3.2f" for a point of the window; empty outside it or
    // beyond elevation -90 (the corners past 2R).
    QString StatusTextAt(const QPoint& point) const;
    void FillBackground(QPainter& painter, const QRect& rect) override;
    // The tooltip of a satellite or body: its text at the stored position,
    // its elevation and azimuth, and in next-pass mode with a pass still
    // valid for the centre, date, refraction and mask its AoS and LoS, the
    // contact time and the time to AoS (before) or LoS (during). Empty
    // without the instance or its object. User-interface thread.
    QString FormatObjectTooltip(ObjectId id);
    // The tool tip of an object's tool: FormatObjectTooltip.
    QString ObjectToolTipText(ObjectId id) override;

    // What the window's frames keep of the objects' tracks: the tracks
    // kept, the samples they stand for, their points and the bytes those
    // take, and the pixels of passes ahead. The screen worker's: read
    // between frames (tests, benchmarks).
    struct KeptTracks {
        size_t tracks = 0, samples = 0, points = 0, bytes = 0, aheadPixels = 0;
    };
    KeptTracks KeptTrackTotals() const;

protected:
    PlotQuality FrameQuality() const override { return PlotQuality::HighQuality; }
    PlotQuality ImageQuality() const override { return PlotQuality::HighQuality; }
    // Each commit takes the application's refraction setting along.
    void AdjustCommitted(RadarSettings& committed) override;
    void DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override;
    void OnHover(const QPoint& point) override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    // A mask notification: recalculates when the centre is a database
    // observer and id is 0 or that observer's.
    void OnObjectChanged(ObjectId id);

private:
    void DrawHorizonMask(QPainter& painter, const QRect& rect, const RadarSettings& settings);
    void DrawRaDecGrid(QPainter& painter, const QRect& rect, const RadarSettings& settings, const DrawingContext& drawing);
    void DrawAltAzGrid(QPainter& painter, const QRect& rect, const RadarSettings& settings);
    void DrawConstellations(QPainter& painter, const QRect& rect, const RadarSettings& settings,
                            const DrawingContext& drawing);
    void DrawStars(QPainter& painter, const QRect& rect, const RadarSettings& settings, const DrawingContext& drawing);
    void DrawCentralPosition(QPainter& painter, const QRect& rect, const RadarSettings& settings);
    // What every object of one drawing shares: the refraction choice, the
    // markers' size and, in next-pass mode, the centre observer's mask and
    // its entries.
    // A screen frame first searches passes and samples new tracks for a
    // while, then draws what it has: the objects past that point show their
    // position only, and the following frame, asked for at once, goes on
    // (what was found stays in the instances). A small catalogue is always
    // done whole, so it draws in one frame; a large one always makes a few
    // from where the frame before stopped, and takes its objects from there
    // round to it. The objects are worked on by several threads at once,
    // each asking for its own share.
    struct FrameBudget {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        static constexpr size_t kNone = size_t(-1);
        bool whole = false; // a small catalogue: everything, every frame
        size_t resume = 0;  // where the frame before stopped
        std::atomic<size_t> stopped{kNone}; // the first object from resume on refused
        std::atomic<int> granted{0};
        std::atomic<bool> spent{false};
        bool firstRound = false; // a longer while: the frames have not gone round the catalogue yet
        // Whether one more search or track may be made in this frame for the
        // object of that index. Any thread.
        bool Grant(size_t object);
    };
    struct ObjectContext {
        bool refraction = true;
        int halfSize = 1;
        CSharedPtr<HorizonMask> mask;
        HorizonMaskEntryList maskEntries;
        FrameBudget* budget = nullptr; // null: an output, done whole
        bool releaseSamples = false;   // no recording keeps samples in the instances
    };
    // The pixels of a pass still ahead of a window frame, kept while the
    // pass, the drawing's rectangle, centre and refraction stay (the date
    // does not move them).
    struct AheadTrack {
        double aos = 0, los = 0, step = 0;
        SystemTime epoch{};
        int style = 0;
        uint64_t version = 0; // 0: not computed yet
        bool seen = false;    // by the frame being drawn
        std::vector<QPolygon> pieces;
        QRect bounds; // of the pieces' points
    };
    // What the screen frames keep of an object between them: the pixels of
    // its tracks and of its pass ahead. Screen worker only; each object's by
    // the one thread that works on it in a frame.
    struct KeptObject {
        radar_plot::TrackPixels forward, backward;
        bool forwardSeen = false, backwardSeen = false; // drawn by the frame being drawn
        AheadTrack ahead;
        // A pass search from a date that found none, for these elements:
        // not made again while the date stays within kNoPassRetryDays after
        // it (and the mask stays).
        struct NoPass {
            bool valid = false;
            double from = 0;
            SystemTime epoch{};
        } noPass;
        uint64_t frame = 0; // the last frame that had the object
    };
    // One object of a drawing as worked out before it is painted: what to
    // paint, in order (tracks, the LOS marker, the marker and label).
    struct ObjectWork {
        bool known = false;   // the attributes and the name are read
        bool invalid = false; // no position: left out of the view
        bool mark = false;    // painted: the fields below are known
        TrackableObjectInstance::Attributes attributes;
        std::string name;
        const LabelLayouts::Label* label = nullptr; // a window frame's, kept
        struct Track {
            int style = 0;
            std::vector<QPolygon> pieces; // made for this drawing
            // What is painted: the pieces', or the kept pixels of a window
            // frame's track (valid through the frame).
            std::vector<radar_plot::PixelSpan> spans;
            std::vector<QPoint> chords; // a window frame's spans' points
            QRect bounds; // of the pixels the spans can draw
        };
        std::vector<Track> tracks;
        const AheadTrack* ahead = nullptr; // in the layer of passes ahead
        bool losMarker = false;
        QPoint losAt;
        QPoint markAt;
        bool registered = false; // with a tooltip area
        // Tracks of earlier frames, emptied, kept for their room.
        std::vector<Track> spare;

        // As new, with the room of its lists kept for the next frame.
        void Reset();
        Track& NewTrack();
    };
    // One track of the layer of passes ahead, in drawing order.
    struct AheadLayerEntry {
        ObjectId id = 0;
        uint64_t version = 0;
        uint32_t color = 0;
        int style = 0;
        bool operator==(const AheadLayerEntry&) const = default;
    };
    void DrawObjects(QPainter& painter, const QRect& rect, const RadarSettings& settings, const DrawingContext& drawing);
    // An object's position, pass and tracks as the drawing paints them; a
    // search thread's, touching nothing of other objects. kept: what the
    // screen frames keep of it (null for an output).
    void WorkOutObject(const QRect& rect, const RadarSettings& settings, const DrawingContext& drawing,
                       const ObjectContext& context, TrackableObjectInstance& instance, TrackableObject& object,
                       size_t index, KeptObject* kept, ObjectWork& work);
    void DrawAheadLayer(QPainter& painter, const QRect& rect, std::vector<AheadLayerEntry> layer,
                        const std::vector<ObjectWork>& work);
    // Paints what WorkOutObject found (its tracks and LOS marker), then its
    // mark: an output's with DrawMark, a window frame's placed one. A window
    // frame's objects are painted on the drawing's thread (reach and font
    // null) or by bands of rows on the search threads (reach: the band's,
    // font: the thread's copy of the label font).
    void PaintObject(QPainter& painter, const QRect& rect, const DrawingContext& drawing, ObjectId id,
                     TrackableObjectInstance* instance, bool satellite, int halfSize, const ObjectWork& work,
                     const PlacedMark* mark, const QRect* reach, const LabelLayouts::ThreadFont* font);
    QFont LayerFont(QPainter& painter, const QRect& rect) const;

    // Sky directions (J2000, degrees) seen from the drawing's centre at its
    // date, kept while the centre and the date stay (a paused view with a
    // fixed centre converts each star once). The screen worker's; an
    // output converts without it.
    struct SkyDirection {
        double elevation = 0;
        double azimuth = 0;
    };
    std::optional<SkyDirection> Convert(double raDeg, double decDeg, const DrawingContext& drawing);
    std::map<std::pair<double, double>, std::optional<SkyDirection>> skyCache_;
    double skyCacheDate_ = 0, skyCacheLongitude_ = 0, skyCacheLatitude_ = 0;

    std::unordered_map<ObjectId, KeptObject> kept_;
    // The screen frames' lists, kept for their room.
    std::vector<ObjectWork> screenWork_;
    std::vector<PlacedMark> screenMarks_;
    std::vector<std::pair<int, int>> screenRows_;
    uint64_t keptFrame_ = 0;
    QRect keptRect_;
    GeodeticPosition keptCenter_;
    bool keptRefraction_ = true;
    HorizonMaskEntryList keptMask_; // the mask the kept searches saw
    // The object where the last screen frame stopped making new passes and
    // tracks (kNone: it made them all), where the next one goes on.
    size_t resumeWork_ = FrameBudget::kNone;
    // Whether the frames have gone round the whole catalogue since they
    // last kept nothing.
    bool roundDone_ = false;
    std::atomic<uint64_t> aheadVersions_{0};
    // A band thread's copy of the label font failed its check: the window
    // frames paint their objects on the worker alone from then on.
    bool bandsRefused_ = false;
    // The tracks of the passes ahead drawn on transparency, and what it holds.
    QImage aheadLayer_;
    std::vector<AheadLayerEntry> aheadLayerKey_;

    bool applyRefraction_ = true;
    std::unique_ptr<ViewRadarPP> ownPage_;
};
