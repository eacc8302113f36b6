// The decays view in a real child frame of the shell, against a local
// Space-Track service: rows with their texts and colours from the decay and
// TIP replies, one login when the view starts, downloads when the
// credentials change or the timer ticks, refusals reported at once, a
// closing view that a hung request cannot hold, the password only
// enciphered in the document, bad replies and bad documents, the sort rule,
// and printing and CSV through the table framework.

#include "app/workspace/ChildFrame.h"
#include "app/workspace/DocumentFile.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/WorkspaceDocument.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "tests/app/event_pump.h"
#include "tests/app/support/workspace_fixture.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewDecays.h"
#include "views/tables/ViewDecaysPP.h"

#include "support/decay_space_track.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

namespace {

using namespace decaytest;
using apptest::Drain;
using apptest::PumpUntil;

// Stands in for the application behind the view. The registry and catalogue are real objects a
// test can fill; the other answers are fixed, so texts appear in UTC with no global offset, and
// modifications and help requests are merely recorded. The workspace pointer is borrowed, and the
// fixture sets it once the window exists.
class DecayViewServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override { ++modified; }
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString& page) override { helpPages.push_back(page); }
    // Without a workspace the view is refused with false and stays with the caller. Otherwise the
    // workspace builds a frame around it, top-level or child as the view itself says.
    bool PlaceViewInFrame(ViewBase& view) override
    {
        if (!workspace)
            return false;
        workspace->CreateViewFrame(&view, view.IsTopLevel());
        return true;
    }
    void ToggleTopLevel(ViewBase&) override {}

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    // Tests compare this count before and after an action, so the changes made while a view opens
    // do not matter.
    std::atomic<int> modified{0};
    std::vector<QString> helpPages;
    Workspace* workspace = nullptr;
};

// Gives a UTC text such as "2024-06-01 07:08:09", the given number of days from now. The fixture's
// dates must move with the clock because the view lists decays by their distance from the present;
// fixed dates would drop out of its span as time passes. Fractions of a second are lost, so the
// text is also exactly what a cell shows.
std::string DecayDaysFromNow(double days)
{
    SystemTime time;
    JulianDateToSystemTime(time, CurrentJulianDate());
    AddDaysToSystemTime(time, days);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

// Builds one reply record of four quoted fields. The closing newline lets records be chained
// directly behind the header. Nothing is escaped, so an argument must not contain a quote. In the
// tests precedence 2 shows as "Decayed", 3 as "Decay prediction" and 4 as "First indication".
std::string DecayLine(uint32_t number, const std::string& message, const std::string& decay, int precedence)
{
    return "\"" + std::to_string(number) + "\",\"" + message + "\",\"" + decay + "\",\"" +
           std::to_string(precedence) + "\"\n";
}

// Builds one TIP record: seven quoted fields, the last fixed at "0". Latitude comes before
// longitude here, the reverse of the view's columns. The numbers are passed as text so that a test
// can send values a reply should not hold, such as a latitude of "95.5".
std::string TipLine(uint32_t number, const std::string& message, const std::string& decay, const std::string& window,
                    const std::string& latitude, const std::string& longitude)
{
    return "\"" + std::to_string(number) + "\",\"" + message + "\",\"" + decay + "\",\"" + window + "\",\"" +
           latitude + "\",\"" + longitude + "\",\"0\"\n";
}

// Runs each test with a workspace window, the fake Space-Track service, a small catalogue and a
// captured log. Tests open a view, pump events until its download and recalculation have arrived,
// and then read the result, the list model, the log and the logins the service recorded.
class ViewDecaysTest : public apptest::WorkspaceWindowFixture<> {
protected:
    // The order matters: the services are installed before the window opens, the workspace pointer
    // can be set only after that, and login and replies must be ready before a test opens a view,
    // because opening one starts a download.
    void SetUp() override
    {
        // Cells are compared with the very texts sent in the replies, which are in UTC, so the
        // display must not convert them.
        SetDisplayTimeZone(kDisplayTimeZoneUtc);
        for (uint32_t number : {101u, 102u, 103u, 104u, 105u, 106u})
            AddSatellite(number);
        SetViewServices(&services_);
        OpenWorkspace(services_.observers, {1000, 700});
        services_.workspace = workspace_.get();
        // A new view takes its credentials from the tool, so these are what the first login sends.
        service_.SetToolLogin(kUser, kPassword);
        recent_ = DecayDaysFromNow(-3);
        old_ = DecayDaysFromNow(-150);
        soon_ = DecayDaysFromNow(2);
        // Five decay records but four rows by default: 103 decayed 150 days ago, outside the
        // default span of 100 days. Only 101 has a TIP record, so the other rows have no window,
        // latitude or longitude.
        service_.SetReplies(kDecayHeader + DecayLine(101, recent_, soon_, 3) + DecayLine(102, recent_, recent_, 2) +
                                DecayLine(103, old_, old_, 1) + DecayLine(104, old_, soon_, 4) +
                                DecayLine(105, recent_, soon_, 3),
                            kTipHeader + TipLine(101, recent_, soon_, "45", "-12.5", "150.25"));
    }
    // The workspace is a member of the base class and would outlive services_, so it is closed
    // here, while its views can still reach the services. The global pointer is cleared afterwards
    // so that it does not dangle into the next test.
    void TearDown() override
    {
        CloseWorkspace();
        SetViewServices(nullptr);
    }

    // Adds a satellite named, for example, "OBJECT 101" for number 101. All share the same orbit,
    // since these tests need only number and name. A failed ASSERT leaves just this helper, not
    // the test that called it.
    void AddSatellite(uint32_t number)
    {
        OrbitMeanElementsMessageNameId record;
        record.noradCatId = static_cast<int32_t>(number);
        record.objectName = "OBJECT " + std::to_string(number);
        record.epoch = "2024-06-01T00:00:00.000000";
        record.meanMotion = 15.0;
        record.eccentricity = 0.001;
        // Derives the Julian date from the epoch text, so it has to follow the assignment of the
        // epoch.
        record.UpdateEpochJulianDate();
        record.valid = true;
        ASSERT_TRUE(services_.satellites.UpdateFromElements(record, true, true));
    }
    // Opens a view in a child frame, as a new one or from a saved element. The returned pointer is
    // not the caller's to delete: the view goes when its frame closes, at the latest in TearDown.
    ViewDecays* Open(const pugi::xml_node* element = nullptr)
    {
        auto* view = new ViewDecays(element);
        workspace_->CreateViewFrame(view, false);
        return view;
    }
    // Rows in the view's current result; zero also while no result has been handed over yet.
    static size_t RowCount(ViewDecays* view)
    {
        const auto& result = view->HandOver().CurrentResult();
        return result ? view->GetRowCount(*result) : 0;
    }
    // Waits for both the result and the list model to reach the count. The model is filled from
    // the result, and a test that reads cells right after the result arrives could otherwise still
    // see the old rows.
    static bool WaitForRows(ViewDecays* view, size_t count)
    {
        return PumpUntil([&] { return RowCount(view) == count && view->List()->Model().rowCount() == int(count); });
    }
    // A recalculation begun after the caller's last change has run its
    // course and its result is shown.
    static bool WaitForRecalculation(ViewDecays* view) { return apptest::PumpUntilRecalculated(*view); }
    // Catalogue numbers in the order shown.
    static std::vector<uint32_t> ShownNumbers(ViewDecays* view)
    {
        std::vector<uint32_t> numbers;
        TextualTableModel& model = view->List()->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            numbers.push_back(GetIdIndex(model.RowId(row)));
        return numbers;
    }
    // Finds the row by catalogue number, so the answer does not depend on the sorting. "(none)"
    // tells a satellite that is not listed from one whose cell is empty.
    static QString Cell(ViewDecays* view, uint32_t number, int column)
    {
        TextualTableModel& model = view->List()->Model();
        const int row = model.RowOf(MakeSatelliteId(number));
        return row < 0 ? QStringLiteral("(none)") : model.data(model.index(row, column)).toString();
    }
    // Counts log lines that carry the refusal text, so tests can tell a reported refusal from one
    // that was held back.
    int Refusals() const
    {
        int count = 0;
        for (const std::string& line : log_->Lines())
            count += line.find(kRefusedText) != std::string::npos ? 1 : 0;
        return count;
    }
    // Looks for the tool's password in the log, the frame title and the title text. Other
    // passwords a test types in are not looked for. A view without a frame skips the frame title.
    void ExpectNoPasswordShown(ViewDecays* view) const
    {
        const std::string clear = kPassword;
        for (const std::string& line : log_->Lines())
            EXPECT_EQ(line.find(clear), std::string::npos) << line;
        if (ViewFrame* frame = FrameOf(view)) {
            EXPECT_FALSE(frame->FrameWidget()->windowTitle().contains(QString::fromStdString(clear)));
        }
        EXPECT_FALSE(view->Time().BuildTitleText().contains(QString::fromStdString(clear)));
    }

    // Declared first, so it captures before the service and the view services are built and is
    // still there while they are destroyed.
    gptest::ScopedCapture log_;
    SpaceTrackFake service_;
    DecayViewServices services_;
    // Reply dates made in SetUp: three days ago, 150 days ago and two days ahead.
    std::string recent_;
    std::string old_;
    std::string soon_;
};

TEST_F(ViewDecaysTest, ANewViewLogsInOnceWithTheToolsLoginAndListsTheReplies)
{
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4)) << log_->Dump();
    ASSERT_TRUE(WaitForRecalculation(view));
    // The whole list is compared, so a second login would fail the test just as a missing one
    // would.
    EXPECT_EQ(service_.Logins(), (std::vector<std::string>{kUser}));
    EXPECT_EQ(service_.Passwords(), (std::vector<std::string>{kPassword}));
    EXPECT_EQ(view->EditedSettings().own, (SpaceTrackCredentials{kUser, kPassword})) << "taken from the tool";

    // The old decay (103) is not listed; the old first indication (104) is.
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{101, 102, 104, 105}));
    EXPECT_EQ(view->GetColumnCount(), 8);
    const char* headings[] = {"Satellite", "Catalog number", "Message", "Message epoch",
                              "Decay epoch", "Longitude", "Latitude", "Window (minutes)"};
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(view->GetColumnHeading(column), QString::fromUtf8(headings[column]));
    EXPECT_EQ(Cell(view, 101, kDecayColumnSatellite), "OBJECT 101");
    EXPECT_EQ(Cell(view, 101, kDecayColumnMessage), "Decay prediction");
    EXPECT_EQ(Cell(view, 101, kDecayColumnMessageEpoch), QString::fromStdString(recent_));
    EXPECT_EQ(Cell(view, 101, kDecayColumnDecayEpoch), QString::fromStdString(soon_));
    // The sign becomes a letter and the fraction minutes: -12.5 gives 12 degrees, 0.5 * 60 = 30
    // minutes, S.
    EXPECT_EQ(Cell(view, 101, kDecayColumnLatitude), QString::fromUtf8("12\u00B030' S"));
    EXPECT_EQ(Cell(view, 101, kDecayColumnLongitude), QString::fromUtf8("150\u00B015' E"));
    EXPECT_EQ(Cell(view, 101, kDecayColumnWindow), "45");
    EXPECT_EQ(Cell(view, 102, kDecayColumnMessage), "Decayed");
    // A satellite that has decayed shows only the date, the first ten characters of "YYYY-MM-DD
    // hh:mm:ss", while a prediction keeps its time.
    EXPECT_EQ(Cell(view, 102, kDecayColumnDecayEpoch), QString::fromStdString(recent_.substr(0, 10)));
    EXPECT_EQ(Cell(view, 102, kDecayColumnWindow), "");
    EXPECT_EQ(Cell(view, 104, kDecayColumnMessage), "First indication");

    const auto& result = *view->HandOver().CurrentResult();
    TextualTableModel& model = view->List()->Model();
    // GetCellColors expects a row of the result, not of the list. Sorting makes the two differ, so
    // the number is turned into a list row first and that into a result row.
    auto colors = [&](uint32_t number, bool selected) {
        return view->GetCellColors(result, model.ResultRow(model.RowOf(MakeSatelliteId(number))), 0, selected);
    };
    EXPECT_EQ(colors(102, false).background, 0x0000FFu);
    // Selecting a coloured row raises the highest of its three colour bytes from 0x00 to 0x7F and
    // keeps the others: 0x0000FF becomes 0x7F00FF, and below 0x00FFFF becomes 0x7FFFFF.
    EXPECT_EQ(colors(102, true).background, 0x7F00FFu);
    EXPECT_EQ(colors(101, false).background, 0x00FFFFu);
    EXPECT_EQ(colors(101, false).text, 0x000000u);
    EXPECT_EQ(colors(101, true).background, 0x7FFFFFu);
    EXPECT_EQ(colors(104, false).background, view->GetCellBackgroundColor(false, false));
    EXPECT_EQ(view->GetRowInfoTip(result, model.ResultRow(model.RowOf(MakeSatelliteId(104)))), "OBJECT 104 (104)");

    EXPECT_EQ(view->GetTitlePrefix(), "Decays");
    EXPECT_EQ(view->HelpTopic(), "ViewsDecays.htm");
    EXPECT_FALSE(view->UpdateTimer().isActive()) << "the timer waits for the page";
    ExpectNoPasswordShown(view);
}

// 102 and 104 have no TIP record and must stay at the end in both directions, so a descending
// order is not simply the ascending one reversed.
TEST_F(ViewDecaysTest, SortingKeepsRowsWithoutAReentryValueLastAndChangesNoDocument)
{
    service_.SetReplies(kDecayHeader + DecayLine(101, recent_, soon_, 3) + DecayLine(102, recent_, recent_, 2) +
                            DecayLine(104, old_, soon_, 4) + DecayLine(105, recent_, soon_, 3) +
                            DecayLine(106, recent_, soon_, 3),
                        kTipHeader + TipLine(101, recent_, soon_, "45", "-12.5", "150.25") +
                            TipLine(105, recent_, soon_, "10", "40", "-20") +
                            TipLine(106, recent_, soon_, "90", "-80", "5"));
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 5)) << log_->Dump();
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{101, 102, 104, 105, 106})) << "by catalogue number";
    // Taken after loading, so that only changes made by the clicks below would show.
    const int modified = services_.modified.load();

    view->OnColumnClick(kDecayColumnWindow);
    // Windows of 10, 45 and 90 minutes belong to 105, 101 and 106. A second click on the same
    // column reverses these three and leaves 102 and 104 where they are.
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{105, 101, 106, 102, 104}));
    view->OnColumnClick(kDecayColumnWindow);
    EXPECT_TRUE(view->SortReverse());
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{106, 101, 105, 102, 104}));
    // Another column starts ascending.
    view->OnColumnClick(kDecayColumnLatitude);
    EXPECT_FALSE(view->SortReverse());
    // Ascending by signed value: -80 for 106, -12.5 for 101, 40 for 105. Sorting the displayed
    // texts would go wrong, as they carry N or S instead of a sign.
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{106, 101, 105, 102, 104}));
    view->OnColumnClick(kDecayColumnLatitude);
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{105, 101, 106, 102, 104}));
    view->OnColumnClick(kDecayColumnLongitude);
    // Again by signed value: -20 for 105, 5 for 106, 150.25 for 101.
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{105, 106, 101, 102, 104}));
    view->OnColumnClick(kDecayColumnLongitude);
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{101, 106, 105, 102, 104}));
    // Column numbers just outside either end are ignored and leave the longitude sort as it was.
    view->OnColumnClick(-1);
    view->OnColumnClick(kDecayColumnCount);
    EXPECT_EQ(view->SortColumn(), kDecayColumnLongitude);
    EXPECT_EQ(services_.modified.load(), modified);

    // The sort state travels in the document as the framework keeps it.
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    // Longitude is the sixth heading, hence index 5 counted from zero.
    EXPECT_STREQ(root.child("ViewDecays").child("Columns").attribute("SORT_COLUMN").value(), "5");
}

// Follows the number of logins: one from opening, a second from the wrong password, a third from
// the requested download and a fourth from going back to the tool's login. Applying unchanged
// settings adds none.
TEST_F(ViewDecaysTest, NewCredentialsDownloadOnceAndARefusalIsReportedAtOnceKeepingTheRows)
{
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    ASSERT_EQ(service_.Logins().size(), 1u);

    DecaySettings settings = view->EditedSettings();
    settings.useUpdateToolLogin = false;
    settings.own = {kUser, "wrong password"};
    view->ApplySettings(settings);
    ASSERT_TRUE(PumpUntil([&] { return Refusals() == 1; })) << log_->Dump();
    // The service records the attempt even though it refuses it, which proves that the view's own
    // password was sent and not the tool's.
    EXPECT_EQ(service_.Passwords().back(), "wrong password");
    ASSERT_TRUE(WaitForRecalculation(view));
    EXPECT_EQ(RowCount(view), 4u) << "the rows stay";
    EXPECT_TRUE(view->UpdateTimer().isActive());
    // One hour in milliseconds, the default period. Applying settings is what starts the timer.
    EXPECT_EQ(view->UpdateTimer().interval(), 3600000);

    // Applying the same credentials again downloads nothing.
    view->ApplySettings(settings);
    ASSERT_TRUE(WaitForRecalculation(view));
    EXPECT_EQ(service_.Logins().size(), 2u);
    // The timer's tick does, and its failure waits for the throttle.
    view->RequestDownload();
    ASSERT_TRUE(PumpUntil([&] { return service_.Logins().size() == 3u; }));
    ASSERT_TRUE(WaitForRecalculation(view));
    // The third login was refused as well, yet the count stays at one because this refusal came
    // from a repeated download and not from changed credentials.
    EXPECT_EQ(Refusals(), 1);

    // Back to the tool's login: a change, so one login, accepted.
    settings.useUpdateToolLogin = true;
    settings.updatePeriodHours = 12;
    view->ApplySettings(settings);
    ASSERT_TRUE(PumpUntil([&] { return service_.Logins().size() == 4u; }));
    ASSERT_TRUE(WaitForRecalculation(view));
    // The view's own settings still hold the wrong password, so this one can only have come from
    // the tool.
    EXPECT_EQ(service_.Passwords().back(), kPassword);
    EXPECT_EQ(view->UpdateTimer().interval(), 12 * 3600000);
    ExpectNoPasswordShown(view);
}

// With 200 days the decay of 150 days ago falls inside the span, so 103 appears. The login count
// stays at one, which shows that the row comes from records already downloaded.
TEST_F(ViewDecaysTest, ASpanChangeRebuildsTheRowsWithoutADownload)
{
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    DecaySettings settings = view->EditedSettings();
    settings.numDays = 200;
    view->ApplySettings(settings);
    ASSERT_TRUE(WaitForRows(view, 5));
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{101, 102, 103, 104, 105}));
    EXPECT_EQ(service_.Logins().size(), 1u);
}

TEST_F(ViewDecaysTest, AHungRequestDoesNotHoldAClosingView)
{
    service_.HangDecayQuery();
    ViewDecays* view = Open();
    // Closing any earlier could come before the request exists, and the test would pass without
    // having cancelled anything.
    service_.WaitForHungQuery(); // the first download is in flight
    // The frame is destroyed while events are pumped. QPointer turns null at that moment, where a
    // plain pointer would dangle and could not be tested.
    QPointer<QWidget> frame = FrameOf(view)->FrameWidget();
    frame->close();
    // The service never answers and its time-outs are long: only the cancel
    // lets the frame go.
    EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    EXPECT_EQ(Refusals(), 0) << "a cancelled download is no failed login";
}

TEST_F(ViewDecaysTest, ThePasswordTravelsInTheDocumentOnlyEnciphered)
{
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    DecaySettings settings = view->EditedSettings();
    settings.useUpdateToolLogin = false;
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break the "c" of "cret" would become part of \xA9. The two escaped bytes are one accented
    // letter in UTF-8, so the round trip also covers text beyond ASCII.
    settings.own = {"own user", "an own s\xC3\xA9" "cret"};
    settings.numDays = 30;
    view->SetEditedSettings(settings);

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    std::ostringstream text;
    document.save(text);
    // Searches for the plain ASCII tail, which would be found even if the accented letter had been
    // written in some other form.
    EXPECT_EQ(text.str().find("cret"), std::string::npos) << text.str();
    const pugi::xml_node element = root.child("ViewDecays");
    const pugi::xml_node properties = element.child("Properties");
    EXPECT_STRNE(properties.attribute("PASSWORD").value(), "");
    EXPECT_STREQ(properties.attribute("USERNAME").value(), "own user");

    // Built without a frame, so no workspace owns it and the test deletes it itself.
    auto* loaded = new ViewDecays(&element);
    EXPECT_EQ(loaded->EditedSettings(), settings);
    EXPECT_FALSE(loaded->UpdateTimer().isActive());
    delete loaded;

    // An undecodable password leaves the one the view had.
    properties.attribute("PASSWORD").set_value("not*base64");
    properties.attribute("USE_TLE_UPDATES_LOGIN").set_value("1");
    auto* damaged = new ViewDecays(&element);
    EXPECT_EQ(damaged->EditedSettings().own.password, "");
    // One bad attribute does not stop the others from being read.
    EXPECT_TRUE(damaged->EditedSettings().useUpdateToolLogin);
    delete damaged;
    ExpectNoPasswordShown(view);
}

TEST_F(ViewDecaysTest, ADocumentHoldingThePasswordIsWrittenForItsOwnerOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("decays.skv")).toStdString();
    // An existing document readable by everyone.
    {
        pugi::xml_document plain;
        plain.append_child("Skyvane");
        std::string reason;
        ASSERT_TRUE(WriteDocumentFile(plain, path, reason));
        // Opens the mode on purpose: saving over an existing file must narrow its permissions, not
        // take them over.
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        EXPECT_FALSE(DocumentHoldsSecret(plain));
    }
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    ASSERT_TRUE(workspace_->Document().SaveDocument(QString::fromStdString(path)));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits, which stat returns in the same field. What remains must
    // be read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("PASSWORD=")) << saved.toStdString();
    EXPECT_FALSE(saved.contains(QByteArray::fromStdString(kPassword)));
}

// Periods are held within 1 to 99 hours: 0 is raised to 1, 100000 lowered to 99, text that is no
// number ends up at 1, and 24 passes unchanged.
TEST_F(ViewDecaysTest, DocumentsWithBadRefreshPeriodsOpenWithLimitedOnes)
{
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"100000", 99}, {"text", 1}, {"24", 24}};
    for (const auto& [stored, want] : cases) {
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("ViewDecays");
        element.append_child("Properties").append_attribute("UPDATE_PERIOD_HRS") = stored;
        ViewDecays* view = Open(&element);
        EXPECT_EQ(view->EditedSettings().updatePeriodHours, want) << stored;
        EXPECT_FALSE(view->UpdateTimer().isActive()) << "no refresh by timer before the page is applied";
        view->ApplySettings(view->EditedSettings());
        EXPECT_EQ(view->UpdateTimer().interval(), want * 3600000) << stored;
        // Each case closes its view and waits until the frame is gone, so that no earlier view is
        // still running during the next case.
        QPointer<QWidget> frame = FrameOf(view)->FrameWidget();
        frame->close();
        ASSERT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    }
}

TEST_F(ViewDecaysTest, BadRepliesListNothingForTheirLinesAndSayWhy)
{
    // Each record but the first fails in its own way: 102 has a single field, 103 an impossible
    // date, 99999 is not in the catalogue, 104 has an oversized window and 105 a latitude beyond
    // 90. The TIP line for 106 holds the byte 0xE9 without the continuation bytes UTF-8 demands.
    service_.SetReplies(kDecayHeader + DecayLine(101, recent_, soon_, 3) + "\"102\"\n" +
                            DecayLine(103, recent_, "2024-13-45 99:99:99", 3) + DecayLine(99999, recent_, soon_, 3) +
                            DecayLine(104, recent_, soon_, 3) + DecayLine(105, recent_, soon_, 3),
                        kTipHeader + TipLine(104, recent_, soon_, "99999999", "10", "20") +
                            TipLine(105, recent_, soon_, "30", "95.5", "20") + "\"106\",\"\xE9t\xE9\",\"\"\n");
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 1)) << log_->Dump();
    EXPECT_EQ(ShownNumbers(view), (std::vector<uint32_t>{101}));
    for (const char* number : {"103", "104", "105"})
        EXPECT_TRUE(log_->HasLine(std::string("Decays: satellite ") + number + " is not listed")) << log_->Dump();
    EXPECT_TRUE(log_->HasLine("UTF-8")) << log_->Dump();
    // Each refused record is logged once, not at every rebuild.
    view->RequestDownload();
    // The second download brings the same bad records again, which gives a repeated message its
    // chance to appear before the lines are counted.
    ASSERT_TRUE(PumpUntil([&] { return service_.Logins().size() == 2u; }));
    ASSERT_TRUE(WaitForRecalculation(view));
    int lines = 0;
    for (const std::string& line : log_->Lines())
        lines += line.find("satellite 104 is not listed") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
}

TEST_F(ViewDecaysTest, PrintsAndSavesTheTableAsShown)
{
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    EXPECT_TRUE(view->Output().CanPrint());
    bool text = false;
    EXPECT_TRUE(view->Output().CanSave(&text));
    EXPECT_TRUE(text);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const QString csv = folder.filePath(QStringLiteral("decays.csv"));
    ASSERT_TRUE(view->StartSaveTableCsv(csv));
    // The table is written by a job of its own; the file may be read only once that has ended.
    view->WaitForTableJob();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(saved.startsWith(QStringLiteral("Satellite,Catalog number,Message,Message epoch,Decay epoch,Longitude,"
                                                "Latitude,Window (minutes)")))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("OBJECT 101,101,Decay prediction,"))) << saved.toStdString();
    // Checks that the file keeps the order shown in the list, with 102 ahead of 104.
    EXPECT_LT(saved.indexOf(QStringLiteral("OBJECT 102")), saved.indexOf(QStringLiteral("OBJECT 104")));

    const QString pdf = folder.filePath(QStringLiteral("decays.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(view->StartPrintTable(&printer));
    // The job draws on the local printer object, so it must finish before the test reads the file
    // or leaves this scope.
    view->WaitForTableJob();
    QProcess info;
    // pdfinfo and pdftotext are separate programs and must be installed; if one cannot start,
    // waitForFinished returns false and the test fails.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("Decays")));
    QProcess toText;
    // The final "-" sends the text to standard output, and -layout keeps the cells of a table row
    // together on a line.
    toText.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(toText.waitForFinished(60000));
    const QString printed = QString::fromUtf8(toText.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Decay prediction"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("First indication"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("OBJECT 105"))) << printed.toStdString();
}

// Regression: Print and Save were disabled while the view had no rows.
TEST_F(ViewDecaysTest, PrintAndSaveAreOfferedWithoutRows)
{
    // Never placed in a frame, so it has no rows, and the unique_ptr stays its owner.
    auto view = std::make_unique<ViewDecays>();
    ASSERT_EQ(RowCount(view.get()), 0u);
    EXPECT_TRUE(view->Output().CanPrint());
    bool text = false;
    EXPECT_TRUE(view->Output().CanSave(&text));
    EXPECT_TRUE(text);
    bool enabled = false;
    bool checked = false;
    // Both flags start out false, so a true result must have been set by the command update
    // itself.
    ASSERT_TRUE(view->UpdateCommand(command_id::kPrintView, enabled, checked));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(view->UpdateCommand(command_id::kSaveView, enabled, checked));
    EXPECT_TRUE(enabled);
}

TEST_F(ViewDecaysTest, ThePageUsesTheToolsLoginUntilItsBoxIsCleared)
{
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    ViewDecaysPP* page = view->OwnPage();
    ASSERT_NE(page, nullptr);
    // Fills the controls from the view's settings; the values below are meaningful only after this
    // call.
    page->Initialize();
    auto* span = page->Control<QSpinBox>(ViewDecaysPP::kSpanEditId);
    auto* period = page->Control<QSpinBox>(ViewDecaysPP::kPeriodEditId);
    auto* useTool = page->Control<QCheckBox>(ViewDecaysPP::kUseToolLoginId);
    auto* user = page->Control<QLineEdit>(ViewDecaysPP::kUserEditId);
    auto* password = page->Control<QLineEdit>(ViewDecaysPP::kPasswordEditId);
    ASSERT_TRUE(span && period && useTool && user && password);
    // The stored default of 100 days shows as the spin's highest value.
    // Regression: the edit showed 100 beside a 7-99 spin.
    EXPECT_EQ(span->value(), 99);
    EXPECT_EQ(span->maximum(), 99);
    EXPECT_EQ(span->minimum(), 7);
    EXPECT_EQ(view->EditedSettings().numDays, 100) << "the stored span is kept until the page is applied";
    EXPECT_EQ(period->value(), 1);
    EXPECT_TRUE(useTool->isChecked());
    EXPECT_FALSE(user->isEnabled());
    EXPECT_FALSE(password->isEnabled());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(password->displayText().contains(QStringLiteral("ss=")));
    EXPECT_FALSE(page->IsModified()) << "filling the page changes nothing";
    ASSERT_NE(page->Control<QLineEdit>(1080), nullptr);
    EXPECT_FALSE(page->Control<QLineEdit>(1080)->isEnabled()) << "no font size";

    // The arrows stay within 7-99 days and 1-99 hours.
    span->stepBy(1);
    EXPECT_EQ(span->value(), 99);
    span->setValue(8);
    span->stepBy(-5);
    // 8 - 5 = 3 lies below the minimum, so the spin box stops at 7.
    EXPECT_EQ(span->value(), 7);
    period->setValue(99);
    period->stepBy(3);
    EXPECT_EQ(period->value(), 99);
    EXPECT_TRUE(page->IsModified());

    useTool->setChecked(false);
    EXPECT_TRUE(user->isEnabled());
    EXPECT_TRUE(password->isEnabled());
    user->setText(QStringLiteral("own@example.com"));
    password->setText(QStringLiteral("own secret"));
    // The service is told to accept the new pair before the page is applied, as applying it logs
    // in at once.
    service_.acceptedUser = "own@example.com";
    service_.acceptedPassword = "own secret";
    ASSERT_TRUE(page->ApplyToView());
    ASSERT_TRUE(PumpUntil([&] { return service_.Logins().size() == 2u; }));
    EXPECT_EQ(service_.Logins().back(), "own@example.com");
    EXPECT_EQ(service_.Passwords().back(), "own secret");
    const DecaySettings applied = view->EditedSettings();
    // The values come from the spin boxes as the steps above left them: 7 days and 99 hours.
    EXPECT_EQ(applied.numDays, 7);
    EXPECT_EQ(applied.updatePeriodHours, 99);
    EXPECT_FALSE(applied.useUpdateToolLogin);
    EXPECT_TRUE(view->UpdateTimer().isActive());
    EXPECT_EQ(view->UpdateTimer().interval(), 99 * 3600000);

    // Applying again without a change of credentials logs in no more.
    ASSERT_TRUE(page->ApplyToView());
    // Waiting for the recalculation gives an unwanted third login time to show before the count is
    // checked.
    ASSERT_TRUE(WaitForRecalculation(view));
    EXPECT_EQ(service_.Logins().size(), 2u);
    EXPECT_EQ(Refusals(), 0);

    useTool->setChecked(true);
    EXPECT_FALSE(user->isEnabled());
    EXPECT_FALSE(password->isEnabled());
    ExpectNoPasswordShown(view);
}

// Without the environment variable the test still opens, fills and resizes the view, and then
// reports itself as skipped before writing any picture.
TEST_F(ViewDecaysTest, Screenshot)
{
    service_.SetReplies(kDecayHeader + DecayLine(101, recent_, soon_, 3) + DecayLine(102, recent_, recent_, 2) +
                            DecayLine(104, old_, soon_, 4) + DecayLine(105, recent_, soon_, 3),
                        kTipHeader + TipLine(101, recent_, soon_, "45", "-12.5", "150.25") +
                            TipLine(105, recent_, soon_, "10", "40", "-20"));
    ViewDecays* view = Open();
    ASSERT_TRUE(WaitForRows(view, 4));
    FrameOf(view)->FrameWidget()->resize(900, 260);
    // Selects the second row, 102, so that the picture shows the colour of a selected decayed
    // satellite beside unselected rows.
    view->List()->selectRow(1);
    // Lets the pending resize and selection events run, so that the picture shows their effect.
    Drain();
    const char* folder = std::getenv("SKYVANE_SCREENSHOTS");
    if (!folder)
        GTEST_SKIP() << "SKYVANE_SCREENSHOTS names no folder";
    EXPECT_TRUE(FrameOf(view)->FrameWidget()->grab().save(QString::fromUtf8(folder) + "/decays_view.png"));
    ViewDecaysPP* page = view->OwnPage();
    page->Initialize();
    page->resize(420, 460);
    EXPECT_TRUE(page->grab().save(QString::fromUtf8(folder) + "/decays_page.png"));
}

} // namespace
