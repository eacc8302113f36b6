// The dialog bar: where a bar docks or floats from its saved style and size,
// what it writes back, and that a floating bar cannot be closed.

#include "ui/DialogBar.h"
#include "model/core/ProfileStore.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests where a dialog bar lands and what it saves, with a stub bar whose content is a plain
// label. Cases that start from a profile call ReadSizeAndStyle before CreateDocked, because the
// place is chosen from what was read. The writing case runs the other way: it creates, places and
// resizes the bar, then lets WriteSizeAndStyle fill an empty store. CreateDocked reaches the
// stub's CreateBar, which records the id and returns a result the test can set to false.
class TestBar final : public CSkyvaneDialogBar {
public:
    bool createResult = true;
    // Stays -1 until CreateBar runs, so finding 134 here proves the id was passed through.
    int createdId = -1;

protected:
    bool CreateBar(QMainWindow*, int barId, int) override
    {
        createdId = barId;
        setWidget(new QLabel(QStringLiteral("list"), this));
        return createResult;
    }
};

// The sides a bar may dock on in most cases; a saved top is outside it, so that bar floats.
constexpr int kLeftOrRight = bar_style::kAlignLeft | bar_style::kAlignRight;

struct Frame {
    Frame()
    {
        // The default floating rectangle comes from this size: 800 / 4 by 600 / 3 gives 200 by
        // 200. Changing it changes the expected values below.
        window.resize(800, 600);
        window.setCentralWidget(new QLabel(QStringLiteral("views")));
    }
    QMainWindow window;
};

// A side counts only if both the saved style and the creation style hold it, tried in the order
// left, right, top, bottom; with none left the bar floats.
TEST(DialogBar, DockingFromTheSavedStyle)
{
    struct Case {
        const char* what;
        int createStyle;
        int width, height, style; // profile values, -1: not written
        bool floating;
        Qt::DockWidgetArea area;
        QSize barSize;
    } cases[] = {
        {"never saved, right allowed: right with the default size", kLeftOrRight, -1, -1, -1, false,
         Qt::RightDockWidgetArea, {100, 100}},
        // Floating at the rectangle: the size the bar is given is its size.
        {"never saved, only top allowed: floats", bar_style::kAlignTop, -1, -1, -1, true, Qt::NoDockWidgetArea,
         {200, 200}},
        {"saved left", kLeftOrRight, 250, 300, bar_style::kAlignLeft, false, Qt::LeftDockWidgetArea, {250, 300}},
        {"left wins over right", kLeftOrRight, 250, 300, bar_style::kAlignLeft | bar_style::kAlignRight, false,
         Qt::LeftDockWidgetArea, {250, 300}},
        {"right before top and bottom", bar_style::kAlignAny, 200, 200,
         bar_style::kAlignTop | bar_style::kAlignRight | bar_style::kAlignBottom, false, Qt::RightDockWidgetArea,
         {200, 200}},
        {"top before bottom", bar_style::kAlignAny, 200, 150, bar_style::kAlignTop | bar_style::kAlignBottom, false,
         Qt::TopDockWidgetArea, {200, 150}},
        {"bottom", bar_style::kAlignAny, 200, 150, bar_style::kAlignBottom, false, Qt::BottomDockWidgetArea,
         {200, 150}},
        {"saved side not allowed now: floats", kLeftOrRight, 200, 150, bar_style::kAlignTop, true,
         Qt::NoDockWidgetArea, {200, 150}},
        {"zero size keeps the default", kLeftOrRight, 0, 0, bar_style::kAlignRight, false, Qt::RightDockWidgetArea,
         {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryProfileStore profile;
        // The width alone decides whether all three values are written. A width of 0 passes, so a
        // stored zero is tested apart from a missing value.
        if (c.width >= 0) {
            profile.WriteInt("SATELLITE_LIST", "WIDTH", c.width);
            profile.WriteInt("SATELLITE_LIST", "HEIGHT", c.height);
            profile.WriteInt("SATELLITE_LIST", "STYLE", c.style);
        }
        Frame frame;
        auto* bar = new TestBar;
        bar->ReadSizeAndStyle(profile, "SATELLITE_LIST");
        ASSERT_TRUE(bar->CreateDocked(&frame.window, 134, c.createStyle));
        EXPECT_EQ(bar->createdId, 134);
        EXPECT_EQ(bar->BarId(), 134);
        EXPECT_EQ(bar->isFloating(), c.floating);
        // A floating dock widget can still have an area in its window, so the area is compared for
        // docked rows only.
        if (!c.floating) {
            EXPECT_EQ(frame.window.dockWidgetArea(bar), c.area);
        }
        EXPECT_EQ(bar->BarSize(), c.barSize);
        EXPECT_EQ(bar->sizeHint(), c.barSize);
        // Takes in both -1 and 0: without a usable saved size the floating rectangle is the
        // default, even where the docked bar is 100 by 100.
        if (c.width <= 0) {
            EXPECT_EQ(bar->FloatRect(), QRect(0, 0, 200, 200)) << "a quarter of the width, a third of the height";
        }
    }
}

TEST(DialogBar, NeverSavedBarShowsOnTheRightAtItsDefaultWidth)
{
    Frame frame;
    auto* bar = new TestBar;
    // The temporary store is gone after this statement, so the bar must take its values during the
    // call.
    bar->ReadSizeAndStyle(MemoryProfileStore(), "OBSERVER_LIST");
    ASSERT_TRUE(bar->CreateDocked(&frame.window, 130, kLeftOrRight));
    frame.window.show();
    // The width is checked only after the window is shown, when its layout has placed the bar.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame.window));
    EXPECT_EQ(frame.window.dockWidgetArea(bar), Qt::RightDockWidgetArea);
    EXPECT_EQ(bar->width(), 100);
}

TEST(DialogBar, SavedFloatingBarFloatsAtTheOriginWithItsSize)
{
    MemoryProfileStore profile;
    profile.WriteInt("SATELLITE_LIST", "WIDTH", 300);
    profile.WriteInt("SATELLITE_LIST", "HEIGHT", 400);
    profile.WriteInt("SATELLITE_LIST", "STYLE", bar_style::kFloating);
    Frame frame;
    auto* bar = new TestBar;
    bar->ReadSizeAndStyle(profile, "SATELLITE_LIST");
    ASSERT_TRUE(bar->CreateDocked(&frame.window, 134, kLeftOrRight));
    frame.window.show();
    ASSERT_TRUE(bar->isFloating());
    // Its frame at the corner, the bar in it with the saved size.
    EXPECT_EQ(bar->frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(bar->size(), QSize(300, 400));
    EXPECT_EQ(bar->FloatRect(), QRect(0, 0, 300, 400));
}

TEST(DialogBar, FloatingBarOffersNoCloseAndRefusesToClose)
{
    Frame frame;
    auto* bar = new TestBar;
    ASSERT_TRUE(bar->CreateDocked(&frame.window, 134, kLeftOrRight));
    frame.window.show();
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetClosable)) << "docked: the View menu and the bar";
    bar->setFloating(true);
    EXPECT_FALSE(bar->features().testFlag(QDockWidget::DockWidgetClosable));
    // QWidget::close returns false when the close event is refused; visibility is checked as well.
    EXPECT_FALSE(bar->close());
    EXPECT_TRUE(bar->isVisible());
    // Docking again must bring the close feature back, so it follows the floating state both ways.
    bar->setFloating(false);
    EXPECT_TRUE(bar->features().testFlag(QDockWidget::DockWidgetClosable));
}

TEST(DialogBar, WritesTheSizeTheUserGaveAndWhereItIs)
{
    struct Case {
        const char* what;
        bool floating;
        Qt::DockWidgetArea area;
        int style;
    } cases[] = {
        {"docked right", false, Qt::RightDockWidgetArea, bar_style::kAlignRight},
        {"docked left", false, Qt::LeftDockWidgetArea, bar_style::kAlignLeft},
        {"floating", true, Qt::RightDockWidgetArea, bar_style::kFloating},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame;
        auto* bar = new TestBar;
        // Bits outside the saved mask (tool tips, border) stay out of STYLE.
        ASSERT_TRUE(bar->CreateDocked(&frame.window, 134, kLeftOrRight | 0x0800 | 0x0100));
        frame.window.show();
        if (c.floating)
            bar->setFloating(true);
        else
            frame.window.addDockWidget(c.area, bar);
        // Done after placing the bar, with no event loop run before the writing, so a later layout
        // pass cannot replace 240 by 330.
        bar->resize(240, 330);
        MemoryProfileStore profile;
        bar->WriteSizeAndStyle(profile, "OBSERVER_LIST");
        // The fallback of -1 makes a value that was never written fail the comparison.
        EXPECT_EQ(profile.GetInt("OBSERVER_LIST", "WIDTH", -1), 240);
        EXPECT_EQ(profile.GetInt("OBSERVER_LIST", "HEIGHT", -1), 330);
        EXPECT_EQ(profile.GetInt("OBSERVER_LIST", "STYLE", -1), c.style);
    }
}

TEST(DialogBar, FailedCreationLeavesTheBarOut)
{
    Frame frame;
    // On the stack, since the window is not to take this bar; declared after the frame, it is
    // destroyed first.
    TestBar bar;
    bar.createResult = false;
    // The style allows the right side, where an unsaved bar would dock, so only the failed
    // CreateBar keeps it out.
    EXPECT_FALSE(bar.CreateDocked(&frame.window, 134, kLeftOrRight));
    EXPECT_EQ(frame.window.dockWidgetArea(&bar), Qt::NoDockWidgetArea);
}

} // namespace
