// The image and movie save dialogs on the offscreen platform: the size rules,
// the extensions, the movie information boxes, what is remembered on OK (and
// not on Cancel), and the values OK refuses.
#include "ui/AppText.h"
#include "ui/QtProfileStore.h"
#include "ui/SaveDialogs.h"
#include "ui/VideoCompressorDialog.h"
#include "ui/video/AviCodecTable.h"
#include "save_dialog_driving.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The position of the named type in the list (-1: not there).
int TypeIndexOf(const std::vector<ImageFileType>& types, const char* name)
{
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].name == QLatin1String(name))
            return static_cast<int>(i);
    return -1;
}

// The view's size wins outright when "same" is set, which is why the absurd 99999 by -5 still
// gives 300 by 200. With only "aspect" set the typed height of 1 is ignored and worked out from
// the width: 1000 * 480 / 640 = 750, and 1000 * 333 / 700 = 475.7, which must come out rounded as
// 476 and not cut to 475. A view with a zero side has no size or ratio to offer.
TEST(SaveDialogRules, FrameSizeForTheViewRectangle)
{
    struct Case {
        bool same, aspect;
        int width, height;
        QRect rect;
        QSize expected;
    } cases[] = {
        {true, false, 10, 20, QRect(0, 0, 640, 480), {640, 480}},
        {true, true, 99999, -5, QRect(5, 5, 300, 200), {300, 200}},
        {false, true, 1000, 1, QRect(0, 0, 640, 480), {1000, 750}},
        {false, true, 1000, 1, QRect(0, 0, 700, 333), {1000, 476}},
        {false, false, 800, 600, QRect(0, 0, 640, 480), {800, 600}},
        // A minimised view: the typed size.
        {true, false, 800, 600, QRect(0, 0, 0, 480), {800, 600}},
        {false, true, 800, 600, QRect(0, 0, 640, 0), {800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameSizeFor(c.same, c.aspect, c.width, c.height, c.rect), c.expected)
            << c.same << c.aspect << c.rect.width() << "x" << c.rect.height();
}

// The pattern's first extension is added in lower case unless the path already ends in one of the
// pattern's extensions, compared without regard to case. So ".PNG" stays as typed, ".jpeg"
// satisfies the second half of "*.JPG;*.JPEG", and ".jpg" under the PNG pattern is treated as part
// of the name. Spaces around the path are dropped, and an empty pattern adds nothing.
TEST(SaveDialogRules, ExtensionsOfTheChosenType)
{
    struct Case {
        const char* path;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"/t/orbit", "*.PNG", "/t/orbit.png"},
        {"/t/orbit.PNG", "*.PNG", "/t/orbit.PNG"},
        {"/t/orbit.jpg", "*.PNG", "/t/orbit.jpg.png"},
        {"  /t/orbit.jpeg ", "*.JPG;*.JPEG", "/t/orbit.jpeg"},
        {"/t/orbit", "*.JPG;*.JPEG", "/t/orbit.jpg"},
        {"/t/orbit", "", "/t/orbit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathWithTypeExtension(c.path, c.pattern).toStdString(), c.expected) << c.path;
    // Movies have one extension, so "lap.mp4" is a name like any other and becomes "lap.mp4.avi",
    // while an upper case ".AVI" is kept.
    const std::pair<const char*, const char*> movies[] = {
        {"/t/lap", "/t/lap.avi"}, {"/t/lap.avi", "/t/lap.avi"}, {"/t/lap.AVI", "/t/lap.AVI"}, {"/t/lap.mp4", "/t/lap.mp4.avi"}};
    for (const auto& [path, expected] : movies)
        EXPECT_EQ(MoviePathWithExtension(path).toStdString(), expected) << path;
}

// An extension known to any image type overrides the chosen type, while an unknown one such as
// ".v2" is part of the name and gets the chosen type's extension. Only the last part of the path
// counts: the folder "a.png" must not turn a JPEG into a PNG. A choice outside the list, whether
// -1 or one past the end, gives type -1 and the trimmed path without an extension.
TEST(SaveDialogRules, ATypedExtensionOfAnyImageTypeChoosesItsWriter)
{
    const std::vector<ImageFileType> types = ImageFileTypes();
    const int png = TypeIndexOf(types, "PNG");
    const int jpeg = TypeIndexOf(types, "JPEG");
    // Both indexes are fed in below as the chosen type, so a missing type (-1) has to stop the
    // test here or the cases would exercise the "no type" path instead.
    ASSERT_GE(png, 0);
    ASSERT_GE(jpeg, 0);
    struct Case {
        const char* path;
        int chosen;
        const char* expectedPath;
        int expectedType;
    } cases[] = {
        {"/t/orbit", png, "/t/orbit.png", png},
        {"/t/orbit.PNG", png, "/t/orbit.PNG", png},
        // Never "orbit2.jpg.png": the name's own type writes it.
        {"/t/orbit2.jpg", png, "/t/orbit2.jpg", jpeg},
        {" /t/orbit.JPEG ", png, "/t/orbit.JPEG", jpeg},
        {"/t/orbit.v2", png, "/t/orbit.v2.png", png},
        {"/t/a.png/orbit", jpeg, "/t/a.png/orbit.jpg", jpeg},
        {" /t/orbit ", -1, "/t/orbit", -1},
        {"/t/orbit", static_cast<int>(types.size()), "/t/orbit", -1},
    };
    for (const Case& c : cases) {
        const ImageSaveTarget target = ImageSaveTargetFor(QString::fromLatin1(c.path), types, c.chosen);
        EXPECT_EQ(target.path.toStdString(), c.expectedPath) << c.path;
        EXPECT_EQ(target.type, c.expectedType) << c.path;
    }
}

// Frames per second are 1000 * acceleration / period in milliseconds: 1000 * 1 / 40 = 25 and 1000
// * 3 / 1000 = 3. The length is the duration divided by the acceleration, 60 / 7 = 8.57, shown as
// 9 and not cut to 8. A zero divisor, a missing number or an indefinite duration (the last
// argument) shows "---".
TEST(SaveDialogRules, MovieInformation)
{
    EXPECT_EQ(FramesPerSecondText(40, 1), QStringLiteral("25"));
    EXPECT_EQ(FramesPerSecondText(1000, 3), QStringLiteral("3"));
    EXPECT_EQ(FramesPerSecondText(0, 3), QStringLiteral("---"));
    EXPECT_EQ(FramesPerSecondText(std::nullopt, 3), QStringLiteral("---"));
    EXPECT_EQ(VideoLengthText(60, 7, false), QStringLiteral("9"));
    EXPECT_EQ(VideoLengthText(60, 7, true), QStringLiteral("---"));
    EXPECT_EQ(VideoLengthText(60, 0, false), QStringLiteral("---"));
    EXPECT_EQ(VideoLengthText(std::nullopt, 1, false), QStringLiteral("---"));
}

// The last two arguments are the lowest and highest values taken. "-1" fails in the loop because
// of the range from 1, not because of its sign, as the same text passes further down when the
// range starts at -1. "12345678901234567890" does not fit in a signed 64-bit number, so it must be
// refused rather than wrapped or clamped.
TEST(SaveDialogRules, WholeNumbersOnly)
{
    for (const char* bad : {"abc", "-1", "1e999", "12345678901234567890", "", "1.5", " ", "0x10", "+-3"})
        EXPECT_FALSE(ParseSignedDigits(QString::fromLatin1(bad), 1, 16384)) << bad;
    EXPECT_EQ(ParseSignedDigits(QStringLiteral(" 640 "), 1, 16384), 640);
    EXPECT_EQ(ParseSignedDigits(QStringLiteral("-1"), -1, 5), -1);
    EXPECT_FALSE(ParseSignedDigits(QStringLiteral("16385"), 1, 16384));
    // Digits of another script are no number here, as QString::toLongLong has them.
    EXPECT_FALSE(ParseSignedDigits(QString::fromUtf8("\u0661\u0662"), 1, 16384));
    // Both strings would read as 12, well inside 1 to 16384, so only the kind of digit can be the
    // reason for the refusal.
    EXPECT_FALSE(ParseSignedDigits(QString::fromUtf8("\uFF11\uFF12"), 1, 16384));
}

TEST(SaveDialogRules, ImageTypesFoldAliasesInOurOrder)
{
    const std::vector<ImageFileType> types = ImageFileTypes();
    // The first entries are indexed directly below, so a shorter list has to end the test here.
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0].name, QStringLiteral("BMP"));
    EXPECT_EQ(types[1].name, QStringLiteral("JPEG"));
    EXPECT_EQ(types[1].pattern, QStringLiteral("*.JPG;*.JPEG"));
    EXPECT_EQ(types[1].format, QStringLiteral("jpeg"));
    int png = -1;
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].name == QStringLiteral("PNG"))
            png = static_cast<int>(i);
        // Comparing each name with all the earlier ones shows that aliases were folded: JPG and
        // JPEG share one entry with two patterns and do not appear twice.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(types[i].name, types[j].name);
        // While png is still -1 its cast to size_t is the largest value, so the first condition
        // holds the comparison back. The first pair compared is entries 4 and 5: from index 4 on
        // the names must rise alphabetically, while the entries before that keep a fixed order of
        // their own.
        if (i > static_cast<size_t>(png) && png >= 0 && i > 4) {
            EXPECT_LT(types[i - 1].name, types[i].name);
        }
    }
    // PNG not being found leaves -1, which fails here, so the loop needs no check of its own for
    // it.
    EXPECT_GE(png, 2);
    EXPECT_LE(png, 3);
}

// A profile of its own per test.
struct Profile {
    // The order of these two members matters: the store's path is built from the folder, so the
    // folder has to be constructed first. Destruction runs the other way, so the store is gone
    // before the directory is removed.
    QTemporaryDir folder;
    QtProfileStore store{folder.filePath(QStringLiteral("profile.ini"))};
};

using namespace savedlgtest;

// The first dialog lives in a block of its own so that it is destroyed before the second one
// opens. What the second shows can then only have come through the profile.
TEST(SaveImageDialog, OkGivesTypeSizeAndRemembersThem)
{
    Profile profile;
    const QString base = profile.folder.filePath(QStringLiteral("orbit"));
    {
        SaveImageGLDlg dlg(profile.store);
        const int pngIndex = TypeIndexOf(dlg.Types(), "PNG");
        // The index is used with at() in the lambda, which needs a valid position.
        ASSERT_GE(pngIndex, 0);
        WhenShown([&](QFileDialog* dialog) {
            // An index found in Types() is used on the dialog's name filters, so the two lists
            // must stay in the same order.
            dialog->selectNameFilter(dialog->nameFilters().at(pngIndex));
            // The name is given without an extension, so the ".png" expected below can only come
            // from the chosen filter.
            Name(dialog, base);
            // Without a name, findChild gives the first check box, "same size". It must be off, or
            // the 640 by 480 view passed to GetImageOptions would win over the typed 1000 by 300.
            dialog->findChild<QCheckBox*>()->setChecked(false);
            Box(dialog, "width")->setText(QStringLiteral("1000"));
            Box(dialog, "height")->setText(QStringLiteral("300"));
            return true;
        });
        ASSERT_TRUE(dlg.Show(nullptr));
        EXPECT_EQ(dlg.GetFileName().toStdString(), (base + QStringLiteral(".png")).toStdString());
        EXPECT_EQ(dlg.GetEncoder(), QStringLiteral("png"));
        const SaveImageOptions options = dlg.GetImageOptions(QRect(0, 0, 640, 480));
        EXPECT_EQ(options.width, 1000);
        EXPECT_EQ(options.height, 300);
        dlg.SaveSettings();
    }
    EXPECT_EQ(QString::fromStdString(profile.store.GetString("SAVE_IMAGE", "FOLDER", "")),
              QFileInfo(profile.folder.path()).absoluteFilePath());
    // The type and the sizes are the initial ones next time.
    SaveImageGLDlg again(profile.store);
    // DefaultFilter is used as an index into Types() on the next line, so a negative value must
    // stop the test.
    ASSERT_GE(again.DefaultFilter(), 0);
    EXPECT_EQ(again.Types()[again.DefaultFilter()].name, QStringLiteral("PNG"));
    WhenShown([](QFileDialog* dialog) {
        EXPECT_EQ(Box(dialog, "width")->text(), QStringLiteral("1000"));
        EXPECT_EQ(Box(dialog, "height")->text(), QStringLiteral("300"));
        return false;
    });
    EXPECT_FALSE(again.Show(nullptr));
}

// The two check boxes disable what they make meaningless: "same aspect" takes away the height, and
// "same size" takes away the width and the aspect box as well.
TEST(SaveImageDialog, SameSizeAndSameAspectFromTheControls)
{
    Profile profile;
    SaveImageGLDlg dlg(profile.store);
    WhenShown([&](QFileDialog* dialog) {
        Name(dialog, profile.folder.filePath(QStringLiteral("a")));
        // The boxes are found by position and not by name, so this test depends on "same size"
        // being the first check box in the dialog and "same aspect" the second.
        auto* sameSize = dialog->findChildren<QCheckBox*>().at(0);
        auto* sameAspect = dialog->findChildren<QCheckBox*>().at(1);
        sameAspect->setChecked(true);
        EXPECT_FALSE(Box(dialog, "height")->isEnabled());
        EXPECT_TRUE(Box(dialog, "width")->isEnabled());
        sameSize->setChecked(true);
        EXPECT_FALSE(Box(dialog, "width")->isEnabled());
        EXPECT_FALSE(sameAspect->isEnabled());
        // The aspect box keeps its tick while it is disabled. Clearing "same size" therefore
        // brings the aspect rule back, and the typed width of 1000 gives the heights of 750 and
        // 476 checked after Show.
        sameSize->setChecked(false);
        Box(dialog, "width")->setText(QStringLiteral("1000"));
        return true;
    });
    ASSERT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetImageOptions(QRect(0, 0, 640, 480)).height, 750);
    EXPECT_EQ(dlg.GetImageOptions(QRect(0, 0, 700, 333)).height, 476);
    // An empty view has no ratio, so the height falls back to the 600 that the height box started
    // with.
    EXPECT_EQ(dlg.GetImageOptions(QRect(0, 0, 0, 0)).height, 600);
}

// The stored values differ from what is typed, so a write on Cancel would show. The folder is
// checked by its absence because nothing had stored it before.
TEST(SaveImageDialog, CancelWritesNothing)
{
    Profile profile;
    profile.store.WriteInt("SAVE_IMAGE", "XSIZE", 321);
    profile.store.WriteInt("SAVE_IMAGE_GL", "TYPE", 2);
    SaveImageGLDlg dlg(profile.store);
    // The type is stored counting from one, while DefaultFilter counts from zero: a stored 2 is
    // entry 1.
    EXPECT_EQ(dlg.DefaultFilter(), 1);
    WhenShown([](QFileDialog* dialog) {
        Box(dialog, "width")->setText(QStringLiteral("999"));
        return false;
    });
    EXPECT_FALSE(dlg.Show(nullptr));
    EXPECT_EQ(profile.store.GetInt("SAVE_IMAGE", "XSIZE", 0), 321);
    EXPECT_EQ(profile.store.GetInt("SAVE_IMAGE_GL", "TYPE", 0), 2);
    EXPECT_FALSE(profile.store.Contains("SAVE_IMAGE", "FOLDER"));
}

// All twelve refusals happen in the same open dialog, so the test also shows that a refusal leaves
// the dialog usable and that a good value is taken afterwards.
TEST(SaveImageDialog, BadSizesAreRefusedNamingTheField)
{
    Profile profile;
    SaveImageGLDlg dlg(profile.store);
    WhenShown([&](QFileDialog* dialog) {
        Name(dialog, profile.folder.filePath(QStringLiteral("a")));
        for (const char* field : {"width", "height"}) {
            for (const char* bad : {"0", "20000", "abc", "-1", "1e999", "12345678901234567890"}) {
                SCOPED_TRACE(std::string(field) + " " + bad);
                // Both boxes get good values before one is spoiled. With a single bad field, the
                // message and the focus can be tied to that field; a value left over from the
                // previous round could be reported instead.
                Box(dialog, "width")->setText(QStringLiteral("800"));
                Box(dialog, "height")->setText(QStringLiteral("600"));
                Box(dialog, field)->setText(QString::fromLatin1(bad));
                const QString message = PressOkRefused(dialog);
                EXPECT_TRUE(message.contains(QString::fromLatin1(field), Qt::CaseInsensitive)) << message.toStdString();
                EXPECT_EQ(dialog->focusWidget(), Box(dialog, field));
            }
        }
        // The last round left a bad height. The width was already put back to 800 in that round,
        // so this one edit makes the dialog acceptable.
        Box(dialog, "height")->setText(QStringLiteral("600"));
        return true;
    });
    EXPECT_TRUE(dlg.Show(nullptr));
}

// The Enter key must not slip past the size check that the OK button makes: a width of 0 is
// refused with a message, and 64 closes the dialog.
TEST(SaveImageDialog, EnterConfirmsThroughTheSameCheck)
{
    Profile profile;
    SaveImageGLDlg dlg(profile.store);
    WhenShown([&](QFileDialog* dialog) {
        Name(dialog, profile.folder.filePath(QStringLiteral("a")));
        Box(dialog, "width")->setText(QStringLiteral("0"));
        QString message;
        // The timer is set before the key press because the message box is modal and keeps
        // keyClick from returning until it is closed. The timer fires inside the box's own event
        // loop, reads the text and closes it. If no box is up, the message stays empty and the
        // check below fails.
        QTimer::singleShot(0, [&message] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->close();
            }
        });
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(message.isEmpty());
        Box(dialog, "width")->setText(QStringLiteral("64"));
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        // The second Enter has already accepted the dialog, so false does not cancel it here and
        // Show still reports success.
        return false;
    });
    ASSERT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetImageOptions(QRect(0, 0, 640, 480)).width, 64);
}

TEST(SaveImageDialog, ReplacingAnExistingFileIsAskedAboutTheFileWritten)
{
    Profile profile;
    const QString folder = profile.folder.path();
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. The
    // plain "orbit" is there as a trap: it exists, but it is not the file that would be written.
    for (const char* existing : {"orbit.png", "orbit2.jpg", "orbit"})
        QFile(folder + QLatin1Char('/') + QLatin1String(existing)).open(QIODevice::WriteOnly);
    struct Case {
        const char* typed;
        const char* asked; // the file named by the question; null: none
        const char* written;
        const char* encoder;
    } cases[] = {
        // The type's extension is added: the question names orbit.png, not orbit.
        {"orbit", "orbit.png", "orbit.png", "png"},
        {"orbit2.jpg", "orbit2.jpg", "orbit2.jpg", "jpeg"},
        {"orbit3", nullptr, "orbit3.png", "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SaveImageGLDlg dlg(profile.store);
        const int png = TypeIndexOf(dlg.Types(), "PNG");
        ASSERT_GE(png, 0);
        WhenShown([&](QFileDialog* dialog) {
            dialog->selectNameFilter(dialog->nameFilters().at(png));
            Name(dialog, folder + QLatin1Char('/') + QLatin1String(c.typed));
            // An empty expected text means that no question may appear. For "orbit3" pressing OK
            // then has to close the dialog straight away, with the Yes answer never needed.
            const QString expected = c.asked ? QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                                   .arg(QLatin1String(c.asked))
                                             : QString();
            if (c.asked) {
                // No keeps the dialog open with the name.
                EXPECT_EQ(PressOkAnswering(dialog, QMessageBox::No), expected);
                EXPECT_TRUE(dialog->isVisible());
            }
            // Answering Yes after the earlier No shows that the question is asked again at each OK
            // and that only Yes lets the dialog close.
            EXPECT_EQ(PressOkAnswering(dialog, QMessageBox::Yes), expected);
            EXPECT_FALSE(dialog->isVisible());
            return false;
        });
        ASSERT_TRUE(dlg.Show(nullptr));
        EXPECT_EQ(dlg.GetFileName(), folder + QLatin1Char('/') + QLatin1String(c.written));
        EXPECT_EQ(dlg.GetEncoder(), QLatin1String(c.encoder));
    }
}

// Text that is no number, a negative size, an unknown timestamp kind and a type past the end of
// the list each give way to the default. The result is 800 by 600 although the view is 10 by 10,
// so neither "same size" nor "same aspect" is on by default.
TEST(SaveImageDialog, BadProfileValuesOpenWithTheDefaults)
{
    Profile profile;
    profile.store.WriteString("SAVE_IMAGE", "XSIZE", "abc");
    profile.store.WriteInt("SAVE_IMAGE", "YSIZE", -4);
    profile.store.WriteInt("SAVE_IMAGE", "TIMESTAMP", 7);
    profile.store.WriteInt("SAVE_IMAGE_GL", "TYPE", 9999);
    SaveImageGLDlg dlg(profile.store);
    EXPECT_EQ(dlg.DefaultFilter(), 0);
    const SaveImageOptions options = dlg.GetImageOptions(QRect(0, 0, 10, 10));
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
    EXPECT_EQ(options.timestamp, 0);
    EXPECT_EQ(options.timestampColor, 0xFFFFFFu);
}

// The information boxes are read right after each edit, with no OK in between, so they have to be
// recomputed by the edits themselves.
TEST(SaveMovieDialog, InformationFollowsTheEdits)
{
    Profile profile;
    SaveMovieDlg dlg(profile.store);
    WhenShown([&](QFileDialog*) {
        dlg.FramePeriod()->setText(QStringLiteral("40"));
        dlg.Acceleration()->setText(QStringLiteral("1"));
        EXPECT_EQ(dlg.FramesPerSecond()->text(), QStringLiteral("25"));
        dlg.FramePeriod()->setText(QStringLiteral("1000"));
        dlg.Acceleration()->setText(QStringLiteral("3"));
        EXPECT_EQ(dlg.FramesPerSecond()->text(), QStringLiteral("3"));
        dlg.Duration()->setText(QStringLiteral("60"));
        dlg.Acceleration()->setText(QStringLiteral("7"));
        EXPECT_EQ(dlg.VideoLength()->text(), QStringLiteral("9"));
        // Entry 1 is the indefinite duration. The acceleration is changed afterwards to show that
        // a later edit does not bring a length back while the duration is indefinite.
        dlg.DurationKind()->setCurrentIndex(1);
        EXPECT_FALSE(dlg.Duration()->isEnabled());
        dlg.Acceleration()->setText(QStringLiteral("8"));
        EXPECT_EQ(dlg.VideoLength()->text(), QStringLiteral("---"));
        dlg.FramePeriod()->setText(QStringLiteral("0"));
        EXPECT_EQ(dlg.FramesPerSecond()->text(), QStringLiteral("---"));
        return false;
    });
    EXPECT_FALSE(dlg.Show(nullptr));
}

TEST(SaveMovieDialog, EveryNumberFieldShowsItsWidestValueWhole)
{
    Profile profile;
    SaveMovieDlg dlg(profile.store);
    // The room a line edit draws its text in (its contents less the text
    // margins and the 2 pixels it keeps each side) holds the whole text
    // and the cursor, so nothing is scrolled out of sight.
    auto shownWhole = [](QLineEdit* box, const QString& text) {
        // The option is filled in by hand because the line edit's own initStyleOption is
        // protected. A box without a frame must get a line width of 0, or the style would take off
        // room that is really there for text.
        QStyleOptionFrame option;
        option.initFrom(box);
        option.rect = box->rect();
        option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
        const QRect contents =
            box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).marginsRemoved(box->textMargins());
        // The extra pixel is for the cursor, and 2 * 2 is the inner margin on both sides: a text
        // 100 pixels wide needs contents of at least 105.
        return box->fontMetrics().horizontalAdvance(text) + 1 <= contents.width() - 2 * 2;
    };
    WhenShown([&](QFileDialog* dialog) {
        // As narrow as the dialog lets itself be made.
        dialog->resize(1, 1);
        // The limits are the largest 32-bit signed number, except for the rate: at a period of 1
        // ms and the largest acceleration it is 1000 * 2147483647, three digits longer. The font
        // size is tried with a minus sign because that takes room too.
        const std::pair<const char*, const char*> fields[] = {
            {"width", "16384"},           {"height", "16384"},        {"fontSize", "-100"},
            {"duration", "2147483647"},   {"framePeriod", "2147483647"}, {"acceleration", "2147483647"},
            {"videoLength", "2147483647"}, {"framesPerSecond", "2147483647000"},
        };
        for (const auto& [name, widest] : fields) {
            QLineEdit* box = Box(dialog, name);
            // An ASSERT macro returns without a value, which a lambda that returns bool cannot do.
            // The null check is therefore an EXPECT followed by an if.
            EXPECT_NE(box, nullptr) << name;
            if (box) {
                EXPECT_TRUE(shownWhole(box, QString::fromLatin1(widest))) << name << " " << box->width();
            }
        }
        return false;
    });
    EXPECT_FALSE(dlg.Show(nullptr));
}

TEST(SaveMovieDialog, BadTimingIsRefusedNamingTheField)
{
    Profile profile;
    SaveMovieDlg dlg(profile.store);
    WhenShown([&](QFileDialog* dialog) {
        Name(dialog, profile.folder.filePath(QStringLiteral("lap")));
        struct Case {
            QLineEdit* box;
            const char* bad;
            const char* named;
        } cases[] = {
            {dlg.FramePeriod(), "0", "Frame period"},   {dlg.FramePeriod(), "abc", "Frame period"},
            {dlg.FramePeriod(), "1e999", "Frame period"}, {dlg.Acceleration(), "0", "Acceleration"},
            {dlg.Acceleration(), "-1", "Acceleration"}, {dlg.Duration(), "0", "Duration"},
            {dlg.Duration(), "12345678901234567890", "Duration"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.named) + " " + c.bad);
            // All three fields are made good again before each case, so the one bad value is the
            // only possible cause of the refusal.
            dlg.FramePeriod()->setText(QStringLiteral("40"));
            dlg.Acceleration()->setText(QStringLiteral("1"));
            dlg.Duration()->setText(QStringLiteral("5"));
            c.box->setText(QString::fromLatin1(c.bad));
            EXPECT_TRUE(PressOkRefused(dialog).contains(QString::fromLatin1(c.named)));
            EXPECT_EQ(dialog->focusWidget(), c.box);
        }
        // Indefinite needs no duration.
        dlg.Duration()->setText(QStringLiteral("0"));
        // The duration box still holds the 0 that was refused a moment ago. Choosing indefinite
        // must make OK ignore it, and the options then carry -1 as the number of minutes.
        dlg.DurationKind()->setCurrentIndex(1);
        return true;
    });
    ASSERT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetMovieOptions(QRect(0, 0, 10, 10)).durationMinutes, -1);
    EXPECT_EQ(dlg.GetFileName(), profile.folder.filePath(QStringLiteral("lap.avi")));
}

TEST(SaveMovieDialog, OkRemembersCancelDoesNot)
{
    Profile profile;
    {
        SaveMovieDlg dlg(profile.store);
        // Options can be read before the dialog is ever shown. With an empty profile they are the
        // defaults, and the 10 by 10 view does not replace the 1280 by 720.
        const SaveMovieOptions defaults = dlg.GetMovieOptions(QRect(0, 0, 10, 10));
        EXPECT_EQ(defaults.width, 1280);
        EXPECT_EQ(defaults.height, 720);
        EXPECT_EQ(defaults.timestamp, 1);
        EXPECT_EQ(defaults.timestampFontSize, 14);
        EXPECT_EQ(defaults.durationMinutes, 60);
        EXPECT_EQ(defaults.framePeriodMs, 1000);
        EXPECT_EQ(defaults.acceleration, 1);
        WhenShown([&](QFileDialog* dialog) {
            Name(dialog, profile.folder.filePath(QStringLiteral("lap.AVI")));
            dlg.FramePeriod()->setText(QStringLiteral("40"));
            dlg.Acceleration()->setText(QStringLiteral("5"));
            dlg.Duration()->setText(QStringLiteral("2"));
            dlg.RapidMode()->setChecked(true);
            Box(dialog, "width")->setText(QStringLiteral("320"));
            Box(dialog, "height")->setText(QStringLiteral("240"));
            return true;
        });
        ASSERT_TRUE(dlg.Show(nullptr));
        EXPECT_EQ(dlg.GetFileName(), profile.folder.filePath(QStringLiteral("lap.AVI")));
        dlg.SaveSettings();
    }
    // The same checks run twice: once on a new dialog after OK and SaveSettings, and once more
    // after that dialog was edited and cancelled.
    auto check = [](const SaveMovieOptions& o) {
        EXPECT_EQ(o.width, 320);
        EXPECT_EQ(o.height, 240);
        EXPECT_EQ(o.framePeriodMs, 40);
        EXPECT_EQ(o.acceleration, 5);
        EXPECT_EQ(o.durationMinutes, 2);
        EXPECT_EQ(o.immediate, 1);
    };
    SaveMovieDlg again(profile.store);
    check(again.GetMovieOptions(QRect(0, 0, 10, 10)));
    WhenShown([&](QFileDialog*) {
        again.FramePeriod()->setText(QStringLiteral("7"));
        return false;
    });
    EXPECT_FALSE(again.Show(nullptr));
    // A third dialog is built from the store, since the cancelled one might still hold the typed 7
    // in its own boxes. Only the profile can supply the 40 here.
    check(SaveMovieDlg(profile.store).GetMovieOptions(QRect(0, 0, 10, 10)));
}

// Both kinds of bad value are covered: text where a number belongs, and numbers out of range, such
// as a height of 0 or 5 for a setting that is off or on.
TEST(SaveMovieDialog, BadProfileValuesOpenWithTheDefaults)
{
    Profile profile;
    for (const char* key : {"DURATION", "FRAMEPERIODMS", "ACCELERATION", "XSIZE"})
        profile.store.WriteString("SAVE_MOVIE", key, "abc");
    profile.store.WriteInt("SAVE_MOVIE", "IMMEDIATE", 5);
    profile.store.WriteInt("SAVE_MOVIE", "YSIZE", 0);
    SaveMovieDlg dlg(profile.store);
    const SaveMovieOptions o = dlg.GetMovieOptions(QRect(0, 0, 10, 10));
    EXPECT_EQ(o.durationMinutes, 60);
    EXPECT_EQ(o.framePeriodMs, 1000);
    EXPECT_EQ(o.acceleration, 1);
    EXPECT_EQ(o.immediate, 0);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
}

// The compressor belongs to the application's options and not to this dialog's settings, so it
// stays chosen after the movie dialog is cancelled while the profile remains untouched.
TEST(SaveMovieDialog, ConfigureChoosesTheCompressorEvenWhenCancelled)
{
    AviCompressionOptions application;
    SetApplicationCompressionOptions(&application);
    Profile profile;
    SaveMovieDlg dlg(profile.store);
    WhenShown([](QFileDialog* dialog) {
        // The timer has to be queued before the click, because the chooser runs modally inside it
        // and the next line would not be reached until it closed.
        QTimer::singleShot(0, [] {
            auto* chooser = qobject_cast<VideoCompressorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            auto* combo = chooser->findChild<QComboBox*>(QStringLiteral("compressor"));
            const int index = combo->findData(QVariant::fromValue(FourCCFromText("MJPG")));
            ASSERT_GE(index, 0);
            combo->setCurrentIndex(index);
            chooser->accept();
        });
        dialog->findChild<QPushButton*>(QStringLiteral("configure"))->click();
        return false;
    });
    EXPECT_FALSE(dlg.Show(nullptr));
    EXPECT_EQ(FourCCText(application.Record().handler), "MJPG");
    EXPECT_FALSE(profile.store.Contains("SAVE_MOVIE", "FRAMEPERIODMS"));
    // The registered object is a local of this test, so the pointer must be cleared before it goes
    // out of scope or later tests would use a dead object.
    SetApplicationCompressionOptions(nullptr);
}

} // namespace

// "Same aspect ratio" on a tall view: a width whose height would pass 16384
// pixels is refused naming the width; one within the limit is taken.
TEST(SaveImageDialog, SameAspectHeightBeyondTheLimitIsRefused)
{
    Profile profile;
    SaveImageGLDlg dlg(profile.store);
    // The check on OK needs the view's ratio while the dialog is still open, so the rectangle is
    // given before Show. This one is ten times as high as wide.
    dlg.SetClientRect(QRect(0, 0, 100, 1000));
    WhenShown([&](QFileDialog* dialog) {
        Name(dialog, profile.folder.filePath(QStringLiteral("a")));
        dialog->findChildren<QCheckBox*>().at(1)->setChecked(true);
        // 1639 * 10 = 16390 passes the limit of 16384, while 1638 * 10 = 16380 is the largest
        // height that fits. The width is the field named and focused because the height is derived
        // and cannot be edited.
        Box(dialog, "width")->setText(QStringLiteral("1639"));
        const QString message = PressOkRefused(dialog);
        EXPECT_TRUE(message.contains(QStringLiteral("width"), Qt::CaseInsensitive)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("16384"))) << message.toStdString();
        EXPECT_EQ(dialog->focusWidget(), Box(dialog, "width"));
        Box(dialog, "width")->setText(QStringLiteral("1638"));
        return true;
    });
    ASSERT_TRUE(dlg.Show(nullptr));
    EXPECT_EQ(dlg.GetImageOptions(QRect(0, 0, 100, 1000)).height, 16380);
}
