// What the list offers beyond its rows and columns, tried as a user tries
// it: rows dragged out with the mouse, the current cell framed, names in
// either writing direction, a sort taken while the worker computes.

#include "fake_table_view.h"
#include "table_view_support.h"

#include "model/core/Messages.h"
#include "model/core/Notifications.h"
#include "tests/app/mouse_drag.h"
#include "ui/ClipboardMime.h"
#include "views/framework/tables/TextualCellDelegate.h"
#include "views/framework/tables/TextualListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTextOption>
#include <QTest>

#include <climits>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace tabletest;

namespace reach {

class TextualListReachTest : public TableViewFixture {
protected:
    FakeTableView* MakeWithRows(std::vector<FakeRow> rows, int columns = 3)
    {
        auto* view = new FakeTableView(columns);
        view->SetRows(std::move(rows));
        return MakeTableView(view);
    }
};

FakeRow Row(uint32_t number, QStringList cells)
{
    return {MakeSatelliteId(number), std::move(cells), false};
}

// Twenty satellites 101..120, shown by their second column in that order.
std::vector<FakeRow> TwentyRows()
{
    std::vector<FakeRow> rows;
    for (uint32_t i = 0; i < 20; ++i)
        rows.push_back(Row(101 + i, {QStringLiteral("n%1").arg(i), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))}));
    return rows;
}

std::vector<uint32_t> Satellites(const ClipboardData& data)
{
    const auto payload = data.Get(ClipboardFormat::Satellite);
    return payload ? ParseIdentifierText(*payload, 0) : std::vector<uint32_t>{};
}

} // namespace reach

using reach::TextualListReachTest;
using reach::TwentyRows;
using reach::Satellites;

// Two rows chosen with the mouse; a press on one of them and a move past
// the drag distance drag both satellites, and the choice stays. A press on
// a chosen row let go without a move chooses that row alone, as a click.
TEST_F(TextualListReachTest, APressOnTheSelectionAndAMoveDragItsObjects)
{
    auto* view = MakeWithRows(TwentyRows());
    TextualListCtrl* list = view->List();
    QWidget* viewport = list->viewport();
    const auto at = [&](int row) { return list->visualRect(list->Model().index(row, 1)).center(); };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(2));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(5));
    const std::vector<ObjectId> chosen{list->Model().RowId(2), list->Model().RowId(5)};
    ASSERT_EQ(list->SelectedIds(), chosen);

    // Upwards over the rows between, as onto a view above the table.
    const QPoint from = at(5);
    const QPoint to = at(1);
    ASSERT_GT((to - from).manhattanLength(), QApplication::startDragDistance());
    const apptest::DragResult drag = apptest::PressAndMove(viewport, list, from, to);
    ASSERT_TRUE(drag.carried.has_value()) << "no drag began";
    EXPECT_EQ(Satellites(*drag.carried), (std::vector<uint32_t>{103, 106}));
    EXPECT_EQ(drag.allowed, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(list->SelectedIds(), chosen) << "the pointer's way selected nothing";

    // Under the drag distance: no drag; the release is a click.
    const QPoint near = from + QPoint(1, 0);
    ASSERT_LT((near - from).manhattanLength(), QApplication::startDragDistance());
    const apptest::DragResult still = apptest::PressAndMove(viewport, list, from, near);
    EXPECT_FALSE(still.carried.has_value());
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{list->Model().RowId(5)});

    // Ctrl held: the press keeps the chosen row for a drag too.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, at(2));
    const apptest::DragResult copied = apptest::PressAndMove(viewport, list, at(2), at(8), Qt::ControlModifier);
    ASSERT_TRUE(copied.carried.has_value()) << "no drag began with Ctrl";
    EXPECT_EQ(Satellites(*copied.carried), (std::vector<uint32_t>{103, 106}));
    EXPECT_EQ(list->SelectedIds(), chosen);
}

// A press beside the selection sweeps rows and drags nothing.
TEST_F(TextualListReachTest, APressBesideTheSelectionSweepsRows)
{
    auto* view = MakeWithRows(TwentyRows());
    TextualListCtrl* list = view->List();
    QWidget* viewport = list->viewport();
    const auto at = [&](int row) { return list->visualRect(list->Model().index(row, 1)).center(); };
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(2));
    const apptest::DragResult sweep = apptest::PressAndMove(viewport, list, at(7), at(10));
    EXPECT_FALSE(sweep.carried.has_value());
    std::vector<ObjectId> swept;
    for (int row = 7; row <= 10; ++row)
        swept.push_back(list->Model().RowId(row));
    EXPECT_EQ(list->SelectedIds(), swept);
}

namespace reach {

// How many pixels of a line of an image differ from a colour.
int Differing(const QImage& image, int y, int left, int right, QRgb colour)
{
    int count = 0;
    for (int x = left; x <= right; ++x)
        if (image.pixel(x, y) != colour)
            ++count;
    return count;
}

} // namespace reach

// The current cell is framed while the list has the focus: Ctrl+Down moves
// it without selecting, Tab to the next cell, and the frame follows; the
// list without the focus shows none.
TEST_F(TextualListReachTest, TheCurrentCellIsFramedWhileTheListHasTheFocus)
{
    auto* view = MakeWithRows(TwentyRows());
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    QWidget* window = list->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    list->setFocus();
    ASSERT_TRUE(apptest::PumpUntil([&] { return list->hasFocus(); }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(model.index(0, 1)).center());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(list->currentIndex(), model.index(3, 1));
    EXPECT_EQ(list->SelectedIds(), std::vector<ObjectId>{model.RowId(0)}) << "Ctrl moves, never selects";
    // The line just inside a cell's top grid, against the cell's
    // background beside the frame's corner: the frame's top edge.
    const auto frameLine = [&](const QImage& image, int row, int column) {
        const QRect cell = list->visualRect(model.index(row, column));
        return reach::Differing(image, cell.top() + 1, cell.left() + 2, cell.right() - 3,
                                image.pixel(cell.right() - 1, cell.top() + 1));
    };
    const auto width = [&](int column) { return list->visualRect(model.index(0, column)).width(); };
    QApplication::processEvents();
    QImage focused = list->viewport()->grab().toImage();
    EXPECT_GT(frameLine(focused, 3, 1), width(1) / 4) << "the current cell framed";
    EXPECT_EQ(frameLine(focused, 3, 2), 0);
    EXPECT_EQ(frameLine(focused, 4, 1), 0);

    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_EQ(list->currentIndex(), model.index(3, 2));
    QApplication::processEvents();
    focused = list->viewport()->grab().toImage();
    EXPECT_EQ(frameLine(focused, 3, 1), 0);
    EXPECT_GT(frameLine(focused, 3, 2), width(2) / 4) << "the frame follows Tab";

    list->clearFocus();
    ASSERT_FALSE(list->hasFocus());
    QApplication::processEvents();
    const QImage unfocused = list->viewport()->grab().toImage();
    EXPECT_EQ(frameLine(unfocused, 3, 2), 0) << "no frame without the focus";
}

// A right-to-left name starts at the cell's right and, when cut, keeps its
// beginning and ends in an ellipsis at the left; a left-to-right one the
// other way round; a left-to-right name ending in Hebrew keeps its Hebrew
// run's first word. A cut cell shows its cut text and nothing painted over.
TEST_F(TextualListReachTest, ANameIsAlignedAndCutByItsOwnDirection)
{
    const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D "
                                             "\xD7\x92\xD7\x93\xD7\x95\xD7\x9C \xD7\x9E\xD7\x90\xD7\x95\xD7\x93");
    const QString latin = QStringLiteral("A rather long satellite name");
    // "GOES 13 weather satellite" with its description in Hebrew.
    const QString mixed = QString::fromUtf8("GOES 13 \xD7\x9C\xD7\x95\xD7\x95\xD7\x99\xD7\x99\xD7\x9F "
                                            "\xD7\x9E\xD7\x96\xD7\x92 \xD7\x90\xD7\x95\xD7\x95\xD7\x99\xD7\xA8");
    auto* view = MakeWithRows({Row(1, {hebrew, "1"}), Row(2, {latin, "2"}), Row(3, {mixed, "3"})});
    TextualListCtrl* list = view->List();
    TextualTableModel& model = list->Model();
    const int hebrewRow = model.RowOf(MakeSatelliteId(1));
    const int latinRow = model.RowOf(MakeSatelliteId(2));
    const QFontMetrics metrics(list->font());
    // The ink of a cell: its leftmost and rightmost columns of pixels that
    // differ from the cell's background, grid left out.
    const auto ink = [&](const QImage& image, int row) {
        const QRect cell = list->visualRect(model.index(row, 0));
        const QRgb fill = image.pixel(cell.left() + 1, cell.top() + 1);
        int left = INT_MAX;
        int right = INT_MIN;
        for (int y = cell.top(); y < cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.right(); ++x)
                if (image.pixel(x, y) != fill) {
                    left = std::min(left, x - cell.left());
                    right = std::max(right, x - cell.left());
                }
        return std::pair{left, right};
    };
    const int ascent = metrics.ascent();
    // Wide: each text at its own start.
    list->setColumnWidth(0, metrics.horizontalAdvance(hebrew) + metrics.horizontalAdvance(latin) + 40);
    QApplication::processEvents();
    QImage image = list->viewport()->grab().toImage();
    const int wide = list->columnWidth(0);
    const auto [hebrewLeft, hebrewRight] = ink(image, hebrewRow);
    EXPECT_GE(hebrewRight, wide - 1 - ascent / 2 - 3) << "starts at the right";
    EXPECT_GT(hebrewLeft, wide / 3);
    const auto [latinLeft, latinRight] = ink(image, latinRow);
    EXPECT_LE(latinLeft, ascent / 2 + 3) << "starts at the left";
    EXPECT_LT(latinRight, 2 * wide / 3);

    // Narrow: each cell shows its text cut at its own end, drawn as it is
    // on its own (nothing painted over it).
    list->setColumnWidth(0, metrics.horizontalAdvance(hebrew) / 2);
    QApplication::processEvents();
    image = list->viewport()->grab().toImage();
    for (const uint32_t id : {1u, 2u, 3u}) {
        SCOPED_TRACE(id);
        const int row = model.RowOf(MakeSatelliteId(id));
        const QString text = model.data(model.index(row, 0)).toString();
        const QRect cell = list->visualRect(model.index(row, 0));
        const TextualCellLayout layout = LayoutTextualCell(text, metrics, cell.translated(-cell.topLeft()));
        ASSERT_TRUE(layout.ellipsis);
        ASSERT_TRUE(layout.text.endsWith(QChar(0x2026)) || layout.text.endsWith(QStringLiteral("...")));
        const QImage shown = image.copy(cell).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage alone(cell.size(), QImage::Format_ARGB32_Premultiplied);
        alone.fill(shown.pixel(1, 1));
        {
            QPainter painter(&alone);
            painter.setFont(list->font());
            painter.setPen(QColor(Qt::black));
            QTextOption option(layout.alignment());
            option.setWrapMode(QTextOption::NoWrap);
            option.setTextDirection(layout.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            painter.drawText(QRectF(layout.textRect), layout.text, option);
        }
        int unlike = 0;
        for (int y = 0; y < cell.height() - 1; ++y)
            for (int x = 0; x < cell.width() - 1; ++x)
                if (shown.pixel(x, y) != alone.pixel(x, y))
                    ++unlike;
        EXPECT_EQ(unlike, 0) << "the cut text alone";
    }
    const QRect cell = list->visualRect(model.index(hebrewRow, 0));
    const auto [cutLeft, cutRight] = ink(image, hebrewRow);
    EXPECT_GE(cutRight, cell.width() - 1 - ascent / 2 - 3) << "the beginning kept at the right";
}

namespace reach {

// A row of a table whose worker sorts: the fake row and the order the
// worker put the rows in.
struct SortedRow {
    FakeRow row;
    TextualRowOrder order;
};

// A table whose worker sorts its rows, and whose worker can be held inside
// its computation (as a first result of a million rows holds it).
class WorkerSortedView final : public TextualRowsView<SortedRow> {
public:
    explicit WorkerSortedView(std::vector<FakeRow> rows) : rows_(std::move(rows)) {}
    ~WorkerSortedView() override
    {
        Hold(false);
        ShutDownTable();
    }
    QString GetViewClassName() const override { return QStringLiteral("ViewWorkerSorted"); }
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    int GetColumnCount() const override { return 2; }
    QString GetColumnHeading(int column) const override { return column == 0 ? "Name" : "Number"; }
    QString GetCellText(const ViewResult& result, size_t row, int column) const override
    {
        return EntryOf(result, row).row.row.cells.value(column);
    }
    bool SortsOnWorker() const override { return true; }
    std::optional<TextualRowOrder> ResultRowOrder(const ViewResult& result) const override
    {
        if (GetRowCount(result) == 0)
            return std::nullopt;
        return EntryOf(result, 0).row.order;
    }
    void Hold(bool held)
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        entered_ = false;
        changed_.notify_all();
    }
    bool Entered()
    {
        std::lock_guard lock(mutex_);
        return entered_;
    }

protected:
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot&) override
    {
        {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.wait(lock, [this] { return !held_; });
        }
        const TextualRowOrder order = CommittedRowOrder();
        std::vector<FakeRow> rows = rows_;
        std::stable_sort(rows.begin(), rows.end(), [&](const FakeRow& a, const FakeRow& b) {
            const int c = QString::compare(a.cells.value(order.column), b.cells.value(order.column));
            return order.reverse ? c > 0 : c < 0;
        });
        auto result = std::make_shared<Rows>();
        result->julianDate = Time().ViewJulianDate();
        for (const FakeRow& row : rows)
            result->entries.push_back({row.id, {}, {row, order}});
        return result;
    }

private:
    const std::vector<FakeRow> rows_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool entered_ = false;
};

// The status texts the views post.
class StatusTexts final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        if (notification.message == UWM_SET_STATUS_TEXT) {
            std::lock_guard lock(mutex_);
            texts_.push_back(QString::fromStdString(notification.text));
        }
    }
    std::vector<QString> Texts()
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::vector<QString> texts_;
};

} // namespace reach

// A heading clicked while the worker computes shows at once that the click
// was taken: the heading's arrow and the status bar say which order comes
// with the result; the result in that order takes both away.
TEST_F(TextualListReachTest, ASortClickedWhileTheWorkerComputesIsShownAtOnce)
{
    auto* view = new reach::WorkerSortedView({Row(1, {"c", "2"}), Row(2, {"a", "3"}), Row(3, {"b", "1"})});
    MakeTableView(view);
    TextualListCtrl* list = view->List();
    QHeaderView* header = list->horizontalHeader();
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < list->Model().rowCount(); ++row)
            shown.push_back(list->Model().data(list->Model().index(row, 0)).toString());
        return shown;
    };
    ASSERT_EQ(names(), (QStringList{"b", "c", "a"})) << "by number at first";
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_FALSE(view->SortPending());
    const std::shared_ptr<NotificationSink> before = AttachedNotificationSink();
    const auto status = std::make_shared<reach::StatusTexts>();
    AttachNotificationSink(status);

    view->Hold(true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
    // At once, the worker still inside its computation.
    ASSERT_TRUE(apptest::PumpUntil([&] { return view->Entered(); }));
    EXPECT_TRUE(view->SortPending());
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    ASSERT_FALSE(status->Texts().empty());
    EXPECT_TRUE(status->Texts().back().contains(QStringLiteral("\"Name\""))) << status->Texts().back().toStdString();
    EXPECT_EQ(names(), (QStringList{"b", "c", "a"})) << "the rows wait for the worker";

    // The result in that order: rows sorted, arrow and text gone.
    view->Hold(false);
    ASSERT_TRUE(apptest::PumpUntil([&] { return names() == QStringList{"a", "b", "c"}; }));
    EXPECT_FALSE(view->SortPending());
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_TRUE(status->Texts().back().isEmpty());
    AttachNotificationSink(before);
}
