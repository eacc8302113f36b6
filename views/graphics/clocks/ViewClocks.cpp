/*
 * Draws the digital and the analog clock and connects them to documents and property pages. A time
 * change requests a recalculation; Compute reads the rectangle and the Julian date and calls the
 * clock's DrawFrame, which returns a picture, or null when nothing new needs drawing. Documents
 * and pages work on settings_.edited under the worker's group lock, while drawing reads
 * settings_.committed. A new layout refits the font to the widest date of the year, so the text
 * keeps its size as time passes.
 */
#include "views/graphics/clocks/ViewClocks.h"

#include "views/framework/output/ViewPicture.h"

#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "ui/CommandIds.h"
#include "ui/ColorRefs.h"
#include "views/graphics/clocks/ClockProperties.h"
#include "views/graphics/clocks/ViewClockPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

using namespace skyvane::clocks;

namespace {

// No wrapping: the text is centred as one block of its own lines.
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextDontClip;

// Uses the same flags as the drawing, so the measured box is the one the text will fill. The
// rectangle is far larger than any view, leaving the text unconstrained, and the device supplies
// the resolution that turns points into pixels. Null means the metrics gave no valid box for a
// text that is not empty.
std::optional<TextSize> Measure(const QFont& font, const QPaintDevice* device, const std::string& text)
{
    const QFontMetricsF metrics(font, device);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, 1e7, 1e7), kTextFlags, QString::fromStdString(text));
    if (!box.isValid() && !text.empty())
        return std::nullopt;
    return TextSize{box.width(), box.height()};
}

// The template of the widest date of the year with the pictures, or empty.
std::string WidestTemplate(const SystemTime& time, const std::string& datePicture, const std::string& timePicture,
                           bool dateFirst, const QFont& measuringFont, const QPaintDevice* device)
{
    // Used as it stands when there is no date picture. 22:00 has two digits on either clock: 22 in
    // 24-hour form, 10 PM in 12-hour form.
    SystemTime widest = MakeSystemTime(time.year, 1, 1, 22);
    if (!datePicture.empty()) {
        // Widths are compared at one fixed font size, which is enough to find the widest date; the
        // real size is fitted afterwards. A failed measurement is passed on as null.
        widest = WidestDateOfYear(time.year, datePicture, [&](const std::string& text) -> std::optional<double> {
            auto size = Measure(measuringFont, device, text);
            return size ? std::optional<double>(size->width) : std::nullopt;
        });
    }
    std::string text;
    // Same separator and order as in DrawFrame, so the template has the layout of the text drawn
    // later.
    FormatDateTimePictures(widest, datePicture, timePicture, " ", dateFirst, text);
    return text;
}

}  // namespace

// ---- ClockViewBase ---------------------------------------------------------------------

ClockViewBase::ClockViewBase(QWidget* parent) : ViewBase(parent)
{
    SetCapabilities({.satellitesPage = false, .observersPage = false, .spiceBodies = false});
    SetCenterKinds(0);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole area
    // or old pixels stay visible.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClockViewBase::SaveToXml(pugi::xml_node& parent)
{
    // pugixml copies the name, so the temporary string may end with this statement.
    pugi::xml_node element = parent.append_child(GetViewClassName().toStdString().c_str());
    SaveBaseElements(element);
}

std::shared_ptr<const PictureFrame> ClockViewBase::CurrentFrame() const
{
    // The shared pointer keeps the frame alive for the caller even after picture_ moves on to
    // another one.
    return picture_.Frame();
}

void ClockViewBase::OnTimeChange()
{
    // Asks on every time change, however small; DrawFrame decides whether the new time looks any
    // different.
    HandOver().Worker().RequestRecalc();
    ViewBase::OnTimeChange();
}

// Null means there is no new picture: the area is empty, nothing visible changed, or the image
// could not be allocated.
std::shared_ptr<const ViewResult> ClockViewBase::Compute(const ViewObjectSnapshot& /*snapshot*/)
{
    const QRect rect = picture_.ClientRect();
    double julianDate = 0;
    {
        // Held just for reading the time and released before the slower drawing starts.
        std::lock_guard lock(HandOver().SettingsLock());
        julianDate = Time().ViewJulianDate();
    }
    if (rect.width() <= 0 || rect.height() <= 0)
        return nullptr;
    auto frame = DrawFrame(rect, julianDate);
    if (!frame)
        return nullptr;
    frame->julianDate = julianDate;
    // Counts finished pictures only; the early returns above skip it.
    ++drawings_;
    return frame;
}

void ClockViewBase::paintEvent(QPaintEvent* event)
{
    picture_.Paint(*event);
}

void ClockViewBase::resizeEvent(QResizeEvent* event)
{
    // Compute takes its rectangle from picture_, so picture_ learns of the new size before the
    // base handles the event.
    picture_.Resize(*event);
    ViewBase::resizeEvent(event);
}

// Face, bold and italic come from the committed font, but the size comes from the caller, so
// fitting can try many sizes without touching the settings.
QFont ClockViewBase::ClockFont(double points) const
{
    const FontSettings& f = CommittedFont();
    QFont font(f.faceName.isEmpty() ? QStringLiteral("Sans Serif") : f.faceName);
    font.setStyleHint(QFont::SansSerif);
    // Qt rejects sizes of zero or less. Because of this floor a request for 0.5 gives a 1-point
    // font, so the fitting callbacks must treat sizes below 1 themselves.
    font.setPointSizeF(std::max(points, 1.0));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// ---- Shared persistence ---------------------------------------------------------------------

namespace {

// Shared by both creators. A null element gives a view with default settings, and
// PlaceViewInFrame's result is passed on unchanged.
template <class View>
bool PlaceNew(const pugi::xml_node* element)
{
    return ViewBase::PlaceViewInFrame(new View(element));
}

}  // namespace

// ---- ViewClock ----------------------------------------------------------------------------

ViewClock::ViewClock(const pugi::xml_node* element)
{
    ownPage_ = std::make_unique<ViewClockPP>(this);
    SetHelpTopic(QStringLiteral("ViewsClock.htm"));
    // Done in this constructor and not the base's: while the base is under construction, virtual
    // calls do not reach this class's LoadProperties.
    if (element)
        LoadFromXml(*element);
}

QString ViewClock::GetTitlePrefix() const
{
    return Text(IDS_CLOCK_TITLE);
}

bool ViewClock::CreateView(const pugi::xml_node* element)
{
    return PlaceNew<ViewClock>(element);
}

void ViewClock::SaveProperties(pugi::xml_node& properties)
{
    {
        // Covers settings_.edited alone; the time offset and the font are saved through their own
        // calls after the lock is released.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        skyvane::clocks::SaveClockSettings(settings_.edited, properties);
    }
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

// Fills the edited settings only. Drawing reads the committed ones, so loaded values do not show
// until they are committed.
void ViewClock::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        skyvane::clocks::LoadClockSettings(properties, settings_.edited);
    }
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

void ViewClock::InitPropertyPage(ViewPropertyPage& page)
{
    // Pages other than the clock's own go straight to the base.
    if (&page == ownPage_.get()) {
        // Setting these controls emits the signals that the page connected to OnControlChanged,
        // hence the wrapper. The group lock is held throughout, and ApplyPropertyPage takes the
        // same lock, so it must not be reached from in here.
        page.WhileUpdating([&] {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            page.Control<ColorButton>(ViewClockPP::kForegroundId)->SetColor(settings_.edited.foregroundColor);
            page.Control<ColorButton>(ViewClockPP::kBackgroundId)->SetColor(settings_.edited.backgroundColor);
            page.Control<QCheckBox>(ViewClockPP::kDateBeforeTimeId)->setChecked(settings_.edited.dateBeforeTime);
            // Select gets the edited string itself, so opening the page can replace a date or time
            // picture that its map does not know.
            DigitalDateExamples().Select(page.Control<QComboBox>(ViewClockPP::kDateFormatId), settings_.edited.dateFormat);
            DigitalTimeExamples().Select(page.Control<QComboBox>(ViewClockPP::kTimeFormatId), settings_.edited.timeFormat);
            page.Control<QLineEdit>(ViewClockPP::kLabelId)->setText(QString::fromStdString(settings_.edited.label));
            auto* position = page.Control<QComboBox>(ViewClockPP::kPositionId);
            // A stored position outside 0 to 3 is not found; index -1 leaves the combo without a
            // selection, which ApplyPropertyPage reads back as kLabelLeft.
            position->setCurrentIndex(position->findData(settings_.edited.labelPosition));
        });
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
    }
    ViewBase::InitPropertyPage(page);
}

// Returns false when the font or time offset controls cannot be read, without calling the base.
// The clock's own values are already in settings_.edited by then and stay there.
bool ViewClock::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            settings_.edited.dateBeforeTime = page.Control<QCheckBox>(ViewClockPP::kDateBeforeTimeId)->isChecked();
            settings_.edited.foregroundColor = page.Control<ColorButton>(ViewClockPP::kForegroundId)->GetColor();
            settings_.edited.backgroundColor = page.Control<ColorButton>(ViewClockPP::kBackgroundId)->GetColor();
            settings_.edited.dateFormat = DigitalDateExamples().Picture(page.Control<QComboBox>(ViewClockPP::kDateFormatId));
            settings_.edited.timeFormat = DigitalTimeExamples().Picture(page.Control<QComboBox>(ViewClockPP::kTimeFormatId));
            const QVariant data = page.Control<QComboBox>(ViewClockPP::kPositionId)->currentData();
            // With nothing selected the data is invalid and the label goes left; the range check
            // on the next line treats a number such as 7 the same way.
            const int position = data.isValid() ? data.toInt() : kLabelLeft;
            settings_.edited.labelPosition = position >= 0 && position <= 3 ? position : kLabelLeft;
            settings_.edited.label = page.Control<QLineEdit>(ViewClockPP::kLabelId)->text().toStdString();
        }
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return ViewBase::ApplyPropertyPage(page);
}

// Finds the largest text size for the rectangle using the widest template, not the current time,
// so the digits do not change size as the clock runs. With neither a template nor a label there is
// nothing to measure and the size stays at 1 point.
void ViewClock::FitClockFont(const QRect& rect, const SystemTime& time)
{
    const ClockSettings& s = settings_.committed;
    // Only its resolution matters, so one pixel is enough; it is a QImage because the frame is one
    // too.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const std::string tmpl = WidestTemplate(time, s.dateFormat, s.timeFormat, s.dateBeforeTime, ClockFont(10), &device);
    double points = 1;
    if (!tmpl.empty() || !s.label.empty()) {
        const std::string text = tmpl.empty() ? s.label : ComposeClockString(tmpl, s.label, s.labelPosition);
        points = FitFontSize(text, rect.width(), rect.height(), [&](const std::string& t, double pt) {
            // Below one point Qt has no font: one point never fits then.
            if (pt < 1)
                return std::optional<TextSize>(TextSize{1e9, 1e9});
            return Measure(ClockFont(pt), &device, t);
        });
    }
    fittedFontSize_ = ApplyCommittedFontSize(points, CommittedFont().size);
}

std::shared_ptr<PictureFrame> ViewClock::DrawFrame(const QRect& rect, double julianDate)
{
    SystemTime time;
    JulianDateToSystemTime(time, julianDate);
    const ClockSettings& s = settings_.committed;
    std::string text;
    // Formatted before the layout check because the comparison with lastText_ needs it and a
    // redraw uses it as well.
    FormatDateTimePictures(time, s.dateFormat, s.timeFormat, " ", s.dateBeforeTime, text);

    // A new layout forces a redraw even if the text is the same. Otherwise equal text ends here:
    // with the picture "HH:mm" and steps of one second, only the step into a new minute draws.
    if (TakeLayout(rect)) {
        FitClockFont(rect, time);
    } else if (text == lastText_) {
        return nullptr;
    }
    auto frame = std::make_shared<PictureFrame>();
    frame->image = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "clock");
    if (frame->image.isNull())
        return nullptr;
    frame->image.fill(ColorFromRef(s.backgroundColor));
    const std::string shown = ComposeClockString(text, s.label, s.labelPosition);
    // With no text and no label the frame is plain background. The painter ends with this block,
    // before the image is handed out.
    if (!shown.empty()) {
        QPainter painter(&frame->image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(ClockFont(fittedFontSize_));
        painter.setPen(ColorFromRef(s.foregroundColor));
        painter.drawText(QRectF(0, 0, rect.width(), rect.height()), kTextFlags, QString::fromStdString(shown));
    }
    // Set only once the picture exists, so a text whose image could not be allocated is not
    // recorded as drawn. The label is left out, being added only for display.
    lastText_ = text;
    return frame;
}

// ---- ViewClockAnalog ----------------------------------------------------------------------

ViewClockAnalog::ViewClockAnalog(const pugi::xml_node* element)
{
    ownPage_ = std::make_unique<ViewClockAnalogPP>(this);
    SetHelpTopic(QStringLiteral("ViewsClockAnalog.htm"));
    if (element)
        LoadFromXml(*element);
}

QString ViewClockAnalog::GetTitlePrefix() const
{
    return Text(IDS_CLOCK_TITLE);
}

bool ViewClockAnalog::CreateView(const pugi::xml_node* element)
{
    return PlaceNew<ViewClockAnalog>(element);
}

// Same locking as in the digital clock: the group lock covers the settings, not the time offset or
// the font.
void ViewClockAnalog::SaveProperties(pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        skyvane::clocks::SaveAnalogClockSettings(settings_.edited, properties);
    }
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
}

void ViewClockAnalog::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        skyvane::clocks::LoadAnalogClockSettings(properties, settings_.edited);
    }
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
}

void ViewClockAnalog::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        page.WhileUpdating([&] {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            page.Control<ColorButton>(ViewClockAnalogPP::kForegroundId)->SetColor(settings_.edited.foregroundColor);
            page.Control<ColorButton>(ViewClockAnalogPP::kBackgroundId)->SetColor(settings_.edited.backgroundColor);
            page.Control<QCheckBox>(ViewClockAnalogPP::kSecondHandId)->setChecked(settings_.edited.displaySecondHand);
            page.Control<QCheckBox>(ViewClockAnalogPP::kAmPmId)->setChecked(settings_.edited.displayAmPm);
            // Uses the analog map, the one that filled this combo; as in the digital clock, an
            // unknown picture is replaced in the edited settings.
            AnalogDateExamples().Select(page.Control<QComboBox>(ViewClockAnalogPP::kDateFormatId), settings_.edited.dateFormat);
            page.Control<QLineEdit>(ViewClockAnalogPP::kLabelId)->setText(QString::fromStdString(settings_.edited.label));
        });
        RefreshFontControls();
        Time().RefreshTimeOffsetControls();
    }
    ViewBase::InitPropertyPage(page);
}

bool ViewClockAnalog::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            settings_.edited.foregroundColor = page.Control<ColorButton>(ViewClockAnalogPP::kForegroundId)->GetColor();
            settings_.edited.backgroundColor = page.Control<ColorButton>(ViewClockAnalogPP::kBackgroundId)->GetColor();
            settings_.edited.displaySecondHand = page.Control<QCheckBox>(ViewClockAnalogPP::kSecondHandId)->isChecked();
            settings_.edited.displayAmPm = page.Control<QCheckBox>(ViewClockAnalogPP::kAmPmId)->isChecked();
            settings_.edited.dateFormat =
                AnalogDateExamples().Picture(page.Control<QComboBox>(ViewClockAnalogPP::kDateFormatId));
            settings_.edited.label = page.Control<QLineEdit>(ViewClockAnalogPP::kLabelId)->text().toStdString();
        }
        // The time offset is not read when the font controls fail. Either failure leaves the
        // edited settings above as already written.
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
    }
    return ViewBase::ApplyPropertyPage(page);
}

// Like FitClockFont, but for the label, date and AM/PM block. The area is the one DrawFrame picks,
// not the whole view.
void ViewClockAnalog::FitAnalogFont(const QRect& area, const SystemTime& time)
{
    const AnalogClockSettings& s = settings_.committed;
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const std::string tmpl =
        WidestTemplate(time, s.dateFormat, s.displayAmPm ? "tt" : "", true, ClockFont(10), &device);
    double points = 1;
    if (!tmpl.empty() || !s.label.empty()) {
        points = FitFontSize(ComposeAnalogString(s.label, tmpl), area.width(), area.height(),
                             [&](const std::string& t, double pt) {
                                 if (pt < 1)
                                     return std::optional<TextSize>(TextSize{1e9, 1e9});
                                 return Measure(ClockFont(pt), &device, t);
                             });
    }
    fittedFontSize_ = ApplyCommittedFontSize(points, CommittedFont().size);
}

std::shared_ptr<PictureFrame> ViewClockAnalog::DrawFrame(const QRect& rect, double julianDate)
{
    SystemTime utc;
    JulianDateToSystemTime(utc, julianDate);
    const AnalogClockSettings& s = settings_.committed;
    if (TakeLayout(rect)) {
        // The text is fitted to the square around the dial, or to half its height when there is
        // neither date nor label. A 400 by 300 view gives 300 by 300, or 300 by 150 for AM/PM
        // alone.
        const int m = std::min(rect.width(), rect.height());
        const bool onlyAmPm = s.dateFormat.empty() && s.label.empty();
        FitAnalogFont(QRect(0, 0, m, onlyAmPm ? m / 2 : m), utc);
    } else if (SameAnalogTime(utc, lastTime_, s.displaySecondHand)) {
        return nullptr;
    }

    auto frame = std::make_shared<PictureFrame>();
    frame->image = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "clock");
    if (frame->image.isNull())
        return nullptr;
    frame->image.fill(ColorFromRef(s.backgroundColor));
    QPainter painter(&frame->image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Drawn before the ticks and hands so that they lie on top of the text.
    if (s.displayAmPm || !s.dateFormat.empty() || !s.label.empty()) {
        std::string line2;
        FormatDateTimePictures(utc, s.dateFormat, s.displayAmPm ? "tt" : "", " ", true, line2);
        painter.setFont(ClockFont(fittedFontSize_));
        painter.setPen(ColorFromRef(s.foregroundColor, 125));
        painter.drawText(QRectF(0, 0, rect.width(), rect.height()), kTextFlags,
                         QString::fromStdString(ComposeAnalogString(s.label, line2)));
    }

    SystemTime shown = utc;
    // The hand angles are computed from plain numbers, so the local time zone is applied here. If
    // the conversion fails, the hands show the unconverted time.
    if (GetDisplayTimeZone() == 1) {
        SystemTime local;
        if (GetDateTimeFormatter().UtcToLocal(utc, local))
            shown = local;
    }
    const HandAngles angles = ClockHandAngles(shown.hour, shown.minute, shown.second);
    const AnalogGeometry g = MakeAnalogGeometry(rect.width(), rect.height());
    const QPointF center(g.center.x, g.center.y);
    // Turns a radius and an angle around the dial's centre into a Qt point; the hands use it for
    // their tips.
    auto at = [&](double r, double angle) {
        const Point p = ClockPoint(g.center, r, angle);
        return QPointF(p.x, p.y);
    };
    QPen pen(ColorFromRef(s.foregroundColor, 200));
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidthF(g.tickWidth);
    painter.setPen(pen);
    for (const Segment& tick : ClockTicks(g))
        painter.drawLine(QPointF(tick.from.x, tick.from.y), QPointF(tick.to.x, tick.to.y));
    // The painter keeps its own copy of the pen, so every change of width or colour needs another
    // setPen. Later lines cover earlier ones: ticks, hour, minute, then second hand.
    pen.setWidthF(g.hourWidth);
    painter.setPen(pen);
    painter.drawLine(at(g.hourLength, angles.hour), center);
    pen.setWidthF(g.minuteWidth);
    painter.setPen(pen);
    painter.drawLine(at(g.minuteLength, angles.minute), center);
    if (s.displaySecondHand) {
        pen.setWidthF(g.secondWidth);
        pen.setColor(ColorFromRef(s.foregroundColor, 125));
        painter.setPen(pen);
        painter.drawLine(at(g.secondLength, angles.second), center);
    }
    // Stores the unconverted time, since the check at the top compares it with another unconverted
    // one.
    lastTime_ = utc;
    return frame;
}

// Each row joins a class name, a command and a menu text to the function that creates the view.
// SaveToXml names its element after the view class, so treat these names as part of the document
// format.
ViewRegistrations ClockViewRegistrations()
{
    return {
        {"ViewClock", command_id::kNewClockDigital, IDS_MENU_NEW_CLOCK_DIGITAL, &ViewClock::CreateView},
        {"ViewClockAnalog", command_id::kNewClockAnalog, IDS_MENU_NEW_CLOCK_ANALOG, &ViewClockAnalog::CreateView},
    };
}
