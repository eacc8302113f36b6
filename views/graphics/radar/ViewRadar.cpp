/*
 * Paints the sky plot in layers and answers the window's requests about it. DrawLayers takes one
 * copy of the committed settings and hands it to the Draw methods, from the shaded mask at the
 * bottom to the centre's description on top. The celestial layers pass right ascension and
 * declination through Convert to get elevation and azimuth, which Project turns into pixels of the
 * drawing's rectangle. The star and constellation data is one pointer shared by the views, set by
 * RadarViewRegistrations before it returns the creating function. Notices about observers and
 * masks draw nothing themselves: they ask the worker for a recalculation.
 */
#include "views/graphics/radar/ViewRadar.h"

#include "model/bodies/SPICEBody.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/ControlIds.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/graphics/radar/ViewRadarPP.h"
#include "views/graphics/reference/ReferenceData.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <atomic>
#include <cmath>
#include <numbers>
#include <optional>

using radar_plot::ProjectAltAz;

namespace {

// Multiplying by this turns degrees into radians and dividing turns them back; Convert does both,
// as EquatorialToHorizontal works in radians.
constexpr double kRad = std::numbers::pi / 180.0;

// Borrowed, not owned. A drawing method loads it once into a local, so that its null test and its
// later uses see the same pointer.
std::atomic<const ReferenceData*> gReferenceData{nullptr};

// Both in degrees, as ProjectAltAz and the elevation tests below expect.
struct Horizontal {
    double elevation = 0;
    double azimuth = 0;
};

// A template because SkyDirection is a private type of ViewRadar: a free function cannot name it,
// but can take it by deduction.
template <class Direction>
std::optional<Horizontal> AsHorizontal(const std::optional<Direction>& d)
{
    if (!d)
        return std::nullopt;
    return Horizontal{d->elevation, d->azimuth};
}

// ProjectAltAz knows only a width and a height, so the rectangle's corner is added here: in a
// rectangle whose left is 10, a projected x of 50 becomes 60.
QPointF Project(const Horizontal& h, const QRect& rect)
{
    const radar_plot::Point p = ProjectAltAz(h.elevation, h.azimuth, rect.width(), rect.height());
    return {rect.left() + p.x, rect.top() + p.y};
}

QPointF Project(double elevation, double azimuth, const QRect& rect)
{
    return Project(Horizontal{elevation, azimuth}, rect);
}

// SkyLine draws a segment when only one of its ends is up, so its lines run past the horizon; this
// path, set as the clip, cuts them off there.
QPainterPath HorizonClip(const QRect& rect)
{
    QPolygonF polygon;
    for (const radar_plot::Point& p : radar_plot::HorizonPolygon(rect.width(), rect.height()))
        polygon << QPointF(rect.left() + p.x, rect.top() + p.y);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// Joins consecutive converted points of a line when either is at or above
// the elevation (a point that did not convert breaks nothing: the next one
// joins the last that did).
class SkyLine {
public:
    // strictlyAbove decides about an end exactly at the minimum. With a minimum of 0, a segment
    // from elevation 0 to -1 is drawn when it is false (the R.A./dec. grid) and left out when it
    // is true (the constellations).
    SkyLine(QPainter& painter, const QRect& rect, double minimumElevation, bool strictlyAbove)
        : painter_(painter), rect_(rect), minimum_(minimumElevation), strict_(strictlyAbove)
    {
    }
    void Add(const std::optional<Horizontal>& h)
    {
        if (!h)
            return;
        if (hasPrevious_ && (Shows(previous_) || Shows(*h)))
            painter_.drawLine(Project(previous_, rect_), Project(*h, rect_));
        // Remembered even when nothing was drawn: a line rising from below the horizon must start
        // at its last hidden point, not at the point where it was last seen.
        previous_ = *h;
        hasPrevious_ = true;
    }
    // The flag alone cuts the line; previous_ keeps its old value, which is not read again until
    // the next Add has replaced it.
    void Restart() { hasPrevious_ = false; }

private:
    bool Shows(const Horizontal& h) const { return strict_ ? h.elevation > minimum_ : h.elevation >= minimum_; }

    // Borrowed: lines take the pen and clip the painter has at the time of each Add, so both are
    // set before the first one.
    QPainter& painter_;
    QRect rect_;
    double minimum_;
    bool strict_;
    // Not an optional: GCC 12 at -O3 takes its payload for uninitialised.
    Horizontal previous_;
    bool hasPrevious_ = false;
};

// Text placed at a point: horizontally near (left edge at x), far (right
// edge at x) or centred; vertically top, bottom or centre at y.
enum class Along { Near, Far, Center };
// drawText wants the baseline, so the vertical choice is converted with the font's ascent and
// descent. With ascent 12, descent 4 and y at 100, Near puts the baseline at 112 (top at y), Far
// at 96 (bottom at y) and Center at 104.
void DrawTextAt(QPainter& painter, const QFontMetricsF& metrics, const QPointF& at, const QString& text, Along across,
                Along down)
{
    const double width = metrics.horizontalAdvance(text);
    const double x = across == Along::Near ? at.x() : across == Along::Far ? at.x() - width : at.x() - width / 2;
    double baseline = at.y() + metrics.ascent();
    if (down == Along::Far)
        baseline = at.y() - metrics.descent();
    else if (down == Along::Center)
        baseline = at.y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(x, baseline), text);
}

} // namespace

// ---- Construction and settings --------------------------------------------------------------------

ViewRadar::ViewRadar(const pugi::xml_node* element)
{
    SetCapabilities({.observersPage = false, .acceptsSatellites = true, .acceptsBodies = true, .prints = true,
                     .saves = true, .records = true});
    SetHelpTopic(QStringLiteral("ViewsRadar.htm"));
    SetCenterKinds(center_kinds::kPlaces);
    ResolveDefaultCenter();
    ownPage_ = std::make_unique<ViewRadarPP>(this);
    AddSizeMeanings(*ownPage_, *this);
    // Comes last, when the defaults and the own page are in place; without an element the view
    // keeps those defaults.
    if (element)
        LoadFromXml(*element);
}

// The worker and the outputs must end here, while this class's members and its DrawLayers override
// still exist: a drawing that ran on into the base's destructor would use destroyed members. The
// sheet is taken down before ownPage_ is destroyed with the members.
ViewRadar::~ViewRadar()
{
    HandOver().Worker().Stop();
    WaitForOutputs();
    Sheet().DestroyPropertySheet();
}

bool ViewRadar::CreateView(const pugi::xml_node* element)
{
    return ViewBase::PlaceViewInFrame(new ViewRadar(element));
}

void ViewRadar::SetReferenceData(const ReferenceData* data)
{
    gReferenceData = data;
}

QString ViewRadar::GetTitlePrefix() const
{
    return Text(IDS_RADAR_TITLE);
}

QString ViewRadar::GetSubtitle() const
{
    ViewCenter center;
    {
        // The centre is copied under the lock and described after it, so that a commit cannot
        // change it halfway and the lock is not held while the description is made.
        std::lock_guard lock(HandOver().SettingsLock());
        center = const_cast<ViewRadar&>(*this).CommittedCenter();
    }
    std::string description;
    center.GetDescription(description, true, CenterSources());
    return QString::fromStdString(description);
}

// Lists what the radar hides; a control not named here is shown, so a new one on the shared page
// appears in this view until it gets a case.
bool ViewRadar::ShowsSatellitesPageControl(int controlId) const
{
    switch (controlId) {
    case control_id::kTrackStyle:
    case control_id::kFootprintOutlineLine:
    case control_id::kFootprintOutline:
    case control_id::kFootprintShade:
    case control_id::kFootprintGroup:
    case control_id::kFootprintElevations: return false;
    default: return true;
    }
}

void ViewRadar::SaveToXml(pugi::xml_node& parent)
{
    // The element's name is also the key under which RadarViewRegistrations registers CreateView,
    // so the two have to stay the same.
    pugi::xml_node element = parent.append_child(kElement);
    SaveBaseElements(element);
}

ViewPropertyPage* ViewRadar::GetOwnPage()
{
    return ownPage_.get();
}

// The own page is recognised by its address; the base gets each page afterwards, the own one
// included.
void ViewRadar::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get())
        FillOwnPage(*ownPage_);
    SettingsPlot::InitPropertyPage(page);
}

bool ViewRadar::ApplyPropertyPage(ViewPropertyPage& page)
{
    // A refusal by the own page returns before the base applies anything.
    if (&page == ownPage_.get() && !ApplyOwnPage(*ownPage_))
        return false;
    return SettingsPlot::ApplyPropertyPage(page);
}

void ViewRadar::AdjustCommitted(RadarSettings& /*committed*/)
{
    // Kept in a member of the view, not in the committed settings, so a change of the
    // application's choice takes effect here with the view's next commit.
    applyRefraction_ = CurrentViewServices().RefractionCorrection();
}

// The three notices carry the id of the object concerned in the first parameter and count as
// handled, so the base does not see them; other messages go on to it.
bool ViewRadar::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_CHANGED:
    case UWM_OBSERVER_SETTINGS_CHANGED: OnObjectChanged(ObjectId(message.GetWParam())); return true;
    default: return SettingsPlot::OnPrivateMessage(message);
    }
}

void ViewRadar::OnObjectChanged(ObjectId id)
{
    ObjectId observer = kNoObjectId;
    {
        // Only the id is taken out under the lock; the block ends before the worker is asked, so
        // the request is not made with the settings locked.
        std::lock_guard lock(HandOver().SettingsLock());
        if (CommittedCenter().GetType() != ViewCenter::kDatabaseObserver)
            return;
        observer = CommittedCenter().GetObserverId();
    }
    // An id of 0 concerns every observer. Comparing the indexes as well accepts an id that differs
    // from the centre's as a whole but has the same index.
    if (id == 0 || id == observer || GetIdIndex(id) == GetIdIndex(observer))
        HandOver().Worker().RequestRecalc();
}

// ---- Drawing ------------------------------------------------------------------------------------------

QFont ViewRadar::LayerFont(QPainter& painter, const QRect& rect) const
{
    const FontSettings& committed = CommittedFont();
    QFont font(committed.faceName);
    font.setStyleHint(QFont::SansSerif);
    const float points = GetLabelFontSize(painter, rect);
    // Qt accepts only point sizes above zero, so a size of 0 or less becomes 1 point.
    font.setPointSizeF(points > 0 ? points : 1.0);
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    return font;
}

void ViewRadar::FillBackground(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, ColorFromRef(CommittedSettings().colors.background));
}

void ViewRadar::DrawLayers(QPainter& painter, const QRect& rect, const DrawingContext& drawing)
{
    // An empty rectangle leaves no disc to project onto, so no layer is asked to draw.
    if (rect.isEmpty())
        return;
    // One copy serves the whole drawing, so the layers agree on options, colours and limits.
    const RadarSettings settings = CommittedSettings();
    // Has to come first: it fills the area beyond the horizon or mask and would paint over the
    // alt/az circles and labels that lie there.
    DrawHorizonMask(painter, rect, settings);
    if (settings.options.showRaDecGrid)
        DrawRaDecGrid(painter, rect, settings, drawing);
    if (settings.options.showAltAzGrid)
        DrawAltAzGrid(painter, rect, settings);
    if (settings.options.showBoundaries || settings.options.showConstellationLines ||
        settings.options.showConstellationNames)
        DrawConstellations(painter, rect, settings, drawing);
    if (settings.options.showStars)
        DrawStars(painter, rect, settings, drawing);
    DrawObjects(painter, rect, settings, drawing);
    if (settings.options.showCentralPosition)
        DrawCentralPosition(painter, rect, settings);
}

std::optional<ViewRadar::SkyDirection> ViewRadar::Convert(double raDeg, double decDeg, const DrawingContext& drawing)
{
    const double longitude = drawing.center.GetLongitude(), latitude = drawing.center.GetLatitude();
    // An empty result means the direction could not be converted; the callers then leave the point
    // out.
    const auto convert = [&]() -> std::optional<SkyDirection> {
        double elevation = 0, azimuth = 0;
        // Stars, grids and constellations never take refraction.
        if (EquatorialToHorizontal(raDeg * kRad, decDeg * kRad, longitude, latitude, drawing.julianDate, false,
                                   elevation, azimuth))
            return SkyDirection{elevation / kRad, azimuth / kRad};
        return std::nullopt;
    };
    // The cache is the screen worker's: an output converts for itself.
    if (!drawing.OnScreen())
        return convert();
    // The values are compared exactly, since a changed date or centre moves the whole sky.
    // Clearing at each change also keeps the cache from growing while time runs: it holds the
    // directions of one date and centre only.
    if (drawing.julianDate != skyCacheDate_ || longitude != skyCacheLongitude_ || latitude != skyCacheLatitude_) {
        skyCache_.clear();
        skyCacheDate_ = drawing.julianDate;
        skyCacheLongitude_ = longitude;
        skyCacheLatitude_ = latitude;
    }
    // One lookup both finds and reserves the entry. A failed conversion stays as an empty entry
    // and is not tried again. The grid gains even within one frame: R.A. 0, declination -60 lies
    // on a parallel and on a meridian, but is converted once.
    const auto [entry, added] = skyCache_.try_emplace({raDeg, decDeg});
    if (added)
        entry->second = convert();
    return entry->second;
}

void ViewRadar::DrawHorizonMask(QPainter& painter, const QRect& rect, const RadarSettings& settings)
{
    const QColor color = ColorFromRef(settings.colors.horizonMask);
    QPainterPath whole;
    whole.addRect(rect);
    HorizonMaskEntryList entries;
    // When this is false the centre has no mask to draw, and the plain horizon circle below is
    // used instead.
    if (GetCenterHorizonMaskEntries(entries)) {
        std::vector<radar_plot::MaskEntry> mask;
        mask.reserve(entries.size());
        for (const HorizonMaskEntry& e : entries)
            mask.emplace_back(e.azimuth, e.elevation);
        QPolygonF line;
        for (const radar_plot::Point& p : radar_plot::MaskOutline(mask, rect.width(), rect.height()))
            line << QPointF(rect.left() + p.x, rect.top() + p.y);
        QPainterPath inside;
        inside.addPolygon(line);
        inside.closeSubpath();
        // Everything outside the mask line (the lower elevations) is shaded;
        // a mask without entries shades the whole plot.
        painter.fillPath(line.isEmpty() ? whole : whole.subtracted(inside), color);
        return;
    }
    // The four compass points on the horizon give the circle's box: west its left edge, north its
    // top, east its right edge and south its bottom.
    const QPointF west = Project(0, 270, rect), east = Project(0, 90, rect);
    const QPointF north = Project(0, 0, rect), south = Project(0, 180, rect);
    QPainterPath horizon;
    // The box is one pixel less than the distance between the points: west at x 100 and east at
    // 500 give a width of 399.
    horizon.addEllipse(QRectF(west.x(), north.y(), east.x() - west.x() - 1, south.y() - north.y() - 1));
    painter.fillPath(whole.subtracted(horizon), color);
}

void ViewRadar::DrawRaDecGrid(QPainter& painter, const QRect& rect, const RadarSettings& settings,
                              const DrawingContext& drawing)
{
    // Saved because the clip and the pen set here would otherwise stay on for the layers painted
    // next.
    painter.save();
    painter.setClipPath(HorizonClip(rect));
    painter.setPen(QPen(ColorFromRef(settings.colors.raDecGrid), 1));
    SkyLine line(painter, rect, 0.0, false);
    // Five parallels, from -60 to 60. Each takes 361 points, the one at R.A. 360 closing the
    // circle at 0.
    for (int declination = -60; declination <= 60; declination += 30) {
        // Without this the end of one parallel would be joined to the start of the next.
        line.Restart();
        for (int ra = 0; ra <= 360; ++ra)
            line.Add(AsHorizontal(Convert(ra, declination, drawing)));
    }
    // The meridians run from pole to pole in steps of one degree, 181 points each, so that short
    // straight segments follow the curve.
    for (int ra = 0; ra <= 360; ra += 45) {
        line.Restart();
        for (int declination = -90; declination <= 90; ++declination)
            line.Add(AsHorizontal(Convert(ra, declination, drawing)));
    }
    painter.restore();
}

void ViewRadar::DrawAltAzGrid(QPainter& painter, const QRect& rect, const RadarSettings& settings)
{
    const QColor color = ColorFromRef(settings.colors.altAzGrid);
    const QFont font = LayerFont(painter, rect);
    // Measured for the painter's own device, so that labels are placed correctly at a printer's or
    // image's resolution too.
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setPen(QPen(color, 1));
    // drawEllipse fills with the current brush; without this a circle could cover the layers
    // beneath it.
    painter.setBrush(Qt::NoBrush);
    painter.setFont(font);
    // Circles from -90 to 60; 90 is the zenith, a single point. No clip is set here, so the
    // circles below the horizon show over the shaded region.
    for (int elevation = -90; elevation <= 60; elevation += 30) {
        const QPointF north = Project(elevation, 0, rect), east = Project(elevation, 90, rect);
        const QPointF south = Project(elevation, 180, rect), west = Project(elevation, 270, rect);
        painter.drawEllipse(QRectF(west.x(), north.y(), east.x() - west.x(), south.y() - north.y()));
        const QString label = QString::asprintf("%g", double(elevation));
        // Both labels lie inside their circle: the eastern one ends at it, the western one starts
        // at it.
        DrawTextAt(painter, metrics, east, label, Along::Far, Along::Near);
        DrawTextAt(painter, metrics, west, label, Along::Near, Along::Near);
    }
    for (int azimuth = 0; azimuth < 360; azimuth += 5) {
        // A line crosses the whole disc, so an azimuth in the first half draws its opposite too:
        // 45 also gives 225. The other azimuths get a tick from the horizon up to 1.5 degrees.
        if (azimuth <= 180 && azimuth % 45 == 0)
            painter.drawLine(Project(-90, azimuth, rect), Project(-90, azimuth + 180, rect));
        else
            painter.drawLine(Project(0, azimuth, rect), Project(1.5, azimuth, rect));
    }
    // On the eastern half the text starts at the horizon and on the western half it ends there, so
    // the numbers stand outside the circle.
    for (int azimuth : {45, 135, 225, 315})
        DrawTextAt(painter, metrics, Project(0, azimuth, rect), QString::asprintf("%g", double(azimuth)),
                   azimuth < 180 ? Along::Near : Along::Far, Along::Center);
    struct Letter {
        int azimuth, textId;
        Along across, down;
    };
    // The letters lie inside the horizon circle, each beside the line that ends at its point. E
    // and W stand above their line because the elevation labels hang below it at the same places.
    for (const Letter& l : {Letter{0, IDS_LATITUDE_NORTH, Along::Near, Along::Near},
                            Letter{90, IDS_LONGITUDE_EAST, Along::Far, Along::Far},
                            Letter{180, IDS_LATITUDE_SOUTH, Along::Far, Along::Far},
                            Letter{270, IDS_LONGITUDE_WEST, Along::Near, Along::Far}}) {
        const QString text = Text(l.textId);
        if (!text.isEmpty())
            DrawTextAt(painter, metrics, Project(0, l.azimuth, rect), text, l.across, l.down);
    }
    painter.restore();
}

void ViewRadar::DrawConstellations(QPainter& painter, const QRect& rect, const RadarSettings& settings,
                                   const DrawingContext& drawing)
{
    const ReferenceData* data = gReferenceData.load();
    if (!data)
        return;
    const auto at = [&](double ra, double dec) { return AsHorizontal(Convert(ra, dec, drawing)); };
    painter.save();
    // The lines and the names below all rely on this clip to end at the horizon.
    painter.setClipPath(HorizonClip(rect));
    if (settings.options.showBoundaries) {
        painter.setPen(QPen(ColorFromRef(settings.colors.boundaries), 1));
        for (const ConstellationEntry& entry : data->ConstellationBoundaryData().Entries()) {
            // A new line for each outline, so that none is joined to the one before.
            SkyLine line(painter, rect, 0.0, true);
            std::optional<Horizontal> first;
            for (const ConstellationPosition& vertex : entry.vertices) {
                const std::optional<Horizontal> h = at(vertex.rightAscension, vertex.declination);
                // The first vertex that converted, which need not be the first in the list, is
                // where the outline closes.
                if (h && !first)
                    first = h;
                line.Add(h);
            }
            // Joins the last converted vertex back to the first. If none converted, first is empty
            // and Add does nothing.
            line.Add(first);
        }
    }
    if (settings.options.showConstellationLines) {
        painter.setPen(QPen(ColorFromRef(settings.colors.constellationLines), 1));
        const std::vector<BrightStarInfo>& stars = data->BrightStars().Stars();
        for (const ConstellationLineEntry& figure : data->ConstellationFigures().Entries())
            for (const std::vector<std::uint16_t>& polyline : figure.polylines) {
                SkyLine line(painter, rect, 0.0, true);
                for (std::uint16_t hr : polyline) {
                    // A number the catalogue lacks, or whose entry is not
                    // valid, has no position (never 0h, 0 deg).
                    if (hr >= stars.size() || !stars[hr].isValid)
                        continue;
                    // The star's number is its index in the catalogue. Skipped stars do not
                    // restart the line: for A, a skipped star and B, the segment runs from A to B.
                    line.Add(at(stars[hr].rightAscension, stars[hr].declination));
                }
            }
    }
    if (settings.options.showConstellationNames) {
        const QFont font = LayerFont(painter, rect);
        const QFontMetricsF metrics(font, painter.device());
        painter.setFont(font);
        painter.setPen(ColorFromRef(settings.colors.constellationNames));
        // The elevation is not tested: the clip removes what lies beyond the horizon, so a name
        // close to it may show in part.
        for (const ConstellationNameEntry& name : data->ConstellationLabels().Entries())
            if (const std::optional<Horizontal> h = at(name.rightAscension, name.declination))
                DrawTextAt(painter, metrics, Project(*h, rect), QString::fromStdString(name.abbreviation),
                           Along::Center, Along::Center);
    }
    painter.restore();
}

void ViewRadar::DrawStars(QPainter& painter, const QRect& rect, const RadarSettings& settings,
                          const DrawingContext& drawing)
{
    const ReferenceData* data = gReferenceData.load();
    if (!data || data->BrightStars().Stars().empty())
        return;
    // The squares grow with the plot: 1 pixel at a width of 600, 2 at 1200, so stars keep their
    // relative size in large images and prints.
    const double side = rect.width() / 600.0;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const BrightStarInfo& star : data->BrightStars().Stars()) {
        // The negated comparison also leaves out a star whose magnitude is not a number.
        if (!star.isValid || !(star.visualMagnitude <= settings.limitingMagnitude))
            continue;
        const std::optional<Horizontal> h = AsHorizontal(Convert(star.rightAscension, star.declination, drawing));
        // This layer sets no clip, so the test alone keeps stars off the region below the horizon;
        // one at exactly 0 is left out.
        if (!h || !(h->elevation > 0))
            continue;
        const radar_plot::Rgb rgb = radar_plot::StarColor(settings.colors.stars, settings.colors.background,
                                                          star.visualMagnitude, settings.limitingMagnitude);
        const QPointF p = Project(*h, rect);
        // Shifted by half a side, so that the square is centred on the star's position and not
        // hung from it by its corner.
        painter.fillRect(QRectF(p.x() - side / 2, p.y() - side / 2, side, side), QColor(rgb.red, rgb.green, rgb.blue));
    }
    painter.restore();
}

void ViewRadar::DrawCentralPosition(QPainter& painter, const QRect& rect, const RadarSettings& settings)
{
    // The committed centre: the page edits the other copy meanwhile.
    ViewCenter center;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        center = CommittedCenter();
    }
    std::string description;
    center.GetDescription(description, false, CenterSources());
    // An empty description leaves nothing to place, so the painter is not touched.
    if (description.empty())
        return;
    const QFont font = LayerFont(painter, rect);
    const QFontMetricsF metrics(font, painter.device());
    painter.save();
    painter.setFont(font);
    painter.setPen(ColorFromRef(settings.colors.centralPosition));
    // Centred across, with the bottom of the text on the middle of the rectangle, so it stands
    // just above the zenith.
    DrawTextAt(painter, metrics, QPointF(rect.left() + rect.width() / 2.0, rect.top() + rect.height() / 2.0),
               QString::fromStdString(description), Along::Center, Along::Far);
    painter.restore();
}

// ---- Status (user-interface thread) ------------------------------------------------------------------

QString ViewRadar::StatusTextAt(const QPoint& point) const
{
    // The widget's own rectangle starts at 0, 0, so the point goes to UnprojectPoint as it is,
    // without the corner shift that Project makes.
    const QRect client = rect();
    if (!client.contains(point) || client.isEmpty())
        return {};
    double elevation = 0, azimuth = 0;
    radar_plot::UnprojectPoint(point.x(), point.y(), client.width(), client.height(), elevation, azimuth);
    // Written as a negation so that an elevation that is not a number gives no text either.
    if (!(elevation >= -90))
        return {};
    return QString::fromStdString(FormatStringId(IDS_RADAR_STATUS, elevation, azimuth));
}

void ViewRadar::OnHover(const QPoint& point)
{
    const QString text = StatusTextAt(point);
    // Off the disc the status line is left as it is, not emptied.
    if (!text.isEmpty())
        CurrentGraphicServices().SetStatusText(text);
}

ViewRegistrations RadarViewRegistrations(const ReferenceData* stars)
{
    // Set before the registration is returned, so that the first view made through it already
    // finds the data; null is allowed and leaves the stars and constellations out.
    ViewRadar::SetReferenceData(stars);
    return {{ViewRadar::kElement, command_id::kNewRadar, IDS_MENU_NEW_RADAR, &ViewRadar::CreateView}};
}
