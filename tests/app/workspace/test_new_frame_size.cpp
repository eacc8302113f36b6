// Where a view frame opens without a saved placement: the default rectangle
// (inside the workspace, at least the frame's minimum, cascaded), Cascade
// keeping frames usable, and a document saved right after File > New that
// reopens at the same size. Pins the fault where a new view opened as a bare
// title bar and that size went into the document, and the one where a
// document's frame of 20000 x 20000 pixels (or 999999 tall) opened at that
// size and its view drew into gigabytes.

#include "workspace_test_support.h"

#include "app/workspace/DefaultFrameRect.h"
#include "model/core/Xml.h"

#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>

#include <optional>

namespace {

using wstest::Drain;
using wstest::TestView;
using wstest::TestViewFactories;

// Checks the frame geometry rules first as plain functions on tables of rectangles, then on real
// frames in a workspace. DefaultFrameRect chooses a place from the area and the last frame,
// IsCollapsedFrameSize recognises sizes too small to use, and FitFrameRect brings a wanted
// rectangle into an area. The fixture tests then open frames new, collapsed, oversized and
// floating, and measure them against the workspace viewport or the screen. The last one sends a
// frame's geometry through a saved document into a second workspace.
TEST(DefaultFrameRect, Table)
{
    struct Case {
        const char* what;
        QSize area;
        std::optional<QRect> last;
        QSize minimum;
        QRect want;
    };
    // Three quarters of 800 x 600 is 600 x 450, and the step is 24. From (190, 140) the next frame
    // would begin at (214, 164) and end at 814 and 614, outside the area, so it returns to the
    // corner. In 400 x 300 three quarters would be 300 x 225, below the minimum of 350 x 280.
    const Case cases[] = {
        {"first frame: three quarters of the area at the top left", QSize(800, 600), std::nullopt, QSize(),
         QRect(0, 0, 600, 450)},
        {"next frame: cascaded by the step", QSize(800, 600), QRect(0, 0, 600, 450), QSize(), QRect(24, 24, 600, 450)},
        {"a cascade that would leave the area starts again", QSize(800, 600), QRect(190, 140, 600, 450), QSize(),
         QRect(0, 0, 600, 450)},
        {"the minimum wins over three quarters", QSize(400, 300), std::nullopt, QSize(350, 280),
         QRect(0, 0, 350, 280)},
        {"a tiny area still gives a usable frame", QSize(100, 50), std::nullopt, QSize(),
         QRect(0, 0, kMinimumFrameWidth, kMinimumFrameHeight)},
        {"a last frame above or left of the area starts again", QSize(800, 600), QRect(-50, 10, 300, 200), QSize(),
         QRect(0, 0, 600, 450)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultFrameRect(c.area, c.last, 24, c.minimum), c.want) << c.what;
}

TEST(DefaultFrameRect, CollapsedSizes)
{
    // Being too small in one direction is enough: 600 x 30 is wide but too low, and 100 x 400 is
    // tall but too narrow. The minimum size itself still counts as usable.
    EXPECT_TRUE(IsCollapsedFrameSize(QSize(120, 28))) << "a title bar alone";
    EXPECT_TRUE(IsCollapsedFrameSize(QSize(600, 30)));
    EXPECT_TRUE(IsCollapsedFrameSize(QSize(100, 400)));
    EXPECT_FALSE(IsCollapsedFrameSize(QSize(kMinimumFrameWidth, kMinimumFrameHeight)));
}

TEST(FitFrameRect, Table)
{
    struct Case {
        const char* what;
        QRect wanted;
        QRect area;
        QRect want;
    };
    // The size is cut to the area, then the position is moved as little as needed. For the tall
    // map the height becomes 600, so y must go from 5 to 0 while x stays at 5. A 300 x 200 frame
    // at (700, 500) moves to 800 - 300 = 500 and 600 - 200 = 400. The usable minimum wins over an
    // area smaller than that, and an empty area changes nothing.
    const Case cases[] = {
        {"a frame inside the area stays", QRect(10, 20, 300, 200), QRect(0, 0, 800, 600), QRect(10, 20, 300, 200)},
        {"a huge frame becomes the area", QRect(0, 0, 20000, 20000), QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},
        {"a map 999999 pixels tall", QRect(5, 5, 400, 999999), QRect(0, 0, 800, 600), QRect(5, 0, 400, 600)},
        {"past the right and bottom edges: moved back in", QRect(700, 500, 300, 200), QRect(0, 0, 800, 600),
         QRect(500, 400, 300, 200)},
        {"above and left of the area: moved in", QRect(-5000, -40, 300, 200), QRect(0, 0, 800, 600),
         QRect(0, 0, 300, 200)},
        {"a screen that does not start at the origin", QRect(0, 0, 20000, 300), QRect(1920, 24, 1280, 1000),
         QRect(1920, 24, 1280, 300)},
        {"a tiny area keeps a usable frame at its top left", QRect(50, 50, 600, 400), QRect(0, 0, 100, 50),
         QRect(0, 0, kMinimumFrameWidth, kMinimumFrameHeight)},
        {"no area: unchanged", QRect(10, 10, 300, 200), QRect(), QRect(10, 10, 300, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFrameRect(c.wanted, c.area), c.want) << c.what;
}

class NewFrameTest : public wstest::WorkspaceFixture {
protected:
    QWidget* Frame(TestView* view) { return FrameOf(view)->FrameWidget(); }
    // Starts at (0, 0) because subwindow geometry is relative to the viewport, so the two can be
    // compared directly.
    QRect Area() const { return QRect(QPoint(0, 0), workspace_->MdiArea()->viewport()->size()); }
    // Usable means wholly inside the viewport, not collapsed, and no smaller than the frame's own
    // minimum size hint.
    void ExpectUsable(QWidget* frame, const char* what)
    {
        const QRect geometry = frame->geometry();
        EXPECT_TRUE(Area().contains(geometry)) << what << ": " << geometry.x() << "," << geometry.y() << " "
                                               << geometry.width() << "x" << geometry.height();
        EXPECT_FALSE(IsCollapsedFrameSize(geometry.size())) << what;
        const QSize minimum = frame->minimumSizeHint();
        EXPECT_GE(geometry.width(), minimum.width()) << what;
        EXPECT_GE(geometry.height(), minimum.height()) << what;
    }
};

TEST_F(NewFrameTest, NewMdiFramesOpenInsideTheWorkspaceAtAUsableSizeAndCascade)
{
    TestView* first = MakeView("first");
    TestView* second = MakeView("second");
    ASSERT_TRUE(first && second);
    ExpectUsable(Frame(first), "first");
    ExpectUsable(Frame(second), "second");
    // Cascading moves the next frame but keeps its size.
    EXPECT_EQ(Frame(first)->size(), Frame(second)->size());
    EXPECT_GT(Frame(second)->x(), Frame(first)->x()) << "cascaded from the last one";
    EXPECT_GT(Frame(second)->y(), Frame(first)->y());

    // This is Qt's own cascade, which sets the subwindows' geometry itself, so the frames must
    // hold their minimum without help from the default rectangle.
    workspace_->MdiArea()->cascadeSubWindows();
    Drain();
    ExpectUsable(Frame(first), "first after Cascade");
    ExpectUsable(Frame(second), "second after Cascade");
}

TEST_F(NewFrameTest, ANewFloatingFrameOpensAtAUsableSize)
{
    TestView* view = MakeView("floating", true);
    ASSERT_TRUE(view);
    // Only the size is checked: a floating frame is a window of its own and is not bound to the
    // workspace area.
    EXPECT_FALSE(IsCollapsedFrameSize(Frame(view)->size()));
}

TEST_F(NewFrameTest, ACollapsedSavedSizeKeepsItsPositionAndGetsTheDefaultSize)
{
    TestView* view = MakeView("collapsed", false, QRect(30, 40, 120, 28));
    ASSERT_TRUE(view);
    // Position and size are judged separately: the saved corner (30, 40) is good and stays, while
    // 120 x 28 is replaced.
    EXPECT_EQ(Frame(view)->pos(), QPoint(30, 40));
    EXPECT_FALSE(IsCollapsedFrameSize(Frame(view)->size()));
    // A collapsed size is never written, even when the user shrinks the frame.
    Frame(view)->resize(120, 28);
    // The placement is what gets saved, so it must stay usable even while the frame on screen is
    // collapsed.
    EXPECT_FALSE(IsCollapsedFrameSize(workspace_->PlacementOf(view).normal.size()));
}

TEST_F(NewFrameTest, ADocumentsHugeFramesOpenInsideTheWorkspaceOrTheScreen)
{
    struct Case {
        const char* name;
        bool topLevel;
        QRect saved;
    };
    const Case cases[] = {
        {"20000 square", false, QRect(0, 0, 20000, 20000)},
        {"999999 tall", false, QRect(30, 40, 500, 999999)},
        {"far away", false, QRect(900000, 900000, 300, 200)},
        {"floating 20000 square", true, QRect(0, 0, 20000, 20000)},
    };
    // Earlier frames stay open, so each case also runs with the previous ones in the workspace.
    for (const Case& c : cases) {
        TestView* view = MakeView(c.name, c.topLevel, c.saved);
        ASSERT_TRUE(view) << c.name;
        const QRect geometry = Frame(view)->geometry();
        if (c.topLevel) {
            // The window system may place the decorations around the
            // rectangle: its size and its corner are what the frame sets.
            const QRect screen = window_->screen()->availableGeometry();
            EXPECT_LE(geometry.width(), screen.width()) << c.name;
            EXPECT_LE(geometry.height(), screen.height()) << c.name;
            EXPECT_TRUE(screen.contains(geometry.topLeft())) << c.name;
        } else {
            ExpectUsable(Frame(view), c.name);
        }
        // The view inside is no larger than its frame.
        EXPECT_LE(view->width(), geometry.width()) << c.name;
        EXPECT_LE(view->height(), geometry.height()) << c.name;
    }
}

TEST_F(NewFrameTest, AFloatingFrameLargerThanTheWorkspaceFitsItWhenItJoins)
{
    const QRect screen = window_->screen()->availableGeometry();
    // Covers the available screen, so the frame has to shrink when the workspace takes it in.
    TestView* view = MakeView("floating", true, QRect(screen.topLeft(), screen.size()));
    ASSERT_TRUE(view);
    workspace_->ToggleTopLevel(view);
    Drain();
    // Confirms that the toggle really docked the view before its geometry is compared with the
    // viewport.
    ASSERT_TRUE(FrameOf(view) && !FrameOf(view)->IsFloating());
    ExpectUsable(Frame(view), "joined the workspace");
}

TEST_F(NewFrameTest, ADocumentSavedRightAfterNewReopensAtThatSize)
{
    TestView* view = MakeView("fresh");
    ASSERT_TRUE(view);
    const QRect opened = Frame(view)->geometry();

    QTemporaryDir dir;
    const QString path = dir.path() + "/fresh.skv";
    ASSERT_TRUE(workspace_->Document().SaveDocument(path));
    pugi::xml_document saved;
    ASSERT_TRUE(LoadXmlFile(path.toStdString(), saved));
    // The document holds a single view, so the first child of Views is its element.
    const FramePlacement placement =
        ReadFramePlacement(saved.document_element().child("Views").first_child());
    // Compares the file itself with the frame, so a wrong size written and a wrong size read back
    // cannot hide each other.
    EXPECT_EQ(placement.normal, opened);

    // The first workspace is destroyed before its successor is made, and the list of made views is
    // cleared so that the count below covers the reopened view alone.
    workspace_.reset();
    Drain();
    TestViewFactories::Made().clear();
    workspace_ = std::make_unique<Workspace>(hooks_, app_->Services());
    // The new workspace has its own client, which must be put into the window and laid out before
    // the document opens, since frames are fitted to the size of the viewport.
    window_->setCentralWidget(workspace_->Client());
    Drain();
    ASSERT_TRUE(workspace_->Document().OpenDocument(path));
    Drain();
    ASSERT_EQ(TestViewFactories::Made().size(), 1u);
    EXPECT_EQ(Frame(TestViewFactories::Made().back())->geometry(), opened);
}

} // namespace
