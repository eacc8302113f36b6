// The satellite editor's "Search" page over an engine catalogue: which
// satellites are listed, the regular-expression search with matches first,
// the column order, and the refresh after new element sets.

#include "list_drag_support.h"
#include "satellite_edit_support.h"

#include "editors/satellites/SatelliteEditSearch.h"
#include "model/objects/SatelliteCatalog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

using namespace satedit;

// Numbers ascend down the table and so do the designators, from 1958-002B to 2020-500Z, so sorting
// by column 1 or by column 2 gives the same order; the names sort differently. A new entry that
// breaks this changes the orders expected below.
const TestSatellite kSatellites[] = {
    {5, "VANGUARD 1", "1958-002B"},     {12, "Alpha Sat", "1959-001A"},   {40, "ECHO", "1960-009A"},
    {25544, "ISS (ZARYA)", "1998-067A"}, {40004, "SUN-SYNC", "2014-004A"}, {43013, "NOAA 20", "2017-073A"},
    {99001, "DIGIT 12345", "2020-500Z"},
};

class SatelliteSearchPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const TestSatellite& satellite : kSatellites)
            ASSERT_TRUE(AddSatellite(catalog_, satellite));
        page_ = std::make_unique<SatelliteEditSearch>(SatelliteListSources{&catalog_, nullptr, nullptr},
                                                      ObjectListLaunchers{});
        page_->resize(600, 400);
    }

    SatelliteSearchList* List() const { return page_->List(); }
    std::vector<uint32_t> Order() const { return RowNumbers(*List()); }
    std::set<uint32_t> Selected() const { return SelectedNumbers(*List()); }
    // The search is started by a real click, so the button's connection is tested too. The callers
    // read the outcome on the next line, without waiting: this search must be over when the click
    // returns.
    void SearchFor(const QString& pattern)
    {
        page_->PatternField()->setText(pattern);
        QTest::mouseClick(page_->SearchButton(), Qt::LeftButton);
    }
    // The matched rows stand first, in any order among themselves.
    bool MatchesFirst() const
    {
        const std::vector<uint32_t> order = Order();
        const std::set<uint32_t> chosen = Selected();
        const size_t count = chosen.size();
        // The selection stands for the matches here. With two rows selected only order[0] and
        // order[1] are looked at; with none the range is empty and the answer is true.
        return std::all_of(order.begin(), order.begin() + static_cast<long>(count),
                           [&](uint32_t number) { return chosen.count(number) > 0; });
    }

    SatelliteCatalog catalog_;
    std::unique_ptr<SatelliteEditSearch> page_;
};

TEST_F(SatelliteSearchPage, ListsNamedSatellitesWithDesignatorsInThreeColumns)
{
    EXPECT_EQ(List()->ColumnCount(), 3);
    QStringList titles;
    for (int column = 0; column < 3; ++column)
        titles << List()->ColumnTitle(column);
    EXPECT_EQ(titles, (QStringList{"Name", "Catalog number", "NSSDC Id"}));
    EXPECT_EQ(List()->RowCount(), 7);
    const int iss = List()->RowOf(MakeSatelliteId(25544));
    ASSERT_GE(iss, 0);
    EXPECT_EQ(List()->RowText(iss, 0), QStringLiteral("ISS (ZARYA)"));
    EXPECT_EQ(List()->RowText(iss, 1), QStringLiteral("25544"));
    EXPECT_EQ(List()->RowText(iss, 2), QStringLiteral("1998-067A"));
    EXPECT_EQ(page_->Rows().size(), 7u);
    // Each column holds its heading and its widest value once the list has
    // fitted its new rows; what is left of the width is shared.
    QCoreApplication::processEvents();
    for (int column = 0; column < 3; ++column)
        EXPECT_GE(List()->columnWidth(column), List()->header()->sectionSizeHint(column)) << column;
    EXPECT_GT(List()->columnWidth(0), List()->fontMetrics().horizontalAdvance(List()->RowText(iss, 0)));

    // A satellite made without a designator is never listed.
    ASSERT_TRUE(AddSatellite(catalog_, {77001, "NO DESIGNATOR", ""}));
    // FillList reads the catalogue again, so the row that stays away is kept out by the rule and
    // not by a list that is out of date.
    page_->FillList();
    EXPECT_EQ(List()->RowOf(MakeSatelliteId(77001)), -1);
    EXPECT_EQ(List()->RowCount(), 7);
}

TEST_F(SatelliteSearchPage, PatternsMatchNameNumberOrDesignatorInAnyCase)
{
    struct Case {
        const char* pattern;
        std::set<uint32_t> selected;
        const char* why;
    };
    // Worked: "12" finds 12 by its number and 99001 by its name, DIGIT 12345. "-00" finds
    // 2014-004A but not 1998-067A, whose dash is followed by 06. No designator has more than four
    // digits in a row, so five digits can only come from numbers and names.
    const Case cases[] = {
        {"alpha", {12}, "a lower-case pattern finds a mixed-case name"},
        {"sat", {12}, "case ignored on both sides"},
        {"zarya", {25544}, "upper-case name, lower-case pattern"},
        {"a$", {12, 40, 25544, 40004, 43013}, "designators ending in A, not the names"},
        {"\\d{5}", {25544, 40004, 43013, 99001}, "five digits: the numbers and DIGIT 12345"},
        {"^\\w+$", {40, 5, 12, 25544, 40004, 43013, 99001}, "\\w keeps its meaning: every number column"},
        {"12", {12, 99001}, "digits in the number and in the name"},
        {"-00", {5, 12, 40, 40004}, "a designator's piece"},
    };
    // The page is not reset between the cases, so each search must also clear the matches that the
    // one before it left.
    for (const Case& test : cases) {
        SearchFor(QString::fromUtf8(test.pattern));
        EXPECT_EQ(Selected(), test.selected) << test.pattern << ": " << test.why;
        EXPECT_TRUE(MatchesFirst()) << test.pattern;
        // The outcome is kept twice, as the flag in the page's rows and as the selection in the
        // list; both must agree, also for the rows that do not match.
        for (const auto& [number, row] : page_->Rows())
            EXPECT_EQ(row.matched, test.selected.count(number) > 0) << test.pattern << " row " << number;
    }
}

TEST_F(SatelliteSearchPage, ABadOrEmptyPatternChangesNoRowButStillOrders)
{
    SearchFor(QStringLiteral("echo"));
    ASSERT_EQ(Selected(), (std::set<uint32_t>{40}));
    // A column order first, then a pattern that does not compile.
    page_->OnColumnClick(1);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{5, 12, 40, 25544, 40004, 43013, 99001}));
    // The bracket is not closed, so there is no expression to run and 40 stays the only match. The
    // click still turns matches-first on again: 40 moves to the front, and the rest keep the
    // number order chosen above.
    SearchFor(QStringLiteral("[unbalanced"));
    EXPECT_EQ(Selected(), (std::set<uint32_t>{40}));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{40, 5, 12, 25544, 40004, 43013, 99001}))
        << "matches first by the previous outcome";
    // As a regular expression, an empty pattern would match every row; the page must treat it as
    // no search and leave 40 alone selected.
    SearchFor(QString());
    EXPECT_EQ(Selected(), (std::set<uint32_t>{40}));
    EXPECT_TRUE(page_->Rows().at(40).matched);
}

TEST_F(SatelliteSearchPage, HeaderClicksDropMatchesFirstAndToggleTheOrder)
{
    SearchFor(QStringLiteral("sun|noaa"));
    ASSERT_EQ(Selected(), (std::set<uint32_t>{40004, 43013}));
    const int x = List()->header()->sectionViewportPosition(0) + 5;
    QTest::mouseClick(List()->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_FALSE(List()->MatchesFirst());
    EXPECT_EQ(Order(), (std::vector<uint32_t>{12, 99001, 40, 25544, 43013, 40004, 5})) << "by name, ascending";
    EXPECT_EQ(Selected(), (std::set<uint32_t>{40004, 43013})) << "the selection stays with its rows";
    QTest::mouseClick(List()->header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(Order(), (std::vector<uint32_t>{5, 40004, 43013, 25544, 40, 99001, 12})) << "descending";
    // A different column starts ascending, though the last order was descending.
    page_->OnColumnClick(2);
    EXPECT_EQ(Order(), (std::vector<uint32_t>{5, 12, 40, 25544, 40004, 43013, 99001})) << "by designator";
    // CompareRows agrees with the order.
    EXPECT_LT(page_->CompareRows(MakeSatelliteId(5), MakeSatelliteId(12)), 0);
    EXPECT_GT(page_->CompareRows(MakeSatelliteId(99001), MakeSatelliteId(12)), 0);
}

TEST_F(SatelliteSearchPage, EnterInThePatternFieldSearches)
{
    page_->show();
    page_->PatternField()->setText(QStringLiteral("vanguard"));
    // True means that the page has used the key up. The text was set without a click, so only this
    // key can have started the search.
    EXPECT_TRUE([&] {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        return page_->PreTranslateMessage(page_->PatternField(), &enter);
    }());
    EXPECT_EQ(Selected(), (std::set<uint32_t>{5}));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(page_->PreTranslateMessage(page_->PatternField(), &other));
    // Return counts only when the pattern field is the target; in the list it is passed on unused.
    QKeyEvent elsewhere(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(page_->PreTranslateMessage(List(), &elsewhere));
}

TEST_F(SatelliteSearchPage, NewElementSetsDropDeletedAndAddNewSatellites)
{
    // Visible: at once.
    page_->show();
    SearchFor(QStringLiteral("echo|iss"));
    ASSERT_TRUE(catalog_.Delete(40));
    ASSERT_TRUE(AddSatellite(catalog_, {48274, "CSS (TIANHE)", "2021-035A"}));
    page_->OnGPDataChanged();
    EXPECT_EQ(List()->RowOf(MakeSatelliteId(40)), -1);
    EXPECT_EQ(page_->Rows().count(40), 0u);
    EXPECT_NE(List()->RowOf(MakeSatelliteId(48274)), -1);
    EXPECT_EQ(Selected(), (std::set<uint32_t>{25544})) << "the kept selection";
    EXPECT_FALSE(page_->IsRefreshPending());

    // Hidden: when next shown.
    page_->hide();
    ASSERT_TRUE(catalog_.Delete(5));
    page_->OnGPDataChanged();
    EXPECT_TRUE(page_->IsRefreshPending());
    // While hidden, the page only notes that a refresh is due, so the deleted satellite still has
    // its row; show() does the refresh and clears the note.
    EXPECT_NE(List()->RowOf(MakeSatelliteId(5)), -1);
    page_->show();
    EXPECT_EQ(List()->RowOf(MakeSatelliteId(5)), -1);
    EXPECT_FALSE(page_->IsRefreshPending());
}

TEST_F(SatelliteSearchPage, DraggingOneOfSeveralFoundRowsCarriesThemAllInRowOrder)
{
    page_->show();
    List()->SetSortColumn(1);
    List()->Sort();
    // The rows dragged below are given by position, so the order is checked first: in number
    // order, row 1 is 12 and row 4 is 40004, the two numbers of the expected payload.
    ASSERT_EQ(Order(), (std::vector<uint32_t>{5, 12, 40, 25544, 40004, 43013, 99001}));
    ClipboardData want;
    ASSERT_TRUE(PutTextOnDataSource(want, ClipboardFormat::Satellite, "12,40004"));
    listdrag::ExpectDragCarriesTheChoice(*List(), {1, 4}, 3, want);
}

} // namespace
