// The view text commands: every keyword through ExecuteCommand, the replies
// of the computing commands against the engine's own answers, and bad input.

#include "sheet_test_support.h"
#include "worker_test_support.h"
#include "slow_satellite.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/elements/TwoLineElements.h"
#include "model/observers/Observer.h"
#include "model/search/PassSearch.h"
#include "views/framework/ViewTextCommands.h"
#include "views/framework/time/ViewTimeControls.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <mutex>
#include <string>

namespace sheettest {
namespace {

constexpr double kViewDate = 2454730.0; // a day after the element epoch
// Must equal the number in both element lines parsed by SetUp; the satellite is stored and looked
// up under it.
constexpr uint32_t kIss = 25544;

// Builds its views directly, without a workspace or frames around them. The views live in views_
// until TearDown, and a test may make several, all sharing services_ and therefore one count of
// document marks.
class TextCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker_test::FillCatalog(services_.satellites, 1, 30);
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                         "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                         elements, parsed));
        // The elements are parsed first because the satellite is created from them. Its name is
        // what the commands match, so "ISS (ZARYA)" recurs throughout the tests.
        Satellite* iss = Satellite::CreateFromElements(services_.satellites.GetRegistry(), kIss, "ISS (ZARYA)",
                                                       elements, false);
        ASSERT_TRUE(services_.satellites.SetAt(kIss, iss));
        SetViewServices(&services_);
        // AddObserver below passes the same id, 7, as a literal; the two have to agree.
        observer_ = Observer::Create(services_.observers, 7, "Graz", Position(15.49, 47.07, 400.0));
        ASSERT_NE(observer_, nullptr);
    }
    // Destroying a view can leave a refusal waiting in the event loop. Drain delivers it while the
    // services are still installed, and only then are they taken away.
    void TearDown() override
    {
        views_.clear();
        Drain();
        SetViewServices(nullptr);
    }

    // Takes longitude before latitude, in degrees, and the altitude in metres, the order in which
    // GET_CENTER replies.
    static GeodeticPosition Position(double longitudeDeg, double latitudeDeg, double altitudeM)
    {
        GeodeticPosition position;
        position.SetLongitudeDeg(longitudeDeg);
        position.SetLatitudeDeg(latitudeDeg);
        position.SetAltitude(altitudeM);
        return position;
    }

    // A paused view centred on Graz at the test date, showing the ISS and
    // satellite 5.
    SheetView* MakeView(int32_t kinds = 15)
    {
        views_.push_back(std::make_unique<SheetView>(kinds));
        SheetView* view = views_.back().get();
        // Pausing at a fixed date makes the replies repeatable: JD_UPDATED and every search
        // without a date use it.
        view->Time().SetPaused(true, kViewDate);
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(15.49, 47.07, 400.0);
            Satellite* satellite = nullptr;
            // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning
            // void.
            EXPECT_TRUE(services_.satellites.Lookup(kIss, satellite));
            view->GetSatelliteGroup().AddSatellite(kIss, satellite);
            EXPECT_TRUE(services_.satellites.Lookup(5, satellite));
            view->GetSatelliteGroup().AddSatellite(5, satellite);
        }
        // Committed after the inner block has released the group lock, so the edited centre and
        // the two satellites are in use before a command runs.
        view->Commit();
        return view;
    }

    // Always adds under id 7. The loop then copies each instance's style, changes only its display
    // flag and writes it back, so the other style values stay as they were.
    static void AddObserver(SheetView* view, Observer* observer, bool display)
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->GetObserverGroup().AddObserver(7, observer);
        view->GetObserverGroup().ForEach([display](uint32_t, ObserverInstance& instance) {
            ObserverInstance::Style style = instance.GetStyle();
            style.display = display;
            instance.SetStyle(style);
        });
    }

    // A slow satellite in the catalogue and in the view.
    satellite_test::SlowSatellite* AddSlowSatellite(SheetView* view, uint32_t number)
    {
        // Uses the ISS's elements, so the slow satellite has passes over the same centre; only its
        // number and its behaviour during a search differ. The returned pointer lets a test hold
        // and release that search.
        auto* slow =
            new satellite_test::SlowSatellite(services_.satellites.GetRegistry(), number, Iss()->GetElements());
        EXPECT_TRUE(services_.satellites.SetAt(number, slow));
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->GetSatelliteGroup().AddSatellite(number, slow);
        }
        view->Commit();
        return slow;
    }

    Satellite* Iss()
    {
        Satellite* satellite = nullptr;
        services_.satellites.Lookup(kIss, satellite);
        return satellite;
    }

    // The reply starts as "unchanged" so that a refusal has to empty it actively. Every refused
    // command that goes through here is checked for that, even if the caller ignores the reply.
    static bool Run(ViewBase* view, const QString& command, QString* reply = nullptr)
    {
        QString answer = QStringLiteral("unchanged");
        const bool done = view->ExecuteCommand(command, answer);
        if (!done) {
            EXPECT_TRUE(answer.isEmpty()) << command.toStdString() << " left " << answer.toStdString();
        }
        if (reply)
            *reply = answer;
        return done;
    }

    viewtest::TestServices services_;
    Observer* observer_ = nullptr;
    std::vector<std::unique_ptr<SheetView>> views_;
};

TEST_F(TextCommands, EveryKeywordAnswersAsItsTableSays)
{
    struct Case {
        const char* command;
        bool done;
        const char* reply; // null: not compared
    };
    // The rows run in order on one view and build on each other. Satellite 7 is added once and
    // refused the second time; 8 is added, deleted and added again as "8.0". GET_CENTER stands
    // before the first centre command because it expects the position given by MakeView. Numbers
    // end at 4194303, one below 2 to the power of 22. Deleting a valid number that is not shown
    // still answers OK, while satellite 6, in the catalogue but not in the view, cannot be the
    // centre.
    const Case cases[] = {
        {"REFRESH", true, ""},
        {"refresh", true, ""},
        {"  Refresh  ", true, ""},
        {"JD_UPDATED", true, "2454730.000000"},
        {"GET_TIME_OFFSET_SECONDS", true, "0.00"},
        {"RESET_TIME_OFFSET_SECONDS", true, ""},
        {"GET_CENTER", true, "15.490000|47.070000|400.000000"},
        {"ADD_SATELLITE|7", true, "OK"},
        {"add_satellite| 8 ", true, "OK"},
        {"ADD_SATELLITE|7", false, nullptr},
        {"ADD_SATELLITE|999", false, nullptr},
        {"ADD_SATELLITE|0", false, nullptr},
        {"ADD_SATELLITE|4194304", false, nullptr},
        {"ADD_SATELLITE|abc", false, nullptr},
        {"DELETE_SATELLITE|8", true, "OK"},
        // Digits only, as every number that picks an object; a zero
        // fraction is still the whole number.
        {"ADD_SATELLITE|+8", false, nullptr},
        {"ADD_SATELLITE|8E0", false, nullptr},
        {"ADD_SATELLITE|8.5", false, nullptr},
        {"ADD_SATELLITE|8abc", false, nullptr},
        {"ADD_SATELLITE|8.0", true, "OK"},
        {"DELETE_SATELLITE|8.00", true, "OK"},
        {"DELETE_SATELLITE|+7", false, nullptr},
        {"DELETE_SATELLITE|29", true, "OK"},
        {"DELETE_SATELLITE|4194303", true, "OK"},
        {"DELETE_SATELLITE|4194304", false, nullptr},
        {"DELETE_SATELLITE|0", false, nullptr},
        {"CENTER_COORDINATES|-360|90", true, "OK"},
        {"CENTER_COORDINATES|360|-90", true, "OK"},
        {"CENTER_COORDINATES| 12.5 | 45 ", true, "OK"},
        {"CENTER_COORDINATES|-360.001|0", false, nullptr},
        {"CENTER_COORDINATES|0|90.5", false, nullptr},
        {"CENTER_COORDINATES|10", false, nullptr},
        {"CENTER_COORDINATES", false, nullptr},
        {"CENTER_COORDINATES|nan|0", false, nullptr},
        {"CENTER_COORDINATES|0|inf", false, nullptr},
        {"CENTER_COORDINATES|1e999|0", false, nullptr},
        {"CENTER_COORDINATES|east|north", false, nullptr},
        {"CENTER_SATELLITE|ISS (ZARYA)", true, "OK"},
        {"CENTER_SATELLITE|sat 5", true, "OK"},
        {"CENTER_SATELLITE|25544", true, "OK"},
        {"CENTER_SATELLITE|1998-067a", true, "OK"},
        {"CENTER_SATELLITE|SAT 6", false, nullptr},
        {"CENTER_SATELLITE|", false, nullptr},
        {"CENTER_OBSERVER|graz", true, "OK"},
        {"CENTER_OBSERVER|Vienna", false, nullptr},
        {"ORBITNUMBER|SAT 6", false, nullptr},
        {"POSITION|", false, nullptr},
        {"LON_LAT_ALT|ISS (ZARYA)|2439999.999", false, nullptr},
        {"LON_LAT_ALT|ISS (ZARYA)|2500000.001", false, nullptr},
        {"LON_LAT_ALT|ISS (ZARYA)|nan", false, nullptr},
        {"LON_LAT_ALT|ISS (ZARYA)|inf", false, nullptr},
        {"LON_LAT_ALT|ISS (ZARYA)|1e999", false, nullptr},
        {"LON_LAT_ALT|ISS (ZARYA)|", false, nullptr},
        {"AOSLOS|ISS (ZARYA)|nan", false, nullptr},
        {"AOSLOS|ISS (ZARYA)|inf", false, nullptr},
        {"AOSLOS_ORBITNUMBER|ISS (ZARYA)|1e999", false, nullptr},
        {"SET_TIME_OFFSET_SECONDS|nan", false, nullptr},
        {"SET_TIME_OFFSET_SECONDS|inf", false, nullptr},
        {"SET_TIME_OFFSET_SECONDS|-1e999", false, nullptr},
        {"SET_TIME_OFFSET_SECONDS", false, nullptr},
        {"UNKNOWN", false, nullptr},
        {"", false, nullptr},
        {"|", false, nullptr},
    };
    SheetView* view = MakeView();
    // CENTER_OBSERVER takes displayed observers only, so the row for "graz" needs this one
    // visible.
    AddObserver(view, observer_, true);
    for (const Case& c : cases) {
        QString reply;
        EXPECT_EQ(Run(view, QString::fromUtf8(c.command), &reply), c.done) << c.command;
        // Replies are compared for successful commands only; Run has already checked that a
        // refusal leaves none.
        if (c.reply && c.done) {
            EXPECT_EQ(reply, QString::fromUtf8(c.reply)) << c.command;
        }
    }
}

TEST_F(TextCommands, AddSatelliteAddsOnceAndPostsTheAddition)
{
    SheetView* view = MakeView();
    // Read after MakeView, so only the marks made by the commands are counted.
    const int modifiedBefore = services_.modified;
    EXPECT_TRUE(Run(view, QStringLiteral("ADD_SATELLITE|12")));
    EXPECT_FALSE(Run(view, QStringLiteral("ADD_SATELLITE|12")));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_TRUE(view->GetSatelliteGroup().Contains(12));
    }
    // Two commands, one mark: the refused repetition changed nothing.
    EXPECT_EQ(services_.modified - modifiedBefore, 1);
    EXPECT_GE(view->Satellites()->refreshes, 1);
    // A view that takes no more satellites.
    view->Restate([](ViewCapabilities& c) { c.acceptsSatellites = false; });
    // Satellite 13 is in the catalogue and not yet in the view, so only the withdrawn capability
    // can cause this refusal.
    EXPECT_FALSE(Run(view, QStringLiteral("ADD_SATELLITE|13")));
    // Deleting does not ask.
    EXPECT_TRUE(Run(view, QStringLiteral("DELETE_SATELLITE|12")));
    // Taken after the last command and held to the end of the test, so no command runs while the
    // test holds the group lock.
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_FALSE(view->GetSatelliteGroup().Contains(12));
}

// Every command that changes what the document saves (the satellites, the
// centre, the time offset) marks it modified, once, so that the close asks
// about it; one that changes nothing, or only reads, marks nothing. Pins the
// fault where DELETE_SATELLITE answered OK and the change was lost at the
// end without a question (the centre and offset commands the same while the
// view's property sheet was not open).
TEST_F(TextCommands, EveryCommandThatChangesTheDocumentMarksItModified)
{
    struct Case {
        const char* before; // run first, its marks not counted (null: none)
        const char* command;
        int marks;
    };
    // MakeView shows 25544 and 5, which explains the refused addition and the two deletions that
    // count. "SAT 5" and "5" name the same satellite, so the second centre command finds its
    // centre already set and marks nothing. The same holds for "Graz" and "graz".
    const Case cases[] = {
        {nullptr, "ADD_SATELLITE|12", 1},
        {nullptr, "ADD_SATELLITE|25544", 0}, // shown already: refused
        {nullptr, "DELETE_SATELLITE|5", 1},
        {nullptr, "delete_satellite| 25544 ", 1},
        {nullptr, "DELETE_SATELLITE|12", 0}, // not shown: OK, nothing changed
        {nullptr, "CENTER_COORDINATES|10|20", 1},
        {"CENTER_COORDINATES|10|20", "CENTER_COORDINATES|10|20", 0},
        {nullptr, "CENTER_SATELLITE|SAT 5", 1},
        {"CENTER_SATELLITE|SAT 5", "CENTER_SATELLITE|5", 0},
        {nullptr, "CENTER_OBSERVER|Graz", 1},
        {"CENTER_OBSERVER|Graz", "CENTER_OBSERVER|graz", 0},
        {nullptr, "SET_TIME_OFFSET_SECONDS|5", 1},
        {"SET_TIME_OFFSET_SECONDS|5", "SET_TIME_OFFSET_SECONDS|5", 0},
        {nullptr, "SET_TIME_OFFSET_SECONDS|0", 0},
        {"SET_TIME_OFFSET_SECONDS|5", "RESET_TIME_OFFSET_SECONDS", 1},
        {nullptr, "RESET_TIME_OFFSET_SECONDS", 0},
        {nullptr, "GET_CENTER", 0},
        {nullptr, "GET_TIME_OFFSET_SECONDS", 0},
        {nullptr, "JD_UPDATED", 0},
        {nullptr, "REFRESH", 0},
        {nullptr, "POSITION|ISS (ZARYA)", 0},
        {nullptr, "RANGE|ISS (ZARYA)", 0},
        {nullptr, "LON_LAT_ALT|ISS (ZARYA)", 0},
        {nullptr, "ORBITNUMBER|ISS (ZARYA)", 0},
        {nullptr, "AOSLOS|ISS (ZARYA)", 0},
        {nullptr, "AOSLOS_ORBITNUMBER|ISS (ZARYA)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new view for every row, so satellites, centre and offset start alike and a row cannot
        // depend on the one before it.
        SheetView* view = MakeView();
        AddObserver(view, observer_, true);
        if (c.before) {
            ASSERT_TRUE(Run(view, QString::fromUtf8(c.before)));
        }
        // Read after the preparing command, whose own mark must not count. The counter runs on
        // through all rows, so only the difference is compared.
        const int before = services_.modified;
        // The result is not checked: the table contains a refused command, which has to leave the
        // document unmarked too.
        Run(view, QString::fromUtf8(c.command));
        EXPECT_EQ(services_.modified - before, c.marks);
    }
}

TEST_F(TextCommands, CenterCommandsNeedTheirKind)
{
    struct Case {
        int32_t kinds;
        const char* command;
        bool done;
    };
    // The kinds are bits: 1 allows a satellite as centre, 2 an observer and 4 coordinates. Thus 11
    // is 15 without 4, 14 lacks 1 and 13 lacks 2, and each command fails exactly where its own bit
    // is missing. The values 1 and 2 alone show that no other bit is needed.
    const Case cases[] = {
        {15, "CENTER_COORDINATES|-360|90", true}, {11, "CENTER_COORDINATES|-360|90", false},
        {14, "CENTER_SATELLITE|SAT 5", false},    {1, "CENTER_SATELLITE|SAT 5", true},
        {13, "CENTER_OBSERVER|Graz", false},      {2, "CENTER_OBSERVER|Graz", true},
    };
    for (const Case& c : cases) {
        SheetView* view = MakeView(c.kinds);
        AddObserver(view, observer_, true);
        EXPECT_EQ(Run(view, QString::fromUtf8(c.command)), c.done) << c.kinds << " " << c.command;
    }
}

TEST_F(TextCommands, CenterCommandsSetTheEditedCenter)
{
    SheetView* view = MakeView();
    ASSERT_TRUE(Run(view, QStringLiteral("CENTER_COORDINATES|-360|90")));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_EQ(view->EditedCenter().GetType(), ViewCenter::kFixedPosition);
        EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLatitudeDeg(), 90.0, 1e-9);
        // The command carries no altitude, so the 400 metres of the earlier centre must not
        // survive.
        EXPECT_EQ(view->EditedCenter().GetFixedPosition().GetAltitude(), 0.0);
    }
    ASSERT_TRUE(Run(view, QStringLiteral("CENTER_SATELLITE|SAT 5")));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_EQ(view->EditedCenter().GetType(), ViewCenter::kTrackableObject);
        // A satellite centre is kept as the object's id, not as the position it has at this
        // moment.
        EXPECT_EQ(view->EditedCenter().GetObjectId(), MakeSatelliteId(5));
    }
    // A hidden observer is not taken.
    AddObserver(view, observer_, false);
    // The observer is in the view this time but not displayed, and that is enough for a refusal.
    EXPECT_FALSE(Run(view, QStringLiteral("CENTER_OBSERVER|Graz")));
}

TEST_F(TextCommands, PassAndPositionRepliesAreTheEnginesAnswers)
{
    SheetView* view = MakeView();
    Satellite* iss = Iss();
    const GeodeticPosition center = view->CenterPosition();
    // Guards the comparisons below: the expected values are worked out for this centre, so it must
    // be the committed one.
    ASSERT_NEAR(center.GetLatitudeDeg(), 47.07, 1e-9);

    PassInformation pass;
    // The expected pass comes from the same engine with the same centre and date, so the test
    // checks what the command passes in and how it formats the result, not the orbit model.
    ASSERT_TRUE(PassSearch(*iss).FindPassFrom(center, kViewDate, pass, false, nullptr));
    ASSERT_TRUE(pass.found);
    QString reply;
    // No date, date 0 and a blank date all search from the view's date.
    for (const char* command : {"AOSLOS|ISS (ZARYA)", "AOSLOS|ISS (ZARYA)|0", "aoslos| iss (zarya) | "}) {
        ASSERT_TRUE(Run(view, QString::fromUtf8(command), &reply)) << command;
        // The elevation is rounded to whole degrees. The third spelling also shows that case and
        // surrounding blanks do not matter.
        EXPECT_EQ(reply.toStdString(), StrFormat("%f|%f|%1.0f", pass.aosTime, pass.losTime, pass.culminationElevation))
            << command;
    }
    ASSERT_TRUE(Run(view, QStringLiteral("AOSLOS_ORBITNUMBER|25544"), &reply));
    // With the orbit number the elevation is at least two characters wide, so 7 would be written
    // with a leading blank. The orbit is the one at the start of the pass, not at the view's date.
    EXPECT_EQ(reply.toStdString(), StrFormat("%f|%f|%2.0f|%d", pass.aosTime, pass.losTime, pass.culminationElevation,
                                             iss->GetRevolutionNumber(pass.aosTime)));
    // A later date searches from there.
    PassInformation later;
    // 0.01 day is 14.4 minutes after the first pass has ended, so the search cannot return that
    // pass again.
    ASSERT_TRUE(PassSearch(*iss).FindPassFrom(center, pass.losTime + 0.01, later, false, nullptr));
    ASSERT_TRUE(Run(view, QString::fromStdString(StrFormat("AOSLOS|ISS (ZARYA)|%.6f", pass.losTime + 0.01)), &reply));
    EXPECT_EQ(reply.toStdString(),
              StrFormat("%f|%f|%1.0f", later.aosTime, later.losTime, later.culminationElevation));

    GeodeticPosition position;
    ASSERT_TRUE(iss->GetGeodeticPosition(2460000.5, position));
    ASSERT_TRUE(Run(view, QStringLiteral("LON_LAT_ALT|ISS (ZARYA)|2460000.5"), &reply));
    EXPECT_EQ(reply.toStdString(), StrFormat("%f|%f|%f", position.GetLongitudeDeg(), position.GetLatitudeDeg(),
                                             position.GetAltitudeKm()));
    // Overwrites the position with the one for the view's date. The look angles below are worked
    // out from it, so this step must stay before them.
    ASSERT_TRUE(iss->GetGeodeticPosition(kViewDate, position));
    ASSERT_TRUE(Run(view, QStringLiteral("LON_LAT_ALT|ISS (ZARYA)"), &reply));
    EXPECT_EQ(reply.toStdString(), StrFormat("%f|%f|%f", position.GetLongitudeDeg(), position.GetLatitudeDeg(),
                                             position.GetAltitudeKm()));

    double elevation = 0.0;
    double azimuth = 0.0;
    ComputeLookAngles(center, position, elevation, azimuth, false);
    ASSERT_TRUE(Run(view, QStringLiteral("POSITION|ISS (ZARYA)"), &reply));
    EXPECT_EQ(reply.toStdString(), StrFormat("%f|%f", elevation, azimuth));

    RangeInformation range;
    ASSERT_TRUE(iss->GetRangeRate(kViewDate, center, range));
    ASSERT_TRUE(Run(view, QStringLiteral("RANGE|ISS (ZARYA)"), &reply));
    EXPECT_EQ(reply.toStdString(), StrFormat("%f|%f", range.rangeKm, range.rangeRateKmPerSec));

    ASSERT_TRUE(Run(view, QStringLiteral("ORBITNUMBER|ISS (ZARYA)"), &reply));
    EXPECT_EQ(reply.toStdString(), StrFormat("%d", iss->GetRevolutionNumber(kViewDate)));
}

// AOSLOS answered later: the search runs off the event loop and outside the
// view's settings lock, a timer keeps firing on time, and the answer is the
// engine's; other commands answer at once.
TEST_F(TextCommands, PassCommandsAnswerLaterWhileTheEventLoopTurns)
{
    SheetView* view = MakeView();
    satellite_test::SlowSatellite* slow = AddSlowSatellite(view, 77);
    // Tells the slow satellite which lock to examine during a search; lockFree reports what it
    // found.
    slow->lock = &view->HandOver().SettingsLock();

    bool immediate = false;
    QString immediateReply;
    // This command needs no search, so its callback runs inside the call and the two locals can be
    // checked on the next lines.
    ViewTextCommands::ExecuteLater(*view, QStringLiteral("JD_UPDATED"), [&](bool ok, const QString& reply) {
        immediate = ok;
        immediateReply = reply;
    });
    EXPECT_TRUE(immediate) << "answered before ExecuteLater returned";
    EXPECT_EQ(immediateReply, QStringLiteral("2454730.000000"));

    QTimer timer;
    QElapsedTimer clock;
    qint64 maxGapMs = 0;
    int firings = 0;
    // The first firing only starts the clock. Each later one measures the time since the firing
    // before it, so maxGapMs ends as the longest pause of the event loop.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (clock.isValid())
            maxGapMs = std::max(maxGapMs, clock.restart());
        else
            clock.start();
        ++firings;
    });
    timer.start(20);
    struct Case {
        const char* command;
        bool withOrbit;
    } const cases[] = {{"AOSLOS|SLOW", false}, {"AOSLOS_ORBITNUMBER|77", true}};
    for (const Case& c : cases) {
        // Set before each command, so the second search is held as well after the first was
        // released.
        slow->released = false;
        // A snapshot, because the counter runs on through both cases and the comparison search at
        // the end of the loop uses the same satellite.
        const int searches = slow->searches.load();
        int calls = 0;
        bool ok = false;
        QString reply;
        // The callback refers to variables of this loop pass, so the pass must not end normally
        // before the answer has come.
        ViewTextCommands::ExecuteLater(*view, QString::fromUtf8(c.command), [&](bool done, const QString& answer) {
            ++calls;
            ok = done;
            reply = answer;
        });
        EXPECT_EQ(calls, 0) << c.command << ": answered before the search";
        // Waits until the search has really begun; only then does holding it prove anything about
        // the loop.
        ASSERT_TRUE(PumpUntil([&] { return slow->searches.load() == searches + 1; })) << c.command;
        // The search holds for a second while the loop keeps turning; a loop
        // that waited for it would miss the timer for the whole second.
        QElapsedTimer held;
        held.start();
        // The condition looks at the time alone: events are handled for a full second while the
        // search is held.
        PumpUntil([&] { return held.elapsed() >= 1000; });
        EXPECT_EQ(calls, 0) << c.command;
        slow->released = true;
        ASSERT_TRUE(PumpUntil([&] { return calls > 0; })) << c.command;
        EXPECT_EQ(calls, 1) << c.command;
        ASSERT_TRUE(ok) << c.command;
        EXPECT_TRUE(slow->lockFree.load()) << c.command << ": the search ran under the settings lock";
        PassInformation pass;
        // Called on the test's own thread, so it has to come after released was set; before that
        // the search would hold this thread.
        ASSERT_TRUE(PassSearch(*slow).FindPassFrom(view->CenterPosition(), kViewDate, pass, false, nullptr));
        const std::string want =
            c.withOrbit ? StrFormat("%f|%f|%2.0f|%d", pass.aosTime, pass.losTime, pass.culminationElevation,
                                    slow->GetRevolutionNumber(pass.aosTime))
                        : StrFormat("%f|%f|%1.0f", pass.aosTime, pass.losTime, pass.culminationElevation);
        EXPECT_EQ(reply.toStdString(), want) << c.command;
    }
    // Two held seconds at 20 milliseconds give about 100 firings, so 50 leaves room for a slow
    // machine.
    EXPECT_GT(firings, 50);
    // A loop blocked by one held search would pause for at least 1000 milliseconds, well above
    // this limit.
    EXPECT_LT(maxGapMs, 800);

    // Refusals answer at once, with no text.
    int refusals = 0;
    // An unknown name and an unusable date are found before any search starts, so both callbacks
    // have run when the loop ends.
    for (const char* command : {"AOSLOS|NOBODY", "AOSLOS|SLOW|nan"})
        ViewTextCommands::ExecuteLater(*view, QString::fromUtf8(command), [&](bool ok, const QString& reply) {
            EXPECT_FALSE(ok) << command;
            EXPECT_TRUE(reply.isEmpty()) << command;
            ++refusals;
        });
    EXPECT_EQ(refusals, 2);
}

// A view closed while its search runs takes the answer with it: the
// command is refused once, from the event loop rather than from inside the
// view's destruction, and nothing crashes when the search ends.
TEST_F(TextCommands, PassCommandOfAClosedViewIsRefused)
{
    SheetView* view = MakeView();
    satellite_test::SlowSatellite* slow = AddSlowSatellite(view, 78);
    int calls = 0;
    // Both values start as the opposite of what is expected, so the checks at the end need a
    // callback that really set them.
    bool ok = true;
    QString reply = QStringLiteral("unchanged");
    ViewTextCommands::ExecuteLater(*view, QStringLiteral("AOSLOS|78"), [&](bool done, const QString& answer) {
        ++calls;
        ok = done;
        reply = answer;
    });
    // The view may only be closed once the search is running, or the test would cover a command
    // that had not started.
    ASSERT_TRUE(PumpUntil([&] { return slow->searches.load() == 1; }));
    // Destroys the view. The slow satellite stays in the catalogue, so the pointer to it can still
    // be used below.
    views_.clear();
    EXPECT_EQ(calls, 0) << "called while the view was being destroyed";
    // Delivers the refusal while the search is still held, so the caller does not have to wait for
    // the search to end.
    Drain();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(reply.isEmpty());
    // Released only now, so that the search can finish before the test ends and its late answer
    // has a chance to arrive.
    slow->released = true;
    QElapsedTimer wait;
    wait.start();
    // Gives a late answer 300 milliseconds to appear; a second call would raise the count above 1.
    PumpUntil([&] { return wait.elapsed() >= 300; });
    EXPECT_EQ(calls, 1) << "the search's own answer is dropped";
}

TEST_F(TextCommands, AViewWithoutSatellitesAnswersFalseToObjectCommands)
{
    SheetView* view = MakeView();
    // The ISS is still in the view's group, so each refusal comes from the withdrawn capability
    // and not from a failed lookup.
    view->Restate([](ViewCapabilities& c) { c.satellitesPage = false; });
    for (const char* command : {"POSITION|ISS (ZARYA)", "RANGE|ISS (ZARYA)", "LON_LAT_ALT|ISS (ZARYA)",
                                "AOSLOS|ISS (ZARYA)", "AOSLOS_ORBITNUMBER|ISS (ZARYA)", "ORBITNUMBER|ISS (ZARYA)",
                                "CENTER_SATELLITE|ISS (ZARYA)"})
        EXPECT_FALSE(Run(view, QString::fromUtf8(command))) << command;
}

TEST_F(TextCommands, OffsetCommandsCountInTheOffsetsUnit)
{
    SheetView* view = MakeView();
    view->Time().SetTimeOffset(0.0, ViewOffsetUnit::Minutes);
    QString reply;
    // The number is taken in the unit the offset has at that moment, whatever the keyword says:
    // with minutes set, 5 means 5 minutes, which is 5/1440 or about 0.00347 days.
    ASSERT_TRUE(Run(view, QStringLiteral("SET_TIME_OFFSET_SECONDS|5"), &reply));
    EXPECT_EQ(reply, QStringLiteral("5.00"));
    EXPECT_EQ(view->Time().TimeOffset(), 5.0);
    EXPECT_EQ(view->Time().TimeOffsetUnits(), ViewOffsetUnit::Minutes);
    EXPECT_NEAR(ViewTime::OffsetDays(view->Time().TimeOffset(), view->Time().TimeOffsetUnits()), 5.0 / 1440.0, 1e-15);
    ASSERT_TRUE(Run(view, QStringLiteral("GET_TIME_OFFSET_SECONDS"), &reply));
    EXPECT_EQ(reply, QStringLiteral("5.00"));
    ASSERT_TRUE(Run(view, QStringLiteral("set_time_offset_seconds| -2.126 "), &reply));
    // Replies are rounded to two decimals, so -2.126 reads as -2.13.
    EXPECT_EQ(reply, QStringLiteral("-2.13"));
    ASSERT_TRUE(Run(view, QStringLiteral("RESET_TIME_OFFSET_SECONDS"), &reply));
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(view->Time().TimeOffset(), 0.0);
    // A refused value keeps the offset.
    ASSERT_TRUE(Run(view, QStringLiteral("SET_TIME_OFFSET_SECONDS|3")));
    EXPECT_FALSE(Run(view, QStringLiteral("SET_TIME_OFFSET_SECONDS|nan")));
    EXPECT_EQ(view->Time().TimeOffset(), 3.0);
}

TEST_F(TextCommands, TheOwnPageFollowsAnOffsetSetByCommand)
{
    SheetView* view = MakeView();
    // Initialises the page directly, without a sheet; only an initialised page follows the view's
    // changes.
    view->Own()->Initialize();
    ASSERT_TRUE(Run(view, QStringLiteral("SET_TIME_OFFSET_SECONDS|42")));
    // The field shows the plain number, not the two decimals of the reply, and writing it is not
    // taken as a user's edit.
    EXPECT_EQ(view->Own()->Control<QLineEdit>(ViewTimeControls::kValueEditId)->text(), QStringLiteral("42"));
    EXPECT_FALSE(view->Own()->IsModified());
}

TEST_F(TextCommands, BadInputAnswersFalseWithoutACrash)
{
    SheetView* view = MakeView();
    const char* keywords[] = {"ADD_SATELLITE", "DELETE_SATELLITE", "CENTER_SATELLITE", "CENTER_OBSERVER",
                              "CENTER_COORDINATES", "AOSLOS", "AOSLOS_ORBITNUMBER", "POSITION", "RANGE",
                              "LON_LAT_ALT", "ORBITNUMBER", "SET_TIME_OFFSET_SECONDS"};
    // Each keyword is tried without an argument, with one empty argument and with several empty
    // ones, so no command may rely on a field being there or filled.
    for (const char* keyword : keywords) {
        EXPECT_FALSE(Run(view, QString::fromUtf8(keyword))) << keyword;
        EXPECT_FALSE(Run(view, QString::fromUtf8(keyword) + QStringLiteral("|"))) << keyword;
        EXPECT_FALSE(Run(view, QString::fromUtf8(keyword) + QStringLiteral("||||"))) << keyword;
    }
    EXPECT_FALSE(Run(view, QString(1024, QLatin1Char('A'))));
    EXPECT_FALSE(Run(view, QStringLiteral("POSITION|") + QString(1024, QLatin1Char('x'))));
    // Only separators: the keyword itself is empty, followed by more than a thousand empty
    // arguments.
    EXPECT_FALSE(Run(view, QString(1024, QLatin1Char('|'))));
    // fromUtf8 turns the invalid bytes into replacement characters, so the command receives a
    // valid string with a name that no satellite has. In the next line they spoil the number in
    // the same way.
    EXPECT_FALSE(Run(view, QString::fromUtf8("AOSLOS|\xff\xfe\x80|2460000")));
    EXPECT_FALSE(Run(view, QString::fromUtf8("ADD_SATELLITE|\xc3\x28")));
}

} // namespace
} // namespace sheettest
