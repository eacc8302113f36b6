// The satellite information dialog on its own, over a small catalogue and
// settings in memory: the list's refresh and copy, drops and paste, saving,
// printing into a PDF read back with pdftotext, the remembered placement,
// and bad input that must change nothing.

#include "kept_reports.h"
#include "satellite_info_support.h"

#include "ui/PrintedRows.h"
#include "editors/satellites/SatelliteInfoDlg.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "model/core/Notifications.h"
#include "model/core/ProfileStore.h"
#include "model/instances/ClipboardFormats.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "ui/ClipboardMime.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

using namespace satinfo;

// The bytes that the engine's own writer gives for a list of numbers, so the tests compare with
// and drop real payloads. The text need not be valid: "x,-4,0" must be written too. Empty when
// nothing was stored.
std::vector<uint8_t> SatelliteText(const std::string& text)
{
    ClipboardData data;
    EXPECT_TRUE(PutTextOnDataSource(data, ClipboardFormat::Satellite, text));
    const auto bytes = data.Get(ClipboardFormat::Satellite);
    return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>();
}

// Wraps the bytes as they are, under a format chosen freely, so that a test can offer broken data
// or data whose format does not fit its content.
std::unique_ptr<QMimeData> MimeOf(ClipboardFormat format, const std::vector<uint8_t>& bytes)
{
    ClipboardData data;
    data.Put(format, bytes);
    return ToMimeData(data);
}

// A drag that enters the dialog's middle and drops there, as the window
// system delivers one; true when the drop was accepted.
bool DropOn(QWidget& target, const QMimeData* mime)
{
    const QPoint centre = target.rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an acceptance can only come from the target.
    enter.setAccepted(false);
    QApplication::sendEvent(&target, &enter);
    // A drag refused on entry gets neither the move nor the drop, as with a real one.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(centre, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

class SatelliteInfoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddIss(catalog_);
        AddSatellite(catalog_, 40004, "SUN-SYNC");
        AddSatellite(catalog_, 20580, "HST");
    }
    // Each call gives a new dialog over the same catalogue and settings, so what one dialog saves
    // when it goes is there for the next.
    std::unique_ptr<SatelliteInfoDlg> Make(SatelliteInfoDlg::Services services = {})
    {
        return std::make_unique<SatelliteInfoDlg>(catalog_, profile_, std::move(services));
    }
    static QString Value(const SatelliteInfoDlg& dialog, int row)
    {
        return dialog.List()->RowText(row, 1);
    }

    SatelliteCatalog catalog_;
    MemoryProfileStore profile_;
};

TEST_F(SatelliteInfoDialog, TheListShowsRefreshesAndCopiesTheSatellite)
{
    auto dialog = Make();
    SatelliteInfoListCtrl* list = dialog->List();
    // The 33 rows exist before a satellite is chosen; only their values are empty, and the number
    // 0 stands for no satellite.
    ASSERT_EQ(list->RowCount(), 33);
    ASSERT_EQ(list->ColumnCount(), 2);
    EXPECT_EQ(list->ColumnTitle(0), QStringLiteral("Property name:"));
    EXPECT_EQ(list->ColumnTitle(1), QStringLiteral("Value:"));
    EXPECT_EQ(list->ShownNumber(), 0u);
    EXPECT_TRUE(Value(*dialog, 0).isEmpty());

    ASSERT_TRUE(dialog->ShowSatellite(25544));
    Satellite* iss = nullptr;
    ASSERT_TRUE(catalog_.Lookup(25544, iss));
    const std::vector<std::string> want = ExpectedValues(*iss, CurrentJulianDate());
    for (int row = 0; row < 33; ++row) {
        // The two ages are computed at slightly different moments. A difference of 0.1 passes, and
        // the 1e-9 keeps the rounding of the subtraction from turning an exact 0.1 into a failure.
        if (row == 23) // the epoch age moves with the clock
            EXPECT_NEAR(Value(*dialog, row).toDouble(), std::stod(want[23]), 0.1 + 1e-9);
        else
            EXPECT_EQ(Value(*dialog, row).toStdString(), want[row]) << "row " << row + 1;
    }

    // Ctrl+C gives the engine writer's SATELLITE bytes of "25544".
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const ClipboardData copied = FromMimeData(QGuiApplication::clipboard()->mimeData());
    const auto bytes = copied.Get(ClipboardFormat::Satellite);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->end()), SatelliteText("25544"));

    // New elements: the values follow after "GP data changed".
    const QString before = Value(*dialog, 11);
    // Only the inclination is changed in this copy of the elements, so row 11 is the one to watch.
    OrbitMeanElementsMessage elements = iss->GetElements();
    elements.inclination = 52.6416;
    ASSERT_TRUE(iss->UpdateFromElements("ISS (ZARYA)", elements, true));
    EXPECT_EQ(Value(*dialog, 11), before) << "nothing changes before the notice";
    dialog->OnGPDataChanged();
    EXPECT_EQ(Value(*dialog, 11), QStringLiteral("52.6416"));

    // Deleted: the values empty, Ctrl+C copies nothing.
    ASSERT_TRUE(catalog_.Delete(25544));
    // The notice is what makes the list see the deletion: it falls back to number 0, its state
    // before the first satellite.
    dialog->OnGPDataChanged();
    EXPECT_EQ(list->ShownNumber(), 0u);
    for (int row = 0; row < 33; ++row)
        EXPECT_TRUE(Value(*dialog, row).isEmpty()) << "row " << row + 1;
    // Emptied again, or the bytes of the first copy would still be there and be taken for a new
    // one.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(FromMimeData(QGuiApplication::clipboard()->mimeData()).Has(ClipboardFormat::Satellite));
    ClipboardData none;
    // With no satellite shown there is nothing to offer, and the method says so by returning
    // false.
    EXPECT_FALSE(list->PutOnDataSource(none));
}

TEST_F(SatelliteInfoDialog, DropsShowTheFirstSatelliteAndRefuseOtherData)
{
    auto dialog = Make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QPointF centre = QRectF(dialog->rect()).center();

    // An engine-built instance payload of a view's group.
    SatelliteInstanceGroup group;
    Satellite* sunSync = nullptr;
    ASSERT_TRUE(catalog_.Lookup(40004, sunSync));
    ASSERT_TRUE(group.AddSatellite(40004, sunSync));
    ClipboardData instances;
    ASSERT_TRUE(group.PutOnDataSource(instances));
    const std::unique_ptr<QMimeData> instanceMime = ToMimeData(instances);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, instanceMime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(DropOn(*dialog, instanceMime.get()));
    EXPECT_EQ(dialog->List()->ShownNumber(), 40004u);

    // Two numbers: the first.
    const auto two = MimeOf(ClipboardFormat::Satellite, SatelliteText("20580,25544"));
    EXPECT_TRUE(DropOn(*dialog, two.get()));
    EXPECT_EQ(dialog->List()->ShownNumber(), 20580u);

    // An observer is refused at the door.
    const auto observer = MimeOf(ClipboardFormat::Observer, SatelliteText("3"));
    // The bytes are the same kind of text as a satellite's; only the format says observer, so the
    // refusal must rest on the format.
    QDragEnterEvent refused(centre.toPoint(), Qt::CopyAction, observer.get(), Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(dialog.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // A number the catalogue lacks, and payloads that are cut short,
    // oversized or hold no number, leave the list as it was.
    const std::vector<uint8_t> oversized(1 << 20, 0xFF);
    // One payload for each reason: 99999 is well formed but not in the catalogue, "x,-4,0" holds
    // no usable number, 0x32 is a single byte, and the oversized ones are 1048576 bytes of 0xFF
    // under both formats.
    const struct {
        ClipboardFormat format;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {ClipboardFormat::Satellite, SatelliteText("99999")},
        {ClipboardFormat::Satellite, SatelliteText("x,-4,0")},
        {ClipboardFormat::Satellite, {0x32}},
        {ClipboardFormat::SatelliteInstance, {0x01, 0x02, 0x03}},
        {ClipboardFormat::SatelliteInstance, oversized},
        {ClipboardFormat::Satellite, oversized},
    };
    for (const auto& payload : bad) {
        const auto mime = MimeOf(payload.format, payload.bytes);
        // Whether the drop is accepted does not matter here, so the result is not looked at; what
        // counts is that HST, from the drop before, is still shown.
        DropOn(*dialog, mime.get());
        EXPECT_EQ(dialog->List()->ShownNumber(), 20580u) << payload.bytes.size() << " bytes";
        EXPECT_EQ(Value(*dialog, 0), QStringLiteral("HST"));
    }

    // Ctrl+V of copied numbers shows the first.
    QGuiApplication::clipboard()->setMimeData(MimeOf(ClipboardFormat::Satellite, SatelliteText("25544,40004")).release());
    QTest::keyClick(dialog->List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog->List()->ShownNumber(), 25544u);
    dialog->hide();
}

TEST_F(SatelliteInfoDialog, DoneAndTheCloseBoxOnlyHide)
{
    auto dialog = Make();
    dialog->show();
    ASSERT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QWidget*>(QStringLiteral("1")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Showing the same object again works only because Done hid it and did not destroy it.
    dialog->show();
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SatelliteInfoDialog, SavingWritesOneCrLfLinePerRowOrReportsWhyNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("iss.txt"));
    // The second service supplies the path for OnSave, so the test decides where the file goes.
    auto dialog = Make({nullptr, [path] { return path; }});
    ASSERT_TRUE(dialog->ShowSatellite(25544));
    dialog->OnSave();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("\r\n"), 33);
    // With 33 pairs and 33 line feeds in all, no line feed stands without its carriage return.
    EXPECT_EQ(text.count('\n'), 33);
    EXPECT_TRUE(text.startsWith("Name: ISS (ZARYA)\r\nCatalog number: 25544\r\n")) << text.left(60).toStdString();
    EXPECT_TRUE(text.endsWith("\r\n"));

    // Failures name the file and the reason, and leave no file behind.
    auto log = std::make_shared<KeptReports>();
    // Reports go to this sink until it is detached below; the attachment is not bound to the
    // scope, so it has to be undone by hand.
    AttachNotificationSink(log);
    const QString missingFolder = folder.filePath(QStringLiteral("no/such/folder/iss.txt"));
    std::vector<QString> failing{missingFolder};
    const QString readOnly = folder.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // The superuser writes into read-only folders: that case needs another user.
    if (geteuid() != 0) {
        // Read and enter, but not write: creating iss.txt in it must fail.
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        failing.push_back(readOnly + QStringLiteral("/iss.txt"));
    }
    for (const QString& target : failing) {
        auto failingDialog = Make({nullptr, [target] { return target; }});
        ASSERT_TRUE(failingDialog->ShowSatellite(25544));
        failingDialog->OnSave();
        EXPECT_FALSE(QFile::exists(target)) << target.toStdString();
        // The log grows over the targets, so the last line is the one about the save just tried.
        const std::vector<std::string> lines = log->Texts();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(target.toStdString()), std::string::npos) << lines.back();
    }
    AttachNotificationSink(nullptr);
    // The write permission comes back before the temporary folder is removed at the end of the
    // test.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The lines of a PDF as pdftotext reads them, pages apart.
QStringList PdfPages(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A timeout or an error gives no pages, which the caller's check on the page count then
    // reports.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so the part after the last one is empty and is
    // skipped.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

TEST_F(SatelliteInfoDialog, PrintingWrapsLongValuesAtBlanksOntoFurtherPages)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string words = "ALPHA BRAVO CHARLIE DELTA ECHO FOXTROT GOLF HOTEL INDIA JULIETT";
    const std::string oneWord = "SUPERCALIFRAGILISTICEXPIALIDOCIOUSWORDWITHOUTANYBLANKATALL";
    AddSatellite(catalog_, 11111, words);
    AddSatellite(catalog_, 22222, oneWord);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (uint32_t number : {11111u, 22222u}) {
        auto dialog = Make();
        ASSERT_TRUE(dialog->ShowSatellite(number));
        const QString path = folder.filePath(QStringLiteral("%1.pdf").arg(number));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // So narrow that the name column leaves room for about a word.
        printer.setPageLayout(QPageLayout(QPageSize(QSizeF(200, 60), QPageSize::Millimeter), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0)));
        ASSERT_TRUE(dialog->PrintTo(printer));
        EXPECT_EQ(printer.docName(), QStringLiteral("Messages"));
        const QStringList pages = PdfPages(path);
        // On request the PDF is kept for a look; QFile::copy does not overwrite, so an older copy
        // has to be removed first.
        if (qEnvironmentVariableIsSet("SATINFO_KEEP_PDF"))
            QFile::copy(path, QStringLiteral("/tmp/satinfo_%1.pdf").arg(number));
        ASSERT_GT(pages.size(), 1) << "33 rows do not fit one short page";
        const QString all = pages.join(QString());
        if (number == 11111) {
            // Every word printed, whole, in order, over more than one line.
            int from = 0;
            int linesWithWords = 0;
            // Three words from the start, the middle and the end are enough to show the wrapping:
            // on one unwrapped line they would stand together and count once.
            for (const QString& line : all.split(QLatin1Char('\n')))
                if (line.contains(QStringLiteral("ALPHA")) || line.contains(QStringLiteral("JULIETT")) ||
                    line.contains(QStringLiteral("ECHO")))
                    ++linesWithWords;
            for (const QString& word : QString::fromStdString(words).split(QLatin1Char(' '))) {
                // Each search begins behind the word found before, so a word printed out of order
                // is not found and gives -1.
                const int at = static_cast<int>(all.indexOf(word, from));
                ASSERT_GE(at, 0) << word.toStdString();
                from = at + static_cast<int>(word.size());
            }
            EXPECT_GE(linesWithWords, 2) << all.toStdString();
        } else {
            // Cut at the page edge, yet every character printed.
            QString joined = all;
            // Removing all white space joins the pieces across the line ends. This works because
            // nothing else is printed between them: the name stands only beside the first line of
            // its value.
            joined.remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_TRUE(joined.contains(QString::fromStdString(oneWord))) << all.toStdString();
        }
    }
}

TEST(PrintedRows, LayoutTable)
{
    // One unit per character: the arithmetic is plain to read.
    const auto width = [](const QString& text) { return static_cast<int>(text.size()); };
    // Worked: the values start two characters after the widest name, so "a" gives x 3 and "ab"
    // gives 4. A page 7 wide then leaves 4, too little for "xx yy"; one 6 wide leaves 3, so
    // "abcdefg" becomes "abc", "def", "g". With no room left the value is dropped and the name
    // still printed. y counts lines from 1 on each page, and a name is not repeated where its
    // value continues.
    const struct {
        const char* name;
        std::vector<std::vector<QString>> rows;
        int pageWidth;
        int pageHeight;
        std::vector<std::vector<std::tuple<int, int, QString>>> want; // pages of (x, y, text)
    } cases[] = {
        {"fits", {{"ab", "cd"}}, 20, 10, {{{0, 1, "ab"}, {4, 1, "cd"}}}},
        {"wraps at blanks", {{"a", "xx yy zz"}}, 7, 10, {{{0, 1, "a"}, {3, 1, "xx"}, {3, 2, "yy"}, {3, 3, "zz"}}}},
        {"a word wider than the room", {{"a", "abcdefg"}}, 6, 10,
         {{{0, 1, "a"}, {3, 1, "abc"}, {3, 2, "def"}, {3, 3, "g"}}}},
        {"no room at all", {{"abcdef", "xyz"}}, 4, 10, {{{0, 1, "abcdef"}}}},
        {"trimmed, empty last column", {{"a", "  "}, {"b", " c "}}, 10, 10, {{{0, 1, "a"}, {0, 2, "b"}, {3, 2, "c"}}}},
        {"rows over pages", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, 10, 2,
         {{{0, 1, "a"}, {3, 1, "1"}, {0, 2, "b"}, {3, 2, "2"}}, {{0, 1, "c"}, {3, 1, "3"}}}},
        {"a wrapped value continues on the next page", {{"a", "xx yy"}}, 5, 1,
         {{{0, 1, "a"}, {3, 1, "xx"}}, {{3, 1, "yy"}}}},
        {"no rows", {}, 10, 10, {}},
    };
    for (const auto& c : cases) {
        const std::vector<PrintedCells> pages = LayoutPrintedRows(c.rows, c.pageWidth, c.pageHeight, 1, width);
        ASSERT_EQ(pages.size(), c.want.size()) << c.name;
        for (size_t p = 0; p < pages.size(); ++p) {
            ASSERT_EQ(pages[p].size(), c.want[p].size()) << c.name << " page " << p;
            for (size_t i = 0; i < pages[p].size(); ++i) {
                const auto& [x, y, text] = c.want[p][i];
                EXPECT_EQ(pages[p][i].x, x) << c.name;
                EXPECT_EQ(pages[p][i].y, y) << c.name;
                EXPECT_EQ(pages[p][i].text, text) << c.name;
            }
        }
    }
    // A page no wider than one character still ends, one character a line.
    const std::vector<PrintedCells> thin = LayoutPrintedRows({{"", QString(200, QLatin1Char('w'))}}, 12, 1000, 1,
                                                             [](const QString& text) { return 5 * int(text.size()); });
    // The page is high enough for 1000 lines, so one is enough. The 201 cells are the empty name
    // and 200 single characters: a line must take at least one character however narrow the room,
    // or the wrapping would not get on.
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].size(), 201u);
}

TEST_F(SatelliteInfoDialog, PlacementComesBackOnlyWhenItIsWhole)
{
    QSize defaultSize;
    {
        // The dialog saves its placement when it is destroyed at the end of this block. It was not
        // shown before: setting its geometry is enough.
        auto first = Make();
        defaultSize = first->size();
        EXPECT_GE(defaultSize.width(), first->minimumWidth());
        EXPECT_GE(defaultSize.height(), first->minimumHeight());
        first->setGeometry(QRect(140, 120, 520, 330));
    }
    // X2 and Y2 are the edges just past the rectangle: 140 + 520 = 660 and 120 + 330 = 450.
    // QRect::right() would give 659.
    EXPECT_EQ(profile_.GetInt("SAT_INFO", "X1", 0), 140);
    EXPECT_EQ(profile_.GetInt("SAT_INFO", "X2", 0), 660);
    EXPECT_EQ(profile_.GetInt("SAT_INFO", "Y1", 0), 120);
    EXPECT_EQ(profile_.GetInt("SAT_INFO", "Y2", 0), 450);
    EXPECT_EQ(profile_.GetInt("SAT_INFO", "SHOW", 0), 1);
    {
        auto second = Make();
        EXPECT_EQ(second->geometry(), QRect(140, 120, 520, 330));
        // The controls follow the size: Done at the bottom right.
        const QWidget* done = second->findChild<QWidget*>(QStringLiteral("1"));
        // The list's left edge gives the margin, so the test need not know its size. The + 1 below
        // makes up for QRect's right() and bottom(), which name the last pixel inside.
        const int m = second->List()->x();
        EXPECT_EQ(done->geometry().right() + 1 + m, 520);
        EXPECT_EQ(done->geometry().bottom() + 1 + m, 330);
        // Three margins: above the list, between the list and the button, and below the button.
        EXPECT_EQ(second->List()->height(), 330 - done->height() - 3 * m);
    }

    // Rectangles that are not restored; the dialog keeps its default size.
    const struct {
        const char* name;
        int x1, x2, y1, y2;
        // A left or top edge of exactly 0 rejects the rectangle, but negative edges are taken:
        // -900 to -300 is 600 wide. From INT_MIN to INT_MAX the width is 4294967295, more than an
        // int holds, so the check must not rely on a plain int difference.
        bool restored;
    } cases[] = {
        {"left edge at 0", 0, 500, 100, 400, false},
        {"top edge at 0", 100, 500, 0, 400, false},
        {"inverted", 500, 100, 100, 400, false},
        {"empty", 100, 100, 100, 400, false},
        {"huge", INT_MIN, INT_MAX, INT_MIN, INT_MAX, false},
        {"negative but ordered", -900, -300, -700, -200, true},
    };
    // All four values are written for each case, because the dialog of the case before has saved
    // its own placement over them on its way out.
    for (const auto& c : cases) {
        profile_.WriteInt("SAT_INFO", "X1", c.x1);
        profile_.WriteInt("SAT_INFO", "X2", c.x2);
        profile_.WriteInt("SAT_INFO", "Y1", c.y1);
        profile_.WriteInt("SAT_INFO", "Y2", c.y2);
        auto dialog = Make();
        if (c.restored)
            EXPECT_EQ(dialog->geometry(), QRect(c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1)) << c.name;
        else
            EXPECT_EQ(dialog->size(), defaultSize) << c.name;
    }
}

// On a real display without a window manager (xvfb-run), where the server
// places windows where they ask: the restored rectangle is where the shown
// window stands. Other platforms skip it.
TEST_F(SatelliteInfoDialog, ThePlacementHoldsOnADisplay)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display (runs under xvfb-run as its own test)";
    const QRect wanted(130, 90, 480, 320);
    {
        auto first = Make();
        first->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
        first->setGeometry(wanted);
        // The window system moves the window in its own time; the wait lets the events of the move
        // arrive before the dialog saves its placement.
        QTest::qWait(200);
    }
    auto second = Make();
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    QTest::qWait(200);
    EXPECT_EQ(second->geometry(), wanted);
    EXPECT_EQ(second->mapToGlobal(QPoint(0, 0)), wanted.topLeft());
}

TEST_F(SatelliteInfoDialog, Screenshot)
{
    auto dialog = Make();
    ASSERT_TRUE(dialog->ShowSatellite(25544));
    dialog->resize(720, 640);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage image = dialog->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture goes into the working directory for people to look at; whether it could be
    // written is not checked, only that grabbing gave an image.
    image.save(QDir::current().filePath(QStringLiteral("satellite_information.png")));
    dialog->hide();
}

} // namespace
