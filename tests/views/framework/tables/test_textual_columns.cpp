// The "Columns" element: the saved layout read once and applied once when
// the list is made, its damaged forms, the sort clicks, and a document round
// trip of order, widths and sort.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "views/framework/tables/TextualListCtrl.h"

#include <QHeaderView>
#include <QGuiApplication>
#include <QScreen>

#include <sstream>

#include <gtest/gtest.h>

using namespace tabletest;

namespace {

// Checks how a table view turns its "Columns" element into column widths, order and sort, and back
// again. One test feeds a table of XML fragments to new three-column views, one sends clicks to
// the header, and one saves a changed layout and loads it into a second view. Changes are counted
// through the fixture's services_.modified, compared with a value taken beforehand.
class TextualColumnsTest : public TableViewFixture {};

// Reads the logical column at each visual position from left to right, so {2, 0, 1} means that
// column 2 is shown first.
std::vector<int> VisualOrder(TextualListCtrl* list)
{
    std::vector<int> order;
    for (int visual = 0; visual < list->horizontalHeader()->count(); ++visual)
        order.push_back(list->horizontalHeader()->logicalIndex(visual));
    return order;
}

} // namespace

TEST_F(TextualColumnsTest, SavedLayoutEdgeCases)
{
    // The screen's width is the first width refused: the case that saves exactly this value reads
    // it back in savedWidths but gets a column of 100.
    const int screen = QGuiApplication::primaryScreen()->geometry().width();
    struct Case {
        const char* name;
        std::string columns; // the "Columns" element, or empty for none
        // As read, before any check for use: -1 stands for a missing COL_n, while "-5" and "wide"
        // both read as 0. The list is empty without the element or with NUM_COLS 0.
        std::vector<int> savedWidths;
        // By logical column. A saved width that is missing, 0 or too large gives the default of
        // 100.
        std::vector<int> widths;
        // An order counts only if it names each column once. "2,0", "2,0,7" and "1,1,0" are
        // dropped whole, but ",2,,x,1," skips its empty pieces and reads x as 0, giving 2,0,1.
        std::vector<int> order;
        // Without SORT_COLUMN the sort is on column 1; a value that is no number gives 0 instead.
        int sortColumn;
        bool sortReverse;
    } cases[] = {
        {"no Columns", "", {}, {100, 100, 100}, {0, 1, 2}, 1, false},
        {"column 1 without width",
         R"(<Columns SORT_COLUMN="2" SORT_REVERSE="1" NUM_COLS="3" COL_0="50" COL_2="70"/>)",
         {50, -1, 70}, {50, 100, 70}, {0, 1, 2}, 2, true},
        {"order 2,0,1", R"(<Columns NUM_COLS="3" ORDER="2,0,1" COL_0="40" COL_1="41" COL_2="42"/>)",
         {40, 41, 42}, {40, 41, 42}, {2, 0, 1}, 1, false},
        {"order 2,0", R"(<Columns NUM_COLS="3" ORDER="2,0"/>)", {-1, -1, -1}, {100, 100, 100}, {0, 1, 2}, 1, false},
        {"order 2,0,7", R"(<Columns NUM_COLS="3" ORDER="2,0,7"/>)", {-1, -1, -1}, {100, 100, 100}, {0, 1, 2}, 1,
         false},
        {"order with empty pieces and a word", R"(<Columns NUM_COLS="3" ORDER=",2,,x,1,"/>)", {-1, -1, -1},
         {100, 100, 100}, {2, 0, 1}, 1, false},
        {"order naming a column twice", R"(<Columns NUM_COLS="3" ORDER="1,1,0"/>)", {-1, -1, -1}, {100, 100, 100},
         {0, 1, 2}, 1, false},
        {"width 0 and beyond the screen",
         R"(<Columns NUM_COLS="3" COL_0="0" COL_1=")" + std::to_string(screen) + R"(" COL_2="-5"/>)",
         {0, screen, 0}, {100, 100, 100}, {0, 1, 2}, 1, false},
        {"NUM_COLS 0 reads nothing more", R"(<Columns SORT_COLUMN="0" NUM_COLS="0" COL_0="30"/>)", {}, {100, 100, 100},
         {0, 1, 2}, 0, false},
        {"non-numeric values", R"(<Columns SORT_COLUMN="x" SORT_REVERSE="abc" NUM_COLS="3" COL_1="wide"/>)",
         {-1, 0, -1}, {100, 100, 100}, {0, 1, 2}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("ViewFakeTable");
        if (!c.columns.empty()) {
            pugi::xml_document fragment;
            ASSERT_TRUE(fragment.load_string(c.columns.c_str()));
            // The copy belongs to document, so it outlives fragment, which ends with this block.
            element.append_copy(fragment.first_child());
        }
        auto* view = MakeTableView(new FakeTableView(3, &element));
        EXPECT_EQ(view->SavedColumnWidths(), c.savedWidths);
        TextualListCtrl* list = view->List();
        std::vector<int> widths;
        // columnWidth takes logical indexes, so a changed order does not shuffle the expected
        // widths.
        for (int i = 0; i < 3; ++i)
            widths.push_back(list->columnWidth(i));
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(VisualOrder(list), c.order);
        EXPECT_EQ(view->SortColumn(), c.sortColumn);
        EXPECT_EQ(view->SortReverse(), c.sortReverse);
        Close(view);
    }
}

TEST_F(TextualColumnsTest, SortClicks)
{
    auto* view = MakeTableView(new FakeTableView(3));
    const int modified = services_.modified;
    QHeaderView* header = view->List()->horizontalHeader();
    // The sort column twice: the direction turns twice.
    emit header->sectionClicked(1);
    EXPECT_EQ(view->SortColumn(), 1);
    EXPECT_TRUE(view->SortReverse());
    emit header->sectionClicked(1);
    EXPECT_FALSE(view->SortReverse());
    // Another column keeps the direction.
    emit header->sectionClicked(1);
    // The third click on column 1 left the direction reversed, so a reset to ascending here would
    // show.
    emit header->sectionClicked(2);
    EXPECT_EQ(view->SortColumn(), 2);
    EXPECT_TRUE(view->SortReverse());
    // Each of the four clicks marks the document once.
    EXPECT_EQ(services_.modified - modified, 4);
    // Outside the table: nothing.
    view->OnColumnClick(7);
    view->OnColumnClick(-1);
    EXPECT_EQ(view->SortColumn(), 2);
    EXPECT_EQ(services_.modified - modified, 4);
}

TEST_F(TextualColumnsTest, LayoutSurvivesADocumentRoundTrip)
{
    auto* view = MakeTableView(new FakeTableView(4));
    TextualListCtrl* list = view->List();
    list->horizontalHeader()->moveSection(3, 0);  // 3,0,1,2
    // Both arguments are visual positions: the section at position 2, logical column 1, moves to
    // position 1.
    list->horizontalHeader()->moveSection(2, 1);  // 3,1,0,2
    list->setColumnWidth(0, 55);
    list->setColumnWidth(3, 144);
    view->OnColumnClick(3);
    // The first click only chooses column 3, the second reverses it, hence SORT_REVERSE "1" below.
    view->OnColumnClick(3);
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node element = root.child("ViewFakeTable");
    ASSERT_TRUE(element);
    // ViewBase and Properties come before Columns.
    EXPECT_STREQ(element.first_child().name(), "ViewBase");
    EXPECT_STREQ(element.last_child().name(), "Columns");
    pugi::xml_node columns = element.child("Columns");
    EXPECT_STREQ(columns.attribute("ORDER").value(), "3,1,0,2");
    EXPECT_STREQ(columns.attribute("NUM_COLS").value(), "4");
    EXPECT_STREQ(columns.attribute("SORT_COLUMN").value(), "3");
    EXPECT_STREQ(columns.attribute("SORT_REVERSE").value(), "1");
    // The attributes in the order the document keeps them.
    std::vector<std::string> names;
    for (pugi::xml_attribute a : columns.attributes())
        names.push_back(a.name());
    EXPECT_EQ(names, (std::vector<std::string>{"SORT_COLUMN", "SORT_REVERSE", "NUM_COLS", "ORDER", "COL_0", "COL_1",
                                                "COL_2", "COL_3"}));
    Close(view);

    // element still lives in document, so the second view can read it after the first is closed.
    auto* again = MakeTableView(new FakeTableView(4, &element));
    TextualListCtrl* list2 = again->List();
    EXPECT_EQ(VisualOrder(list2), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(list2->columnWidth(0), 55);
    EXPECT_EQ(list2->columnWidth(3), 144);
    EXPECT_EQ(again->SortColumn(), 3);
    EXPECT_FALSE(again->SortReverse() == false);
    pugi::xml_document second;
    pugi::xml_node root2 = second.append_child("Views");
    again->SaveToXml(root2);
    std::ostringstream a;
    std::ostringstream b;
    element.child("Columns").print(a);
    root2.child("ViewFakeTable").child("Columns").print(b);
    // Comparing the printed text also covers the attribute order and the widths of columns 1 and
    // 2, which are not checked singly.
    EXPECT_EQ(a.str(), b.str());
}
