// The object labels a screen frame keeps between frames (LabelLayouts, which
// the sky plot's 30,000 names go through) against the labels as every other
// drawing makes them (ViewGdiplusProjection::PlaceLabel and PaintLabel, Qt's
// drawText): byte for byte, for names plain and awkward, in several fonts,
// at every alignment, on and off a pill, at many points (the centred boxes
// fall on fractions of a pixel), over a background that shows any
// difference in the glyphs' blending.

#include "views/framework/ShownText.h"
#include "views/graphics/LabelLayouts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Named: the folder's tests build as one unit.
namespace radar_labels {

using Placed = ViewGdiplusProjection::PlacedLabel;

// A font under test. The fractional size is passed to LabelLayouts::Use as it stands, while
// FontSettings gets it cut to a whole number: 11.25 goes in as 11.25 and as 11.
struct FontCase {
    const char* family;
    float points;
    bool bold, italic;
};

// Builds the one QFont that both ways of drawing share, so a pixel difference cannot come from the
// font request. setPointSizeF keeps sizes such as 7.5, and the style hint steers Qt to a sans
// serif if the family is not installed.
QFont MakeFont(const FontCase& c)
{
    QFont font(QString::fromLatin1(c.family));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(c.points);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    return font;
}

// Every pixel is written, since a new QImage starts with undefined contents. The colours depend
// only on the position, so two calls with one size give equal images: pixel (10, 20) is red 70,
// green 220, blue 150 in both. They are opaque, so the premultiplied format holds them unchanged.
QImage Backdrop(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256));
    return image;
}

// Each name at many points: down the middle (centred), at the left and
// right edges (near and far), at the bottom (above the marker).
std::vector<QPoint> Anchors(const QSize& size)
{
    std::vector<QPoint> anchors;
    // Three points a round, 36 in all, and one more after the loop. For 520 by 300 the last round
    // (i = 11) gives (271, 273), (3, 261) and (516, 249).
    for (int i = 0; i < 12; ++i) {
        anchors.push_back({size.width() / 2 + i, 20 + 23 * i});
        anchors.push_back({1 + i % 3, 30 + 21 * i});
        anchors.push_back({size.width() - 2 - i % 3, 40 + 19 * i});
    }
    // For 520 by 300 this is (257, 298), with only a pixel row left beneath it.
    anchors.push_back({size.width() / 2 - 3, size.height() - 2});
    return anchors;
}

// Each font, with and without a pill, gets its own pair of images and its own empty LabelLayouts.
// Both images then receive the same 888 labels (12 names, 37 points, two passes) in the same
// order. The order matters because labels overlap and blend with what lies beneath them.
TEST(RadarLabels, KeptLayoutsPaintTheFreshLabelsPixels)
{
    const std::vector<std::string> names = {
        "ISS (ZARYA)",
        "STARLINK-1007 44713",
        "COSMOS 2251 DEB",
        "  spaced out  ",
        "Fengyun 1C deb. #42 [x] {y} <z> 100%",
        "\xC3\x89tienne \xC3\xA0 l'\xC3\xA9t\xC3\xA9 \xE2\x80\x93 Z\xC3\xBCrich",   // accents, a dash
        "\xE5\xA4\xA9\xE5\xAE\xAB\xE4\xB8\x80\xE5\x8F\xB7 TIANGONG",                  // CJK (a fallback font)
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D OFEQ 16",                                      // right to left
        "tab\there",
        "two\nlines",
        "fi fl ffi AV To Wa",                                                            // ligatures, kerning
        std::string(150, 'W'),                                                           // cut to the shown length
    };
    const FontCase fonts[] = {
        {"DejaVu Sans", 9.0f, false, false},
        {"DejaVu Sans", 7.5f, true, false},
        {"DejaVu Serif", 13.0f, false, true},
        {"Liberation Sans", 11.25f, true, true},
        {"DejaVu Sans Mono", 10.5f, false, false},
    };
    const QSize size(520, 300);
    const int halfSize = 3;
    for (const FontCase& fontCase : fonts) {
        for (const bool background : {false, true}) {
            QImage fresh = Backdrop(size), kept = Backdrop(size);
            LabelLayouts layouts;
            {
                // Both painters live in this inner block so that they have finished before the
                // images are read pixel by pixel below.
                QPainter freshPainter(&fresh), keptPainter(&kept);
                // The hints must match on both painters, or antialiasing alone would make the
                // images differ.
                for (QPainter* painter : {&freshPainter, &keptPainter}) {
                    painter->setRenderHint(QPainter::Antialiasing, true);
                    painter->setRenderHint(QPainter::TextAntialiasing, true);
                }
                const QFont font = MakeFont(fontCase);
                const QColor text(0x20, 0xF0, 0x60), pill(0x30, 0x30, 0x80);
                // Twice over: the second pass paints every label from what the
                // first kept.
                for (int pass = 0; pass < 2; ++pass) {
                    for (const std::string& name : names) {
                        // Only the fresh side is given the shortened name. Find below gets the raw
                        // one, so the two agree only if the kept layout shows the same text, as
                        // with the 150 W's.
                        const QString shown = ShownName(QString::fromStdString(name));
                        // Measured for the image being painted, so that the box is worked out at
                        // that device's resolution.
                        const QFontMetricsF metrics(font, freshPainter.device());
                        // Called again for every name with unchanged arguments, which has to leave
                        // the labels already kept in place.
                        const QFont& keptFont =
                            layouts.Use(keptPainter, FontSettings{QString::fromLatin1(fontCase.family), fontCase.bold,
                                                                  fontCase.italic, int(fontCase.points)},
                                        fontCase.points, [&] { return font; });
                        EXPECT_EQ(keptFont, font);
                        // The reference is used only until DropUnused at the end of the pass,
                        // which may remove labels.
                        LabelLayouts::Label& label = layouts.Find(name);
                        for (const QPoint& at : Anchors(size)) {
                            const QRect rect(QPoint(0, 0), size);
                            // This overload measures the text through the metrics, while the one
                            // below starts from the size kept in the label. Box and alignment are
                            // compared before painting, so a wrong placement is reported with its
                            // name and not merely as differing pixels.
                            const Placed want = ViewGdiplusProjection::PlaceLabel(
                                metrics, shown, halfSize, at.x(), at.y(), rect, kPlaceAutomatic, kPlaceAutomatic);
                            const Placed got = ViewGdiplusProjection::PlaceLabel(label.size, halfSize, at.x(), at.y(),
                                                                                 rect, kPlaceAutomatic,
                                                                                 kPlaceAutomatic);
                            ASSERT_EQ(got.box, want.box) << name;
                            ASSERT_EQ(got.alignment, want.alignment) << name;
                            ViewGdiplusProjection::PaintLabel(freshPainter, font, want, shown, text, pill, background);
                            layouts.Paint(keptPainter, label, got, text, pill, background);
                        }
                    }
                    // Every name was looked up during this pass, so the drop must leave all 12 for
                    // the next one.
                    layouts.DropUnused();
                    EXPECT_EQ(layouts.Size(), names.size());
                }
            }
            int differing = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    differing += fresh.pixel(x, y) != kept.pixel(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0) << fontCase.family << " " << fontCase.points << " pt, bold " << fontCase.bold
                                    << ", italic " << fontCase.italic << ", pill " << background
                                    << ": pixels where the kept labels differ";
        }
    }
}

// A window frame of many new names lays them out over the search threads,
// and paints its labels by bands on other threads, each thread in its own
// copy of the font: the labels still paint the pixels drawText gives.
TEST(RadarLabels, LabelsLaidOutAndPaintedOnOtherThreadsPaintTheFreshPixels)
{
    // The loop below brings the list to 307 names. The number in each grows by 37 (Wavy-Tail 5,
    // OBJECT 42, Wavy-Tail 79), so no two are alike and each needs its own layout.
    std::vector<std::string> names = {
        "ISS (ZARYA)", "STARLINK-1007 44713", "COSMOS 2251 DEB", "  spaced out  ", "fi fl ffi AV To Wa",
        "Fengyun 1C deb. #42 [x] {y} <z> 100%",
        "\xC3\x89tienne \xC3\xA0 l'\xC3\xA9t\xC3\xA9 \xE2\x80\x93 Z\xC3\xBCrich",
    };
    // Enough new names for several threads.
    for (int k = 0; k < 300; ++k)
        names.push_back((k % 2 ? "OBJECT " : "Wavy-Tail ") + std::to_string(k * 37 + 5));
    const FontCase fonts[] = {
        {"DejaVu Sans", 9.0f, false, false},
        {"DejaVu Serif", 13.0f, false, true},
        {"Liberation Sans", 11.25f, true, true},
    };
    const QSize size(520, 300);
    const int halfSize = 3;
    const QColor text(0x20, 0xF0, 0x60), pill(0x30, 0x30, 0x80);
    for (const FontCase& fontCase : fonts) {
        QImage fresh = Backdrop(size), kept = Backdrop(size);
        const QFont font = MakeFont(fontCase);
        LabelLayouts layouts;
        // These point at labels owned by layouts, so nothing may drop or replace labels until the
        // painting thread has ended.
        std::vector<const LabelLayouts::Label*> labels;
        {
            // This painter must end with the block, because the thread below opens its own on the
            // same image and a QImage takes one painter at a time.
            QPainter keptPainter(&kept);
            layouts.Use(keptPainter,
                        FontSettings{QString::fromLatin1(fontCase.family), fontCase.bold, fontCase.italic,
                                     int(fontCase.points)},
                        fontCase.points, [&] { return font; });
            std::vector<const std::string*> wanted;
            for (const std::string& name : names)
                wanted.push_back(&name);
            layouts.LayOutNew(wanted);
            EXPECT_GE(layouts.Size(), 300u) << "laid out before any frame asked for them";
            for (const std::string& name : names)
                labels.push_back(&layouts.Find(name));
        }
        // Painted on a thread of their own, as a band of a frame is.
        int painted = 0;
        // A failed ASSERT here leaves only the lambda. The count then stays at 0, so the check
        // after the join fails too.
        std::thread painter([&] {
            const LabelLayouts::ThreadFont* own = layouts.FontOfThisThread();
            ASSERT_NE(own, nullptr);
            QPainter keptPainter(&kept);
            keptPainter.setRenderHint(QPainter::Antialiasing, true);
            keptPainter.setRenderHint(QPainter::TextAntialiasing, true);
            for (size_t k = 0; k < names.size(); ++k) {
                // The fresh side skips by the same test, so both images hold the same set of
                // labels.
                if (!labels[k]->InFontOwnFace())
                    continue;
                // The 37 points are taken in turn: name 40 gets point 3, which is (261, 43). As 37
                // is not a multiple of 3, the pill on every third name moves to other points in
                // each round.
                const QPoint at = Anchors(size)[k % Anchors(size).size()];
                const Placed got = ViewGdiplusProjection::PlaceLabel(labels[k]->size, halfSize, at.x(), at.y(),
                                                                     QRect(QPoint(0, 0), size), kPlaceAutomatic,
                                                                     kPlaceAutomatic);
                layouts.Paint(keptPainter, *labels[k], got, text, pill, k % 3 == 0, *own);
                ++painted;
            }
        });
        // Joining comes before painted, the labels and the image are used again on this thread;
        // the count is a plain int and relies on it.
        painter.join();
        EXPECT_GE(painted, 300) << "the plain names are in the font's own face";
        {
            QPainter freshPainter(&fresh);
            freshPainter.setRenderHint(QPainter::Antialiasing, true);
            freshPainter.setRenderHint(QPainter::TextAntialiasing, true);
            const QFontMetricsF metrics(font, freshPainter.device());
            // Same order, points and pills as on the other thread, since later labels paint over
            // earlier ones.
            for (size_t k = 0; k < names.size(); ++k) {
                if (!labels[k]->InFontOwnFace())
                    continue;
                const QString shown = ShownName(QString::fromStdString(names[k]));
                const QPoint at = Anchors(size)[k % Anchors(size).size()];
                const Placed want = ViewGdiplusProjection::PlaceLabel(metrics, shown, halfSize, at.x(), at.y(),
                                                                      QRect(QPoint(0, 0), size), kPlaceAutomatic,
                                                                      kPlaceAutomatic);
                ViewGdiplusProjection::PaintLabel(freshPainter, font, want, shown, text, pill, k % 3 == 0);
            }
        }
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differing += fresh.pixel(x, y) != kept.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << fontCase.family << " " << fontCase.points
                                << " pt: pixels where the labels of other threads differ";
    }
}

TEST(RadarLabels, AnotherFontOrSizeDropsWhatIsKept)
{
    // Never filled, as nothing is painted or read here: the painter only gives Use a device.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    LabelLayouts layouts;
    const FontSettings settings{QStringLiteral("DejaVu Sans"), false, false, 9};
    int made = 0;
    // Returns the same font whatever the size or weight, so a new call to it can only stem from
    // the settings and points handed to Use.
    const auto make = [&] {
        ++made;
        return QFont(QStringLiteral("DejaVu Sans"));
    };
    layouts.Use(painter, settings, 9.0f, make);
    layouts.Find("ISS");
    layouts.Use(painter, settings, 9.0f, make);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(layouts.Size(), 1u);
    // Only the points differ; the settings still say 9. The size passed separately must count by
    // itself.
    layouts.Use(painter, settings, 10.0f, make); // the view grew
    EXPECT_EQ(made, 2);
    EXPECT_EQ(layouts.Size(), 0u);
    layouts.Find("ISS");
    // Now the points stay at 10 and only the weight changes.
    FontSettings bold = settings;
    bold.bold = true;
    layouts.Use(painter, bold, 10.0f, make);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(layouts.Size(), 0u);
    // A name no frame asked for since the last drop goes.
    layouts.Find("ISS");
    // A lookup protects a name for one drop: the Find just above keeps it here, and the next drop,
    // with no Find in between, removes it.
    layouts.DropUnused();
    EXPECT_EQ(layouts.Size(), 1u);
    layouts.DropUnused();
    EXPECT_EQ(layouts.Size(), 0u);
}

} // namespace radar_labels
