// The About box: its one page and texts, the picture kept in proportion or
// the embossed title, the link to the maker's site, and F1 to the help index.
// With SKYVANE_SCREENSHOT_DIR set, the box is also saved there as PNGs.

#include "app/application/ProductInfo.h"
#include "TestPaths.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/DialogHelpers.h"
#include "dialog_test_support.h"
#include "model/astro/Geometry.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using dialogtest::ProgramFolder;
using dialogtest::UrlCatcher;

// A QImage that cannot be loaded is null rather than an error, so a missing splash file does not
// fail here. The caller still gets a valid object to point to.
QImage SplashPicture() { return QImage((QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/bin/Images/skyvane_splash.gif"))); }

// Does nothing unless the variable is set. The result of save() is dropped, so a folder that
// cannot be written to leaves the test's outcome unchanged.
void SaveScreenshot(QWidget& widget, const char* name)
{
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR"))
        widget.grab().save(QString::fromUtf8(folder) + '/' + QString::fromUtf8(name));
}

// Looks for one pixel of exactly this colour, so blended edge pixels of a glyph do not count. The
// area must lie inside the image, because pixelColor() has no valid answer outside it.
bool HasColor(const QImage& image, const QRect& area, const QColor& color)
{
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <=. An
    // empty rectangle runs no iteration and gives false.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
    return false;
}

TEST(AboutBox, OnePageWithTheProductTexts)
{
    // Declared before the dialog, so the address is in place when the box is built and is reset
    // after the box is gone.
    dialogtest::WebAddressSetting webAddress("www.corvane.example");
    // The dialog receives a pointer to this image, so the image is declared first and outlives it.
    const QImage picture = SplashPicture();
    CAboutDlg dialog(&picture);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Skyvane"));
    ASSERT_EQ(dialog.Tabs()->count(), 1);
    EXPECT_EQ(dialog.Tabs()->tabText(0), QStringLiteral("About"));
    ASSERT_EQ(dialog.Pages().size(), 1u);
    EXPECT_EQ(dialog.Tabs()->currentIndex(), 0);

    // A label that is not found yields a marker text, so the comparison fails with a readable
    // message instead of dereferencing null.
    const auto text = [&](const char* name) {
        const auto* label = dialog.findChild<QLabel*>(QString::fromUtf8(name));
        return label ? label->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text("title"), QStringLiteral("Skyvane"));
    EXPECT_EQ(text("version"), QStringLiteral("Version: %1 (64-bit)").arg(QString::fromUtf8(product::Version())));
    EXPECT_EQ(text("rights"), QString::fromUtf8(product::RightsNotice()));
    EXPECT_EQ(text("company"), QString::fromUtf8(product::Maker()));
    EXPECT_EQ(text("webAddress"), QString::fromUtf8(product::WebAddress()));

    // isVisible() is true for a child only when its parents are shown too, so the page checks have
    // to follow show().
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.Pages()[0]->isVisible());
    dialog.ShowPage(5); // no such page: every page hidden
    EXPECT_FALSE(dialog.Pages()[0]->isVisible());
    dialog.ShowPage(0);
    EXPECT_TRUE(dialog.Pages()[0]->isVisible());
    SaveScreenshot(dialog, "about-box.png");
}

TEST(AboutBox, PictureKeptInProportion)
{
    struct Case {
        QSize picture;
        QRect box;
        QRect placed;
    } cases[] = {
        {{956, 636}, {0, 0, 420, 220}, {45, 0, 330, 220}},   // taller than the box: centred across
        {{400, 100}, {10, 20, 200, 200}, {10, 20, 200, 50}}, // wider: full width at the top
        {{200, 100}, {0, 0, 100, 50}, {0, 0, 100, 50}},      // same shape: fills the box
        {{0, 0}, {0, 0, 100, 50}, {}},
    };
    // First case: 220 high gives 220 * 956 / 636 = 330.7, cut to 330 wide, and (420 - 330) / 2 =
    // 45 on the left. Second: 200 * 100 / 400 = 50 high. An empty picture must give a default
    // QRect.
    for (const Case& c : cases)
        EXPECT_EQ(LogoPictureRect(c.picture, c.box), c.placed) << c.picture.width() << "x" << c.picture.height();
}

TEST(AboutBox, TitleGrowsToNineTenthsOfTheWidth)
{
    const QString title = QStringLiteral("Skyvane");
    const auto width = [&](double size) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(size);
        return QFontMetricsF(font).horizontalAdvance(title);
    };
    const double size = LogoTitlePointSize(title, 420);
    EXPECT_GT(size, 8.0);
    EXPECT_LT(size, 200.0);
    // Nine tenths of 420 is 378. The size found must reach it while half a point less falls short,
    // which pins the result to within half a point of the smallest fitting size.
    EXPECT_GE(width(size), 378.0);
    EXPECT_LT(width(size - 0.5), 378.0);
    EXPECT_EQ(LogoTitlePointSize(title, 5), 8.0) << "starts at 8 points";
    EXPECT_EQ(LogoTitlePointSize(title, 100000), 200.0) << "stops at 200 points";
}

TEST(AboutBox, LogoPaintsThePictureOrTheEmbossedTitle)
{
    const QRect box(0, 0, 420, 220);
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(200, 200, 200));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 90, 200));
    // Differs from the picture's fill and from the palette colours set above, so a pixel still in
    // this colour was not painted.
    const QColor background(255, 0, 255);

    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 30));
    QImage canvas(box.size(), QImage::Format_RGB32);
    canvas.fill(background);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        PaintLogo(painter, box, &picture, palette);
    }
    // 100 x 100 in 420 x 220: 220 high, centred across (100 ... 319).
    EXPECT_EQ(canvas.pixelColor(210, 110), QColor(10, 120, 30));
    EXPECT_EQ(canvas.pixelColor(105, 5), QColor(10, 120, 30));
    EXPECT_EQ(canvas.pixelColor(95, 110), background);
    EXPECT_EQ(canvas.pixelColor(325, 110), background);

    // Wipes the picture, so that colours found below come from the second painting.
    canvas.fill(background);
    {
        QPainter painter(&canvas);
        PaintLogo(painter, box, nullptr, palette);
    }
    EXPECT_TRUE(HasColor(canvas, box, QColor(0, 90, 200))) << "the title in the caption colour";
    // The expected shadow is derived from the Button colour set above, with the helper
    // DarkenColor, instead of a fixed number.
    const ColorRef dark = DarkenColor(MakeColor(200, 200, 200));
    EXPECT_TRUE(HasColor(canvas, box, QColor(ColorRed(dark), ColorGreen(dark), ColorBlue(dark)))) << "its shadow";
    EXPECT_EQ(canvas.pixelColor(2, 2), background) << "the corners stay free";
}

TEST(AboutBox, WithoutPictureShowsTheTitle)
{
    CAboutDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    SaveScreenshot(dialog, "about-box-no-picture.png");
    auto* frame = dialog.findChild<QWidget*>(QStringLiteral("picture"));
    ASSERT_NE(frame, nullptr);
    const QImage image = frame->grab().toImage();
    const QColor caption = frame->palette().color(QPalette::Active, QPalette::Highlight);
    // Leaves out two pixels on each side, so a border in the caption colour cannot pass for the
    // title.
    EXPECT_TRUE(HasColor(image, image.rect().adjusted(2, 2, -2, -2), caption));
}

TEST(AboutBox, LinkOpensTheMakersAddress)
{
    dialogtest::WebAddressSetting webAddress("www.corvane.example");
    // Takes over http, https and file, so the link's address lands in opened and no real browser
    // starts.
    UrlCatcher desktop;
    CAboutDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("webAddress"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("company"))->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(link, Qt::RightButton);
    EXPECT_TRUE(desktop.opened.isEmpty()) << "only the left button follows the link";
    QTest::mouseClick(link, Qt::LeftButton);
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Return);
    const QUrl site(QStringLiteral("https://www.corvane.example"));
    EXPECT_EQ(desktop.opened, (QList<QUrl>{site, site}));
}

// The address is a setting with an empty default: no placeholder link.
TEST(AboutBox, NoLinkWithoutAConfiguredAddress)
{
    CAboutDlg dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* link = dialog.findChild<QLabel*>(QStringLiteral("webAddress"));
    ASSERT_NE(link, nullptr);
    // The label still exists, and its dialog is on screen, so a false here means that the label
    // itself is hidden.
    EXPECT_FALSE(link->isVisible());
}

TEST(AboutBox, F1OpensTheHelpIndex)
{
    // Both pages exist, so opening Contents.htm instead of the index would show up as a different
    // URL.
    ProgramFolder program({"Contents.htm", "Index.htm"});
    UrlCatcher desktop;
    CAboutDlg dialog(nullptr);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The key goes to the widget that has the focus, as in real use, or to the dialog when none
    // has it.
    QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_F1);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(program.HelpFile("Index.htm"))});
}

TEST(DialogHeader, TitleEmbossedAtTheBottomLeft)
{
    QWidget window;
    window.resize(400, 120);
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(90, 140, 210));
    palette.setColor(QPalette::Light, QColor(180, 180, 180));
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    window.setPalette(palette);
    QImage canvas(window.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        PaintDialogHeader(&window, painter);
    }
    // The bottom-left area covers x 0 to 199 and y 60 to 119. The strips between the three areas
    // are left unchecked, which gives the title some room.
    const QRect bottomLeft(0, 60, 200, 60), top(0, 0, 400, 40), right(250, 0, 150, 120);
    EXPECT_TRUE(HasColor(canvas, bottomLeft, QColor(90, 140, 210))) << "the face colour on top";
    // The palette's Dark 100 less 50 gives 50; below, Light 180 plus 50 gives 230.
    EXPECT_TRUE(HasColor(canvas, bottomLeft, QColor(50, 50, 50))) << "darkened shadow";
    EXPECT_TRUE(HasColor(canvas, bottomLeft, QColor(230, 230, 230))) << "lightened highlight";
    for (const QRect& empty : {top, right})
        for (const QColor& c : {QColor(90, 140, 210), QColor(50, 50, 50)})
            EXPECT_FALSE(HasColor(canvas, empty, c));

    QImage untouched(canvas.size(), QImage::Format_RGB32);
    untouched.fill(Qt::white);
    QPainter painter(&untouched);
    PaintDialogHeader(nullptr, painter);
    painter.end();
    // The sampled point lies in the bottom-left area, where the title goes when there is a window.
    EXPECT_EQ(untouched.pixelColor(10, 110), QColor(Qt::white)) << "no window, nothing painted";
}

} // namespace
