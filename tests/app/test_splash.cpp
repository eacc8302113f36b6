// The splash window: its shape, the progress bar, and closing by click or key.

#include "app/application/SplashWindow.h"
#include "app_test_support.h"

#include <QApplication>
#include <QPalette>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using apptest::DrainEvents;

// Calls BuildWindowRegion directly on small images, without a window. A run ended by background
// keeps all its pixels, so ".##..." gives x 1 and width 2. A run that reaches column 5 stops short
// of it, so "...###" gives x 3 and width 2, and ink in column 5 alone gives nothing.
TEST(SplashRegion, RunsOfNonBackgroundPixelsMakeTheShape)
{
    const QColor face(Qt::gray);
    const QRgb ink = qRgb(10, 20, 30);
    struct Case {
        const char* name;
        std::vector<const char*> rows; // '#' ink, '.' background
        QRegion want;
    } cases[] = {
        {"empty", {"......"}, QRegion()},
        {"run ended by background", {".##..."}, QRegion(1, 0, 2, 1)},
        {"run reaching the last column leaves it out", {"...###"}, QRegion(3, 0, 2, 1)},
        {"ink only in the last column", {".....#"}, QRegion()},
        {"full row", {"######"}, QRegion(0, 0, 5, 1)},
        {"two runs and two rows", {"#.#...", "..##.#"}, QRegion(0, 0, 1, 1) + QRegion(2, 0, 1, 1) + QRegion(2, 1, 2, 1)},
    };
    for (const Case& c : cases) {
        // The width is fixed at six, and the loop below reads x 0 to 5 whatever a row holds, so
        // each row string needs six characters.
        QImage image(6, static_cast<int>(c.rows.size()), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 6; ++x)
                image.setPixel(x, y, c.rows[static_cast<size_t>(y)][x] == '#' ? ink : face.rgb());
        EXPECT_EQ(BuildWindowRegion(image, face), c.want) << c.name;
    }
}

// The current splash, the enabled flag and the repaint target are static in SplashWindow, so they
// would carry over from one test to the next without this reset.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override { SplashWindow::EnableSplashScreen(true); }
    void TearDown() override
    {
        SplashWindow::HideSplashScreen();
        SplashWindow::EnableSplashScreen(false);
        // The click test points this at an object local to its body; clearing it keeps later tests
        // from posting to one that is gone.
        SplashWindow::SetRepaintTarget(nullptr);
        DrainEvents();
    }
};

TEST_F(SplashTest, ShownOnlyWhenEnabledAndOnce)
{
    SplashWindow::EnableSplashScreen(false);
    EXPECT_EQ(SplashWindow::ShowSplashScreen(nullptr), nullptr);
    SplashWindow::EnableSplashScreen(true);
    SplashWindow* splash = SplashWindow::ShowSplashScreen(nullptr);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(SplashWindow::Current(), splash);
    // While one splash is up, a further call gives null, not the pointer to the existing window.
    EXPECT_EQ(SplashWindow::ShowSplashScreen(nullptr), nullptr) << "one at a time";
    EXPECT_EQ(splash->size(), QSize(478, 318)) << "size without a picture";
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashTest, PictureGivesHalfItsSizeAndTheShapeOfItsOpaquePart)
{
    // The opaque panel covers x 20 to 179 and y 10 to 109. Halved, that is about x 10 to 89 and y
    // 5 to 54, so (50, 30) lies in it and (2, 58) in the margin.
    QImage picture(200, 120, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 10; y < 110; ++y)
        for (int x = 20; x < 180; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 80));
    SplashWindow* splash = SplashWindow::ShowSplashScreen(&picture);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(100, 60));
    // The transparent margin is cut away; the opaque panel stays.
    const QRegion region = splash->WindowRegion();
    EXPECT_TRUE(region.contains(QPoint(50, 30)));
    EXPECT_FALSE(region.contains(QPoint(2, 58)));
    EXPECT_FALSE(region.contains(QPoint(99, 30))) << "the last column is never part of the shape";
}

TEST_F(SplashTest, ProgressAboveOneHundredDrawsAFullBar)
{
    SplashWindow* splash = SplashWindow::ShowSplashScreen(nullptr);
    ASSERT_NE(splash, nullptr);
    const QColor caption = QApplication::palette().color(QPalette::Highlight);
    const QColor window = QApplication::palette().color(QPalette::Base);
    struct Case {
        int percent;
        int stored;
        bool rightEndDone;
        bool leftEndDone;
    } cases[] = {{150, 100, true, true}, {100, 100, true, true}, {50, 50, false, true}, {0, 0, false, false},
                 {-5, 0, false, false}};
    // The same window serves each case and the values only go down, so every lower value must also
    // paint over the bar left by the one before.
    for (const Case& c : cases) {
        splash->SetProgressText(QString());
        splash->SetProgress(c.percent);
        EXPECT_EQ(splash->Progress(), c.stored) << c.percent;
        // repaint() paints before it returns, unlike update(), so the bitmap read next already
        // shows this case.
        splash->repaint();
        const QImage& bitmap = splash->Bitmap();
        // Both samples are taken at half the bar's height, clear of its upper and lower edges.
        const int y = splash->BarBottom() - splash->BarHeight() / 2;
        const int right = bitmap.width() - 3;
        EXPECT_EQ(QColor(bitmap.pixel(right, y)) == caption, c.rightEndDone) << c.percent;
        // Beyond the blunt point that even an empty bar shows.
        const int left = splash->BarHeight() + 2;
        EXPECT_EQ(QColor(bitmap.pixel(left, y)) == caption, c.leftEndDone) << c.percent;
        // An unfinished right end must show the plain background, not merely some colour other
        // than the bar's.
        if (!c.rightEndDone) {
            EXPECT_EQ(QColor(bitmap.pixel(right, y)), window) << c.percent;
        }
    }
}

class RepaintCounter : public QObject {
public:
    int repaints = 0;
    OwnedMessageTarget target{this};

protected:
    // The message arrives as a posted event, so the count rises only when the event loop runs;
    // other custom events are ignored.
    void customEvent(QEvent* event) override
    {
        if (PrivateMessageEvent* m = AsPrivateMessage(event); m && m->Message() == UWM_REPAINT_FRAME)
            ++repaints;
    }
};

TEST_F(SplashTest, AClickClosesItAndTheFrameRepaints)
{
    RepaintCounter frame;
    SplashWindow::SetRepaintTarget(frame.target.Get());
    SplashWindow* splash = SplashWindow::ShowSplashScreen(nullptr);
    ASSERT_NE(splash, nullptr);
    QTest::mouseClick(splash, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The splash is gone as soon as the click returns, while the repaint message is counted after
    // the queue has been drained.
    EXPECT_EQ(SplashWindow::Current(), nullptr);
    DrainEvents();
    EXPECT_EQ(frame.repaints, 1);
}

TEST_F(SplashTest, AKeyClosesIt)
{
    // Key_A stands beside Escape to show that an ordinary key closes it too. The second turn can
    // show a new splash only because the first one was closed.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_A}) {
        SplashWindow* splash = SplashWindow::ShowSplashScreen(nullptr);
        ASSERT_NE(splash, nullptr);
        QTest::keyClick(splash, key);
        EXPECT_EQ(SplashWindow::Current(), nullptr);
        DrainEvents();
    }
}

} // namespace
