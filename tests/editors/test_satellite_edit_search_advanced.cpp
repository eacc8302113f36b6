// The satellite editor's "Advanced Search" page through the real evaluator
// beside the program: expressions over "s" select and order rows, expression
// errors are logged once, the property choice inserts names, hostile
// expressions end at the evaluator's limits without touching the program,
// malformed replies and a missing evaluator end the search with a warning,
// and Cancel stops a slow search while the user-interface thread runs on.

#include "satellite_edit_support.h"

#include "editors/satellites/SatelliteEdit.h"
#include "editors/satellites/SatelliteEditSearchAdvanced.h"
#include "model/core/StringTable.h"
#include "model/objects/SatelliteCatalog.h"
#include "script/ScriptEvaluatorCheck.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

using namespace satedit;

struct Orbit {
    uint32_t number;
    const char* name;
    const char* designator;
    double inclination;
};

// Three inclinations lie below 90 and three above, so "s.inclination > 90" must pick exactly
// 40004, 43013 and 50001. The odd numbers 5, 43013 and 50001 are what "s.identifier % 2" must
// pick.
const Orbit kOrbits[] = {
    {5, "VANGUARD 1", "1958-002B", 34.2},     {40, "ECHO", "1960-009A", 47.2},
    {25544, "ISS (ZARYA)", "1998-067A", 51.6}, {40004, "SUN-SYNC", "2014-004A", 98.2},
    {43013, "NOAA 20", "2017-073A", 98.7},     {50001, "RETRO", "2021-001A", 140.0},
};

// Builds the satellite from an XML entry, so that it gets orbital elements for the evaluator to
// read; only the inclination differs between orbits. Name and designator go in unescaped and must
// not contain quotes, ampersands or angle brackets. False when the entry does not parse, no
// satellite results or the catalogue does not take it.
bool AddOrbit(SatelliteCatalog& catalog, const Orbit& orbit)
{
    char entry[512];
    std::snprintf(entry, sizeof entry,
                  "<ID%u VRSN=\"0\" NAME=\"%s\" OMM=\"%s,2024-01-01T12:00:00.000000,14.5,0.001,%.1f,10,20,30,999,"
                  "100,0.0001,0.00001,0\"/>",
                  orbit.number, orbit.name, orbit.designator, orbit.inclination);
    pugi::xml_document document;
    if (!document.load_string(entry))
        return false;
    Satellite* made = Satellite::CreateFromXml(catalog.GetRegistry(), document.first_child());
    return made && catalog.SetAt(orbit.number, made);
}

// The resident memory of this process in kB, from a line such as "VmRSS:   51234 kB": substr(6)
// drops the label, and stol skips the blanks and stops at the unit. Where there is no such line
// the result is 0.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

class AdvancedSearchPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The evaluator's path is one setting for the whole program, not for a page. It must take
        // effect on a page that exists already: two tests change it after SetUp.
        SetScriptEvaluatorPath(QStringLiteral(SKYVANE_SCRIPTEVAL));
        for (const Orbit& orbit : kOrbits)
            ASSERT_TRUE(AddOrbit(catalog_, orbit));
        MakePage();
    }
    // Resets the shared path, so that a fake or missing evaluator does not carry over to the next
    // test.
    void TearDown() override { SetScriptEvaluatorPath(QString()); }
    // Makes the page afresh over the catalogue as it now is; a test that adds satellites calls it
    // again. The memory limit, 512 shifted left by 20, is 536870912 bytes or 512 MiB, computed in
    // 64 bits.
    void MakePage()
    {
        page_ = std::make_unique<SatelliteEditSearchAdvanced>(SatelliteListSources{&catalog_, nullptr, nullptr},
                                                              ObjectListLaunchers{}, nullptr);
        page_->resize(600, 400);
        // The program's time limit: the evaluator's first answer includes its
        // start (the kernels), which a busy machine slows.
        page_->SetLimits(SatelliteEditSearchAdvanced::kDefaultTimeLimitMs, qint64{512} << 20);
    }

    SatelliteSearchList* List() const { return page_->List(); }
    std::vector<uint32_t> Order() const { return RowNumbers(*List()); }
    std::set<uint32_t> Selected() const { return SelectedNumbers(*List()); }
    // Types the expression, clicks Search and waits for the end.
    bool SearchFor(const QString& expression, int timeoutMs = 20000)
    {
        // Watching starts before the click, so that a search that ends within the click is not
        // missed.
        QSignalSpy ended(page_.get(), &SatelliteEditSearchAdvanced::searchEnded);
        page_->ExpressionField()->setText(expression);
        QTest::mouseClick(page_->SearchButton(), Qt::LeftButton);
        // wait() sees only signals still to come, so the ones already recorded are asked for
        // first. False means that the search did not end in time.
        return !ended.isEmpty() || ended.wait(timeoutMs);
    }

    SatelliteCatalog catalog_;
    std::unique_ptr<SatelliteEditSearchAdvanced> page_;
};

TEST_F(AdvancedSearchPage, RetrogradeSatellitesAreSelectedAndSortedFirstUntilAHeaderClick)
{
    ReportRecorder reports;
    ASSERT_TRUE(SearchFor(QStringLiteral("s.inclination > 90")));
    EXPECT_EQ(Selected(), (std::set<uint32_t>{40004, 43013, 50001}));
    const std::vector<uint32_t> order = Order();
    EXPECT_EQ(std::set<uint32_t>(order.begin(), order.begin() + 3), (std::set<uint32_t>{40004, 43013, 50001}));
    EXPECT_TRUE(reports.Texts().empty());
    List()->header()->sectionClicked(1);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{5, 40, 25544, 40004, 43013, 50001}));
}

TEST_F(AdvancedSearchPage, NumbersSelectWhereTheyAreNotZero)
{
    ASSERT_TRUE(SearchFor(QStringLiteral("s.identifier % 2")));
    EXPECT_EQ(Selected(), (std::set<uint32_t>{5, 43013, 50001}));
    // Enter in the field searches too.
    QSignalSpy ended(page_.get(), &SatelliteEditSearchAdvanced::searchEnded);
    page_->ExpressionField()->setText(QStringLiteral("s.identifier == 40"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // True says only that the key was taken; the evaluator answers later, so the test waits for
    // the end before it reads the selection.
    EXPECT_TRUE(page_->PreTranslateMessage(page_->ExpressionField(), &enter));
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(Selected(), (std::set<uint32_t>{40}));
}

TEST_F(AdvancedSearchPage, ExpressionErrorsAreLoggedOnceAndChangeNoRow)
{
    ASSERT_TRUE(SearchFor(QStringLiteral("s.inclination > 90")));
    const std::set<uint32_t> before = Selected();
    // s.name evaluates without an error but gives undefined, which has its own message; the syntax
    // error and the thrown values share the other one.
    const struct {
        const char* expression;
        std::string text;
    } cases[] = {
        {"s.name", LoadStringText(IDS_SCRIPT_UNDEFINED_ERROR)},
        {"s.inclination >", std::string(LoadStringText(IDS_SCRIPT_PARSE_ERROR))},
        // A thrown value is an error whatever it is, never an answer.
        {"throw true", std::string(LoadStringText(IDS_SCRIPT_PARSE_ERROR))},
        {"throw 1", std::string(LoadStringText(IDS_SCRIPT_PARSE_ERROR))},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so the one report counted below is this search's own,
        // although six rows were to be evaluated.
        ReportRecorder reports;
        ASSERT_TRUE(SearchFor(QString::fromLatin1(c.expression))) << c.expression;
        const std::vector<std::string> texts = reports.Texts();
        ASSERT_EQ(texts.size(), 1u) << c.expression;
        EXPECT_EQ(texts[0].rfind(c.text, 0), 0u) << texts[0];
        EXPECT_EQ(Selected(), before) << c.expression;
    }
    ReportRecorder reports;
    ASSERT_TRUE(SearchFor(QStringLiteral("s.inclination >")));
    EXPECT_TRUE(reports.Holds(" [s.inclination >]"));
}

TEST_F(AdvancedSearchPage, ThePropertyChoiceInsertsTheNameUndoably)
{
    QComboBox* choice = page_->PropertyChoice();
    ASSERT_EQ(choice->count(), 45);
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_TRUE(choice->itemText(0).startsWith(QStringLiteral("age [")));
    const int apogee = choice->findText(QStringLiteral("apogee"), Qt::MatchStartsWith);
    ASSERT_GE(apogee, 0);
    QLineEdit* field = page_->ExpressionField();
    // The insertion supplies the blanks: one after the name and, where text stands before the
    // cursor without one, another in front of it. An empty field gets no leading blank.
    const struct {
        QString before;
        QString after;
    } cases[] = {
        {QString(), QStringLiteral("s.apogee ")},
        {QStringLiteral("s.perigee < 600 &&"), QStringLiteral("s.perigee < 600 && s.apogee ")},
    };
    for (const auto& c : cases) {
        field->setText(c.before);
        field->setCursorPosition(int(c.before.size()));
        choice->setCurrentIndex(apogee);
        // setCurrentIndex does not emit activated, which stands for a choice by the user, so the
        // test emits it.
        emit choice->activated(apogee);
        EXPECT_EQ(field->text(), c.after);
        // setText cleared the undo history, so this single step can only take back the insertion,
        // and must take back all of it.
        field->undo();
        EXPECT_EQ(field->text(), c.before);
    }
}

TEST_F(AdvancedSearchPage, HostileExpressionsEndAtTheLimitsAndTheNextSearchWorks)
{
    // Messages with a placeholder are compared up to the first '%'. A text without one is returned
    // whole, since find then gives npos.
    const auto lead = [](int id) {
        const std::string text = LoadStringText(id);
        return text.substr(0, text.find('%'));
    };
    const std::string time = lead(IDS_SCRIPT_STOPPED_TIME);
    const std::string memory = lead(IDS_SCRIPT_STOPPED_MEMORY);
    const std::string parse = LoadStringText(IDS_SCRIPT_PARSE_ERROR);
    // Whichever limit a growing expression meets first may stop it.
    const struct {
        const char* expression;
        std::vector<std::string> causes;
    } cases[] = {
        {"while (true) {}", {time}},
        {"(function f() { for (;;) {} })()", {time}},
        {"'x'.repeat(2**30)", {memory}},
        {"new Array(1e9).fill(0)", {memory, time}},
        {"var a = []; for (;;) a.push(new Array(1e6).fill(1))", {memory, time}},
        {"(function r() { return r() + 1; })()", {parse, memory}},
        {"JSON.stringify(new Array(1e8).fill('aaaa'))", {memory, time}},
    };
    const long startKb = ResidentKb();
    for (const auto& c : cases) {
        ReportRecorder reports;
        ASSERT_TRUE(SearchFor(QString::fromLatin1(c.expression), 60000)) << c.expression;
        EXPECT_FALSE(page_->IsSearching());
        ASSERT_EQ(reports.Texts().size(), 1u) << c.expression;
        const std::string text = reports.Texts()[0];
        const bool named = std::any_of(c.causes.begin(), c.causes.end(),
                                       [&](const std::string& cause) { return text.rfind(cause, 0) == 0; });
        EXPECT_TRUE(named) << c.expression << ": " << text;
        if (text.rfind(parse, 0) != 0) {
            EXPECT_NE(text.find(c.expression), std::string::npos) << "the warning names the expression";
        }
        // A plain search after each hostile one shows that the same page can go on working.
        ASSERT_TRUE(SearchFor(QStringLiteral("s.inclination > 90")));
        EXPECT_EQ(Selected(), (std::set<uint32_t>{40004, 43013, 50001})) << c.expression;
    }
    // The figures are in kB, so this is 16 MiB, far less than the growing expressions ask for:
    // what they allocate must stay out of this process.
    EXPECT_LT(ResidentKb() - startKb, 16 * 1024) << "the program's own memory stays put";
}

TEST_F(AdvancedSearchPage, MalformedRepliesEndTheSearchWithAWarning)
{
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("fake-eval"));
    {
        // The block closes the file before it is run: the script must be written out in full, and
        // Linux does not execute a file that is still open for writing.
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A zero-length frame, then silence until killed.
        file.write("#!/bin/sh\nprintf '\\000\\000\\000\\000'\nexec cat >/dev/null\n");
    }
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetScriptEvaluatorPath(fake);
    ReportRecorder reports;
    ASSERT_TRUE(SearchFor(QStringLiteral("s.inclination > 90")));
    const std::string reply = LoadStringText(IDS_SCRIPT_STOPPED_REPLY);
    EXPECT_TRUE(reports.Holds(reply.substr(0, reply.find('%'))));
    EXPECT_FALSE(page_->IsSearching());
}

TEST_F(AdvancedSearchPage, CancelStopsASlowSearchAndTheInterfaceKeepsRunning)
{
    for (uint32_t n = 0; n < 2000; ++n) {
        const std::string name = "SLOW " + std::to_string(n);
        char designator[16];
        std::snprintf(designator, sizeof designator, "2022-%03uA", n % 1000 + 1);
        ASSERT_TRUE(AddOrbit(catalog_, {60000 + n, name.c_str(), designator, 60.0}));
    }
    MakePage();
    int ticks = 0;
    // The ticker runs on the interface thread, so it counts only while the event loop is being
    // served; a search that blocked the thread would stop it.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QSignalSpy ended(page_.get(), &SatelliteEditSearchAdvanced::searchEnded);
    // Each row is kept busy for 50 ms, so 2006 rows one after another would take about 100 seconds
    // and cannot be done within the 20 seconds waited below.
    page_->ExpressionField()->setText(
        QStringLiteral("(function () { var t = Date.now(); while (Date.now() - t < 50) {} return true; })()"));
    QTest::mouseClick(page_->SearchButton(), Qt::LeftButton);
    ASSERT_TRUE(page_->IsSearching());
    // The answers come one by one, counted by the progress bar, while the
    // timer keeps firing; the search is far from done when they are there
    // (each row takes 50 ms). The list takes the answers when the search ends.
    const auto answered = [&] { return page_->Progress()->value(); };
    const bool running = QTest::qWaitFor(
        [&] { return answered() > 5 && ticks > 20 && page_->CancelButton()->isVisibleTo(page_.get()); }, 20000);
    EXPECT_TRUE(page_->CancelButton()->isVisibleTo(page_.get())) << "the progress shows after half a second";
    EXPECT_GT(ticks, 20) << "the timer fires while the search runs";
    ASSERT_TRUE(running) << "rows answered: " << answered();
    ASSERT_TRUE(page_->IsSearching());
    ReportRecorder reports;
    QTest::mouseClick(page_->CancelButton(), Qt::LeftButton);
    // No waiting here: Cancel must have ended the search, with one signal, by the time the click
    // returns.
    EXPECT_FALSE(page_->IsSearching());
    ASSERT_EQ(ended.size(), 1);
    const std::size_t matched = Selected().size();
    // The expression is true for any row, so the selection shows how many rows had been answered:
    // more than the 5 waited for, fewer than all 2006.
    EXPECT_GT(matched, 5u);
    EXPECT_LT(matched, catalog_.GetCount()) << "answered rows keep their outcome, no more";
    const std::string cancelled = LoadStringText(IDS_SCRIPT_STOPPED_CANCELLED);
    EXPECT_TRUE(reports.Holds(cancelled.substr(0, cancelled.find('%'))));
    // 200 ms would be time enough for about four more rows at 50 ms each.
    QTest::qWait(200);
    EXPECT_EQ(Selected().size(), matched) << "nothing arrives after Cancel";
}

TEST_F(AdvancedSearchPage, AMissingEvaluatorGreysThePage)
{
    SetScriptEvaluatorPath(QStringLiteral("/nonexistent/skyvane-scripteval"));
    ReportRecorder reports;
    // A search that cannot start must still signal its end, or SearchFor would time out here.
    ASSERT_TRUE(SearchFor(QStringLiteral("s.inclination > 90")));
    EXPECT_TRUE(reports.Holds(LoadStringText(IDS_SCRIPT_ENGINE_FAILED)));
    EXPECT_FALSE(page_->List()->isEnabled());
    EXPECT_FALSE(page_->ExpressionField()->isEnabled());
    EXPECT_FALSE(page_->SearchButton()->isEnabled());
    EXPECT_FALSE(page_->PropertyChoice()->isEnabled());
}

} // namespace
