#pragma once
// The base of the four world maps: the map settings, the frame drawn on the
// worker (cached day and night backgrounds, then the layers), painting the
// newest frame, panning with the arrows and the mouse, the position under the
// pointer in the status bar, and dragging the current object out.
//
// Threads: Compute runs on the worker without the group lock; the
// background key belongs to the worker alone, the backgrounds are the shared
// cache's (MapBackgroundCache), immutable once built. The window paints the
// published MapFrame, an immutable image held by its counted reference, so a
// frame being drawn never replaces what is being painted.

#include "ui/ControlIds.h"
#include "views/framework/output/PictureOutput.h"
#include "views/graphics/MapBackgroundCache.h"
#include "views/graphics/MapPages.h"
#include "views/graphics/MapProjection.h"
#include "views/graphics/MapTrackRuns.h"
#include "views/graphics/MapSettings.h"
#include "views/graphics/ViewGdiplusProjection.h"
#include "views/framework/ViewSettingsPair.h"
#include "views/framework/picture/DrawingContext.h"
#include "views/framework/picture/PictureViewPart.h"

#include <QImage>
#include <QPainterPath>

#include <QPoint>
#include <atomic>
#include <map>
#include <mutex>

// One finished map frame: the picture with the centre it was drawn for, and
// the shared backgrounds it was drawn over, which it keeps alive for the
// next frame of this map and of any other that draws the same ones.
class MapFrame final : public PictureFrame {
public:
    double renderedCenterLonDeg = 0;
    std::shared_ptr<const MapBackgrounds> backgrounds;

protected:
    std::shared_ptr<PictureFrame> Copy() const override { return std::make_shared<MapFrame>(*this); }
    void DropPicture() override
    {
        PictureFrame::DropPicture();
        backgrounds.reset();
    }
};

// What one map drawing draws from besides the shared context: the settings
// (an output's own copy, or the committed ones the worker took) and the
// centre longitude the picture is drawn for.
struct MapDrawing : DrawingContext {
    const MapSettings* settings = nullptr;
    double centerLonDeg = 0;
    // The tracks' projected samples kept between the drawings of one
    // thread (the screen worker's); none: projected for this drawing.
    map_layers::TrackRuns* trackRuns = nullptr;
};

class ViewGdiplusMapProjection : public ViewGdiplusProjection {
    Q_OBJECT
public:
    explicit ViewGdiplusMapProjection(QWidget* parent = nullptr);
    ~ViewGdiplusMapProjection() override;

    // ---- The projection (the derived maps) -------------------------------------
    virtual map_projection::Kind ProjectionKind() const = 0;
    QPointF Project(double lonDeg, double latDeg, const QRect& rect, double centerLonDeg) const;
    bool Unproject(double x, double y, double* lonDeg, double* latDeg, const QRect& rect,
                   double renderedCenterLonDeg) const;
    void BuildMapOutlinePath(QPainterPath& path, const QRect& rect) const;
    virtual bool HasMapOutline() const { return map_projection::HasOutline(ProjectionKind()); }
    virtual double GetCircleStepFactor(double /*lonDeg*/, double latDeg) const
    {
        return map_projection::CircleStepFactor(ProjectionKind(), latDeg);
    }

    // ---- Settings ----------------------------------------------------------------
    MapSettings EditedSettings() const;
    void SetEditedSettings(const MapSettings& settings);
    // Whether the map has an area outside its outline (COLOR_BACKGROUND).
    virtual bool UsesBackgroundColor() const { return HasMapOutline(); }

    // Print, save and record (MapOutput.cpp): each job on a thread of its
    // own, drawn from a snapshot of the groups and settings, so neither the
    // screen worker nor the window waits for it. One print and one
    // recording at a time.
    bool ReadyToOutput(ViewOutputKind kind) const override
    {
        return kind != ViewOutputKind::Print || !printing_.load();
    }
    void StartPrint() override;
    void StartSave() override;
    void StartRecord() override;
    // Draws the map into rect for printing, saving and recording, with the
    // export backgrounds (the screen's cache stays as it is), then the date
    // stamp the options ask for. settings null: the edited settings; date
    // 0: the view's date now.
    void RenderFrameTo(QPainter& painter, const QRect& rect, const SaveImageOptions& options,
                       const MapSettings* settings, double julianDate);
    // White, then the frame at the bitmap's size.
    void RenderToBitmap(QImage& bitmap, const SaveImageOptions& options);
    // The print on the painter of a printer page of pageSize dots at
    // printQuality dots per inch: the view's aspect, at the top left.
    void PrintPage(QPainter& painter, const QSize& pageSize, int printQuality, const QSize& clientSize);
    int ExportBackgroundBuilds() const { return exportBackgroundBuilds_.load(); }
    // The bytes the export backgrounds hold now: none once the print, save
    // and record jobs that drew with them have ended.
    std::size_t ExportCacheBytes();
    bool ShowsSatellitesPageControl(int controlId) const override { return controlId != control_id::kTrackStyle; }

    // The own page (MapPages.cpp): the cylindrical map's has no background
    // colour. Filling runs under the page's updating mark.
    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;
    virtual void InitMapPropertyControls(const MapSettings& settings);
    virtual void ApplyMapPropertyControls(MapSettings& settings);

    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    void SaveToXml(pugi::xml_node& parent) override;

    // How many times the worker took new backgrounds, built or found in
    // the shared cache (tests).
    int BackgroundBuilds() const { return backgroundBuilds_.load(); }
    // The frame the window shows, or null before the first.
    std::shared_ptr<const MapFrame> CurrentFrame() const;

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    void OnHover(const QPoint& point) override;

    // Composes a frame: COLOR_BACKGROUND outside the outline, the day and
    // night backgrounds split by the day hemisphere (or the day background
    // alone), the terminator, then the layers.
    virtual void DrawMap(QPainter& painter, const QRect& rect, const QImage& day, const QImage& night,
                         const QPainterPath& outline, const MapDrawing& drawing);
    // Projects an equirectangular Earth image into rect for the centre.
    virtual void CreateScaledImage(QPainter& painter, const QImage& image, const QRect& rect,
                                   double centerLonDeg) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A drag pans half a degree per pixel.
    void OnDrag(const QPoint& from, const QPoint& to) override;

    // The map's own context of a drawing: every drawing of a map is a
    // MapDrawing.
    static const MapDrawing& MapDrawingOf(const DrawingContext& drawing)
    {
        return static_cast<const MapDrawing&>(drawing);
    }
    // Meridians every 30 degrees and five parallels, with LON_LAT.
    void DrawGrid(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override;
    // The width of the drawing's 1-pixel lines, and a marker's half-size for
    // a symbol size offset, in the drawing's device pixels: on screen as
    // given, on a printer's page in the points they have on a screen.
    static double FrameLineWidth(const DrawingContext& drawing) { return drawing.dotScale; }
    static int FrameSymbolSize(int offset, const QRect& rect, const DrawingContext& drawing);

    // Each displayed satellite of the drawing's snapshot: marker, footprint
    // outlines and shading, label. Inside DrawMap.
    virtual void DrawSatellites(QPainter& painter, const QRect& rect, const QPainterPath& outline,
                                const MapDrawing& drawing);

    // Each displayed body with a position: marker, label. A body without a
    // position is only not drawn.
    virtual void DrawSPICEBodies(QPainter& painter, const QRect& rect, const MapDrawing& drawing);

    // Each displayed observer: marker, label. An observer that is gone is
    // removed; the warning only when it was not deleted.
    void DrawObservers(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override;

    // The overlays other programs placed: symbols (turned by their heading),
    // great-circle lines and texts at fractions of the drawing area.
    virtual void DrawUserSymbols(QPainter& painter, const QRect& rect, const MapDrawing& drawing);
    virtual void DrawUserLines(QPainter& painter, const QRect& rect, const MapDrawing& drawing);
    virtual void DrawUserTexts(QPainter& painter, const QRect& rect, const MapDrawing& drawing);

    // Joins the print, save and record threads: the derived map calls it
    // before its part goes, as it stops the worker.
    void StopOutputJobs();

private:
    // A satellite's, body's or observer's marker at (x, y) and its tooltip
    // area in the frame; with its label when the text is not empty.
    struct ObjectMarker {
        ObjectId id;
        CSmartPtr* instance;
        int x, y, shape, halfSize;
        QColor color;
    };
    void DrawMarker(QPainter& painter, const ObjectMarker& marker, const MapDrawing& drawing);
    void DrawMarkedObject(QPainter& painter, const QRect& rect, const ObjectMarker& marker, const std::string& label,
                          const QColor& labelBackground, bool opaque, const MapDrawing& drawing);
    // FILL_LAND and FILL_SEAS: the key's land and sea mask, its two colours
    // remapped, blended over the Earth image copy.
    void DrawLandSeaFill(QImage& image, const MapBackgroundKey& key) const;
    // The boundary polyline sets the key's settings ask for, over a
    // background, in lines of the key's width.
    void DrawBoundaries(QPainter& painter, const QRect& rect, const MapBackgroundKey& key) const;
    // What one exported frame is drawn from, taken under the group lock,
    // and what it is drawn for.
    struct ExportState {
        ViewObjectSnapshot objects;
        MapSettings settings;
        ViewCenter center;
        double julianDate = 0;
        DrawingContext::Target target = DrawingContext::Target::Image;
        double dotScale = 1.0;
        bool printingFonts = false;
    };
    ExportState TakeExportState();
    void RenderExport(QPainter& painter, const QRect& rect, const SaveImageOptions& options,
                      const ExportState& state);
    // The key for this map's backgrounds of a size, settings and centre.
    MapBackgroundKey BackgroundKeyFor(QSize size, const MapSettings& settings, double centerLonDeg,
                                      double lineWidth) const;
    QImage BuildBackground(const QImage& earth, uint32_t fillColor, const MapBackgroundKey& key) const;
    MapBackgrounds BuildBackgrounds(const MapBackgroundKey& key) const;

    ViewSettingsPair<MapSettings> settings_{*this};
    // The client rectangle and the frames' hand-over.
    PictureViewPart picture_{*this};

    // Worker only: the key of the backgrounds of the last frame.
    MapBackgroundKey backgroundKey_;
    map_layers::TrackRuns trackRuns_;
    std::atomic<int> backgroundBuilds_{0};

    static constexpr double kScreenDotsPerInch = 96.0;

    // The export backgrounds, shared by the output threads under their lock
    // while any job that draws with them runs (ExportUse), then freed.
    std::mutex exportLock_;
    MapBackgroundKey exportKey_;
    QImage exportDayBackground_, exportNightBackground_;
    int exportUsers_ = 0;
    class ExportUse {
    public:
        explicit ExportUse(ViewGdiplusMapProjection& view);
        ~ExportUse();
        ExportUse(const ExportUse&) = delete;
        ExportUse& operator=(const ExportUse&) = delete;

    private:
        ViewGdiplusMapProjection& view_;
    };
    std::atomic<int> exportBackgroundBuilds_{0};
    std::atomic<bool> printing_{false};
    std::unique_ptr<ViewGdiplusMapProjectionPP> ownPage_;
    OutputJobs outputJobs_{HandOver().Worker().JobIdleEvent()};
};
