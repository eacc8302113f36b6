// The recent-file list, web addresses, the clipboard converter, the date and
// time formatter on QLocale, the Earth images and the view factories.

#include "app/application/EarthImage.h"
#include "app/application/RecentFileList.h"
#include "app/application/ViewFactoryRegistry.h"
#include "ui/ClipboardMime.h"
#include "ui/QtDateTimeFormatter.h"
#include "ui/QtNotificationSink.h"
#include "ui/WebPage.h"
#include "app_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Add puts a path at the front, moves one that is already listed instead of doubling it, and lets
// the oldest fall off once there are more than four.
TEST(RecentFileList, NewestFirstFourAtMostAndBackFromTheProfile)
{
    RecentFileList list;
    for (const char* path : {"/a/1.skv", "/a/2.skv", "/a/3.skv", "/a/4.skv", "/a/5.skv"})
        list.Add(path);
    ASSERT_EQ(list.GetSize(), 4u);
    EXPECT_EQ(list.GetPath(0), "/a/5.skv");
    EXPECT_EQ(list.GetPath(3), "/a/2.skv");
    // The list is 5, 4, 3, 2 here. Adding 3 again gives 3, 5, 4, 2, still four entries, and
    // Remove(1) below then takes out 5, so that index 1 holds 4.
    list.Add("/a/3.skv");
    EXPECT_EQ(list.GetPath(0), "/a/3.skv");
    EXPECT_EQ(list.GetSize(), 4u);
    list.Remove(7); // beyond the list: nothing
    list.Remove(1);
    EXPECT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list.GetPath(1), "/a/4.skv");

    MemoryProfileStore profile;
    list.WriteList(profile);
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), "/a/3.skv");
    // Three paths are left, so the fourth entry is written as an empty string. The default "x"
    // tells this apart from an entry that was not written at all, and ReadList must not count the
    // empty one as a path.
    EXPECT_EQ(profile.GetString("Recent File List", "File4", "x"), "");
    RecentFileList reread;
    reread.ReadList(profile);
    ASSERT_EQ(reread.GetSize(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(reread.GetPath(i), list.GetPath(i));
}

TEST(RecentFileList, DisplayNamesFitThirtyCharacters)
{
    // Whole leading folders give way to "..." until the rest fits. Without "/home/someone" the
    // second path takes 3 + 26 = 29 characters, while keeping "/someone" would make 37. When even
    // the file name is too long, its first 27 characters and three dots make exactly 30.
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/me/a.skv", "/home/me/a.skv"},
        {"/home/someone/projects/tracking/leo.skv", ".../projects/tracking/leo.skv"},
        {"/home/someone/projects/tracking/a-much-longer-name.skv", ".../a-much-longer-name.skv"},
        {"/x/an-extremely-long-document-name-indeed.skv", "an-extremely-long-document-..."},
        {"/home/ünïcödé/ääääääääää/ööö.skv", ".../ünïcödé/ääääääääää/ööö.skv"},
        {"/ünïcödé/ääääääääää/ööö.skv", "/ünïcödé/ääääääääää/ööö.skv"},
    };
    for (const Case& c : cases) {
        RecentFileList list;
        list.Add(c.path);
        EXPECT_EQ(list.GetDisplayName(0), c.shown) << c.path;
        // The limit counts characters, not UTF-8 bytes, hence the conversion to QString. The last
        // path in the table has 27 characters but 44 bytes and must stay whole; with "/home" in
        // front it has 32 and is shortened to exactly 30.
        EXPECT_LE(QString::fromStdString(list.GetDisplayName(0)).size(), 30) << c.path;
    }
}

// Stands in for the browser by recording each address it is given. QDesktopServices finds the slot
// by its name, so the class needs Q_OBJECT, and a QObject class defined in a .cpp file needs the
// .moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

TEST(WebPage, AddressesGetHttpsAndOnlyWebPagesOpen)
{
    struct Case {
        const char* text;
        const char* address;
    } cases[] = {
        {"www.example.org", "https://www.example.org"},
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"https://example.org/", "https://example.org/"},
        {"  example.org  ", "https://example.org"},
        {"httpx://evil", ""},
        // Other schemes only ever become a host name of an https address.
        {"file:///etc/passwd", "https://file///etc/passwd"},
        {"HTTP://upper.example", "https://http//upper.example"},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebPageAddress(c.text).toStdString(), c.address) << c.text;

    UrlCatcher catcher;
    // Both schemes go to the catcher, so the test starts no real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    // Starts at a value other than 0, so the check below proves that a successful call sets it.
    int error = -1;
    EXPECT_TRUE(OpenWebPage(QStringLiteral("www.example.org"), &error));
    EXPECT_EQ(error, 0);
    // Opens nothing, and says so (the warning itself is tested with the dialogs).
    EXPECT_FALSE(OpenWebPage(QStringLiteral("httpx://evil"), &error));
    EXPECT_EQ(error, kWebPageNotOpened);
    // The handlers apply to the whole process and the catcher is local to this test. They are
    // removed before the next ASSERT, which can leave the function early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // One entry, not two: the refused address reached no handler. The ASSERT also guards the index
    // below.
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://www.example.org")));
}

TEST(ClipboardMime, EveryFormatRoundTripsUnchanged)
{
    ClipboardData data;
    // Each payload starts with its own format number, so mixed-up formats would show. The bytes 0
    // and 255 prove that the data is carried as binary, neither cut at a zero nor converted as
    // text.
    for (int f = 0; f < 9; ++f)
        data.Put(static_cast<ClipboardFormat>(f), std::vector<uint8_t>{static_cast<uint8_t>(f), 0, 255, 7});
    const std::unique_ptr<QMimeData> mime = ToMimeData(data);
    EXPECT_EQ(mime->formats().size(), 9);
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("application/x-skyvane-SATELLITE")));
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("application/x-skyvane-HORIZON_MASK")));
    const ClipboardData back = FromMimeData(mime.get());
    for (int f = 0; f < 9; ++f) {
        const auto format = static_cast<ClipboardFormat>(f);
        // Must stop the test on failure, because the payload is dereferenced right after.
        ASSERT_TRUE(back.Has(format)) << f;
        const auto payload = back.Get(format);
        EXPECT_EQ(std::vector<uint8_t>(payload->begin(), payload->end()),
                  (std::vector<uint8_t>{static_cast<uint8_t>(f), 0, 255, 7}));
    }
    EXPECT_TRUE(FromMimeData(nullptr).IsEmpty());
}

TEST(ClipboardMime, ObjectsOfThisProcessAreTheSevenObjectFormats)
{
    for (int f = 0; f < 9; ++f) {
        const auto format = static_cast<ClipboardFormat>(f);
        ClipboardData data;
        data.Put(format, {1, 2});
        const std::unique_ptr<QMimeData> mime = ToMimeData(data);
        // Of the nine formats only these two do not count as objects of this process, which leaves
        // seven. Each format is put on the clipboard alone, so that no other one can decide the
        // answer.
        const bool keep = format == ClipboardFormat::HorizonMask || format == ClipboardFormat::TrackableInstance;
        EXPECT_EQ(HoldsProcessObjects(mime.get()), !keep) << ClipboardFormatName(format);
    }
    QMimeData text;
    text.setText(QStringLiteral("25544"));
    EXPECT_FALSE(HoldsProcessObjects(&text));
}

TEST(QtDateTimeFormatter, PicturesUseTheLocalesNames)
{
    const QtDateTimeFormatter german(QLocale(QLocale::German, QLocale::Germany));
    const QtDateTimeFormatter english(QLocale(QLocale::English, QLocale::UnitedStates));
    // A Saturday afternoon with one-digit day, month, minute and second, which shows the
    // difference between one-letter and two-letter fields: "h" gives 2 and "hh" gives 02.
    const SystemTime t = MakeSystemTime(2026, 5, 2, 14, 3, 9, 250);
    // The formatter is held by reference, so both formatters must outlive the table. Text in
    // single quotes is copied as it stands, so the "d" of 'Day' is not replaced, and a doubled
    // quote inside it gives one apostrophe.
    struct Case {
        const DateTimeFormatter& formatter;
        const char* picture;
        bool date;
        const char* want;
    } cases[] = {
        {german, "dddd, d. MMMM yyyy", true, "Samstag, 2. Mai 2026"},
        {german, "dd.MM.yy", true, "02.05.26"},
        {english, "ddd MMM d yyyy", true, "Sat May 2 2026"},
        {english, "'Day' d 'of' MMMM", true, "Day 2 of May"},
        {english, "HH:mm:ss", false, "14:03:09"},
        {english, "h:mm tt", false, "2:03 PM"},
        {english, "hh 'o''clock' t", false, "02 o'clock P"},
        {german, "HH 'Uhr' mm", false, "14 Uhr 03"},
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(c.date ? c.formatter.FormatDatePicture(t, c.picture, text)
                           : c.formatter.FormatTimePicture(t, c.picture, text))
            << c.picture;
        EXPECT_EQ(text, c.want) << c.picture;
    }
    // A date or time that does not exist, such as 30 February or hour 24, must fail and leave the
    // caller's string untouched.
    std::string text = "unchanged";
    EXPECT_FALSE(german.FormatDatePicture(MakeSystemTime(2026, 2, 30), "d", text));
    EXPECT_FALSE(german.FormatTimePicture(MakeSystemTime(2026, 2, 1, 24), "HH", text));
    EXPECT_EQ(text, "unchanged");
    ASSERT_TRUE(english.FormatTime24(t, text));
    EXPECT_EQ(text, "14:03:09");
    ASSERT_TRUE(german.FormatShortDate(t, text));
    EXPECT_EQ(text, "02.05.2026") << "four-digit years";
}

TEST(QtDateTimeFormatter, LocalTimeAgreesWithTheCLibrary)
{
    const QtDateTimeFormatter qt(QLocale::c());
    const DefaultDateTimeFormatter c;
    // Winter and summer times cover both sides of a clock change. The other two lie close to
    // midnight UTC, so a zone west of UTC moves 1 July back into June and one east of it moves 31
    // December 1999 into 2000.
    for (const SystemTime& utc : {MakeSystemTime(2026, 1, 15, 12), MakeSystemTime(2026, 7, 1, 0, 30),
                                  MakeSystemTime(1999, 12, 31, 23, 59, 59)}) {
        SystemTime a, b;
        ASSERT_TRUE(qt.UtcToLocal(utc, a));
        ASSERT_TRUE(c.UtcToLocal(utc, b));
        EXPECT_EQ(std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second),
                  std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second));
    }
}

TEST(EarthImages, MissingFilesGiveOneWarningAndTheSubstitute)
{
    apptest::TestFrame frame;
    AttachNotificationSink(std::make_shared<QtNotificationSink>(frame.Target(), nullptr));
    const QImage night = LoadEarthImage(QStringLiteral("/nonexistent/EarthNight.jpg"), 0xFF000000u);
    const QImage day = LoadEarthImage(QStringLiteral("/nonexistent/EarthDay.jpg"), 0xFFFFFFFFu);
    AttachNotificationSink(nullptr);
    // Pending events are served before the log is read, so that both warnings have reached the
    // frame.
    apptest::DrainEvents();
    // The substitute is always 512 by 256 and filled with the colour passed in, here black for
    // night and white for day; (511, 255) is its last pixel.
    EXPECT_EQ(night.size(), QSize(512, 256));
    EXPECT_EQ(night.format(), QImage::Format_ARGB32);
    EXPECT_EQ(night.pixel(100, 100), 0xFF000000u);
    EXPECT_EQ(day.pixel(511, 255), 0xFFFFFFFFu);
    EXPECT_EQ(frame.LogLines(), (std::vector<std::string>{"Failed to find the image file '/nonexistent/EarthNight.jpg'.",
                                                          "Failed to find the image file '/nonexistent/EarthDay.jpg'."}));
}

// Pictures read as the image library reads them, whatever their size (the
// large ones into memory of their own), and a damaged one gives the substitute.
TEST(EarthImages, FilesReadAsTheImageLibraryReadsThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* name;
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {{"large.jpg", {2048, 1024}, QImage::Format_RGB32},
                          {"large.png", {1100, 700}, QImage::Format_ARGB32},
                          {"small.jpg", {64, 32}, QImage::Format_RGB32},
                          {"grey.png", {1500, 1500}, QImage::Format_Grayscale8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.size, c.format);
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x)
                picture.setPixel(x, y, c.format == QImage::Format_Grayscale8 ? (x + y) % 256 : qRgba(x % 256, y % 256, (x * y) % 256, 255 - x % 200));
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(picture.save(path));
        const QImage loaded = LoadEarthImage(path, 0xFF000000u);
        // The comparison is with the saved file read back, not with the picture drawn above,
        // because JPEG does not keep pixels exactly.
        const QImage reference(path);
        // Without this, two null images would compare as equal and the test would pass on nothing.
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(loaded.size(), reference.size());
        EXPECT_EQ(loaded.format(), reference.format());
        EXPECT_TRUE(loaded == reference);
    }
    // Cut short after its header: no picture, so the substitute.
    const QString damaged = folder.filePath(QStringLiteral("damaged.jpg"));
    QFile whole(folder.filePath(QStringLiteral("large.jpg")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(600));
    // Closing writes out the buffered bytes; before that the file on disk could be shorter than
    // 600 bytes.
    cut.close();
    apptest::TestFrame frame;
    AttachNotificationSink(std::make_shared<QtNotificationSink>(frame.Target(), nullptr));
    const QImage substitute = LoadEarthImage(damaged, 0xFF000000u);
    AttachNotificationSink(nullptr);
    apptest::DrainEvents();
    // Whether a cut JPEG still gives a picture is up to the image library, so both outcomes are
    // accepted: the substitute if it reads nothing, otherwise the same partial picture.
    if (QImage(damaged).isNull()) {
        EXPECT_EQ(substitute.size(), QSize(512, 256));
        EXPECT_EQ(substitute.pixel(0, 0), 0xFF000000u);
    } else {
        EXPECT_TRUE(substitute == QImage(damaged)) << "as the image library reads it";
    }
}

TEST(EarthImages, LockGivesTheImageToOneHolderAtATime)
{
    EarthImage image;
    // A Lock that returns null holds nothing and needs no Unlock; the later Set and Lock rely on
    // that, and so does the thread below, which unlocks only after getting an image.
    EXPECT_EQ(image.Lock(), nullptr) << "no image yet";
    QImage picture(4, 2, QImage::Format_ARGB32);
    image.Set(picture);
    const QImage* held = image.Lock();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->size(), QSize(4, 2));
    std::atomic<bool> secondGotIt{false};
    std::thread second([&] {
        if (image.Lock()) {
            secondGotIt = true;
            image.Unlock();
        }
    });
    // Must come before the join: the second thread may be waiting in Lock, and joining it while
    // this thread still holds the image would never end.
    image.Unlock(); // the second holder may go now
    second.join();
    EXPECT_TRUE(secondGotIt.load());
    image.Release();
    EXPECT_FALSE(image.Exists());
    EXPECT_EQ(image.Lock(), nullptr);
}

TEST(ViewFactories, RegisteredNamesMakeViews)
{
    ViewFactoryRegistry& registry = ViewFactoryRegistry::Instance();
    int made = 0;
    // The registry is shared by the whole process and the factory refers to a local counter, so it
    // must be unregistered before the test returns. Create passes on the factory's own result,
    // true here because the element is null.
    registry.Register("ViewTestOnly", [&](const pugi::xml_node* element) {
        ++made;
        return element == nullptr;
    });
    EXPECT_TRUE(registry.IsRegistered("ViewTestOnly"));
    EXPECT_TRUE(registry.Create("ViewTestOnly", nullptr));
    EXPECT_FALSE(registry.IsRegistered("viewtestonly")) << "names are case-sensitive";
    EXPECT_FALSE(registry.Create("ViewNothing", nullptr));
    registry.Unregister("ViewTestOnly");
    EXPECT_FALSE(registry.Create("ViewTestOnly", nullptr));
    // Only the first Create ran the factory; the calls with an unknown name and after Unregister
    // failed without reaching it.
    EXPECT_EQ(made, 1);
}

} // namespace

#include "test_small_services.moc"
