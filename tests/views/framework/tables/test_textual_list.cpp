// The list of a table view in a real child frame: painting of cells,
// header resizes and moves, menus, clipboard texts, colours and the print
// order that follows the sort and the columns the user sees.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "ui/ClipboardMime.h"
#include "views/framework/tables/TextualCellDelegate.h"
#include "views/framework/tables/TextualListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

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

// Rows 1 to count named "n0".. with their number in four digits, shown in
// that order.
std::vector<FakeRow> NumberedRows(int count)
{
    std::vector<FakeRow> rows;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        rows.push_back(Row(i + 1, {QStringLiteral("n%1").arg(i), QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("x")}));
    return rows;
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

// A text too wide for its cell is cut at its logical end, whatever its
// directions: the drawn text is the text's start and an ellipsis, and fits.
// A left-to-right name ending in Hebrew keeps the Hebrew run's first word
// (cut at its visual end, it lost it), a Hebrew name its first words.
TEST(TextualCellLayout, ACutTextKeepsItsStartInEveryDirection)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 4;
    const int indents = metrics.ascent() / 2 + metrics.ascent() / 4;
    struct Case {
        const char* name;
        QString text;
        QString kept; // a start the cut must keep
        bool rightToLeft;
    };
    const std::vector<Case> cases = {
        {"left to right", QStringLiteral("A rather long satellite name"), QStringLiteral("A rather long"), false},
        {"right to left",
         QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
                           "\xD7\x92\xD7\x93\xD7\x95\xD7\x9C \xD7\x9E\xD7\x90\xD7\x95\xD7\x93"),
         QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"), true},
        {"mixed",
         QString::fromUtf8("GOES 13 \xD7\x9C\xD7\x95\xD7\x95\xD7\x99\xD7\x99\xD7\x9F "
                           "\xD7\x9E\xD7\x96\xD7\x92 \xD7\x90\xD7\x95\xD7\x95\xD7\x99\xD7\xA8"),
         QString::fromUtf8("GOES 13 \xD7\x9C\xD7\x95\xD7\x95\xD7\x99\xD7\x99\xD7\x9F"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for the start to keep and an ellipsis, not for the whole text.
        const int width = indents + metrics.horizontalAdvance(c.kept) + metrics.horizontalAdvance(QChar(0x2026)) + 4;
        ASSERT_GT(metrics.horizontalAdvance(c.text), width - indents);
        const TextualCellLayout layout = LayoutTextualCell(c.text, metrics, QRect(0, 0, width, height));
        EXPECT_EQ(layout.rightToLeft, c.rightToLeft);
        EXPECT_TRUE(layout.ellipsis);
        ASSERT_TRUE(layout.text.endsWith(QChar(0x2026)) || layout.text.endsWith(QStringLiteral("...")))
            << layout.text.toStdString();
        const QString start = layout.text.endsWith(QChar(0x2026)) ? layout.text.chopped(1) : layout.text.chopped(3);
        EXPECT_TRUE(c.text.startsWith(start)) << layout.text.toStdString();
        EXPECT_TRUE(start.startsWith(c.kept)) << layout.text.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(layout.text), layout.textRect.width());
    }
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

// Once measured at its size, a big table is measured on a part of its
// spread rows at each new result, another part each time: wider values out
// of sight in rows of the spread sample are all measured within four looks.
TEST_F(TextualListTest, WiderValuesOutOfSightAreMeasuredWithinFourLooks)
{
    constexpr uint32_t kRows = 30000;
    // Rows 150 apart are measured; one of them in each part.
    const std::vector<uint32_t> wideRows = {150, 300, 450, 600};
    const auto rows = [&](bool wide) {
        std::vector<FakeRow> made;
        made.reserve(kRows);
        for (uint32_t i = 0; i < kRows; ++i) {
            // Column 1, the sort key, keeps the rows in their order.
            QStringList cells = {"s", QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), "x", "x", "x", "x"};
            for (size_t c = 0; wide && c < wideRows.size(); ++c)
                if (i == wideRows[c])
                    cells[static_cast<int>(c) + 2] = QString(30, QLatin1Char('W'));
            made.push_back(Row(i + 1, cells));
        }
        return made;
    };
    auto* view = MakeWithRows(rows(false), 6);
    TextualListCtrl* list = view->List();
    list->WidenFittedColumns();
    const int wideWidth = QFontMetrics(list->font()).horizontalAdvance(QString(30, QLatin1Char('W')));
    for (int column = 2; column <= 5; ++column)
        ASSERT_LT(list->columnWidth(column), wideWidth);
    ASSERT_LT(list->rowAt(list->viewport()->height() - 1), static_cast<int>(wideRows.front())) << "out of sight";
    view->SetRows(rows(true));
    ASSERT_TRUE(Recalculate(view));
    for (size_t c = 0; c < wideRows.size(); ++c) {
        const QModelIndex cell = list->Model().index(static_cast<int>(wideRows[c]), static_cast<int>(c) + 2);
        ASSERT_EQ(list->Model().data(cell).toString(), QString(30, QLatin1Char('W')));
    }
    for (int look = 0; look < 4; ++look)
        list->WidenFittedColumns();
    for (int column = 2; column <= 5; ++column)
        EXPECT_GE(list->columnWidth(column), wideWidth) << column;
}

// A new result that moves the rows repaints them, not the scroll bars and
// the frame around them.
TEST_F(TextualListTest, ANewResultRepaintsTheRowsNotTheScrollBars)
{
    std::vector<FakeRow> rows;
    for (uint32_t i = 1; i <= 300; ++i)
        rows.push_back(Row(i, {QStringLiteral("s%1").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))}));
    auto* view = MakeWithRows(rows);
    TextualListCtrl* list = view->List();
    list->setColumnWidth(0, list->viewport()->width() + 200);
    ASSERT_TRUE(PumpUntil([&] { return list->horizontalScrollBar()->isVisible(); }));
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    struct Paints final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    };
    Paints bar;
    Paints shown;
    list->verticalScrollBar()->installEventFilter(&bar);
    list->horizontalScrollBar()->installEventFilter(&bar);
    list->viewport()->installEventFilter(&shown);
    list->viewport()->update();
    ASSERT_TRUE(PumpUntil([&] { return shown.count > 0; }));
    QTest::qWait(50);
    bar.count = 0;
    shown.count = 0;
    // The keys turned round: every row moves.
    for (FakeRow& row : rows)
        row.cells[1] = QStringLiteral("%1").arg(1000 - GetIdIndex(row.id), 6, 10, QLatin1Char('0'));
    view->SetRows(rows);
    ASSERT_TRUE(Recalculate(view));
    ASSERT_EQ(Shown(view).front(), MakeSatelliteId(300));
    ASSERT_TRUE(PumpUntil([&] { return shown.count > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(bar.count, 0);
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
    list->SetRowHeight(3);
    EXPECT_EQ(list->rowHeight(0), 3);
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

// The keys move the current row as in any table: a row, a page (the row a
// viewport's height below the current row's top, or above its bottom), the
// first and last rows with Ctrl, columns with Home, End and Tab; Shift
// extends the selection. The current row is always in sight.
TEST_F(TextualListTest, KeysMoveTheCurrentRowAsInATable)
{
    constexpr int kRows = 300;
    auto* view = MakeWithRows(NumberedRows(kRows));
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    ASSERT_EQ(model.rowCount(), kRows);
    ASSERT_EQ(model.RowId(7), MakeSatelliteId(8)) << "shown in id order";
    list->setFocus();
    const int h = QFontMetrics(list->font()).height() + 4;
    ASSERT_EQ(list->rowHeight(0), h);
    const int height = list->viewport()->height();
    ASSERT_GT(height, 4 * h);
    // PageDown: the row holding the point a viewport's height below the
    // current row's top; PageUp: above its bottom (the first row above the
    // top of the table).
    const auto pageDown = [&](int row) { return std::min((row * h + height) / h, kRows - 1); };
    const auto pageUp = [&](int row) {
        const int y = row * h + h - 1 - height;
        return y < 0 ? 0 : y / h;
    };
    list->setCurrentIndex(model.index(0, 1));
    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int row;    // expected current row, -1: computed below
        int column; // expected current column
    };
    int expected = 0;
    const std::vector<Step> steps = {
        {"down", Qt::Key_Down, Qt::NoModifier, 1, 1},
        {"down again", Qt::Key_Down, Qt::NoModifier, 2, 1},
        {"up", Qt::Key_Up, Qt::NoModifier, 1, 1},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, -1, 1},
        {"page down again", Qt::Key_PageDown, Qt::NoModifier, -1, 1},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, -2, 1},
        {"end: the last column", Qt::Key_End, Qt::NoModifier, -3, 2},
        {"home: the first column", Qt::Key_Home, Qt::NoModifier, -3, 0},
        {"ctrl+end: the last row", Qt::Key_End, Qt::ControlModifier, kRows - 1, 2},
        {"down at the bottom stays", Qt::Key_Down, Qt::NoModifier, kRows - 1, 2},
        {"page down at the bottom stays", Qt::Key_PageDown, Qt::NoModifier, kRows - 1, 2},
        {"ctrl+home: the first row", Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {"up at the top stays", Qt::Key_Up, Qt::NoModifier, 0, 0},
        {"page up at the top stays", Qt::Key_PageUp, Qt::NoModifier, 0, 0},
    };
    // A move selects the new current row; with Ctrl only the current row
    // moves.
    std::vector<ObjectId> selected = {model.RowId(0)};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QModelIndex from = list->currentIndex();
        const int before = from.row();
        QTest::keyClick(list, static_cast<Qt::Key>(step.key), step.modifiers);
        if (step.row == -1)
            expected = pageDown(before);
        else if (step.row == -2)
            expected = pageUp(before);
        else if (step.row >= 0)
            expected = step.row;
        ASSERT_TRUE(list->currentIndex().isValid());
        EXPECT_EQ(list->currentIndex().row(), expected);
        EXPECT_EQ(list->currentIndex().column(), step.column);
        if (!(step.modifiers & Qt::ControlModifier) && list->currentIndex() != from)
            selected = {model.RowId(expected)};
        EXPECT_EQ(list->SelectedIds(), selected);
        const QRect shown = list->visualRect(list->currentIndex());
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), height - 1) << "in sight";
    }
    // Shift extends the selection from the current row.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(list->SelectedIds(), std::vector<ObjectId>{model.RowId(0)});
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list->SelectedIds(), (std::vector<ObjectId>{model.RowId(0), model.RowId(1), model.RowId(2)}));
    // Tab goes on at the next column, and from the last column to the
    // first of the next row.
    list->setCurrentIndex(model.index(5, 1));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex(), model.index(5, 2));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->currentIndex(), model.index(6, 0));
    QTest::keyClick(list, Qt::Key_Backtab);
    EXPECT_EQ(list->currentIndex(), model.index(5, 2));
}

// Ctrl+Shift+End and Ctrl+Shift+Home select from the anchor to the last and
// first rows, as in a table; with Ctrl alone only the current cell moves.
TEST_F(TextualListTest, CtrlShiftEndAndHomeSelectToTheLastAndFirstRows)
{
    constexpr int kRows = 300;
    auto* view = MakeWithRows(NumberedRows(kRows));
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    list->setFocus();
    const auto span = [&](int first, int last) {
        std::vector<ObjectId> ids;
        for (int row = first; row <= last; ++row)
            ids.push_back(model.RowId(row));
        return ids;
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(model.index(5, 1)).center());
    ASSERT_EQ(list->SelectedIds(), span(5, 5));
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(list->currentIndex(), model.index(kRows - 1, 2));
    EXPECT_EQ(list->SelectedIds(), span(5, kRows - 1)) << "to the last row";
    QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(list->currentIndex(), model.index(0, 0));
    EXPECT_EQ(list->SelectedIds(), span(0, 5)) << "from the same row to the first";
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(list->currentIndex(), model.index(kRows - 1, 2));
    EXPECT_EQ(list->SelectedIds(), span(0, 5)) << "Ctrl alone moves the current cell only";
}

// Clicks select a row; Shift extends to the clicked row, Ctrl adds or takes
// one, and a drag with the button held selects the rows it passes.
TEST_F(TextualListTest, ClicksAndDragsSelectRows)
{
    std::vector<FakeRow> rows;
    for (uint32_t i = 0; i < 20; ++i)
        rows.push_back(Row(i + 1, {QStringLiteral("n%1").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))}));
    auto* view = MakeWithRows(std::move(rows));
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    QWidget* viewport = list->viewport();
    const auto at = [&](int row) { return list->visualRect(model.index(row, 1)).center(); };
    const auto ids = [&](std::initializer_list<int> shownRows) {
        std::vector<ObjectId> result;
        for (int row : shownRows)
            result.push_back(model.RowId(row));
        return result;
    };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(2));
    EXPECT_EQ(list->SelectedIds(), ids({2}));
    EXPECT_EQ(list->currentIndex().row(), 2);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(5));
    EXPECT_EQ(list->SelectedIds(), ids({2, 3, 4, 5}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(3));
    EXPECT_EQ(list->SelectedIds(), ids({2, 4, 5}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(9));
    EXPECT_EQ(list->SelectedIds(), ids({2, 4, 5, 9}));
    // A drag from row 7 to row 10, then back to row 8.
    SendMouse(viewport, QEvent::MouseButtonPress, at(7), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, at(10), Qt::LeftButton);
    EXPECT_EQ(list->SelectedIds(), ids({7, 8, 9, 10}));
    SendMouse(viewport, QEvent::MouseMove, at(8), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, at(8), Qt::NoButton);
    EXPECT_EQ(list->SelectedIds(), ids({7, 8}));
    // Below the last row: nothing is hit.
    const QPoint below(at(0).x(), list->visualRect(model.index(19, 1)).bottom() + 5);
    ASSERT_LT(below.y(), viewport->height());
    EXPECT_FALSE(list->indexAt(below).isValid());
}

// A result of a quarter of a million rows is in the list at once, scrolls a
// row at a time over all of them, and its last row can be reached and seen.
TEST_F(TextualListTest, AQuarterOfAMillionRowsAreInAtOnceAndScrollToTheLast)
{
    constexpr int kRows = 250000;
    std::vector<FakeRow> rows;
    rows.reserve(kRows);
    for (uint32_t i = 0; i < kRows; ++i)
        rows.push_back(Row(i + 1, {QStringLiteral("n%1").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))}));
    auto* view = MakeWithRows(std::move(rows));
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    ASSERT_EQ(model.rowCount(), kRows);
    QApplication::processEvents();
    const int h = list->rowHeight(0);
    const int height = list->viewport()->height();
    ASSERT_GT(height, h);
    QScrollBar* bar = list->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), kRows - height / h) << "one step per row, the last page full";
    EXPECT_EQ(bar->pageStep(), height / h);
    list->setFocus();
    list->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(list->currentIndex().row(), kRows - 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect last = list->visualRect(list->currentIndex());
    EXPECT_EQ(last.bottom(), height - 1) << "the last row ends at the bottom";
    EXPECT_EQ(list->rowAt(last.center().y()), kRows - 1);
    EXPECT_EQ(list->indexAt(last.center()), list->currentIndex());
    EXPECT_EQ(model.data(model.index(list->rowAt(last.center().y()), 0)).toString(),
              QStringLiteral("n%1").arg(kRows - 1));
    bar->setValue(1000);
    EXPECT_EQ(list->rowAt(0), 1000);
    EXPECT_EQ(list->rowViewportPosition(1000), 0);
    EXPECT_EQ(list->rowViewportPosition(1001), h);
    // A notch of the wheel scrolls the desktop's lines a notch, as rows.
    const QPoint middle = list->viewport()->rect().center();
    QWheelEvent wheel(middle, list->viewport()->mapToGlobal(middle), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    EXPECT_EQ(list->rowAt(0), 1000 + QApplication::wheelScrollLines());
}

// The current row, where a click put it, follows its object through new
// results as the selection does, the first row included; the keyboard goes
// on from there.
TEST_F(TextualListTest, CurrentRowFollowsItsObjectThroughNewResults)
{
    auto* view = MakeWithRows({Row(1, {"a", "1"}), Row(2, {"b", "2"}), Row(3, {"c", "3"})});
    TextualListCtrl* list = view->List();
    const ObjectId id = MakeSatelliteId(2);
    const QModelIndex clicked = list->Model().index(list->Model().RowOf(id), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(clicked).center());
    ASSERT_EQ(list->currentIndex(), clicked);
    const struct {
        const char* name;
        std::vector<FakeRow> rows; // sorted by the second column
        int row;
    } results[] = {
        // Fewer rows: the list starts over and puts the rows back by id.
        {"to the first row, fewer rows", {Row(2, {"b", "0"}), Row(3, {"c", "3"})}, 0},
        {"to the last row, more rows", {Row(1, {"a", "0"}), Row(2, {"b", "9"}), Row(3, {"c", "3"})}, 2},
        {"to the first row, as many rows", {Row(1, {"a", "9"}), Row(2, {"b", "0"}), Row(3, {"c", "3"})}, 0},
        {"to the second row, fewer rows", {Row(2, {"b", "3"}), Row(4, {"d", "2"})}, 1},
        {"back to the first row, fewer rows", {Row(2, {"b", "1"})}, 0},
        {"and on, more rows", {Row(2, {"b", "1"}), Row(4, {"d", "2"})}, 0},
    };
    for (const auto& result : results) {
        SCOPED_TRACE(result.name);
        view->SetRows(result.rows);
        ASSERT_TRUE(Recalculate(view));
        ASSERT_EQ(list->Model().RowOf(id), result.row);
        EXPECT_EQ(list->currentIndex().row(), result.row);
        EXPECT_EQ(list->currentIndex().column(), 1);
        EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{id});
    }
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->Model().RowId(list->currentIndex().row()), MakeSatelliteId(4));
}
