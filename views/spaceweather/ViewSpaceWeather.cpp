/*
 * Shows space-weather scales for the chosen days and keeps them current with a repeating download.
 * A timer tick starts a download thread, which posts one message per day and then a refresh
 * message; the window thread stores the days in records_ and asks the worker to redraw. Compute
 * runs on the worker, copies the committed settings and the records under their locks, and draws a
 * new frame that paintEvent later shows. The property page and the document code change only the
 * edited half of days_, which takes effect when CommitEditedSettings runs.
 */
#include "views/spaceweather/ViewSpaceWeather.h"

#include "views/framework/output/ViewPicture.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "views/spaceweather/ViewSpaceWeatherPP.h"

#include <QCheckBox>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <chrono>

using namespace spaceweather;

namespace {

// The document keys in the order they are written.
constexpr const char* kSavedKeyOrder[] = {"DISPLAY_PRESENT",         "DISPLAY_THREE_DAYS_PREVIOUS",
                                          "DISPLAY_TODAY_MAXIMUM",   "DISPLAY_TODAY_REST_OF",
                                          "DISPLAY_TOMORROW",        "DISPLAY_TWO_DAYS_AHEAD",
                                          "DISPLAY_TWO_DAYS_PREVIOUS", "DISPLAY_YESTERDAY"};

// Compares the text, not the pointers, and gives -1 for an unknown key. The callers use the result
// as an array index without a check, so each entry of kSavedKeyOrder must also be a documentKey in
// kDayKeys.
int IndexOfKey(const char* key)
{
    for (size_t i = 0; i < kDayKeys.size(); ++i)
        if (std::string_view(kDayKeys[i].documentKey) == key)
            return static_cast<int>(i);
    return -1;
}

// One download: each accepted day to the window, failures to the log.
void DownloadScales(const CancelFlag& cancel, const MessageTargetPtr& target, ViewEvent& stop)
{
    // A closing view sets its stop event; the transfer then ends within
    // about a second through the cancel flag.
    std::atomic<bool> done{false};
    // Joins the two reasons to give up, the caller's flag and the view's stop event, into the one
    // flag that the transfer gets.
    CancelFlag watched;
    std::jthread watcher([&] {
        while (!done.load()) {
            // The wait is also the loop's pause, so the watcher notices done within about 50 ms of
            // the transfer's end.
            if (cancel.IsCancelled() || stop.Wait(std::chrono::milliseconds(50))) {
                watched.Cancel();
                return;
            }
        }
    });
    const ProductReply reply = FetchProduct(kScalesHostKey, kScalesPath, watched);
    // Has to come before the join: without a cancel or a stop, done is the only thing that ends
    // the watcher's loop.
    done.store(true);
    watcher.join();
    // A transfer that was cancelled or not attempted ends quietly, so closing a view logs no
    // warning.
    if (!reply.attempted || watched.IsCancelled())
        return;
    if (!reply.ok) {
        ReportWarning(LoadStringText(IDS_SPACE_WEATHER_SCALES_FAILED) + reply.error);
        return;
    }
    ScalesReading reading = ReadScalesProduct(reply.body);
    for (SpaceWeatherPrediction& record : reading.days) {
        // Read out first because the record is moved into the message below. Days can be negative,
        // so the value goes through intptr_t to keep its sign in the WParam.
        const int day = record.day;
        target->Post(UWM_SPACE_WEATHER_DATA, static_cast<WParam>(static_cast<intptr_t>(day)), 0,
                     MessagePayload::Of(std::move(record)));
    }
    ReportNulNotes(reading.nul, IDS_SPACE_WEATHER_DAY_HOLDS_NUL, reply.source);
    // Days that could be read have been posted by now; the warning comes in addition to them.
    if (reading.invalid)
        ReportWarning(LoadStringText(IDS_SPACE_WEATHER_INVALID_JSON));
}

} // namespace

ViewSpaceWeather::ViewSpaceWeather(const pugi::xml_node* element)
{
    SetCapabilities({.satellitesPage = false, .observersPage = false, .spiceBodies = false, .usesTimeOffset = false,
                     .timeControl = false});
    SetCenterKinds(0);
    SetViewId(kViewId);
    Time().SetPaused(true, CurrentJulianDate());
    SetHelpTopic(QStringLiteral("ViewsSpaceWeather.htm"));
    // Qt no longer clears the widget before paintEvent, so the paint code has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (size_t i = 0; i < kDayKeys.size(); ++i)
        days_.edited[i] = kDayKeys[i].shownByDefault;
    // Each known day has a record from the start, so a frame drawn before the first download still
    // has an entry for every chosen day.
    for (const DayKey& key : kDayKeys)
        records_[key.day] = SpaceWeatherPrediction::NoData(key.day);
    ownPage_ = std::make_unique<ViewSpaceWeatherPP>(this);
    timer_.setInterval(IDT_SPACE_WEATHER_VIEW_MS);
    connect(&timer_, &QTimer::timeout, this, &ViewSpaceWeather::OnDownloadTick);
    // Comes after the defaults, so a document overrides only the days it names.
    if (element)
        LoadFromXml(*element);
}

// The order matters: with the timer stopped no new tick arrives, then the download thread ends
// while the worker events it refers to still exist, and the worker stops last.
ViewSpaceWeather::~ViewSpaceWeather()
{
    timer_.stop();
    download_.Stop();
    HandOver().Worker().Stop();
}

bool ViewSpaceWeather::CreateView(const pugi::xml_node* element)
{
    return PlaceViewInFrame(new ViewSpaceWeather(element));
}

QString ViewSpaceWeather::GetTitlePrefix() const { return Text(IDS_SPACE_WEATHER_TITLE); }

void ViewSpaceWeather::StartWorkerThread()
{
    // A QTimer fires first after a full interval, so the queued call below supplies the first
    // download. Being queued, it runs from the event loop after this method has returned.
    HandOver().StartRecalculationWorker(Groups());
    // The first download at once, then every minute.
    QMetaObject::invokeMethod(this, &ViewSpaceWeather::OnDownloadTick, Qt::QueuedConnection);
    timer_.start();
}

void ViewSpaceWeather::OnDownloadTick()
{
    // downloading_ stays true until the refresh message is handled, not merely until the thread
    // ends, so the results of two downloads can't mix in the queue.
    if (downloading_ || HandOver().Worker().StopEvent().IsSet())
        return;
    downloading_ = true;
    // Reset before the thread starts: a quick download could otherwise set the event first, and
    // the reset would wipe that out and leave a closing frame waiting.
    HandOver().Worker().JobIdleEvent().ResetEvent();
    // The target is captured by value, but the two events and this by reference, so the thread
    // must have ended before the view and its worker go.
    const bool started = download_.Start([target = HandOver().Target(), &stop = HandOver().Worker().StopEvent(),
                                          &idle = HandOver().Worker().JobIdleEvent(), this](const CancelFlag& cancel) {
        ++downloads_;
        DownloadScales(cancel, target, stop);
        // Posted whatever the download's outcome, because handling it is what allows the next tick
        // to download. The idle event follows, so whoever waits for it knows that nothing more
        // will be posted.
        target->Post(UWM_SPACE_WEATHER_REFRESH);
        idle.Set();
    });
    // No thread means no refresh message and no idle signal, so both states are put back here.
    if (!started) {
        downloading_ = false;
        HandOver().Worker().JobIdleEvent().Set();
    }
}

bool ViewSpaceWeather::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_SPACE_WEATHER_DATA:
        if (const SpaceWeatherPrediction* record = message.PayloadAs<SpaceWeatherPrediction>()) {
            {
                // The lock covers just the store, since Compute copies the records under it on the
                // worker thread.
                std::lock_guard lock(recordsLock_);
                records_[record->day] = *record;
            }
            Time().SetPaused(true, CurrentJulianDate());
        }
        return true;
    case UWM_SPACE_WEATHER_REFRESH:
        downloading_ = false;
        HandOver().Worker().RequestRecalc();
        return true;
    default: return ViewBase::OnPrivateMessage(message);
    }
}

void ViewSpaceWeather::OnTimeChange()
{
    // Each frame carries the view's time, so a new time needs a new frame.
    HandOver().Worker().RequestRecalc();
    ViewBase::OnTimeChange();
}

ViewSpaceWeather::Days ViewSpaceWeather::EditedDays() const
{
    return days_.Edited();
}

void ViewSpaceWeather::SetEditedDays(const Days& days)
{
    days_.SetEdited(days);
}

std::map<int, SpaceWeatherPrediction> ViewSpaceWeather::Records() const
{
    std::lock_guard lock(recordsLock_);
    return records_;
}

std::shared_ptr<const SpaceWeatherFrame> ViewSpaceWeather::CurrentFrame() const
{
    // Null while there is no result yet, or when the result is of another type.
    return std::dynamic_pointer_cast<const SpaceWeatherFrame>(HandOver().CurrentResult());
}

void ViewSpaceWeather::CommitEditedSettings()
{
    // Held across both commits, so Compute can't pair the new font with the old days.
    std::lock_guard lock(HandOver().SettingsLock());
    ViewBase::CommitEditedSettings();
    days_.Commit();
}

std::shared_ptr<const ViewResult> ViewSpaceWeather::Compute(const ViewObjectSnapshot& /*snapshot*/)
{
    // With no area to draw on there is no result at all, rather than an empty frame.
    const QRect rect = picture_.ClientRect();
    if (rect.width() <= 0 || rect.height() <= 0)
        return nullptr;
    Days days;
    ScalesFont font;
    double julianDate = 0;
    {
        // The two locks are taken one after the other and released before the drawing starts, so a
        // slow drawing doesn't hold up the window thread.
        std::lock_guard lock(HandOver().SettingsLock());
        days = days_.committed;
        font = {CommittedFont().faceName, CommittedFont().bold, CommittedFont().italic};
        julianDate = Time().ViewJulianDate();
    }
    std::vector<SpaceWeatherPrediction> shown;
    {
        std::lock_guard lock(recordsLock_);
        // DayIndex is negative for a day that isn't in kDayKeys; such a record is stored but left
        // out here, before it could index the array.
        for (const auto& [day, record] : records_) // ascending days
            if (const int index = DayIndex(day); index >= 0 && days[static_cast<size_t>(index)])
                shown.push_back(record);
    }
    // Only the record of day 0 supplies the stamp. It stays empty when that day is hidden, when
    // its year is 0 or when the time can't be formatted.
    QString stamp;
    for (const SpaceWeatherPrediction& record : shown) {
        std::string text;
        if (record.day == 0 && record.stamp.year != 0 && FormatSystemTime(record.stamp, text, false, true, true))
            stamp = QString::fromStdString(text);
    }
    auto frame = std::make_shared<SpaceWeatherFrame>();
    frame->rect = rect;
    frame->image = AllocatePicture(rect.size(), QImage::Format_RGB32, "space weather view");
    // If the image can't be allocated, the frame is still returned, with a null image and a
    // default drawing.
    if (!frame->image.isNull()) {
        QPainter painter(&frame->image);
        // The image has its own origin, so the drawing starts at (0, 0) while frame->rect keeps
        // the client rectangle.
        frame->drawing = DrawScales(painter, QRect(QPoint(0, 0), rect.size()), shown, font, stamp);
    }
    frame->julianDate = julianDate;
    ++drawings_;
    return frame;
}

void ViewSpaceWeather::paintEvent(QPaintEvent* event)
{
    picture_.Paint(*event, Qt::black, Qt::black);
}

void ViewSpaceWeather::resizeEvent(QResizeEvent* event)
{
    picture_.Resize(*event);
    ViewBase::resizeEvent(event);
}

void ViewSpaceWeather::SaveToXml(pugi::xml_node& parent)
{
    // The same name is registered in SpaceWeatherViewRegistrations; keep the two alike.
    pugi::xml_node element = parent.append_child("ViewSpaceWeather");
    SaveBaseElements(element);
}

void ViewSpaceWeather::SaveProperties(pugi::xml_node& properties)
{
    {
        // Saves the edited days, so a change that the worker hasn't committed yet still reaches
        // the document.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        for (const char* key : kSavedKeyOrder)
            SetAttributeInt(properties, key, days_.edited[static_cast<size_t>(IndexOfKey(key))] ? 1 : 0);
    }
    SaveFont(properties);
}

void ViewSpaceWeather::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        for (const char* key : kSavedKeyOrder) {
            // Starts from the present choice and is written back only when the attribute was read,
            // so a document without the key leaves the day as it was.
            bool value = days_.edited[static_cast<size_t>(IndexOfKey(key))];
            if (GetAttributeBool(properties, key, value))
                days_.edited[static_cast<size_t>(IndexOfKey(key))] = value;
        }
    }
    LoadFont(properties);
}

void ViewSpaceWeather::InitPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        // setChecked emits toggled, which the page connects to OnControlChanged, so the boxes are
        // filled inside WhileUpdating.
        page.WhileUpdating([&] {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            for (size_t i = 0; i < ViewSpaceWeatherPP::kCheckIds.size(); ++i)
                page.Control<QCheckBox>(ViewSpaceWeatherPP::kCheckIds[i])
                    ->setChecked(days_.edited[static_cast<size_t>(DayIndex(ViewSpaceWeatherPP::kCheckDays[i]))]);
        });
        RefreshFontControls();
    }
    ViewBase::InitPropertyPage(page);
}

bool ViewSpaceWeather::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get()) {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            // Ids and days pair up by position: i = 4 is control 1274 and day -1.
            for (size_t i = 0; i < ViewSpaceWeatherPP::kCheckIds.size(); ++i)
                days_.edited[static_cast<size_t>(DayIndex(ViewSpaceWeatherPP::kCheckDays[i]))] =
                    page.Control<QCheckBox>(ViewSpaceWeatherPP::kCheckIds[i])->isChecked();
            // The page offers no earlier days: applying it hides them.
            for (int day : {-4, -3, -2})
                days_.edited[static_cast<size_t>(DayIndex(day))] = false;
        }
        if (!ReadFontControls())
            return false;
    }
    return ViewBase::ApplyPropertyPage(page);
}

ViewRegistrations SpaceWeatherViewRegistrations()
{
    return {{"ViewSpaceWeather", command_id::kNewSpaceWeather, IDS_MENU_NEW_SPACE_WEATHER, &ViewSpaceWeather::CreateView}};
}
