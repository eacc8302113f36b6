// The clocks in real child frames driven by the view tick: what a frame
// shows, when the worker draws again, the fitting against the font size, the
// analog face's pixels, the saved keys and round trip, the factories, and
// documents with bad values.

#include "view_base_support.h"
#include "tests/views/support/LocalTimeZone.h"

#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/ViewClock.h"
#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/clocks/ViewClockPages.h"
#include "views/graphics/clocks/ViewClocks.h"
#include "ui/ColorButton.h"
#include "ui/QtDateTimeFormatter.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLocale>
#include <QPointer>

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace viewtest;
using namespace skyvane::clocks;

namespace {

const double kJd = SystemTimeToJulianDate(MakeSystemTime(2014, 3, 23, 15, 30, 45, 500));

class ClockViewTest : public ViewFixture {
protected:
    void TearDown() override
    {
        ViewFixture::TearDown();
        for (const std::string& name : registered_)
            ViewFactoryRegistry::Instance().Unregister(name);
        SetDisplayTimeZone(0);
    }

    // The clock, paused at kJd, in a child frame, pumped until its first frame.
    template <class View>
    View* Place(View* view, QSize size = QSize(400, 200), double julianDate = kJd)
    {
        view->Time().SetPaused(true, julianDate);
        workspace_->CreateViewFrame(view, false, QStringLiteral("Clock"));
        view->resize(size);
        Drain();
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && f->image.size() == view->size();
        }));
        return view;
    }
    // One tick of the real view clock; true when the worker drew for it.
    // The view is let settle first, so the one recalculation after the tick
    // is the tick's.
    static bool TickDraws(ClockViewBase* view)
    {
        EXPECT_TRUE(apptest::PumpUntilSettled(*view));
        const long before = view->Drawings();
        const long recalcs = view->HandOver().Worker().Recalculations();
        view_clock::Tick({view}, {}, 1000);
        EXPECT_TRUE(PumpUntil([&] { return view->HandOver().Worker().Recalculations() > recalcs; }));
        Drain();
        return view->Drawings() > before;
    }
    static bool HasColor(const QImage& image, QRgb color)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                    return true;
        return false;
    }
    // The frame drawn with the settings, not one begun before they were set.
    template <class View, class Settings>
    static std::shared_ptr<const PictureFrame> Redraw(View* view, const Settings& s)
    {
        view->SetEditedSettings(s);
        EXPECT_TRUE(apptest::PumpUntilRecalculated(*view));
        return view->CurrentFrame();
    }

    std::vector<std::string> registered_;
};

// The largest red value in the 3 x 3 pixels around a point.
int BrightestNear(const QImage& image, skyvane::clocks::Point p)
{
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            best = std::max(best, qRed(image.pixel(int(std::lround(p.x)) + dx, int(std::lround(p.y)) + dy)));
    return best;
}

std::vector<std::string> SavedKeys(ViewBase& view)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Views");
    view.SaveToXml(root);
    std::vector<std::string> keys;
    for (const pugi::xml_attribute& a : root.first_child().child("Properties").attributes())
        keys.push_back(a.name());
    return keys;
}

}  // namespace

TEST_F(ClockViewTest, DigitalDrawsTextAndEmptySettingsLeaveTheBackground)
{
    auto* view = Place(new ViewClock());
    auto frame = view->CurrentFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(HasColor(frame->image, 0xFFFFFF));
    EXPECT_GT(view->FittedFontSize(), 10);

    ClockSettings s;
    s.dateFormat.clear();
    s.timeFormat.clear();
    s.backgroundColor = 0x0000FF;  // red
    frame = Redraw(view, s);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(HasColor(frame->image, 0xFFFFFF));
    EXPECT_EQ(frame->image.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ClockViewTest, FontSizeOnlyShrinksAndSmallWindowsDrawAtOnePoint)
{
    auto* view = Place(new ViewClock());
    const double fitted = view->FittedFontSize();
    struct Case {
        int size;
        double expected;
    };
    for (const Case& c : {Case{-3, fitted - 3}, Case{1, fitted}, Case{10, fitted}, Case{0, fitted}}) {
        view->EditedFont().size = c.size;
        ASSERT_TRUE(apptest::PumpUntilRecalculated(*view)) << c.size;
        EXPECT_EQ(view->FittedFontSize(), c.expected) << c.size;
    }
    const long before = view->Drawings();
    view->resize(4, 3);
    ASSERT_TRUE(PumpUntil([&] { return view->Drawings() > before && view->CurrentFrame()->image.width() == 4; }));
    EXPECT_EQ(view->FittedFontSize(), 1);
}

TEST_F(ClockViewTest, SecondsRedrawEveryNewSecondMinutesOncePerMinute)
{
    auto* view = Place(new ViewClock());
    // A fixed view time: the text does not change.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(TickDraws(view));
    // One second more per tick: every tick draws.
    for (int i = 1; i <= 3; ++i) {
        view->Time().SetTimeOffset(i, ViewOffsetUnit::Seconds);
        EXPECT_TRUE(TickDraws(view)) << i;
    }
    ClockSettings s;
    s.timeFormat = "HH:mm";
    s.dateFormat.clear();
    Redraw(view, s);
    // 15:30:48..51 stay in one minute.
    for (int i = 4; i <= 7; ++i) {
        view->Time().SetTimeOffset(i, ViewOffsetUnit::Seconds);
        EXPECT_FALSE(TickDraws(view)) << i;
    }
    view->Time().SetTimeOffset(20, ViewOffsetUnit::Seconds);  // 15:31:05
    EXPECT_TRUE(TickDraws(view));
}

TEST_F(ClockViewTest, AnalogHandTipsAndRedrawRule)
{
    auto* view = Place(new ViewClockAnalog(), QSize(400, 200));
    auto frame = view->CurrentFrame();
    ASSERT_TRUE(frame);
    const QImage& image = frame->image;
    // 15:30:45 UTC: the second hand points at 270 degrees (left), the
    // minute hand nearly down, the hour hand a little right of 3 o'clock.
    const QColor background = QColor::fromRgba(image.pixel(5, 5));
    EXPECT_EQ(background, QColor(0, 0, 0));
    // Along each hand (the brightest pixel near a point on it): the
    // foreground at the hand's alpha over the background.
    const AnalogGeometry g = MakeAnalogGeometry(400, 200);
    const HandAngles a = ClockHandAngles(15, 30, 45);
    EXPECT_NEAR(BrightestNear(image, ClockPoint(g.center, 0.9 * g.secondLength, a.second)), 125, 8);
    EXPECT_NEAR(BrightestNear(image, ClockPoint(g.center, 0.8 * g.minuteLength, a.minute)), 200, 8);
    EXPECT_NEAR(BrightestNear(image, ClockPoint(g.center, 0.8 * g.hourLength, a.hour)), 200, 8);
    // Beyond the hour hand's tip only the background.
    EXPECT_EQ(BrightestNear(image, ClockPoint(g.center, g.hourLength + 8, a.hour)), 0);

    // Second hand hidden: wake-ups within the minute draw nothing.
    AnalogClockSettings s;
    s.displaySecondHand = false;
    Redraw(view, s);
    for (int i = 1; i <= 3; ++i) {
        view->Time().SetTimeOffset(i, ViewOffsetUnit::Seconds);
        EXPECT_FALSE(TickDraws(view)) << i;
    }
    view->Time().SetTimeOffset(20, ViewOffsetUnit::Seconds);
    EXPECT_TRUE(TickDraws(view));
}

// The hands at a known time, measured from the picture: at 21:35:50 the
// seconds move both hands on, the minute hand to 215 degrees and the hour
// hand to 287.92 (not 210 and 287.5 of the whole minute), within a tenth of
// a degree.
TEST_F(ClockViewTest, AnalogHandsAtAKnownTimeCountTheSeconds)
{
    auto* view = Place(new ViewClockAnalog(), QSize(800, 800));
    view->Time().SetPaused(false);
    view->Time().SetPaused(true, SystemTimeToJulianDate(MakeSystemTime(2014, 3, 23, 21, 35, 50, 0)));
    AnalogClockSettings s;
    s.displaySecondHand = false; // its hand would cross the hour hand's arc
    const auto frame = Redraw(view, s);
    ASSERT_TRUE(frame);
    const QImage& image = frame->image;
    const AnalogGeometry g = MakeAnalogGeometry(800, 800);
    // The brightness-weighted clock angle of the pixels on a thin arc within
    // 8 degrees of where a hand is expected.
    const auto measured = [&](double radius, double expected) {
        double sum = 0, weight = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double dx = x + 0.5 - g.center.x, dy = y + 0.5 - g.center.y;
                if (std::abs(std::hypot(dx, dy) - radius) > 1.5)
                    continue;
                const double angle = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
                const double off = std::remainder(angle - expected, 360.0);
                if (std::abs(off) > 8)
                    continue;
                const double w = qRed(image.pixel(x, y));
                sum += w * off;
                weight += w;
            }
        return weight > 0 ? expected + sum / weight : -1.0;
    };
    const HandAngles a = ClockHandAngles(21, 35, 50);
    EXPECT_NEAR(a.minute, 215.0, 1e-9);
    EXPECT_NEAR(a.hour, 287.0 + 11.0 / 12.0, 1e-9);
    EXPECT_NEAR(measured(0.2 * g.m, 287.0 + 11.0 / 12.0), 287.0 + 11.0 / 12.0, 0.1);
    EXPECT_NEAR(measured(0.35 * g.m, 215.0), 215.0, 0.1);
}

TEST_F(ClockViewTest, AnalogHandsFollowTheDisplayZone)
{
    qputenv("TZ", "UTC-3");  // three hours east: 18:30 local
    tzset();
    SetDisplayTimeZone(1);
    auto* view = Place(new ViewClockAnalog(), QSize(200, 200));
    auto frame = view->CurrentFrame();
    ASSERT_TRUE(frame);
    // The hour hand at 18:30:45 (195.375 degrees), not at 15:30:45.
    const AnalogGeometry g = MakeAnalogGeometry(200, 200);
    EXPECT_NEAR(BrightestNear(frame->image, ClockPoint(g.center, 0.8 * g.hourLength, ClockHandAngles(18, 30, 45).hour)),
                200, 8);
    EXPECT_EQ(BrightestNear(frame->image, ClockPoint(g.center, 0.8 * g.hourLength, ClockHandAngles(15, 30, 45).hour)),
              0);
    qunsetenv("TZ");
    tzset();
}

// A clock in local time draws what a clock in UTC draws at the zone's time:
// the digital clock's date and time, the analog clock's hands and its date
// and AM/PM line. 20:00 UTC is 01:45 of the next day in the zone, so the
// date, the hour, the minutes and the half of the day all differ.
class LocalTimeClocks : public ClockViewTest {};

TEST_F(LocalTimeClocks, BothClocksDrawTheComputersTime)
{
    localtime_test::KathmanduZone zone;
    const double utc = SystemTimeToJulianDate(MakeSystemTime(2014, 3, 23, 20, 0, 0));
    const double there = utc + localtime_test::kKathmanduOffsetSeconds / 86400.0;
    ClockSettings digital;
    digital.dateBeforeTime = true;
    AnalogClockSettings analog;
    analog.dateFormat = "yyyy-MM-dd";
    analog.displayAmPm = true;
    const struct {
        const char* name;
        std::function<QImage(double julianDate)> draw;
    } clocks[] = {
        {"digital", [&](double julianDate) {
             auto* view = Place(new ViewClock(), QSize(400, 200), julianDate);
             return Redraw(view, digital)->image;
         }},
        {"analog", [&](double julianDate) {
             auto* view = Place(new ViewClockAnalog(), QSize(300, 300), julianDate);
             return Redraw(view, analog)->image;
         }},
    };
    for (const auto& clock : clocks) {
        SCOPED_TRACE(clock.name);
        localtime_test::KathmanduZone::ShowLocal(true);
        const QImage local = clock.draw(utc);
        localtime_test::KathmanduZone::ShowLocal(false);
        const QImage reference = clock.draw(there);
        ASSERT_FALSE(local.isNull());
        EXPECT_TRUE(local == reference) << "the clock does not show the zone's time";
        EXPECT_FALSE(local == clock.draw(utc)) << "the clock in UTC must differ for the check to mean anything";
    }
}

TEST_F(ClockViewTest, SavedKeysInOrderAndRoundTrip)
{
    ViewClock digital;
    ClockSettings s;
    s.labelPosition = 1;
    s.foregroundColor = 0x123456;
    s.backgroundColor = 0x654321;
    s.dateFormat = "dddd";
    s.timeFormat = "hh:mm tt";
    s.label = "Station <1>";
    s.dateBeforeTime = true;
    digital.SetEditedSettings(s);
    const std::vector<std::string> keys = SavedKeys(digital);
    const std::vector<std::string> order = {"COLOR_FOREGROUND", "COLOR_BACKGROUND", "FORMAT_DATE", "FORMAT_TIME",
                                            "DATE_BEFORE_TIME", "LABEL", "LABEL_POSITION"};
    ASSERT_GE(keys.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + order.size()), order);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Views");
    digital.SaveToXml(root);
    pugi::xml_node element = root.first_child();
    EXPECT_STREQ(element.name(), "ViewClock");
    EXPECT_EQ(ViewClock(&element).EditedSettings(), s);

    ViewClockAnalog analog;
    AnalogClockSettings a;
    a.foregroundColor = 0x00FF00;
    a.dateFormat = "MMM d";
    a.label = "Lab";
    a.displaySecondHand = false;
    a.displayAmPm = true;
    analog.SetEditedSettings(a);
    const std::vector<std::string> analogKeys = SavedKeys(analog);
    const std::vector<std::string> analogOrder = {"COLOR_FOREGROUND", "COLOR_BACKGROUND", "DISPLAY_SECOND_HAND",
                                                  "DISPLAY_AM_PM", "FORMAT_DATE", "LABEL"};
    ASSERT_GE(analogKeys.size(), analogOrder.size());
    EXPECT_EQ(std::vector<std::string>(analogKeys.begin(), analogKeys.begin() + analogOrder.size()), analogOrder);
    pugi::xml_document doc2;
    pugi::xml_node root2 = doc2.append_child("Views");
    analog.SaveToXml(root2);
    pugi::xml_node element2 = root2.first_child();
    EXPECT_STREQ(element2.name(), "ViewClockAnalog");
    EXPECT_EQ(ViewClockAnalog(&element2).EditedSettings(), a);
}

TEST_F(ClockViewTest, BadDocumentsOpenAndDraw)
{
    const std::string longPicture(10000, 'd');
    const std::string control = std::string("HH\x01:mm\x7f") + "\t";
    struct Case {
        std::string date, time, color, position;
    };
    const Case cases[] = {
        {longPicture, longPicture, "16777215", "2"},
        {"'unbalanced", "HH 'open", "red", "7"},
        {control, control, "-1", "x"},
        {"MM/dd/yyyy", "HH:mm:ss", "99999999999999999999", "-5"},
    };
    for (const Case& c : cases) {
        for (bool analog : {false, true}) {
            pugi::xml_document doc;
            pugi::xml_node element = doc.append_child(analog ? "ViewClockAnalog" : "ViewClock");
            pugi::xml_node p = element.append_child("Properties");
            p.append_attribute("COLOR_FOREGROUND") = c.color.c_str();
            p.append_attribute("COLOR_BACKGROUND") = c.color.c_str();
            p.append_attribute("FORMAT_DATE") = c.date.c_str();
            p.append_attribute("FORMAT_TIME") = c.time.c_str();
            p.append_attribute("LABEL") = c.time.c_str();
            p.append_attribute("LABEL_POSITION") = c.position.c_str();
            ClockViewBase* view = analog ? static_cast<ClockViewBase*>(new ViewClockAnalog(&element))
                                         : static_cast<ClockViewBase*>(new ViewClock(&element));
            Place(view, QSize(300, 100));
            EXPECT_TRUE(view->CurrentFrame()) << c.color << " " << analog;
            QPointer<ClockViewBase> alive = view;
            view->parentWidget()->close();
            EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        }
    }
}

TEST_F(ClockViewTest, UnknownLabelPositionShowsTheTextAlone)
{
    auto* view = Place(new ViewClock());
    ClockSettings s;
    const double alone = view->FittedFontSize();
    s.label = "A long label that takes room";
    s.labelPosition = 3;
    Redraw(view, s);
    EXPECT_LT(view->FittedFontSize(), alone);
    s.labelPosition = 7;
    Redraw(view, s);
    EXPECT_EQ(view->FittedFontSize(), alone);
}

TEST_F(ClockViewTest, FactoriesMakeBothClocks)
{
    for (const ViewRegistration& view : ClockViewRegistrations()) {
        ViewFactoryRegistry::Instance().Register(view);
        registered_.push_back(view.elementName);
    }
    for (const char* name : {"ViewClock", "ViewClockAnalog"}) {
        const size_t before = workspace_->MdiViews().size();
        ASSERT_TRUE(ViewFactoryRegistry::Instance().Create(name, nullptr)) << name;
        Drain();
        ASSERT_EQ(workspace_->MdiViews().size(), before + 1) << name;
        ViewBase* made = workspace_->MdiViews().back();
        EXPECT_EQ(made->GetViewClassName().toStdString(), name);
        EXPECT_FALSE(made->Output().CanPrint());
        EXPECT_FALSE(made->Output().CanSave());
        EXPECT_FALSE(made->Output().CanRecord());
        EXPECT_FALSE(made->Capabilities().satellitesPage);
        EXPECT_EQ(made->CenterKinds(), 0);
    }
}

TEST_F(ClockViewTest, PictureListsHoldTheLocaleExamplesAndMapBack)
{
    ClockPictureExamples& dates = DigitalDateExamples();
    // The default and the locale's short date (in our letters) are offered.
    EXPECT_TRUE(dates.pictureToExample.count("MM/dd/yyyy"));
    EXPECT_EQ(dates.pictureToExample.at("MM/dd/yyyy"), "03/23/2014");
    EXPECT_TRUE(dates.pictureToExample.count(LocaleDatePictures().front()) ||
                dates.exampleToPicture.count(dates.pictureToExample.begin()->second));
    EXPECT_TRUE(DigitalTimeExamples().pictureToExample.count("HH:mm:ss"));
    EXPECT_EQ(DigitalTimeExamples().pictureToExample.at("HH:mm:ss"), "03:49:57");
    // A picture or an example already known is not added again.
    ClockPictureExamples examples;
    examples.Add("MM/dd/yyyy", true);
    examples.Add("MM/dd/yyyy", true);
    examples.Add("MM'/'dd'/'yyyy", true);  // same example
    examples.Add("", true);                 // empty example
    EXPECT_EQ(examples.pictureToExample.size(), 1u);

    ViewClock view;
    auto* page = view.GetOwnPage();
    ASSERT_TRUE(page);
    auto* date = page->Control<QComboBox>(ViewClockPP::kDateFormatId);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->count(), int(dates.pictureToExample.size()) + 1);
    EXPECT_TRUE(date->itemText(date->count() - 1).isEmpty());
    auto* position = page->Control<QComboBox>(ViewClockPP::kPositionId);
    ASSERT_EQ(position->count(), 4);
    const char* names[] = {"Above", "Below", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(position->itemText(i).toStdString(), names[i]);
        EXPECT_EQ(position->itemData(i).toInt(), i);
    }

    // A stored picture no list produces becomes the first entry's picture.
    ClockSettings s;
    s.dateFormat = "yyyy 'unknown' dd";
    s.labelPosition = 0;
    view.SetEditedSettings(s);
    view.InitPropertyPage(*page);
    EXPECT_EQ(view.EditedSettings().dateFormat, dates.exampleToPicture.at(date->itemText(0).toStdString()));
    EXPECT_EQ(position->currentIndex(), 0);
    // Applying an example maps back to its picture; the empty entry empties it.
    for (int i = 0; i < date->count(); ++i) {
        date->setCurrentIndex(i);
        position->setCurrentIndex(3);
        ASSERT_TRUE(view.ApplyPropertyPage(*page));
        const std::string text = date->itemText(i).toStdString();
        EXPECT_EQ(view.EditedSettings().dateFormat, text.empty() ? "" : dates.exampleToPicture.at(text));
        EXPECT_EQ(view.EditedSettings().labelPosition, 3);
    }
}

TEST_F(ClockViewTest, AnalogPageFillsAndApplies)
{
    ViewClockAnalog view;
    auto* page = view.GetOwnPage();
    ASSERT_TRUE(page);
    AnalogClockSettings s;
    s.displaySecondHand = false;
    s.displayAmPm = true;
    s.label = "Lab";
    s.dateFormat = "MM/dd/yyyy";
    view.SetEditedSettings(s);
    view.InitPropertyPage(*page);
    EXPECT_FALSE(page->Control<QCheckBox>(ViewClockAnalogPP::kSecondHandId)->isChecked());
    EXPECT_TRUE(page->Control<QCheckBox>(ViewClockAnalogPP::kAmPmId)->isChecked());
    EXPECT_EQ(page->Control<QComboBox>(ViewClockAnalogPP::kDateFormatId)->currentText().toStdString(), "03/23/2014");
    page->Control<QCheckBox>(ViewClockAnalogPP::kSecondHandId)->setChecked(true);
    page->Control<QComboBox>(ViewClockAnalogPP::kDateFormatId)->setCurrentText(QString());
    page->Control<QComboBox>(ViewClockAnalogPP::kDateFormatId)
        ->setCurrentIndex(page->Control<QComboBox>(ViewClockAnalogPP::kDateFormatId)->findText(QString()));
    ASSERT_TRUE(view.ApplyPropertyPage(*page));
    s.displaySecondHand = true;
    s.dateFormat.clear();
    EXPECT_EQ(view.EditedSettings(), s);
}

// The empty date format (no date) is read "blank" in the opened list, as
// the closed drop-down reads it: an item without a name is passed over in
// silence. Its text stays empty, and chosen it still empties the format.
TEST_F(ClockViewTest, TheEmptyDateFormatReadsBlankInTheOpenedList)
{
    ViewClockAnalog view;
    auto* page = view.GetOwnPage();
    ASSERT_TRUE(page);
    AnalogClockSettings s;
    s.dateFormat = "MM/dd/yyyy";
    view.SetEditedSettings(s);
    view.InitPropertyPage(*page);
    auto* date = page->Control<QComboBox>(ViewClockAnalogPP::kDateFormatId);
    ASSERT_TRUE(date);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return date->view()->isVisible(); })) << "the list never opened";
    QTest::keyClick(date->view(), Qt::Key_End);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(date->view());
    ASSERT_TRUE(list);
    QAccessibleInterface* item = list->focusChild();
    ASSERT_TRUE(item) << "no item of the list has the focus";
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name).toStdString(), "blank");
    EXPECT_TRUE(date->view()->currentIndex().data().toString().isEmpty());
    QTest::keyClick(date->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !date->view()->isVisible(); })) << "the list never closed";
    EXPECT_TRUE(date->currentText().isEmpty());
    ASSERT_TRUE(view.ApplyPropertyPage(*page));
    EXPECT_EQ(view.EditedSettings().dateFormat, "");
}

namespace {

// The clock's text measured as the views measure it, in the committed face.
std::optional<TextSize> MeasureClockText(const FontSettings& f, const std::string& text, double points)
{
    if (points < 1)
        return TextSize{1e9, 1e9};
    QFont font(f.faceName.isEmpty() ? QStringLiteral("Sans Serif") : f.faceName);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QRectF box = QFontMetricsF(font, &device)
                           .boundingRect(QRectF(0, 0, 1e7, 1e7), Qt::AlignCenter | Qt::TextDontClip,
                                         QString::fromStdString(text));
    return TextSize{box.width(), box.height()};
}

}  // namespace

TEST_F(ClockViewTest, OnlyAmPmFitsInASquareHalfAsHigh)
{
    auto* view = Place(new ViewClockAnalog(), QSize(400, 400));
    AnalogClockSettings s;
    s.dateFormat.clear();
    s.label.clear();
    s.displayAmPm = true;
    Redraw(view, s);
    // The widest marker of the year is the evening's; the text is always two lines.
    std::string marker;
    ASSERT_TRUE(FormatDateTimePictures(MakeSystemTime(2014, 1, 1, 22), "", "tt", " ", true, marker));
    const std::string text = ComposeAnalogString("", marker);
    const FontSettings font = view->CommittedFont();
    const auto measure = [&](const std::string& t, double pt) { return MeasureClockText(font, t, pt); };
    const double half = ApplyCommittedFontSize(FitFontSize(text, 400, 200, measure), font.size);
    const double full = ApplyCommittedFontSize(FitFontSize(text, 400, 400, measure), font.size);
    EXPECT_EQ(view->FittedFontSize(), half);
    EXPECT_LT(half, full) << "the half-height square is the one that binds";

    // With a date line the whole square is used again.
    s.dateFormat = "yyyy";
    Redraw(view, s);
    EXPECT_GT(view->FittedFontSize(), half);
}

TEST_F(ClockViewTest, SecondHandPixelWidthFollowsTheWindow)
{
    // Alpha 125 over black: a fully covered pixel reads 125, so the
    // coverage summed across the hand is its width in pixels.
    for (const int side : {100, 400}) {
        SCOPED_TRACE(side);
        auto* view = Place(new ViewClockAnalog(), QSize(side, side));
        AnalogClockSettings s;
        s.dateFormat.clear();
        s.label.clear();
        s.displayAmPm = false;
        auto frame = view->EditedSettings() == s ? view->CurrentFrame() : Redraw(view, s);
        ASSERT_TRUE(frame);
        const AnalogGeometry g = MakeAnalogGeometry(side, side);
        // 15:30:45: the second hand points left along the centre row.
        const Point mid = ClockPoint(g.center, 0.5 * g.secondLength, ClockHandAngles(15, 30, 45).second);
        const int x = int(std::lround(mid.x));
        double coverage = 0;
        for (int y = int(mid.y) - 5; y <= int(mid.y) + 5; ++y)
            coverage += qRed(frame->image.pixel(x, y)) / 125.0;
        EXPECT_NEAR(coverage, g.secondWidth, 0.35) << "pixels across the hand";
    }
}

TEST_F(ClockViewTest, ColourSwatchClicksChooseAndCancelKeeps)
{
    ViewClock view;
    auto* page = view.GetOwnPage();
    ASSERT_TRUE(page);
    view.InitPropertyPage(*page);
    QColor answer(0x12, 0x34, 0x56);
    int asked = 0;
    ViewPropertyPage::SetColorChooser([&](QWidget*, const QColor&) {
        ++asked;
        return answer;
    });
    struct Case {
        int id;
        uint32_t ClockSettings::*field;
    } cases[] = {{ViewClockPP::kForegroundId, &ClockSettings::foregroundColor},
                 {ViewClockPP::kBackgroundId, &ClockSettings::backgroundColor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const uint32_t before = view.EditedSettings().*c.field;
        auto* swatch = page->Control<ColorButton>(c.id);
        ASSERT_TRUE(swatch);
        // Cancel: nothing changes.
        answer = QColor();
        QTest::mouseClick(swatch, Qt::LeftButton);
        ASSERT_TRUE(view.ApplyPropertyPage(*page));
        EXPECT_EQ(view.EditedSettings().*c.field, before);
        // A colour: the swatch takes it and Apply stores it as 0x00BBGGRR.
        answer = QColor(0x12, 0x34, 0x56);
        QTest::mouseClick(swatch, Qt::LeftButton);
        EXPECT_EQ(swatch->GetColor(), 0x563412u);
        ASSERT_TRUE(view.ApplyPropertyPage(*page));
        EXPECT_EQ(view.EditedSettings().*c.field, 0x563412u);
    }
    EXPECT_EQ(asked, 4);
    ViewPropertyPage::SetColorChooser(nullptr);
}

TEST_F(ClockViewTest, GermanLocaleTakesTheWidestGermanNames)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QtDateTimeFormatter formatter(german);
    SetDateTimeFormatter(&formatter);
    // Width = characters: "September" is the longest German month,
    // "Donnerstag" the longest weekday.
    auto width = [](const std::string& s) { return std::optional<double>(QString::fromStdString(s).size()); };
    const SystemTime month = WidestDateOfYear(2014, "MMMM", width);
    EXPECT_EQ(month.month, 9);
    std::string text;
    ASSERT_TRUE(FormatDatePicture(WidestDateOfYear(2014, "dddd", width), "dddd", text));
    EXPECT_EQ(text, "Donnerstag");
    ASSERT_TRUE(FormatDatePicture(MakeSystemTime(2014, 3, 23), "dddd, d. MMMM yyyy", text));
    EXPECT_EQ(QString::fromStdString(text), QStringLiteral("Sonntag, 23. M\u00e4rz 2014"));

    SetDateTimeFormatter(nullptr);
}
