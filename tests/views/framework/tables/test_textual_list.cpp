// The list of a table view in a real child frame: painting of cells,
// header resizes and moves, menus, clipboard texts, colours and the print
// order that follows the sort and the columns the user sees.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "ui/ClipboardMime.h"
#include "views/framework/tables/TextualListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace tabletest;

namespace {

class TextualListTest : public TableViewFixture {
protected:
    FakeTableView* MakeWithRows(std::vector<FakeRow> rows, int columns = 3)
    {
        auto* view = new FakeTableView(columns);
        view->SetRows(std::move(rows));
        return MakeTableView(view);
    }
    std::vector<ObjectId> Shown(FakeTableView* view)
    {
        std::vector<ObjectId> ids;
        for (int row = 0; row < view->List()->Model().rowCount(); ++row)
            ids.push_back(view->List()->Model().RowId(row));
        return ids;
    }
};

FakeRow Row(uint32_t number, QStringList cells, bool highlighted = false)
{
    return {MakeSatelliteId(number), std::move(cells), highlighted};
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, widget->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QRgb Rgb(ColorRef c)
{
    return qRgb(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

} // namespace

TEST(TextualCellLayout, EllipsisAndDashes)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 4;
    // Fits.
    TextualCellLayout fits = LayoutTextualCell(QStringLiteral("Short"), metrics, QRect(0, 0, 200, height));
    EXPECT_FALSE(fits.ellipsis);
    EXPECT_EQ(fits.text, QStringLiteral("Short"));
    // Indented by half the ascent on the left and a quarter on the right.
    EXPECT_EQ(fits.textRect.left(), metrics.ascent() / 2);
    EXPECT_EQ(fits.textRect.right(), 199 - metrics.ascent() / 4);
    // Too wide.
    TextualCellLayout wide =
        LayoutTextualCell(QStringLiteral("A rather long satellite name"), metrics, QRect(0, 0, 40, height));
    EXPECT_TRUE(wide.ellipsis);
    // A row lower than the font: a dash per character.
    TextualCellLayout low =
        LayoutTextualCell(QStringLiteral("ISS"), metrics, QRect(0, 0, 200, metrics.ascent() + metrics.descent() - 1));
    EXPECT_EQ(low.text, QString(3, QChar(0x2014)));
    TextualCellLayout exact =
        LayoutTextualCell(QStringLiteral("ISS"), metrics, QRect(0, 0, 200, metrics.ascent() + metrics.descent()));
    EXPECT_EQ(exact.text, QStringLiteral("ISS"));
}

TEST_F(TextualListTest, RowsSortStablyAndThePrintOrderFollows)
{
    auto* view = MakeWithRows({Row(3, {"b", "x", "1"}), Row(1, {"a", "x", "2"}), Row(2, {"c", "y", "3"}),
                               Row(4, {"d", "x", "4"})});
    // Default sort: column 1 ascending; equal texts keep the order the rows
    // were shown in.
    const std::vector<ObjectId> byColumn1 = Shown(view);
    ASSERT_EQ(byColumn1.size(), 4u);
    EXPECT_EQ(byColumn1.back(), MakeSatelliteId(2));
    EXPECT_EQ(view->PrintOrder(), byColumn1);
    view->OnColumnClick(0);
    EXPECT_EQ(Shown(view), (std::vector<ObjectId>{MakeSatelliteId(1), MakeSatelliteId(3), MakeSatelliteId(2),
                                                   MakeSatelliteId(4)}));
    EXPECT_EQ(view->PrintOrder(), Shown(view));
    view->OnColumnClick(0);
    EXPECT_EQ(Shown(view), (std::vector<ObjectId>{MakeSatelliteId(4), MakeSatelliteId(2), MakeSatelliteId(3),
                                                   MakeSatelliteId(1)}));
    EXPECT_EQ(view->PrintOrder(), Shown(view));
    // A new result keeps the sort.
    view->SetRows({Row(3, {"b"}), Row(1, {"a"}), Row(9, {"e"})});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(Shown(view), (std::vector<ObjectId>{MakeSatelliteId(9), MakeSatelliteId(3), MakeSatelliteId(1)}));
    // The exported rows follow it, with the columns in the order shown.
    view->List()->horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(SaveCsv(view), "Column 2,Column 0,Column 1\r\n,e,\r\n,b,\r\n,a,\r\n");
}

TEST_F(TextualListTest, SelectionFollowsItsRowThroughNewResults)
{
    auto* view = MakeWithRows({Row(1, {"a", "1"}), Row(2, {"b", "2"}), Row(3, {"c", "3"})});
    TextualListCtrl* list = view->List();
    list->selectRow(list->Model().RowOf(MakeSatelliteId(2)));
    ASSERT_EQ(list->SelectedIds(), std::vector<ObjectId>{MakeSatelliteId(2)});
    view->SetRows({Row(1, {"a", "9"}), Row(2, {"b", "0"}), Row(3, {"c", "3"})});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{MakeSatelliteId(2)});
    EXPECT_EQ(list->Model().RowOf(MakeSatelliteId(2)), 0);
    view->SetRows({Row(2, {"b", "0"}), Row(5, {"e", "5"})});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{MakeSatelliteId(2)});
}

TEST_F(TextualListTest, SingleRowIsNeverSorted)
{
    auto* view = MakeWithRows({Row(1, {"a", "1"})});
    view->OnColumnClick(0);
    EXPECT_EQ(Shown(view), std::vector<ObjectId>{MakeSatelliteId(1)});
    EXPECT_EQ(view->PrintOrder(), std::vector<ObjectId>{MakeSatelliteId(1)});
}

TEST_F(TextualListTest, DividerDraggedNarrowStopsAtTenPixelsAndMarksModified)
{
    auto* view = MakeWithRows({Row(1, {"a", "b", "c"})});
    TextualListCtrl* list = view->List();
    QHeaderView* header = list->horizontalHeader();
    QWidget* target = header->viewport();
    const int modified = services_.modified;
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    SendMouse(target, QEvent::MouseButtonPress, {edge, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, {header->sectionViewportPosition(0) + 3, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, {header->sectionViewportPosition(0) + 3, y}, Qt::NoButton);
    EXPECT_EQ(list->columnWidth(0), TextualListCtrl::kMinimumColumnWidth);
    EXPECT_GT(services_.modified, modified);
}

TEST_F(TextualListTest, HeaderDroppedBackInPlaceMarksNothingElsewhereMarks)
{
    auto* view = MakeWithRows({Row(1, {"a", "b", "c"})});
    QHeaderView* header = view->List()->horizontalHeader();
    QWidget* target = header->viewport();
    const int y = header->height() / 2;
    const int middle0 = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    const int middle2 = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;
    int modified = services_.modified;
    SendMouse(target, QEvent::MouseButtonPress, {middle0, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, {middle2, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, {middle0 + 1, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, {middle0 + 1, y}, Qt::NoButton);
    EXPECT_EQ(header->logicalIndex(0), 0);
    EXPECT_EQ(services_.modified, modified);
    // Dropped on the third column: moved and marked.
    SendMouse(target, QEvent::MouseButtonPress, {middle0, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, {middle2, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, {middle2 + 5, y}, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, {middle2 + 5, y}, Qt::NoButton);
    EXPECT_NE(header->logicalIndex(0), 0);
    EXPECT_GT(services_.modified, modified);
}

TEST_F(TextualListTest, TwoIntervalsOfOneSatellitePutItsNumberTwice)
{
    const ObjectId iss = MakeSatelliteId(25544);
    auto* view = MakeWithRows({{SetIdSubIndex(iss, 0), {"ISS", "0"}, false},
                               {SetIdSubIndex(iss, 1), {"ISS", "1"}, false},
                               {MakeSPICEBodyId(301), {"Moon", "2"}, false},
                               {MakeObserverId(7), {"Home", "3"}, false}});
    TextualListCtrl* list = view->List();
    ClipboardData none;
    EXPECT_FALSE(list->PutSelectionOnDataSource(none)) << "nothing selected";
    EXPECT_FALSE(list->CopySelectionToClipboard());
    list->selectAll();
    ClipboardData data;
    ASSERT_TRUE(list->PutSelectionOnDataSource(data));
    auto numbers = [&](ClipboardFormat format) {
        auto payload = data.Get(format);
        return payload ? ParseIdentifierText(*payload, 0) : std::vector<uint32_t>{};
    };
    EXPECT_EQ(numbers(ClipboardFormat::Satellite), (std::vector<uint32_t>{25544, 25544}));
    EXPECT_EQ(numbers(ClipboardFormat::SpiceBody), std::vector<uint32_t>{301});
    EXPECT_EQ(numbers(ClipboardFormat::Observer), std::vector<uint32_t>{7});
    // Ctrl+C puts the same on the clipboard.
    QApplication::clipboard()->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const ClipboardData copied = FromMimeData(QApplication::clipboard()->mimeData());
    ASSERT_TRUE(copied.Get(ClipboardFormat::Satellite).has_value());
    EXPECT_EQ(ParseIdentifierText(*copied.Get(ClipboardFormat::Satellite), 0),
              (std::vector<uint32_t>{25544, 25544}));
}

TEST_F(TextualListTest, RightClickBelowRowsOpensViewMenuOnRowObjectMenu)
{
    auto* view = MakeWithRows({Row(1, {"a", "1"}), Row(2, {"b", "2"})});
    TextualListCtrl* list = view->List();
    QWidget* viewport = list->viewport();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QPoint onRow = first.center();
    const QPoint below(onRow.x(), list->visualRect(list->model()->index(1, 0)).bottom() + 20);
    ASSERT_LT(below.y(), viewport->height());
    QContextMenuEvent rowEvent(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
    QApplication::sendEvent(viewport, &rowEvent);
    ASSERT_EQ(services_.objectMenus.size(), 1u);
    EXPECT_EQ(services_.objectMenus[0].first, list->Model().RowId(0));
    EXPECT_EQ(services_.objectMenus[0].second, viewport->mapTo(view, onRow));
    QContextMenuEvent emptyEvent(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
    QApplication::sendEvent(viewport, &emptyEvent);
    ASSERT_EQ(services_.viewMenus.size(), 1u);
    EXPECT_EQ(services_.viewMenus[0], viewport->mapTo(view, below));
    EXPECT_EQ(services_.objectMenus.size(), 1u);
    // The header's menu is the view's.
    QHeaderView* header = list->horizontalHeader();
    emit header->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(services_.viewMenus.size(), 2u);
}

TEST_F(TextualListTest, DoubleClickOpensTheCatalogPageOfTheFirstSelectedRow)
{
    auto* view = MakeWithRows({{SetIdSubIndex(MakeSatelliteId(25544), 2), {"a", "1"}, false}});
    TextualListCtrl* list = view->List();
    const QPoint point = list->visualRect(list->model()->index(0, 0)).center();
    // Nothing selected: nothing opens.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
    list->clearSelection();
    EXPECT_TRUE(services_.nssdcPages.empty());
    list->selectRow(0);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(services_.nssdcPages, std::vector<ObjectId>{MakeSatelliteId(25544)});
}

TEST_F(TextualListTest, RowColourRuleAndColourRepaints)
{
    services_.SetListColors({0xFFFFFF, 0x00FF00, 0x0000FF});
    auto* view = MakeWithRows({Row(1, {"a", "1"}, true), Row(2, {"b", "2"})});
    EXPECT_TRUE(view->ColorsRead());
    EXPECT_EQ(view->GetCellBackgroundColor(false, false), 0xFFFFFFu);
    EXPECT_EQ(view->GetCellBackgroundColor(true, false), 0x00FF00u);
    EXPECT_EQ(view->GetCellBackgroundColor(false, true), 0x0000FFu);
    EXPECT_EQ(view->GetCellBackgroundColor(true, true), 0x007F7Fu);
    EXPECT_EQ(view->GetCellTextColor(false, false), 0u);
    const int repaints = view->ColorRepaints();
    EXPECT_EQ(repaints, 1);
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->ColorRepaints(), repaints) << "unchanged colours repaint nothing";
    services_.SetListColors({0x202020, 0x00FF00, 0x0000FF});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->ColorRepaints(), repaints + 1);
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->ColorRepaints(), repaints + 1);
    EXPECT_EQ(view->GetCellTextColor(false, false), 0xFFFFFFu) << "white on a dark background";

    // The painted cells carry the colours: the highlighted row in the active
    // colour, the other in the normal one, the selected mixed.
    TextualListCtrl* list = view->List();
    const int highlighted = list->Model().RowOf(MakeSatelliteId(1));
    const int normal = list->Model().RowOf(MakeSatelliteId(2));
    QImage image = list->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    auto pixel = [&](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        return image.pixel(static_cast<int>((cell.right() - 3) * ratio), static_cast<int>(cell.center().y() * ratio));
    };
    EXPECT_EQ(pixel(highlighted), Rgb(0x00FF00));
    EXPECT_EQ(pixel(normal), Rgb(0x202020));
    list->selectRow(highlighted);
    image = list->viewport()->grab().toImage();
    EXPECT_EQ(pixel(highlighted), Rgb(0x007F7F));
}

// Columns without a saved width fit their heading at once and widen to the
// widest value with each new set of rows; a column the user sized keeps its
// width, and nothing is ever narrowed.
TEST_F(TextualListTest, ColumnsFitHeadingsAndValuesUntilTheUserSizesThem)
{
    const QString longValue = QStringLiteral("A value much wider than a column of a hundred pixels");
    auto* view = new FakeTableView(3);
    view->SetHeadings({QStringLiteral("Maximum elevation (degrees) at culmination"), QStringLiteral("B"),
                       QStringLiteral("C")});
    view->SetRows({Row(1, {"a", longValue, "c"}), Row(2, {"b", "short", "d"})});
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    QHeaderView* header = list->horizontalHeader();
    const QFontMetrics metrics(list->font());
    EXPECT_GE(list->columnWidth(0), header->sectionSizeHint(0));
    EXPECT_TRUE(PumpUntil([&] { return list->columnWidth(1) > metrics.horizontalAdvance(longValue); }))
        << list->columnWidth(1);
    // The narrow column keeps the view's default width: never narrowed.
    EXPECT_EQ(list->columnWidth(2), 100);

    // The user narrows column 1; a longer value later leaves it so. Column
    // 2, still the program's, widens.
    list->setColumnWidth(1, 50);
    const QString wider = longValue + longValue;
    view->SetRows({Row(1, {"a", wider, wider}), Row(2, {"b", "short", "d"})});
    ASSERT_TRUE(Recalculate(view));
    EXPECT_TRUE(PumpUntil([&] { return list->columnWidth(2) > metrics.horizontalAdvance(longValue); }));
    EXPECT_EQ(list->columnWidth(1), 50);
}

// A table of 30,000 rows is measured on a sample: widening takes no longer
// than a moment, and values in the rows in sight are among those measured.
TEST_F(TextualListTest, ManyRowsAreSampledForTheirWidths)
{
    std::vector<FakeRow> rows;
    rows.reserve(30000);
    for (uint32_t i = 1; i <= 30000; ++i)
        rows.push_back(Row(i, {QString::number(i), "x", "y"}));
    auto* view = MakeWithRows(std::move(rows));
    TextualListCtrl* list = view->List();
    ASSERT_EQ(list->Model().rowCount(), 30000);
    // The first rows are in sight: the widest of them is measured.
    const QString firstShown = list->Model().data(list->Model().index(list->rowAt(0), 0)).toString();
    list->WidenFittedColumns();
    EXPECT_GE(list->columnWidth(0), QFontMetrics(list->font()).horizontalAdvance(firstShown));
}

TEST_F(TextualListTest, WideTextEndsInDotsAndLowRowsShowDashes)
{
    auto* view = MakeWithRows({Row(1, {"An extremely long name that cannot fit", "1"})});
    TextualListCtrl* list = view->List();
    list->setColumnWidth(0, 60);
    QImage narrow = list->viewport()->grab().toImage();
    list->setColumnWidth(0, 600);
    QImage wide = list->viewport()->grab().toImage();
    EXPECT_NE(narrow, wide);
    // Drawn without failure however low the row.
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(3);
    EXPECT_FALSE(list->viewport()->grab().isNull());
}

TEST_F(TextualListTest, PrintedRowsAndColumnsFollowTheList)
{
    auto* view = MakeWithRows({Row(1, {"Alpha", "3"}), Row(2, {"Bravo", "1"}), Row(3, {"Charlie", "2"})});
    view->List()->horizontalHeader()->moveSection(1, 0);
    const QString path = PrintToPdf(view);
    ASSERT_FALSE(path.isEmpty());
    const std::vector<std::string> pages = PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    const size_t bravo = page.find("Bravo");
    const size_t charlie = page.find("Charlie");
    const size_t alpha = page.find("Alpha");
    ASSERT_NE(bravo, std::string::npos);
    EXPECT_LT(bravo, charlie);
    EXPECT_LT(charlie, alpha);
    EXPECT_LT(page.find("Column 1"), page.find("Column 0"));
    EXPECT_EQ(PdfPageCount(path), 1);
}

TEST_F(TextualListTest, EmptyViewCannotPrint)
{
    auto* view = MakeWithRows({});
    EXPECT_FALSE(view->Output().CanPrint());
    bool text = false;
    EXPECT_FALSE(view->Output().CanSave(&text));
    EXPECT_TRUE(text);
    EXPECT_TRUE(PrintToPdf(view).isEmpty());
}
