#pragma once
// The altitude plot: each satellite and solar-system body at its altitude
// (vertical, kilometres) against its longitude (the centre's longitude in
// the middle, 360 degrees across) or its latitude (-90 at the left edge),
// satellites with their tracks before and after the view time. Drawn,
// printed, saved and recorded by ViewPlot; its own page is ViewAltitudePP.
//
// Threads: the page and loading write the edited settings (group lock); the
// drawing reads the committed copy, which the commit writes under the
// settings lock.

#include "views/graphics/plots/AltitudeGeometry.h"
#include "views/graphics/plots/AltitudeSettings.h"
#include "views/graphics/plots/ViewPlot.h"

#include <pugixml.hpp>

#include <memory>

class ViewAltitudePP;

class ViewAltitude : public SettingsPlot<AltitudeSettings> {
    Q_OBJECT
public:
    static constexpr const char* kElement = "ViewAltitude";
    static constexpr int kFrameResourceId = 218;

    // A new view (no element) or one read from its document element.
    explicit ViewAltitude(const pugi::xml_node* element = nullptr);
    ~ViewAltitude() override;
    // Makes the view and places it in a frame (File > New, documents).
    static bool CreateView(const pugi::xml_node* element);

    QString GetViewClassName() const override { return QString::fromLatin1(kElement); }
    QString GetTitlePrefix() const override;
    QString DocumentName() const override;
    // Not the track style, outline, shade, footprint or elevations.
    bool ShowsSatellitesPageControl(int controlId) const override;
    ViewPropertyPage* GetOwnPage() override;
    ViewPropertyPage* GetObserversPage() override { return nullptr; }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;
    void SaveToXml(pugi::xml_node& parent) override;

    // The tooltip texts at the position the last frame stored in the
    // instance: name, longitude, latitude (two decimals, with their
    // letters) and the altitude "%1.1f km". Empty when the object or its
    // instance is missing.
    QString FormatSatelliteTooltip(ObjectId id);
    QString FormatObserverTooltip(ObjectId id);
    // The tool tip of an object's tool: a satellite's or a solar-system
    // body's text above; other kinds have none.
    QString ObjectToolTipText(ObjectId id) override;
    // The status text for a point of the window (empty outside it).
    QString StatusTextAt(const QPoint& point) const;

    // The grid and the object layers (public for the tests and benchmark).
    void DrawAltitudeGrid(QPainter& painter, const QRect& rect, const AltitudeSettings& settings);
    void DrawGrid(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override;
    void FillBackground(QPainter& painter, const QRect& rect) override;

protected:
    // The range replaced by 0..40000 km when it cannot be scaled.
    void AdjustCommitted(AltitudeSettings& committed) override;
    void DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing) override;
    void OnHover(const QPoint& point) override;
    void OnDrag(const QPoint& from, const QPoint& to) override;

private:
    altitude_plot::PlotGeometry Geometry(const QRect& rect, const AltitudeSettings& settings,
                                         double centerLongitudeDeg) const;
    void DrawGridLines(QPainter& painter, const QRect& rect, const AltitudeSettings& settings,
                       double centerLongitudeDeg);
    void DrawSatellites(QPainter& painter, const QRect& rect, const AltitudeSettings& settings,
                        const DrawingContext& drawing);
    void DrawSPICEBodies(QPainter& painter, const QRect& rect, const AltitudeSettings& settings,
                         const DrawingContext& drawing);
    QFont GridFont(QPainter& painter, const QRect& rect) const;
    QString TooltipText(TrackableObjectInstance* instance, const TrackableObject* object) const;

    std::unique_ptr<ViewAltitudePP> ownPage_;
};
