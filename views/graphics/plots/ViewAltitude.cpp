/*
 * Plots satellites and SPICE bodies by altitude, upwards, against longitude or latitude, and
 * answers tooltips and the status line for the same picture. DrawLayers takes the committed
 * settings and paints grids, satellites and bodies; each layer builds a PlotGeometry that turns
 * positions into pixels. Drawing an object also stores its position in its instance through
 * SetSelectionRange, and the tooltip methods later read it back under the group lock. The status
 * line needs no object: it converts the pointer's pixel back into altitude and longitude or
 * latitude.
 */
#include "views/graphics/plots/ViewAltitude.h"
#include "views/graphics/DrawableObjects.h"

#include "model/core/Formatting.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/ControlIds.h"
#include "ui/MarkerShapes.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/picture/DrawableSatellites.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/plots/ViewAltitudePP.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

using altitude_plot::PlotGeometry;
using altitude_plot::RoundPixel;

namespace {

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// A label whose box has its bottom on y and its left at x.
void DrawTextAbove(QPainter& painter, const QFontMetricsF& metrics, double x, double y, const QString& text)
{
    // drawText places the baseline, so raising it by the descent puts the bottom of the box on y.
    painter.drawText(QPointF(x, y - metrics.descent()), text);
}

} // namespace

// ---- Construction and identity -----------------------------------------------------------------

ViewAltitude::ViewAltitude(const pugi::xml_node* element)
{
    SetCapabilities({.observersPage = false, .acceptsSatellites = true, .acceptsBodies = true, .prints = true,
                     .saves = true, .records = true});
    SetHelpTopic(QStringLiteral("ViewsAltitude.htm"));
    SetCenterKinds(center_kinds::kAny);
    ResolveDefaultCenter();
    ownPage_ = std::make_unique<ViewAltitudePP>(this);
    AddSizeMeanings(*ownPage_, *this);
    // Loaded last, over the defaults set above; a null element leaves the view with those
    // defaults.
    if (element)
        LoadFromXml(*element);
}

// Both kinds of drawing thread must end inside this body: after it, ownPage_ and the other members
// are destroyed and virtual calls no longer reach this class's overrides.
ViewAltitude::~ViewAltitude()
{
    // The worker and the outputs draw through this class.
    HandOver().Worker().Stop();
    WaitForOutputs();
    // Done while ownPage_ still exists, because members are released after this body.
    Sheet().DestroyPropertySheet();
}

bool ViewAltitude::CreateView(const pugi::xml_node* element)
{
    return ViewBase::PlaceViewInFrame(new ViewAltitude(element));
}

QString ViewAltitude::GetTitlePrefix() const
{
    return Text(IDS_ALTITUDE_TITLE);
}

QString ViewAltitude::DocumentName() const
{
    return QStringLiteral("Altitude");
}

// The drawing here uses neither footprints nor a track style from these controls; tracks take
// theirs from lineForward and lineBackward. Any control not listed stays visible.
bool ViewAltitude::ShowsSatellitesPageControl(int controlId) const
{
    switch (controlId) {
    case control_id::kTrackStyle:
    case control_id::kFootprintOutlineLine:
    case control_id::kFootprintOutline:
    case control_id::kFootprintShade:
    case control_id::kFootprintGroup:
    case control_id::kTrackStyleLabel: return false;
    default: return true;
    }
}

ViewPropertyPage* ViewAltitude::GetOwnPage()
{
    return ownPage_.get();
}

// ---- Settings -------------------------------------------------------------------------------------

void ViewAltitude::AdjustCommitted(AltitudeSettings& committed)
{
    // A range the plot cannot scale never reaches the drawing.
    if (!altitude_plot::IsUsableRange(committed.minimumAltitudeKm, committed.maximumAltitudeKm)) {
        // Both ends are replaced together, since a default paired with the remaining value could
        // be just as unusable: a minimum of 50000 km would lie above the default maximum of 40000.
        committed.minimumAltitudeKm = altitude_plot::kDefaultMinimumKm;
        committed.maximumAltitudeKm = altitude_plot::kDefaultMaximumKm;
    }
}

void ViewAltitude::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(kElement);
    SaveBaseElements(element);
}

void ViewAltitude::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get())
        FillOwnPage(*ownPage_);
    SettingsPlot::InitPropertyPage(page);
}

bool ViewAltitude::ApplyPropertyPage(ViewPropertyPage& page)
{
    // The own page's fields are applied first. If they are refused, the method returns before
    // SettingsPlot applies anything of that page; other pages go straight to SettingsPlot.
    if (&page == ownPage_.get() && !ApplyOwnPage(*ownPage_))
        return false;
    return SettingsPlot::ApplyPropertyPage(page);
}

// ---- Drawing (drawing threads) -------------------------------------------------------------------

PlotGeometry ViewAltitude::Geometry(const QRect& rect, const AltitudeSettings& settings,
                                    double centerLongitudeDeg) const
{
    // The geometry takes just the size of rect, so its X and Y count from the rectangle's top left
    // corner; the grid code adds rect.left() and rect.top() itself.
    PlotGeometry geometry;
    geometry.width = rect.width();
    geometry.height = rect.height();
    geometry.minimumKm = settings.minimumAltitudeKm;
    geometry.maximumKm = settings.maximumAltitudeKm;
    geometry.centerLongitudeDeg = centerLongitudeDeg;
    geometry.longitudeAxis = settings.longitudeAxis;
    return geometry;
}

QFont ViewAltitude::GridFont(QPainter& painter, const QRect& rect) const
{
    const FontSettings& committed = CommittedFont();
    QFont font(committed.faceName);
    font.setStyleHint(QFont::SansSerif);
    const float points = GetLabelFontSize(painter, rect);
    // QFont rejects a point size of zero or less, so 1 point stands in for it.
    font.setPointSizeF(points > 0 ? points : 1.0);
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    return font;
}

void ViewAltitude::FillBackground(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, ColorFromRef(CommittedSettings().backgroundColor));
}

void ViewAltitude::DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing)
{
    if (rect.isEmpty())
        return;
    const AltitudeSettings settings = CommittedSettings();
    // The call order is the stacking order: marks and tracks cover both grids, and bodies cover
    // satellites.
    if (settings.showAltitudeGrid)
        DrawAltitudeGrid(painter, rect, settings);
    // Called without a condition because DrawGrid tests showLonLatGrid itself, on its own read of
    // the committed settings.
    DrawGrid(painter, rect, drawing);
    DrawSatellites(painter, rect, settings, drawing);
    DrawSPICEBodies(painter, rect, settings, drawing);
}

void ViewAltitude::DrawAltitudeGrid(QPainter& painter, const QRect& rect, const AltitudeSettings& settings)
{
    // Horizontal lines need Y and the width alone, so the centre longitude can be 0 here.
    const PlotGeometry geometry = Geometry(rect, settings, 0);
    const QFont font = GridFont(painter, rect);
    // Measured for the painter's own device, so that the label offsets fit a printer's resolution
    // as well as an image's.
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setPen(QPen(ColorFromRef(settings.altitudeGridColor), 1));
    painter.setFont(font);
    for (double altitude : altitude_plot::GridAltitudes(settings.minimumAltitudeKm, settings.maximumAltitudeKm)) {
        const int y = RoundPixel(geometry.Y(altitude));
        painter.drawLine(rect.left(), rect.top() + y, rect.left() + geometry.width, rect.top() + y);
        // %g keeps six significant digits and drops trailing zeros: 2500 reads "2500", while
        // 1000000 reads "1e+06".
        DrawTextAbove(painter, metrics, rect.left(), rect.top() + y, QString::asprintf("%g", altitude));
    }
    painter.restore();
}

void ViewAltitude::DrawGrid(QPainter& painter, const QRect& rect, const DrawingContext& drawing)
{
    const AltitudeSettings settings = CommittedSettings();
    if (settings.showLonLatGrid)
        DrawGridLines(painter, rect, settings, drawing.center.GetLongitudeDeg());
}

void ViewAltitude::DrawGridLines(QPainter& painter, const QRect& rect, const AltitudeSettings& settings,
                                 double centerLongitudeDeg)
{
    const int width = rect.width(), height = rect.height();
    const QFont font = GridFont(painter, rect);
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setPen(QPen(ColorFromRef(settings.lonLatGridColor), 1));
    painter.setFont(font);
    const auto line = [&](int x, const std::string& label, bool repeatAtEdges) {
        painter.drawLine(rect.left() + x, rect.top(), rect.left() + x, rect.top() + height);
        const QString text = FromStd(label);
        const double textWidth = metrics.horizontalAdvance(text);
        // The label's extent around its line, counted from the left of rect. With a width of 800,
        // x = 10 and a text 40 wide, it runs from -10 to 30; the test against 0 below then draws a
        // copy from 790 to 830, so the 10 pixels lost on the left show at the right edge.
        const double left = x - textWidth / 2, right = x + textWidth / 2;
        DrawTextAbove(painter, metrics, rect.left() + left, rect.top() + height, text);
        if (!repeatAtEdges)
            return;
        // A label cut by an edge shows whole at the other one.
        if (left <= width && width <= right)
            DrawTextAbove(painter, metrics, rect.left() + left - width, rect.top() + height, text);
        if (left <= 0 && 0 <= right)
            DrawTextAbove(painter, metrics, rect.left() + left + width, rect.top() + height, text);
    };
    std::string label;
    if (settings.longitudeAxis) {
        // Eight meridians, 45 degrees apart. The loop starts at -135 because -180 is the same
        // meridian as 180 and would be drawn twice.
        for (int longitude = -135; longitude <= 180; longitude += 45) {
            label.clear();
            FormatLongitude(longitude, label, 0, true);
            line(RoundPixel(altitude_plot::LongitudeToX(longitude, centerLongitudeDeg, width)), label, true);
        }
    } else {
        for (int latitude = -45; latitude <= 45; latitude += 45) {
            label.clear();
            FormatLatitude(latitude, label, 0, true);
            // Latitude does not wrap round, so a label cut by one edge must not be repeated at the
            // other.
            line(RoundPixel(altitude_plot::LatitudeToX(latitude, width)), label, false);
        }
    }
    painter.restore();
}

namespace {

// One track window: the position at from, the samples, the position at to.
void DrawTrack(QPainter& painter, QPen pen, int style, const PlotGeometry& geometry, TrackableObject& object,
               const PositionsInfoList& samples, double from, double to)
{
    if (style == 0)
        return;
    ApplyLineStyleGdiplus(pen, style);
    altitude_plot::TrackPath path(geometry);
    const auto add = [&](const GeodeticPosition& position) {
        path.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg(), position.GetAltitudeKm());
    };
    // Feeds the window's positions to the path one by one through add, with altitudes in
    // kilometres to match the range in PlotGeometry.
    ForEachTrackPoint(object, samples, from, to, add);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Each piece is a polyline of its own, so no stroke joins the end of one piece to the start of
    // the next.
    for (const std::vector<altitude_plot::Pixel>& piece : path.Finish()) {
        QPolygon polygon(int(piece.size()));
        for (size_t i = 0; i < piece.size(); ++i)
            polygon.setPoint(int(i), piece[i].x, piece[i].y);
        painter.drawPolyline(polygon);
    }
    painter.restore();
}

} // namespace

void ViewAltitude::DrawSatellites(QPainter& painter, const QRect& rect, const AltitudeSettings& settings,
                                  const DrawingContext& drawing)
{
    // Without a snapshot there are no satellites to walk, and the layer stays empty.
    if (!drawing.snapshot)
        return;
    const PlotGeometry geometry = Geometry(rect, settings, drawing.center.GetLongitudeDeg());
    // Scaled by the width of the rectangle being drawn, not of the window, so a print or a movie
    // gets symbols for its own size.
    const int halfSize = ScaleSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect.width());
    const double date = drawing.julianDate;
    // A satellite gone from the catalogue is only not drawn; one without a
    // position is removed with its number.
    constexpr SatelliteWalkRules kRules{false, false, false};
    // The stop test applies just to passes that have a drawing.frame; without one, the worker's
    // stop requests are ignored and the walk goes on.
    ForEachDrawableSatellite(*drawing.snapshot, date, kRules, drawing.frame,
                             [&] { return drawing.frame && HandOver().Worker().StopRequested(); },
                             [&](const DrawableSatellite& drawable) {
        SatelliteInstance* instance = &drawable.instance;
        Satellite* satellite = &drawable.satellite;
        const TrackableObjectInstance::Attributes& attributes = drawable.attributes;
        const GeodeticPosition& position = drawable.position;
        const ObjectId id = drawable.entry.id;
        const double lon = position.GetLongitudeDeg(), lat = position.GetLatitudeDeg();
        const int x = RoundPixel(geometry.X(lon, lat));
        const int y = RoundPixel(geometry.Y(position.GetAltitudeKm()));
        const QColor color = ColorFromRef(attributes.color);
        const QPen pen(color, 1);

        // Stays true for a satellite without a usable period. Such a satellite gets no tracks, and
        // its mark is drawn without the vertical range test below.
        bool marked = true;
        const double period = satellite->GetPeriodDays();
        // The comparison rejects zero, negative and NaN periods, and isfinite rejects infinity;
        // any of these would spoil the step and the track windows.
        if (period > 0 && std::isfinite(period)) {
            // The sampling step in days: 1/2000 of the period, made finer for eccentric orbits,
            // which move fast near perigee, but at least 0.0001 day (8.64 s). A period of 1 day
            // with eccentricity 0 gives 0.0005 day; a period of 0.0625 day would give 0.00003125
            // and is raised to 0.0001. The floor also keeps the step positive for an eccentricity
            // of 1 or more.
            const double step = std::max(0.0001, (1 - satellite->GetEccentricity()) * period * 0.0005);
            const double unit = instance->GetTrackUnitDays(period);
            if (attributes.lineForward != 0) {
                // The window's length is the track unit times the number of tracks: a unit of 0.5
                // day and 3 tracks end 1.5 days after date.
                const double to = date + unit * attributes.numTracksForward;
                DrawTrack(painter, pen, attributes.lineForward, geometry, *satellite,
                          instance->UpdateTrackPositions(*satellite, date, to, step, true), date, to);
            }
            if (attributes.lineBackward != 0) {
                // The backward window ends at date, so it meets the forward one at the satellite's
                // present position. Its samples are requested separately, with false as the last
                // argument.
                const double from = date - unit * attributes.numTracksBackward;
                DrawTrack(painter, pen, attributes.lineBackward, geometry, *satellite,
                          instance->UpdateTrackPositions(*satellite, from, date, step, false), from, date);
            }
            // A mark is kept on both edges of the range: at a height of 600, y = 0 and y = 600 are
            // drawn and y = 601 is not. The tracks above were drawn regardless of this result.
            marked = y >= 0 && y <= geometry.height;
        }
        if (marked)
            DrawMark(painter, rect, drawing, id, instance, satellite->GetName(), {x, y}, halfSize);
        // Stored even when the mark was left out. The altitude goes in as metres, which
        // TooltipText divides by 1000.
        instance->SetSelectionRange(true, lon, lat, position.GetAltitude(), 0.0, 0.0);
    });
}

void ViewAltitude::DrawSPICEBodies(QPainter& painter, const QRect& rect, const AltitudeSettings& settings,
                                   const DrawingContext& drawing)
{
    if (!drawing.snapshot)
        return;
    const PlotGeometry geometry = Geometry(rect, settings, drawing.center.GetLongitudeDeg());
    // Bodies share the satellites' symbol size setting.
    const int halfSize = ScaleSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect.width());
    // A body without a position gets no tool: the window deletes the body's.
    ForEachShownBody(
        *drawing.snapshot, drawing.julianDate,
        [&](const auto& entry, SPICEBodyInstance& instance, SPICEBody& body, const TrackableObjectInstance::Attributes&,
            const GeodeticPosition& position) {
            const double lon = position.GetLongitudeDeg(), lat = position.GetLatitudeDeg();
            const int x = RoundPixel(geometry.X(lon, lat));
            const int y = RoundPixel(geometry.Y(position.GetAltitudeKm()));
            // Bodies have no tracks here, and their marks are passed on without the vertical range
            // test that satellites with a period undergo.
            DrawMark(painter, rect, drawing, entry.id, &instance, body.GetName(), {x, y}, halfSize);
            instance.SetSelectionRange(true, lon, lat, position.GetAltitude(), 0.0, 0.0);
        },
        [](const auto&) {});
}

// ---- Tooltips and status (user-interface thread) ---------------------------------------------------

QString ViewAltitude::TooltipText(TrackableObjectInstance* instance, const TrackableObject* object) const
{
    if (!instance || !object)
        return {};
    double lon = 0, lat = 0, altitudeM = 0;
    // An instance that has no stored position yet is described with zeros rather than with an
    // empty text, because an empty text would make ObjectToolTipText delete the tool.
    if (!instance->GetSelectionRange(&lon, &lat, &altitudeM, nullptr, nullptr))
        lon = lat = altitudeM = 0;
    std::string lonText, latText;
    FormatLongitude(lon, lonText, 2, true);
    FormatLatitude(lat, latText, 2, true);
    // asprintf reads %s as UTF-8, hence the conversion of the unit; its temporary byte array lives
    // until the whole expression has been evaluated.
    return QString::asprintf("%s\n%s\n%s\n%1.1f %s", object->GetName().c_str(), lonText.c_str(), latText.c_str(),
                             altitudeM / 1000.0, Text(IDS_UNIT_KM).toUtf8().constData());
}

QString ViewAltitude::FormatSatelliteTooltip(ObjectId id)
{
    // Held until the return, so that the lookup, the satellite pointer and the stored position are
    // all read under one lock. An unknown id or an instance without its satellite gives an empty
    // text.
    std::lock_guard lock(HandOver().Worker().GroupLock());
    CSharedPtr<SatelliteInstance> instance = GetSatelliteGroup().Lookup(id);
    if (!instance)
        return {};
    return TooltipText(instance.Get(), instance->GetSatellite(&GetSatelliteGroup()));
}

// Serves SPICE bodies, despite its name: it looks the id up in the body group, under the same lock
// as the satellites.
QString ViewAltitude::FormatObserverTooltip(ObjectId id)
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    CSharedPtr<SPICEBodyInstance> instance = GetSPICEBodyGroup().Lookup(id);
    if (!instance)
        return {};
    return TooltipText(instance.Get(), instance->GetBody(&GetSPICEBodyGroup()));
}

QString ViewAltitude::ObjectToolTipText(ObjectId id)
{
    // The kind tests and lookups need the id without its sub-index, while the tool is deleted
    // under the full id that was passed in. An id of neither kind also ends with an empty text and
    // loses its tool.
    const ObjectId object = ClearIdSubIndex(id);
    QString text;
    if (IsSatelliteId(object))
        text = FormatSatelliteTooltip(object);
    else if (IsSPICEBodyId(object))
        text = FormatObserverTooltip(object);
    // The object has left the view: its tool goes too.
    if (text.isEmpty())
        Objects().DeleteToolTip(id);
    return text;
}

QString ViewAltitude::StatusTextAt(const QPoint& point) const
{
    const QRect client = rect();
    if (!client.contains(point) || client.isEmpty())
        return {};
    const AltitudeSettings committed = CommittedSettings();
    const bool longitudeAxis = EditedSettings().longitudeAxis;
    const double width = client.width(), height = client.height();
    // Turns the pointer's y back into an altitude using the committed range, the one the picture
    // is drawn with.
    const double altitude =
        altitude_plot::AltitudeAtY(point.y(), committed.minimumAltitudeKm, committed.maximumAltitudeKm, height);
    std::string text;
    if (longitudeAxis) {
        FormatLongitude(altitude_plot::LongitudeAtX(point.x(), CenterPosition().GetLongitudeDeg(), width), text, 1,
                        true);
        return FromStd(FormatStringId(IDS_ALTITUDE_STATUS_LONGITUDE, altitude, text.c_str()));
    }
    // Unlike longitude, latitude does not depend on the view's centre, so the pointer's x and the
    // width are enough.
    FormatLatitude(altitude_plot::LatitudeAtX(point.x(), width), text, 1, true);
    return FromStd(FormatStringId(IDS_ALTITUDE_STATUS_LATITUDE, altitude, text.c_str()));
}

void ViewAltitude::OnHover(const QPoint& point)
{
    const QString text = StatusTextAt(point);
    // Outside the client area the text is empty, and the status line keeps what it showed before.
    if (!text.isEmpty())
        CurrentGraphicServices().SetStatusText(text);
}

void ViewAltitude::OnDrag(const QPoint& from, const QPoint& to)
{
    // The plot follows the pointer: 360 degrees across the window.
    if (width() > 0)
        PanCenter(Time().GetViewJulianDate(), (from.x() - to.x()) * 360.0 / width(), 0.0, true);
}

ViewRegistrations PlotViewRegistrations()
{
    // Ties the New command and its menu text to CreateView, under the same element name that
    // SaveToXml writes.
    return {{ViewAltitude::kElement, command_id::kNewAltitude, IDS_MENU_NEW_ALTITUDE, &ViewAltitude::CreateView}};
}
