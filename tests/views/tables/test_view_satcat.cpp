// The SATCAT box-score view in a real child frame: its rows from the view's
// copy of the global or local box score, the "All" row's colour and place in
// each order, the title's update date and subtitle, reloads after element-set
// data changes and GLOBAL changes, info tips, printing and its page.
#include "support/table_view_support.h"
#include "TestPaths.h"

#include "ui/PrivateMessages.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Messages.h"
#include "model/core/Paths.h"
#include "model/objects/ReferenceCatalogs.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/ViewSATCAT.h"
#include "views/tables/ViewSATCATPP.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <pugixml.hpp>

using namespace tabletest;

namespace {

// Box scores are seeded in references_, the registry publishes that object, and each test builds a
// ViewSATCAT whose list is read back through the table model. The view works from a copy of the
// box score, so a change to references_ shows up only after a reload. Tests that change the data
// therefore post a message or switch the source, then pump events until the expected row appears.
class SatcatViewTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        // The registry gets a bare pointer to the fixture's own catalogues. It must be set before
        // a test builds a view, because a new view already takes its paused date from the box
        // score.
        services_.satellites.GetRegistry()->references.store(&references_);
        SATCATBoxScore& global = references_.GlobalBoxScore();
        global.SetCounts("US", {3000, 1200, 4000, 9000});
        global.SetCounts("CIS", {1500, 2100, 5000, 11000});
        global.SetCounts("QQX", {1, 0, 0, 2});
        // The total is stored like an owner and not worked out by the fixture, so it has to match
        // the three rows above: 3000 + 1500 + 1 = 4501, and 9000 + 11000 + 2 = 20002. Change one
        // owner and this row must change too.
        global.SetCounts("All", {4501, 3300, 9000, 20002});
        global.SetUpdateTime(MakeSystemTime(2026, 11, 30));
        // The local score is built object by object. Two different numbers under one code give a
        // single PRC row with a total of 2, which the switch test checks.
        references_.AddToLocalBoxScore("PRC", 1, false, false);
        references_.AddToLocalBoxScore("PRC", 2, true, false);
    }
    void TearDown() override
    {
        // The base goes first, while the registry still points at references_. The pointer is
        // cleared afterwards, before the fixture and its member are destroyed.
        TableViewFixture::TearDown();
        services_.satellites.GetRegistry()->references.store(nullptr);
    }

    // Reads the cells top to bottom as displayed, so the result also shows the current sort order.
    static std::vector<QString> Column(ViewSATCAT* view, int column)
    {
        const TextualTableModel& model = view->List()->Model();
        std::vector<QString> cells;
        for (int row = 0; row < model.rowCount(); ++row)
            cells.push_back(model.data(model.index(row, column)).toString());
        return cells;
    }
    // Gives the displayed row of the first exact match, or -1 if the code is absent. The index
    // holds only until the next sort or recalculation, so look it up again after either.
    static int RowOfCode(ViewSATCAT* view, const QString& code)
    {
        const std::vector<QString> codes = Column(view, kSatcatColumnSourceCode);
        for (size_t row = 0; row < codes.size(); ++row)
            if (codes[row] == code)
                return static_cast<int>(row);
        return -1;
    }

    // Owned here and shared with the registry by pointer. It has to outlive the views of a test.
    ReferenceCatalogs references_;
};

TEST_F(SatcatViewTest, GlobalRowsWithTheAllRowAndTheUpdateDate)
{
    auto* view = new ViewSATCAT();
    EXPECT_TRUE(view->Global()) << "a new view shows the global box score";
    // The title has the update date before the first recalculation.
    std::string date;
    FormatJulianDate(SystemTimeToJulianDate(MakeSystemTime(2026, 11, 30)), date, false, false);
    // The view has no running time: it stands paused at the update date of the box score, and the
    // title takes its date from there.
    EXPECT_TRUE(view->Time().IsPaused());
    EXPECT_EQ(view->Time().PausedJulianDate(), SystemTimeToJulianDate(MakeSystemTime(2026, 11, 30)));
    MakeTableView(view);
    EXPECT_EQ(view->GetViewClassName(), "ViewSATCAT");
    EXPECT_EQ(view->HelpTopic(), "ViewsSATCAT.htm");
    const QString title = view->Time().BuildTitleText();
    EXPECT_TRUE(title.startsWith("SATCAT Boxscore [")) << title.toStdString();
    EXPECT_TRUE(title.contains(QString::fromStdString(date))) << title.toStdString();
    EXPECT_TRUE(title.endsWith(" - Global")) << title.toStdString();

    ASSERT_EQ(view->List()->Model().rowCount(), 4);
    const int us = RowOfCode(view, "US");
    ASSERT_GE(us, 0);
    const TextualTableModel& model = view->List()->Model();
    std::vector<QString> cells;
    for (int column = 0; column < kSatcatColumnCount; ++column)
        cells.push_back(model.data(model.index(us, column)).toString());
    // US was seeded with 3000, 1200, 4000 and 9000; the other numbers are sums. 4200 is 3000 +
    // 1200, 13000 is 4000 + 9000, 7000 is 3000 + 4000, 10200 is 1200 + 9000, and 17200 is 4200 +
    // 13000.
    EXPECT_EQ(cells, (std::vector<QString>{"US", "US", "3000", "1200", "4200", "4000", "9000", "13000", "7000",
                                           "10200", "17200"}))
        << "no owner table: the name is the code";
    EXPECT_EQ(model.data(model.index(us, 0), Qt::ToolTipRole).toString(), "US (US)");

    const ViewResult& result = *view->HandOver().CurrentResult();
    const int all = RowOfCode(view, "All");
    // Colours are asked for by row of the result, not by displayed row, and sorting can make the
    // two differ. ResultRow translates between them.
    const size_t allRow = model.ResultRow(all);
    EXPECT_EQ(view->GetCellColors(result, allRow, 3, false).background, 0x00FF00u);
    EXPECT_EQ(view->GetCellColors(result, allRow, 3, true).background, 0x7FFF00u);
    // An ordinary owner keeps the default background, so the green belongs to the "All" row alone.
    EXPECT_EQ(view->GetCellColors(result, model.ResultRow(us), 3, false).background,
              view->GetCellBackgroundColor(false, false));

    // The picture is only saved to be looked at; no check compares it.
    view->window()->grab().save(QDir(SKYVANE_BINARY_DIR).filePath("view_satcat.png"));
}

TEST_F(SatcatViewTest, AllRowPlaceInEveryOrder)
{
    ViewSATCAT* view = MakeTableView(new ViewSATCAT());
    // The default order is by name ascending: "All" first.
    EXPECT_EQ(view->SortColumn(), kSatcatColumnSource);
    EXPECT_EQ(Column(view, kSatcatColumnSourceCode).front(), "All");
    // A click on the column that is already sorted turns the order round, so "All" moves from
    // first to last.
    view->OnColumnClick(kSatcatColumnSource);
    EXPECT_EQ(Column(view, kSatcatColumnSourceCode).back(), "All");
    // A click on another column keeps the direction, here descending. The second click below turns
    // it back to ascending, which the loop over the number columns relies on.
    view->OnColumnClick(kSatcatColumnSourceCode);
    EXPECT_TRUE(view->SortReverse());
    EXPECT_EQ(Column(view, kSatcatColumnSourceCode), (std::vector<QString>{"US", "QQX", "CIS", "All"}));
    view->OnColumnClick(kSatcatColumnSourceCode);
    EXPECT_EQ(Column(view, kSatcatColumnSourceCode), (std::vector<QString>{"All", "CIS", "QQX", "US"}));
    // Ascending by number, "All" comes last because its seeded sums are the largest in every
    // column, for example 4501 against 3000, 1500 and 1.
    for (int column = kSatcatColumnPayloadOnOrbit; column < kSatcatColumnCount; ++column) {
        SCOPED_TRACE(column);
        view->OnColumnClick(column);
        ASSERT_FALSE(view->SortReverse());
        EXPECT_EQ(Column(view, kSatcatColumnSourceCode).back(), "All");
    }
    // The loop ends on the last column, the grand total, where QQX is smallest with 1 + 0 + 0 + 2
    // = 3.
    EXPECT_EQ(Column(view, kSatcatColumnSourceCode).front(), "QQX");
}

TEST_F(SatcatViewTest, GlobalSwitchAndDataChangesReload)
{
    ViewSATCAT* view = MakeTableView(new ViewSATCAT());
    ASSERT_EQ(view->List()->Model().rowCount(), 4);

    // The page switches to the local box score.
    auto* page = dynamic_cast<ViewSATCATPP*>(view->GetOwnPage());
    ASSERT_NE(page, nullptr);
    page->show();
    Drain();
    QComboBox* combo = page->SourceCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Global");
    EXPECT_EQ(combo->itemText(1), "Skyvane");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(page->Control(1088)->isEnabled()) << "no time offset";
    page->grab().save(QDir(SKYVANE_BINARY_DIR).filePath("view_satcat_page.png"));
    // Choosing an entry changes only the page; the view follows at ApplyToView.
    combo->setCurrentIndex(1);
    EXPECT_FALSE(page->GetGlobal());
    ASSERT_TRUE(page->ApplyToView());
    page->hide();
    EXPECT_FALSE(view->Global());
    // The new rows come with a later recalculation, so events are pumped until PRC shows up.
    ASSERT_TRUE(PumpUntil([&] { return RowOfCode(view, "PRC") >= 0; }));
    Drain();
    // The local score replaces the global rows and is not merged with them.
    EXPECT_EQ(RowOfCode(view, "US"), -1);
    EXPECT_FALSE(view->CommittedGlobal());
    EXPECT_TRUE(view->Time().BuildTitleText().endsWith(" - Skyvane")) << view->Time().BuildTitleText().toStdString();
    const int prc = RowOfCode(view, "PRC");
    const TextualTableModel& model = view->List()->Model();
    EXPECT_EQ(model.data(model.index(prc, kSatcatColumnAllTotal)).toString(), "2");

    // New element sets: the copy is taken again.
    references_.AddToLocalBoxScore("ESA", 1, false, false);
    // A plain recalculation reuses the copy the view already has, so the ESA object just added
    // stays out.
    EXPECT_TRUE(Recalculate(view));
    EXPECT_EQ(RowOfCode(view, "ESA"), -1) << "no reload without a data change";
    view->HandOver().Target()->Post(UWM_GP_DATA_CHANGED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return RowOfCode(view, "ESA") >= 0; }));

    // And back to the global one.
    {
        pugi::xml_document document;
        pugi::xml_node root = document.append_child("Views");
        view->SaveToXml(root);
        // The default of -1 tells a missing attribute from a saved 0.
        EXPECT_EQ(root.child("ViewSATCAT").child("Properties").attribute("GLOBAL").as_int(-1), 0);
    }
    view->SetGlobal(true);
    // The condition also requests a recalculation at each poll, so the wait does not hang on a
    // single request.
    ASSERT_TRUE(PumpUntil([&] {
        view->HandOver().Worker().RequestRecalc();
        return RowOfCode(view, "US") >= 0;
    }));
    EXPECT_TRUE(view->Time().BuildTitleText().endsWith(" - Global"));
}

// The printed table of a section without rows stays blank (the table
// framework prints no section without rows); the CSV file has the headings.
// Regression: the list's key handler answered false for every key, so the
// base's keys never reached a SATCAT view. The view has no time, so the time
// keys do nothing; E, T and F5 are the base's.
TEST_F(SatcatViewTest, TheBaseKeysReachTheList)
{
    auto* view = MakeTableView(new ViewSATCAT());
    TextualListCtrl* list = view->List();
    const double paused = view->Time().PausedJulianDate();
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool recalculates;
        bool showsSheet;
        bool floats;
    } const cases[] = {
        {"P: no time to pause", Qt::Key_P, Qt::NoModifier, false, false, false},
        {"+: no time to step", Qt::Key_Plus, Qt::NoModifier, false, false, false},
        {"F5: recalculates", Qt::Key_F5, Qt::NoModifier, true, false, false},
        {"E: the view's page", Qt::Key_E, Qt::NoModifier, false, true, false},
        {"T: a floating frame", Qt::Key_T, Qt::NoModifier, false, false, true},
    };
    // The order matters: T leaves the view in a floating frame for good, so it has to be the last
    // case. Any case after it would find the view outside window_.
    for (const Case& c : cases) {
        // Hides the sheet that the E case opened, so that each case sees only the effect of its
        // own key.
        services_.SetViewPropertiesVisible(false);
        Drain();
        // The worker's count is taken before the key, and a later higher count proves that the key
        // caused a recalculation.
        const long before = view->HandOver().Worker().Recalculations();
        QTest::keyClick(list, static_cast<Qt::Key>(c.key), c.modifiers);
        if (c.recalculates) {
            EXPECT_TRUE(PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; })) << c.name;
        }
        Drain();
        EXPECT_EQ(services_.IsViewPropertiesVisible(), c.showsSheet) << c.name;
        EXPECT_EQ(view->window() != window_.get(), c.floats) << c.name;
        EXPECT_EQ(view->Time().PausedJulianDate(), paused) << c.name;
        EXPECT_EQ(view->Time().TimeOffset(), 0.0) << c.name;
    }
    // Top-level puts the new frame in front: it is the active window.
    ASSERT_NE(view->window(), window_.get());
    EXPECT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == view->window(); }));
}

TEST_F(SatcatViewTest, EmptyBoxScoreGivesNoRows)
{
    // Cleared before the view is built, so that its first copy is already empty.
    references_.ClearBoxScores();
    ViewSATCAT* view = MakeTableView(new ViewSATCAT());
    EXPECT_EQ(view->List()->Model().rowCount(), 0);
    const QString pdf = PrintToPdf(view);
    ASSERT_FALSE(pdf.isEmpty());
    // Without digits on a page there can be no counts and no date in the printed text.
    for (const std::string& page : PdfPageTexts(pdf))
        EXPECT_EQ(page.find_first_of("0123456789"), std::string::npos) << page;
    const std::string csv = SaveCsv(view);
    EXPECT_EQ(csv.rfind("Source code,Source,Payload on orbit,", 0), 0u) << csv;
    // The first line break is also the last two characters, so nothing follows the headings.
    EXPECT_EQ(csv.find("\r\n"), csv.size() - 2) << "one heading line";
}

TEST_F(SatcatViewTest, DocumentGlobalValuesAndOddCodesFromTheFile)
{
    // Any non-zero GLOBAL is true.
    for (const auto& [text, want] :
         {std::pair{"0", false}, {"1", true}, {"7", true}, {"-1", true}, {"yes", true}, {"", true}}) {
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("ViewSATCAT");
        element.append_child("Properties").append_attribute("GLOBAL") = text;
        auto* view = new ViewSATCAT(&element);
        EXPECT_EQ(view->Global(), want) << text;
        // This view never went into a frame, so the test deletes it itself.
        delete view;
    }

    // Owner codes that are empty, long or not ASCII in SATCAT_Global.xml.
    const char* document = R"(<Owners UPDATE_TIME_YEAR="2026" UPDATE_TIME_MONTH="12" UPDATE_TIME_DAY="1">
  <Owner ABBR=""><PAYLOAD ON_ORBIT="5" DECAYED="5"/></Owner>
  <Owner ABBR="ABCDEFGHIJKLMNOPQRSTUVWXYZ"><PAYLOAD ON_ORBIT="1" DECAYED="2"/></Owner>
  <Owner ABBR="STUVWXYZ"><PAYLOAD ON_ORBIT="3" DECAYED="4"/></Owner>
  <Owner ABBR="ÄÖÜ€"><OTHER ON_ORBIT="7" DECAYED="8"/></Owner>
</Owners>)";
    QFile file(QString::fromStdString(UserDataWritePath(ReferenceCatalogs::kGlobalBoxScoreFile)));
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    // Closing writes out the buffered text before the catalogue reads the file.
    file.close();
    ASSERT_TRUE(references_.LoadGlobalBoxScore());
    ViewSATCAT* view = MakeTableView(new ViewSATCAT());
    // The file has four owners but the one with an empty code gets no row. The seeded owners are
    // gone as well, so loading replaces the global score and does not add to it.
    EXPECT_EQ(view->List()->Model().rowCount(), 3);
    for (const QString& code : {QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QString("STUVWXYZ"), QString("ÄÖÜ€")}) {
        const int row = RowOfCode(view, code);
        ASSERT_GE(row, 0) << code.toStdString();
        const TextualTableModel& model = view->List()->Model();
        // With no owner table the name falls back to the code, which must come through whole: 26
        // letters uncut, and the non-ASCII one unchanged.
        EXPECT_EQ(model.data(model.index(row, kSatcatColumnSource)).toString(), code);
        EXPECT_EQ(model.data(model.index(row, 0), Qt::ToolTipRole).toString(), code + " (" + code + ")");
    }
    file.remove();
}

} // namespace
