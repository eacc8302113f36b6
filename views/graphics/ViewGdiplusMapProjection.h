#pragma once
// The base of the four world maps: the map settings, the frame drawn on the
// worker (cached day and night backgrounds, then the layers), painting the
// newest frame, panning with the arrows and the mouse, the position under the
// pointer in the status bar, and dragging the current object out.
//
// Threads: Compute runs on the worker without the group lock; the
// backgrounds and their key belong to the worker alone. The window paints the
// published MapFrame, an immutable image held by its counted reference, so a
// frame being drawn never replaces what is being painted.

#include "views/graphics/MapProjection.h"
#include "views/graphics/MapSettings.h"
#include "views/graphics/ViewGdiplusProjection.h"

#include <QImage>
#include <QPainterPath>

#include <atomic>
#include <mutex>

// One finished map frame.
class MapFrame final : public ViewResult {
public:
    struct TooltipArea {
        QRect rect;
        ObjectId id = kNoObjectId;
        CSharedPtr<CSmartPtr> instance;
    };

    bool HasRemoved() const override;
    std::shared_ptr<const ViewResult> WithoutRemoved() const override;

    QImage image;
    QRect rect;
    double renderedCenterLonDeg = 0;
    std::vector<TooltipArea> tooltips;
    // Objects the frame found unusable; the window removes them and, for
    // each one it removes, logs the warning of the same index (when any).
    std::vector<ObjectId> invalidObjects;
    std::vector<std::string> invalidWarnings;
};

// The window's side of a published frame, shared by the maps and the plots
// (user-interface thread). Removes the objects the frame found invalid,
// logging the warning of each one whose removal took it out (a later frame
// may list it again).
void RemoveInvalidObjects(ViewBase& view, const MapFrame& frame);
// Paints the frame's image under the event's rectangle; the window colour
// where no frame (or one older than the last resize) covers the widget.
void PaintMapFrame(QWidget& widget, const QPaintEvent& event, const MapFrame* frame);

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

    bool CanPrint() const override { return true; }
    bool CanSave(bool* savesAsText = nullptr) const override;
    bool ShowsSatellitesPageControl(int controlId) const override { return controlId != 1013; }
    bool AcceptsSatellites() const override { return true; }
    bool AcceptsObservers() const override { return true; }
    bool AcceptsSolarSystemBodies() const override { return true; }

    void StartWorkerThread() override { StartRecalculationWorker(); }
    void SaveToXml(pugi::xml_node& parent) override;

    // How many times the worker rebuilt the backgrounds (tests).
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
                         const QPainterPath& outline);
    // Projects an equirectangular Earth image into rect for the centre.
    virtual void CreateScaledImage(QPainter& painter, const QImage& image, const QRect& rect,
                                   double centerLonDeg) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A drag pans half a degree per pixel.
    void OnDrag(const QPoint& from, const QPoint& to) override;

    // Each displayed satellite of the frame's snapshot: marker, footprint
    // outlines and shading, label. Worker only, inside DrawMap.
    virtual void DrawSatellites(QPainter& painter, const QRect& rect, const QPainterPath& outline);

    // Each displayed observer: marker, label. An observer that is gone is
    // removed; the warning only when it was not deleted.
    virtual void DrawObservers(QPainter& painter, const QRect& rect);

    // The overlays other programs placed: symbols (turned by their heading),
    // great-circle lines and texts at fractions of the drawing area.
    virtual void DrawUserSymbols(QPainter& painter, const QRect& rect);
    virtual void DrawUserLines(QPainter& painter, const QRect& rect);
    virtual void DrawUserTexts(QPainter& painter, const QRect& rect);

    // The sub-solar point (degrees) at a Julian date, asked on the worker of
    // the application's Sun; false without a Sun or a position.
    virtual bool SubSolarPoint(double julianDate, double& lonDeg, double& latDeg) const;


private:
    struct BackgroundKey {
        QRect rect;
        MapSettings settings;
        double centerLonDeg = -999.9;
        int alphaBoundaries = -1, alphaFillLand = -1, alphaFillSeas = -1;
        bool operator==(const BackgroundKey&) const = default;
    };
    // The boundary polyline sets the settings ask for, over a background.
    void DrawBoundaries(QPainter& painter, const QRect& rect, double centerLonDeg, const MapSettings& settings) const;
    QImage BuildBackground(const QImage& earth, uint32_t fillColor, const QRect& rect, double centerLonDeg,
                           const MapSettings& settings) const;

    // Guarded by the group lock (edited) and the settings lock (committed).
    MapSettings editedSettings_;
    MapSettings committedSettings_;
    // The drawing rectangle: written by the window, read by the worker.
    mutable std::mutex rectLock_;
    QRect clientRect_;

    // Worker only.
    BackgroundKey backgroundKey_;
    QImage dayBackground_, nightBackground_;
    double frameJulianDate_ = 0;
    double frameCenterLonDeg_ = 0;
    const ViewObjectSnapshot* frameSnapshot_ = nullptr;
    MapFrame* frameBeingDrawn_ = nullptr;
    std::atomic<int> backgroundBuilds_{0};
};
