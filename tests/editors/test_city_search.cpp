// The observer editor's "Search" page and its result list, as the program
// installs them: the real main window and observer editor over a city
// database written by the test into the program's Data folder (or the one the
// build generated from the GeoNames dumps), driven through the page's buttons,
// fields, header and keys; the log lines it reports recorded on their way to
// the message log.

#include "list_drag_support.h"
#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/MessagesDlg.h"
#include "app_test_support.h"
#include "event_pump.h"
#include "editors/observers/CityDatabase.h"
#include "tests/model/support/kept_reports.h"
#include "editors/observers/ObserverDatabaseListCtrl.h"
#include "editors/observers/ObserverEdit.h"
#include "editors/observers/ObserverEditSearch.h"
#include "model/instances/ClipboardFormats.h"
#include "started_program.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/CommandIds.h"
#include "ui/QtProfileStore.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The search's edge cases, in document order:
// - Heidelberg (DE) matches "berg" by its Name, 1234 m shows "1.23";
// - Freiburg matches only by Name1 and is listed under it;
// - Stuttgart has Name1 but no Name0, so Name1 is never tried;
// - Bergheim matches by Name and Name0 and is listed once, under Name;
// - Kirchberg has no Lon and is skipped;
// - Heidelberg (ZA) is the second Heidelberg; Town 42 has a digit.
const char* kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<Cities>
  <Country Name="Germany" Code="DE">
    <Region Name="Baden-Württemberg">
      <City Name="Heidelberg" Lat="49.40768" Lon="8.69079" Ele="1234"/>
      <City Name="Freiburg" Name0="Friburgo" Name1="Freiberg im Breisgau" Lat="47.9959" Lon="7.85222" Ele="278"/>
      <City Name="Stuttgart" Name1="Stuttberg" Lat="48.78232" Lon="9.17702" Ele="252"/>
      <City Name="Bergheim" Name0="BERGHEIM" Lat="50.95572" Lon="6.63986" AdminII="Rhein-Erft"/>
      <City Name="Kirchberg" Lat="48.1"/>
    </Region>
  </Country>
  <Country Name="South Africa" Code="ZA">
    <Region Name="Gauteng">
      <City Name="Heidelberg" Lat="-26.50476" Lon="28.35921" Ele="1525"/>
      <City Name="Town 42" Lat="-26" Lon="28"/>
    </Region>
  </Country>
  <Country Name="Austria" Code="AT">
    <Region Name="Tyrol">
      <City Name="Innsbruck" Lat="47.26266" Lon="11.39454" Ele="574"/>
    </Region>
  </Country>
  <Country Name="" Code="XX"/>
  <Country Name="Nowhere" Code="XYZ"/>
</Cities>
)";

// Coordinates that are not numbers, not finite or out of range: each such
// city is skipped like one without coordinates; the clean ones stay.
const char* kBadCoordinates = R"(<Cities>
  <Country Name="Testland" Code="TL">
    <Region Name="North">
      <City Name="Good A" Lat="10.5" Lon="20.25" Ele="100"/>
      <City Name="Word lon" Lat="10" Lon="east"/>
      <City Name="Word lat" Lat="ten" Lon="10"/>
      <City Name="Trailing junk" Lat="10x" Lon="10"/>
      <City Name="Empty" Lat="" Lon="10"/>
      <City Name="NaN lon" Lat="10" Lon="nan"/>
      <City Name="NaN lat" Lat="NaN" Lon="10"/>
      <City Name="Inf lon" Lat="10" Lon="inf"/>
      <City Name="Inf lat" Lat="-infinity" Lon="10"/>
      <City Name="Huge" Lat="1e400" Lon="10"/>
      <City Name="East of range" Lat="10" Lon="180.5"/>
      <City Name="West of range" Lat="10" Lon="-181"/>
      <City Name="North of range" Lat="90.0001" Lon="10"/>
      <City Name="South of range" Lat="-95" Lon="10"/>
      <City Name="Good B" Lat="-90" Lon="180" Ele="not a number"/>
      <City Name="Good C" Lat=" 45.5 " Lon="+7" Ele="999999"/>
    </Region>
  </Country>
</Cities>
)";

// A multiple of 100, so WriteLargeDatabase writes exactly this number: 2,000 cities in each of 100
// regions.
constexpr int kLargeCities = 200000;

fs::path BuiltCities() { return fs::path(SKYVANE_BINARY_DIR) / "bin/Data/Cities.xml"; }

// A line of the message log window: its severity and text.
bool LogHas(CMainFrame& frame, int severityLabelId, const std::string& text)
{
    // Without a log window the cast gives null and the answer is false, so a caller that polls
    // goes on waiting. Column 0 holds the severity label and column 2 the text; both must match
    // exactly, not in part.
    auto* log = dynamic_cast<MessagesDlg*>(frame.GetMessageLogWindow());
    if (!log)
        return false;
    for (const auto& row : log->RowTexts())
        if (row[0] == Text(severityLabelId) && row[2] == QString::fromStdString(text))
            return true;
    return false;
}

// qWaitFor keeps the event loop running between checks, which lets results queued by a worker
// arrive. It returns false on timeout, so callers have to assert the result.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

QStringList Column(const ObserverDatabaseListCtrl& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row)
        texts << list.RowText(row, column);
    return texts;
}

// A database of n cities named "City <i>" over 10 countries, for searches
// that run long enough to be cancelled or interrupted.
void WriteLargeDatabase(const fs::path& path, int cities)
{
    // The count is split over 10 countries of 10 regions, with cities / 100 in each region, so a
    // number that is not a multiple of 100 is rounded down. 20,000 gives 200 per region and 2,000
    // per country.
    std::ofstream out(path);
    out << "<Cities>\n";
    for (int country = 0; country < 10; ++country) {
        out << "<Country Name=\"Land " << country << "\" Code=\"L" << country << "\">\n";
        for (int region = 0; region < 10; ++region) {
            out << "<Region Name=\"Region " << region << "\">\n";
            // The remainders keep latitudes within 0.5 to 79.5 and longitudes within 0.25 to
            // 169.25, so no city is skipped for its position. Numbering restarts in each region:
            // "City 0" occurs 100 times.
            for (int i = 0; i < cities / 100; ++i)
                out << "<City Name=\"City " << i << "\" Name0=\"Alt " << i << "\" Lat=\"" << (i % 80) << ".5\" Lon=\""
                    << (i % 170) << ".25\"/>\n";
            out << "</Region>\n";
        }
        out << "</Country>\n";
    }
    out << "</Cities>\n";
}

// Start writes a small database and launches; a test that prepares the file itself calls Launch
// alone. Either way the file must be in place first, because the page reads it when the program
// starts.
class CitySearch : public ::testing::Test {
protected:
    void SetUp() override { apptest::WriteQuietStartSettings(); }
    // Writes the database (null: none at all) and starts the program.
    void Start(const char* database, int savedCountry = 0)
    {
        const fs::path path = Cities();
        // Removed first, so that a null database really means a missing file.
        fs::remove(path);
        if (database)
            std::ofstream(path) << database;
        Launch(savedCountry);
    }
    void Launch(int savedCountry = 0)
    {
        // Stored before the start because the page reads its saved country while it is being made.
        // 0 stands for all countries and leaves the store untouched.
        if (savedCountry != 0)
            QtProfileStore().WriteInt(ObserverEditSearch::kSection, ObserverEditSearch::kCountryKey, savedCountry);
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_NE(Page(), nullptr);
        // The page is busy while it loads the database. The pointers are asserted above because
        // this condition goes through both of them on each check.
        ASSERT_TRUE(WaitUntil([this] { return !Page()->IsBusy(); }));
        apptest::DrainEvents();
    }
    void TearDown() override { apptest::StopProgram(app_); }
    // Polls, since a reported line may reach the log window only after further events.
    bool Logged(int severityLabelId, const std::string& text)
    {
        return WaitUntil([&] { return LogHas(*frame_, severityLabelId, text); });
    }

    fs::path Cities() const { return folders_.Program() / "Data/Cities.xml"; }
    ObserverEdit* Editor() const
    {
        return qobject_cast<ObserverEdit*>(frame_->ToolDialog(command_id::kObservers));
    }
    ObserverEditSearch* Page() const { return Editor()->SearchPage(); }
    ObserverDatabaseListCtrl* List() const { return Page()->List(); }

    // Shows the editor on its "Search" page.
    void ShowPage()
    {
        frame_->ExecuteCommand(command_id::kObservers);
        Editor()->Tabs()->setCurrentWidget(Page());
        apptest::DrainEvents();
    }
    // findText gives -1 for an unknown name. The assertion then leaves this helper only; the
    // calling test goes on with the old choice.
    void ChooseCountry(const QString& name)
    {
        const int index = Page()->CountryList()->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        Page()->CountryList()->setCurrentIndex(index);
    }
    // Types the pattern, presses Enter in the field and waits for the end.
    void Search(const QString& pattern)
    {
        ShowPage();
        QLineEdit* field = Page()->PatternField();
        field->setFocus();
        field->selectAll();
        // Clears the field even when the pattern is empty, which is how a test submits an empty
        // search.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, pattern);
        QTest::keyClick(field, Qt::Key_Return);
        // The page turns busy as soon as a search starts, so this wait cannot end before a search
        // that did begin.
        ASSERT_TRUE(WaitUntil([this] { return !Page()->IsBusy(); }));
        apptest::DrainEvents();
    }
    // Clicks the middle of the section, away from the edges where a press would begin a resize. A
    // section that starts at 100 and is 80 wide is clicked at x = 140.
    void ClickHeader(int column)
    {
        QHeaderView* header = List()->header();
        const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }
    // 200,000 cities that all match: a search that runs long enough to be
    // interrupted; started by a click on "Search".
    void StartLongSearch()
    {
        WriteLargeDatabase(Cities(), kLargeCities);
        Launch();
        ShowPage();
        Page()->PatternField()->setText(QStringLiteral("city"));
        QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
    }
    // All five parts count: a page that is no longer busy but left an input disabled, or Cancel
    // enabled, is not idle.
    bool Idle() const
    {
        return !Page()->IsBusy() && Page()->SearchButton()->isEnabled() && Page()->PatternField()->isEnabled() &&
               Page()->CountryList()->isEnabled() && !Page()->CancelButton()->isEnabled();
    }

    // Declared first and so destroyed last: the program's files outlast the program. It also
    // exists before SetUp writes the start settings.
    apptest::TestFolders folders_{"citysearch"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(CitySearch, ThePageIsTheEditorsSecondTabWithItsControls)
{
    Start(kFixture);
    EXPECT_EQ(Editor()->Tabs()->indexOf(Page()), 1);
    EXPECT_EQ(Page()->SearchButton()->text(), QStringLiteral("&Search"));
    EXPECT_EQ(Page()->CancelButton()->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(List()->isEnabled());
    QStringList titles;
    for (int i = 0; i < List()->ColumnCount(); ++i)
        titles << List()->ColumnTitle(i);
    EXPECT_EQ(titles, (QStringList{"Name", "Country", "State", "County", "Longitude (d:m:s)", "Latitude (d:m:s)",
                                   "Altitude (km)"}));
    // Sorted by name, "<All countries>" first; no empty names, no odd codes.
    QStringList countries;
    for (int i = 0; i < Page()->CountryList()->count(); ++i)
        countries << Page()->CountryList()->itemText(i);
    // The fixture lists Germany, South Africa and Austria in that order, so this shows the
    // sorting. The country with an empty name and the one with the three-letter code "XYZ" are
    // left out.
    EXPECT_EQ(countries, (QStringList{"<All countries>", "Austria", "Germany", "South Africa"}));
    // The two letters of the code are packed into one number, the first in the high byte: 68 * 256
    // + 69 = 17477 for "DE".
    EXPECT_EQ(Page()->CountryList()->itemData(2).toInt(), ('D' << 8) | 'E');
    EXPECT_EQ(Page()->SelectedCountry(), 0);
    // Every title shows whole ("Latitude (d:m:s)" was cut off in a seventh of
    // the width); together the columns fill the list.
    ShowPage();
    // Each column needs at least its header's size hint, and the sum may fall up to 47 pixels
    // short of the viewport: 653 is enough for a width of 700. Polled because the widths settle
    // only as events are handled.
    const auto fitted = [this] {
        int total = 0;
        for (int i = 0; i < 7; ++i) {
            if (List()->columnWidth(i) < List()->header()->sectionSizeHint(i))
                return false;
            total += List()->columnWidth(i);
        }
        return total >= List()->viewport()->width() - 7 - 40;
    };
    EXPECT_TRUE(apptest::PumpUntil(fitted));
}

TEST_F(CitySearch, BergInAllCountriesListsEachCityOnceUnderItsFirstMatchingName)
{
    Start(kFixture);
    Search(QStringLiteral("berg"));
    EXPECT_TRUE(Idle());
    // Rows keep the document's order while no column is sorted. Freiburg appears under the
    // alternative name that matched, and Stuttgart is absent.
    EXPECT_EQ(Column(*List(), 0),
              (QStringList{"Heidelberg", "Freiberg im Breisgau", "Bergheim", "Heidelberg"}));
    EXPECT_EQ(Column(*List(), 1), (QStringList{"Germany", "Germany", "Germany", "South Africa"}));
    EXPECT_EQ(Column(*List(), 2), (QStringList{"Baden-Württemberg", "Baden-Württemberg", "Baden-Württemberg", "Gauteng"}));
    EXPECT_EQ(Column(*List(), 3), (QStringList{"", "", "Rhein-Erft", ""}));
    // Metres are shown as kilometres with two decimals: 278 gives 0.28 and 1525 gives 1.52.
    // Bergheim has no elevation and shows 0.00.
    EXPECT_EQ(Column(*List(), 6), (QStringList{"1.23", "0.28", "0.00", "1.52"}));
    // Seconds are rounded, not cut: 0.69079 degrees are 41.4474 minutes, and 0.4474 minutes are
    // 26.8 seconds, shown as 27.
    EXPECT_EQ(List()->RowText(0, 4), QStringLiteral("8°41'27\" E"));
    EXPECT_EQ(List()->RowText(0, 5), QStringLiteral("49°24'28\" N"));
    const ObserverDatabaseEntry* entry = List()->EntryOfRow(0);
    ASSERT_NE(entry, nullptr);
    // The entry keeps the numbers of the file, so sorting and copying do not work from the rounded
    // texts of the row.
    EXPECT_EQ(*entry, (ObserverDatabaseEntry{"Heidelberg", "Germany", "Baden-Württemberg", "", 8.69079, 49.40768, 1234}));
    // Any case of the pattern finds the same cities.
    Search(QStringLiteral("BeRg"));
    EXPECT_EQ(List()->RowCount(), 4);
}

TEST_F(CitySearch, PatternsAreCompiledAsTypedAndMatchedIgnoringCase)
{
    Start(kFixture);
    // The anchored word pattern finds six names: "Town 42" fails on its space and Kirchberg is
    // skipped for its missing longitude. Freiburg is listed under its plain Name here because that
    // already matches.
    const struct {
        const char* pattern;
        QStringList names;
    } cases[] = {
        {R"(\d)", {"Town 42"}},                     // upper-cased, \d would be \D
        {R"(^\w+$)", {"Heidelberg", "Freiburg", "Stuttgart", "Bergheim", "Heidelberg", "Innsbruck"}},
        {R"(town\s\d+)", {"Town 42"}},
        {"^heidelberg$", {"Heidelberg", "Heidelberg"}},
        {"stuttberg", {}},                          // only behind a missing Name0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The cases share one running program, so the last one, with no match, also shows that the
        // rows of the case before are gone.
        Search(QString::fromUtf8(c.pattern));
        EXPECT_EQ(Column(*List(), 0), c.names);
    }
}

TEST_F(CitySearch, OneCountryIsFoundByItsCodeAndTheChoiceIsKept)
{
    // The saved value is 90 * 256 + 65 = 23105, the packed form of "ZA".
    Start(kFixture, ('Z' << 8) | 'A');
    EXPECT_EQ(Page()->CountryList()->currentText(), QStringLiteral("South Africa"));
    Search(QStringLiteral("berg"));
    EXPECT_EQ(Column(*List(), 1), (QStringList{"South Africa"}));
    ChooseCountry(QStringLiteral("Austria"));
    Search(QStringLiteral("berg"));
    // No Austrian city matches "berg"; the next search then shows that the country filter still
    // lets its own city through.
    EXPECT_EQ(List()->RowCount(), 0);
    Search(QStringLiteral("inn"));
    EXPECT_EQ(Column(*List(), 0), (QStringList{"Innsbruck"}));
    // Written when the page goes with the editor at the program's end.
    apptest::StopProgram(app_);
    // Section and key are spelled out here instead of taken from the page's constants, so a change
    // of the stored names fails the test. The default -1 tells a value that was not written from
    // 0, all countries.
    EXPECT_EQ(QtProfileStore().GetInt("OBSERVER_SEARCH", "COUNTRY", -1), ('A' << 8) | 'T');
}

TEST_F(CitySearch, ASavedCountryNoLongerInTheFileLeavesAllCountries)
{
    Start(kFixture, ('F' << 8) | 'R');
    // A code with no entry in the combo falls back to the first one, index 0, so the list is not
    // left without a choice.
    EXPECT_EQ(Page()->CountryList()->currentIndex(), 0);
    EXPECT_EQ(Page()->CountryList()->currentText(), QStringLiteral("<All countries>"));
}

TEST_F(CitySearch, EmptyAndBadPatternsAreReportedAndThePageReturnsToIdle)
{
    Start(kFixture);
    // Leaves rows in the list, so the zero counts below show that a rejected pattern clears them
    // as well.
    Search(QStringLiteral("berg"));
    Search(QString());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_TRUE(Logged(IDS_MESSAGES_LABEL_ERROR, "Need to enter a non-empty search string."));
    Search(QStringLiteral("(["));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(List()->RowCount(), 0);
    // QRegularExpression has no error numbers: the brackets hold the offset.
    EXPECT_TRUE(Logged(IDS_MESSAGES_LABEL_ERROR, "Failed to parse search string [2]: '(['"));
    // The page works again afterwards.
    Search(QStringLiteral("inn"));
    EXPECT_EQ(List()->RowCount(), 1);
}

TEST_F(CitySearch, AMissingOrUnreadableDatabaseGivesAWarningAndADisabledPage)
{
    // Each round starts and stops a whole program. For "missing" no branch below writes a file.
    for (const char* kind : {"missing", "not XML", "100 MB", "no countries"}) {
        SCOPED_TRACE(kind);
        const fs::path path = Cities();
        fs::remove(path);
        if (std::string(kind) == "not XML") {
            std::ofstream(path) << "Heidelberg;49.40768;8.69079\n<City";
        } else if (std::string(kind) == "100 MB") {
            std::ofstream(path) << "<Cities>";
            // Grows the file to 104,857,600 bytes without writing them one by one; what follows
            // the opening tag is zero bytes.
            fs::resize_file(path, 100u << 20);
        } else if (std::string(kind) == "no countries") {
            std::ofstream(path) << "<Cities/>";
        }
        Launch();
        const std::string warning = "Failed to load cities database: '" + CityDatabasePath() + "'.";
        // The message has to name the full path the program itself uses, so the expected text is
        // built from CityDatabasePath.
        EXPECT_TRUE(Logged(IDS_MESSAGES_LABEL_WARNING, warning));
        EXPECT_FALSE(Page()->IsDatabaseLoaded());
        EXPECT_FALSE(Page()->SearchButton()->isEnabled());
        EXPECT_FALSE(Page()->PatternField()->isEnabled());
        EXPECT_FALSE(Page()->CancelButton()->isEnabled());
        EXPECT_FALSE(Page()->CountryList()->isEnabled());
        EXPECT_FALSE(List()->isEnabled());
        EXPECT_EQ(Page()->CountryList()->currentText(), QStringLiteral("<All countries>"));
        // Nothing starts.
        Page()->StartSearch();
        EXPECT_FALSE(Page()->IsBusy());
        apptest::StopProgram(app_);
    }
}

TEST_F(CitySearch, CitiesWithCoordinatesThatAreNoPositionAreSkipped)
{
    Start(kBadCoordinates);
    // The dot matches every name in the file, so a missing row can only come from its coordinates.
    // Of 16 cities 13 are skipped. The limits themselves are allowed: "Good B" lies at latitude
    // -90 and longitude 180, while 90.0001 is already out.
    Search(QStringLiteral("."));
    EXPECT_EQ(Column(*List(), 0), (QStringList{"Good A", "Good B", "Good C"}));
    // An elevation that is not whole metres an observer may take counts as 0.
    EXPECT_EQ(Column(*List(), 6), (QStringList{"0.10", "0.00", "0.00"}));
    ASSERT_EQ(List()->RowCount(), 3);
    // A leading plus sign and spaces around a number are accepted: "+7" reads as 7 and " 45.5 " as
    // 45.5.
    EXPECT_EQ(List()->EntryOfRow(2)->longitudeDeg, 7.0);
    EXPECT_EQ(List()->EntryOfRow(2)->latitudeDeg, 45.5);
}

TEST_F(CitySearch, TheGeneratedDatabaseFindsBothHeidelbergs)
{
    // Must come before Launch, so that the page reads its countries from the generated file.
    fs::copy_file(BuiltCities(), Cities(), fs::copy_options::overwrite_existing);
    Launch();
    EXPECT_GT(Page()->CountryList()->count(), 200);
    Search(QStringLiteral("^heidelberg$"));
    // Asserted, because the rows are dereferenced below. The exact values come from the generated
    // database, so a build from other source data may change them.
    ASSERT_EQ(List()->RowCount(), 2);
    EXPECT_EQ(*List()->EntryOfRow(0),
              (ObserverDatabaseEntry{"Heidelberg", "Germany", "Baden-Württemberg", "", 8.69079, 49.40768, 115}));
    EXPECT_EQ(List()->EntryOfRow(1)->country, "South Africa");
    EXPECT_EQ(List()->EntryOfRow(1)->region, "Gauteng");
    ChooseCountry(QStringLiteral("Germany"));
    Search(QStringLiteral("^heidelberg$"));
    EXPECT_EQ(Column(*List(), 1), (QStringList{"Germany"}));
}

// --- Concurrency ------------------------------------------------------------

TEST_F(CitySearch, CancelKeepsTheRowsFoundSoFarAndReenablesTheInputs)
{
    StartLongSearch();
    EXPECT_TRUE(Page()->IsBusy());
    EXPECT_TRUE(Page()->CancelButton()->isEnabled());
    EXPECT_FALSE(Page()->SearchButton()->isEnabled());
    EXPECT_FALSE(Page()->PatternField()->isEnabled());
    EXPECT_FALSE(Page()->CountryList()->isEnabled());
    // Waits for the first rows so that the cancel has something to keep; the second condition ends
    // the wait if the search is over before that.
    ASSERT_TRUE(WaitUntil([this] { return List()->RowCount() > 0 || !Page()->IsBusy(); }));
    QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
    // Cancel turns disabled at the click itself, while the page may still be busy until the worker
    // has stopped.
    EXPECT_FALSE(Page()->CancelButton()->isEnabled());
    ASSERT_TRUE(WaitUntil([this] { return !Page()->IsBusy(); }));
    apptest::DrainEvents();
    EXPECT_TRUE(Idle());
    const int kept = List()->RowCount();
    EXPECT_GT(kept, 0);
    // The full count is allowed, since the worker may reach the end before it sees the flag.
    EXPECT_LE(kept, kLargeCities);
    // The rows stay until the next search.
    apptest::DrainEvents();
    EXPECT_EQ(List()->RowCount(), kept);
    EXPECT_EQ(List()->RowText(0, 0), QStringLiteral("City 0"));
}

TEST_F(CitySearch, ACancelledSearchStopsAtTheNextCity)
{
    // The worker's loop itself: the flag set while the first batch is handed
    // over stops it after that city.
    WriteLargeDatabase(Cities(), 20000);
    std::atomic<bool> stop{false};
    int batches = 0;
    size_t rows = 0;
    const QRegularExpression expression(QStringLiteral("city"), QRegularExpression::CaseInsensitiveOption);
    // With batches of 100 the flag is set after the first 100 rows. One batch and 100 rows at the
    // end mean that nothing more was handed over, not even a partly filled batch; a full run would
    // make 200 batches.
    const CitySearchEnd end = SearchCities(Cities().string(), expression, 0, stop, 100,
                                           [&](std::vector<ObserverDatabaseEntry>&& batch) {
                                               ++batches;
                                               rows += batch.size();
                                               stop = true;
                                           });
    EXPECT_EQ(end, CitySearchEnd::Cancelled);
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(rows, 100u);
    // The flag is still set from the first call and would end the next search too; the row count
    // also has to start again from zero.
    stop = false;
    rows = 0;
    EXPECT_EQ(SearchCities(Cities().string(), expression, CountryCodeValue("L3"), stop, 1000,
                           [&](std::vector<ObserverDatabaseEntry>&& batch) { rows += batch.size(); }),
              CitySearchEnd::Finished);
    // One country of ten holds 2,000 of the 20,000 cities, so the filter by code leaves out the
    // other nine.
    EXPECT_EQ(rows, 2000u);
    // A missing file is told apart from a search without matches by its own result, and the
    // callback is not called.
    EXPECT_EQ(SearchCities((folders_.Program() / "Data/none.xml").string(), expression, 0, stop, 10,
                           [&](std::vector<ObserverDatabaseEntry>&&) { ADD_FAILURE(); }),
              CitySearchEnd::NoDatabase);
}

// Regression: a reference to NUL in a city's name ended the name there
// ("Ab" for "Ab&#0;cd") without a word. XML has no such character: the
// database is not read, and the log names it and the place.
TEST_F(CitySearch, ADatabaseHoldingANulReferenceIsNotReadAndSaysWhere)
{
    // No program is started in this test: the file is written and SearchCities is called directly.
    fs::create_directories(Cities().parent_path());
    std::ofstream(Cities()) << "<Cities><Country Name=\"Land\" Code=\"L1\"><Region Name=\"R\">"
                               "<City Name=\"Ab&#0;cd\" Lat=\"1.5\" Lon=\"2.5\"/></Region></Country></Cities>\n";
    auto kept = std::make_shared<KeptReports>();
    // Attached before the search so the report lands in kept, and detached before the texts are
    // read. Comparing the whole vector also shows that there was exactly one report.
    AttachNotificationSink(kept);
    std::atomic<bool> stop{false};
    const QRegularExpression expression(QStringLiteral("Ab"));
    EXPECT_EQ(SearchCities(Cities().string(), expression, 0, stop, 10,
                           [&](std::vector<ObserverDatabaseEntry>&&) { ADD_FAILURE(); }),
              CitySearchEnd::NoDatabase);
    AttachNotificationSink(nullptr);
    EXPECT_EQ(kept->Texts(), std::vector<std::string>{"'" + Cities().string() +
                                                      "' was not read: it holds a reference to the NUL character in "
                                                      "the attribute Name of <City>."});
}

TEST_F(CitySearch, AColumnClickDuringASearchDoesNothing)
{
    StartLongSearch();
    ASSERT_TRUE(Page()->IsBusy());
    ClickHeader(1);
    // -1 means that no column is sorted, so the click left the rows in the order of their arrival.
    EXPECT_EQ(List()->SortColumn(), -1);
    QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
    // The wait is needed: until the worker has stopped the page counts as busy and the header
    // would still ignore the click.
    ASSERT_TRUE(WaitUntil([this] { return !Page()->IsBusy(); }));
    // Idle again, the click sorts.
    ClickHeader(1);
    EXPECT_EQ(List()->SortColumn(), 1);
}

TEST_F(CitySearch, DestroyingThePageMidSearchReturnsAndNoRowArrivesAfterwards)
{
    WriteLargeDatabase(Cities(), kLargeCities);
    Launch();
    // Declared before the page so that it outlives it: the page writes its country choice into
    // this store as it is destroyed. It also keeps this second page apart from the editor's own
    // settings.
    MemoryProfileStore profile;
    ObserverDatabaseListCtrl* list = nullptr;
    {
        auto page = std::make_unique<ObserverEditSearch>(nullptr, &profile);
        ASSERT_TRUE(WaitUntil([&] { return !page->IsBusy(); }));
        page->PatternField()->setText(QStringLiteral("city"));
        page->StartSearch();
        ASSERT_TRUE(page->IsBusy());
        // Makes sure the worker is handing over rows when the page goes, not still opening the
        // file.
        ASSERT_TRUE(WaitUntil([&] { return page->List()->RowCount() > 0 || !page->IsBusy(); }));
        list = page->List();
        // Connected only now because earlier rows are expected. No events are handled between this
        // line and the reset, so an insertion after it would come from the destruction itself.
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [] { ADD_FAILURE() << "a row after the end"; });
        page.reset(); // sets the flag and joins
    }
    apptest::DrainEvents();
    // The pause gives a late post time to arrive, and the second drain would then deliver it.
    QTest::qWait(50);
    apptest::DrainEvents();
    // 0 instead of the default -1 shows that the destructor stored the choice, all countries, even
    // in the middle of a search.
    EXPECT_EQ(profile.GetInt("OBSERVER_SEARCH", "COUNTRY", -1), 0);
}

TEST_F(CitySearch, TwoHundredStartsAndCancelsNeverLeaveThePageBusy)
{
    Start(kFixture);
    ShowPage();
    Page()->PatternField()->setText(QStringLiteral("e"));
    for (int i = 0; i < 200; ++i) {
        QTest::mouseClick(Page()->SearchButton(), Qt::LeftButton);
        // A short search may be over before this check, and then there is nothing to cancel.
        if (Page()->CancelButton()->isEnabled())
            QTest::mouseClick(Page()->CancelButton(), Qt::LeftButton);
        // Events are handled only on rounds 0, 3, 6 and so on, so the end notices of earlier
        // searches can still be queued when the next one starts.
        if (i % 3 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitUntil([this] { return !Page()->IsBusy(); }));
    apptest::DrainEvents();
    EXPECT_TRUE(Idle());
    // Exactly four rows: no leftover row of a cancelled search is mixed in, and no old stop flag
    // cuts this one short.
    Search(QStringLiteral("berg"));
    EXPECT_EQ(List()->RowCount(), 4);
}

// --- The result list --------------------------------------------------------

class CityList : public CitySearch {
protected:
    void Fill()
    {
        Start(kFixture);
        ShowPage();
        // Adds rows without a search, in an order that no column would give. Tests rely on the
        // indexes: Oslo is 0, bergen 1, Lima 2, Cusco 5. The lower-case "bergen" and "peru" show
        // whether sorting ignores case.
        List()->AddEntries({
            {"Oslo", "Norway", "Oslo", "", 10.75, 59.91, 20},
            {"bergen", "Norway", "Vestland", "", 5.32, 60.39, 12},
            {"Lima", "Peru", "Lima", "", -77.04, -12.05, 150},
            {"Arequipa", "Peru", "Arequipa", "", -71.54, -16.40, 2335},
            {"Aalesund", "Norway", "More og Romsdal", "", 6.15, 59.91, 8},
            {"Cusco", "peru", "Cusco", "", -71.97, -13.53, 3399},
        });
    }
};

TEST_F(CityList, CountryTwiceReversesAndTiesGoByName)
{
    Fill();
    ClickHeader(1);
    // "peru" sorts together with "Peru", and within each country the names decide, again ignoring
    // case.
    EXPECT_EQ(Column(*List(), 0), (QStringList{"Aalesund", "bergen", "Oslo", "Arequipa", "Cusco", "Lima"}));
    ClickHeader(1);
    // The second click reverses the whole order, ties included: Lima now comes before Cusco.
    EXPECT_EQ(Column(*List(), 0), (QStringList{"Lima", "Cusco", "Arequipa", "Oslo", "bergen", "Aalesund"}));
    ClickHeader(0);
    // Another column starts ascending again, whatever direction the last one had.
    EXPECT_FALSE(List()->IsDescending());
    EXPECT_EQ(Column(*List(), 0), (QStringList{"Aalesund", "Arequipa", "bergen", "Cusco", "Lima", "Oslo"}));
}

TEST_F(CityList, NumbersSortByValueAndEqualValuesByName)
{
    Fill();
    // Each case clicks a column other than the one sorted before it, so each sort is ascending.
    // For latitude that gives -16.40, -13.53, -12.05, the two at 59.91, then 60.39.
    const struct {
        int column;
        QStringList names;
    } cases[] = {
        // Oslo and Aalesund share the latitude 59.91.
        {5, {"Arequipa", "Cusco", "Lima", "Aalesund", "Oslo", "bergen"}},
        {4, {"Lima", "Cusco", "Arequipa", "bergen", "Aalesund", "Oslo"}},
        {6, {"Aalesund", "bergen", "Oslo", "Lima", "Arequipa", "Cusco"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        ClickHeader(c.column);
        EXPECT_EQ(Column(*List(), 0), c.names);
    }
    // CompareEntries under the list's state.
    const ObserverDatabaseEntry a{"Alpha", "", "", "", 0, 10, 0};
    const ObserverDatabaseEntry b{"beta", "", "", "", 0, 10, 0};
    // The list is still sorted by altitude, where both entries hold 0, so the name decides and
    // "Alpha" comes before "beta".
    EXPECT_LT(ObserverDatabaseListCtrl::CompareEntries(a, b, *List()), 0);
    ClickHeader(6);
    // The second click on the column turns it descending, and the sign flips for the tie on the
    // name as well.
    EXPECT_GT(ObserverDatabaseListCtrl::CompareEntries(a, b, *List()), 0);
}

TEST_F(CityList, CtrlCCopiesTheSelectedRowsAsTheEnginesPayload)
{
    Fill();
    // Each call adds to the selection; the rows are apart so that the copy has to skip those
    // between.
    for (int row : {0, 2, 5})
        List()->SelectRow(row);
    List()->setFocus();
    // A known text in the clipboard beforehand, so old content cannot pass for the copied rows.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    const ClipboardData data = FromMimeData(QGuiApplication::clipboard()->mimeData());
    const auto payload = data.Get(ClipboardFormat::ObserverDatabase);
    ASSERT_TRUE(payload.has_value());
    // Country, region and county are blank because the payload does not carry them: only name,
    // position and altitude survive the copy.
    const std::vector<ObserverDatabaseEntry> want{{"Oslo", "", "", "", 10.75, 59.91, 20},
                                                  {"Lima", "", "", "", -77.04, -12.05, 150},
                                                  {"Cusco", "", "", "", -71.97, -13.53, 3399}};
    const std::vector<uint8_t> bytes(payload->begin(), payload->end());
    // Compares the exact bytes first, then reads them back, so an error made alike in writing and
    // reading does not hide in the round trip.
    EXPECT_EQ(bytes, BuildObserverDatabasePayload(want));
    EXPECT_EQ(GetObserverDatabaseEntriesFromData(data), want);
}

TEST_F(CityList, DraggingOneOfSeveralChosenCitiesCarriesThemAllInListOrder)
{
    Fill();
    // Oslo and Lima chosen; the drag from Lima passes over bergen, which
    // stays out of it.
    const std::vector<ObserverDatabaseEntry> want{{"Oslo", "", "", "", 10.75, 59.91, 20},
                                                  {"Lima", "", "", "", -77.04, -12.05, 150}};
    ClipboardData data;
    // Builds the expected payload with the engine's own function, again from entries without
    // country or region.
    ASSERT_TRUE(PutObserverDatabaseEntriesOnDataSource(data, want));
    // Rows 0 and 2 are chosen, and the drag starts on the last of them and ends on row 1.
    listdrag::ExpectDragCarriesTheChoice(*List(), {0, 2}, 1, data);
}

TEST_F(CityList, NothingSelectedCopiesNothing)
{
    Fill();
    // Makes sure that no row is selected when the key arrives.
    List()->clearSelection();
    List()->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    // The old text has to stay: copying an empty selection leaves the clipboard alone instead of
    // emptying it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    ClipboardData data;
    // Asked directly, the list reports false and adds no format, so a caller can tell that there
    // is nothing to offer.
    EXPECT_FALSE(List()->PutSelectionOnDataSource(data));
    EXPECT_FALSE(data.Has(ClipboardFormat::ObserverDatabase));
}

TEST_F(CityList, ANewSearchDeletesTheRows)
{
    Fill();
    Search(QStringLiteral("inn"));
    // None of the six filled cities matches "inn", so one of them in this column would be a row
    // the search had failed to delete.
    EXPECT_EQ(Column(*List(), 0), (QStringList{"Innsbruck"}));
}

} // namespace
