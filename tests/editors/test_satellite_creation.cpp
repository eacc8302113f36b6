// The satellite creation dialog as the program installs it: made hidden with
// the real main window over the application's catalogue read from the user's
// files, the real satellite list bar, drops and pastes built by the engine's
// writers, keys typed as a user types them.

#include "satellite_edit_support.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "editors/SatelliteListBar.h"
#include "editors/satellites/SatelliteCreation.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "started_program.h"
#include "ui/ClipboardMime.h"
#include "ui/CommandIds.h"
#include "ui/EditorControls.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace satedit;
using namespace command_id;
using F = SatelliteCreationField;

// 5 comes from element-set data; 25544 carries a mean motion with more
// digits than the form shows.
const TestSatellite kCatalog[] = {{5, "VANGUARD 1", "1958-002B"}, {25544, "ISS (ZARYA)", "1998-067A"}};

// The saved-catalogue text the program loads at start. Satellite 5 comes from the shared
// CatalogEntry helper. 25544 is written out by hand because expectIss later compares its mean
// motion, inclination, eccentricity and B* with the form as exact text, so a digit changed here
// must be changed there too.
std::string CatalogText()
{
    std::string text = "<Satellites>" + CatalogEntry(kCatalog[0]);
    text += "<ID25544 VRSN=\"0\" NAME=\"ISS (ZARYA)\" OMM=\"1998-067A,2024-01-01T12:00:00.000000,15.49123456,"
            "0.0006703,51.6416,247.4627,130.536,325.0288,999,43000,0.0001027,0.00016717,0\"/>";
    return text + "</Satellites>";
}

// The current year in UTC, not local time, because the designator of a created satellite is
// checked against it. tm_year counts from 1900, so 124 gives 2024.
int UtcYearNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    return parts.tm_year + 1900;
}

// Each test runs against its own started program and its own user folder. Tests that call Named()
// must first copy Dialog()->Form() into defaults_; the others work on the form as the program left
// it.
class SatelliteCreationDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, catalogue and groups have to be on disk before StartProgram, which reads them.
        // Each stream is a temporary, so its file is flushed and closed at the end of its own
        // statement.
        apptest::WriteQuietStartSettings();
        std::ofstream(User() / "SatGPValues.xml") << CatalogText();
        std::ofstream(User() / "SatGroups.xml") << "<SatelliteGroups>" << GroupEntry("Satellites", {5, 25544})
                                                 << "</SatelliteGroups>";
        // Taken before the start, so the epoch the dialog gives itself cannot be earlier than this
        // second. The defaults test searches forward from here.
        started_ = std::time(nullptr);
        frame_ = apptest::StartProgram(app_);
        ASSERT_NE(frame_, nullptr);
        apptest::DrainEvents();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests use frame_
        // and Dialog() without checking them again. TearDown still runs in that case.
        ASSERT_NE(Dialog(), nullptr);
    }
    void TearDown() override { apptest::StopProgram(app_); }

    fs::path User() const { return folders_.Root() / "user"; }
    // Looked up through the frame at each call instead of being kept. The cast gives null if the
    // tool dialog under this command is of another class.
    SatelliteCreation* Dialog() const
    {
        return qobject_cast<SatelliteCreation*>(frame_->ToolDialog(kSatelliteCreation));
    }
    QLineEdit* FieldOf(F field) const { return Dialog()->FieldEdit(field); }
    // setText goes past key handling and validators, so a case can put text into a field that
    // typing would refuse, such as letters in the number or a malformed epoch.
    void Set(F field, const QString& text) { FieldOf(field)->setText(text); }
    void Show()
    {
        frame_->ExecuteCommand(kSatelliteCreation);
        apptest::DrainEvents();
    }
    // The events are drained after the click so that whatever the button's handler queued has run
    // before the test looks at the result.
    void Click(QPushButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        apptest::DrainEvents();
    }
    // The form's defaults with a name, so that the checks reach the elements.
    void Named(const char* name)
    {
        // Every field is written, not just the name, so nothing a previous case typed can leak
        // into the next one. The name goes last because the loop has just put the default name
        // there.
        for (int i = 0; i < kSatelliteCreationFieldCount; ++i)
            FieldOf(static_cast<F>(i))->setText(QString::fromStdString(defaults_[i]));
        Set(F::Name, QString::fromUtf8(name));
    }
    // Null when the catalogue has no such number, which the tests use to show that nothing was
    // created. The pointer is the catalogue's own object, so it can be compared to see whether a
    // satellite was replaced or edited in place.
    Satellite* Find(uint32_t number) const
    {
        Satellite* satellite = nullptr;
        return app_->Satellites().Lookup(number, satellite) ? satellite : nullptr;
    }
    QString Text(int id) const { return QString::fromUtf8(LoadStringText(id)); }

    // Declared before app_, so it is destroyed after it: members go in reverse order, and the
    // folder outlives the program that uses it.
    apptest::TestFolders folders_{"satcreate"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    std::time_t started_ = 0;
    // Holds nothing useful until a test fills it from the dialog; Named() writes it back into the
    // fields.
    SatelliteCreationForm defaults_;
};

TEST_F(SatelliteCreationDialog, IsMadeHiddenWithItsDefaultsAndHidesOnCancel)
{
    SatelliteCreation* dialog = Dialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Satellite Creation"));
    // The action's enabled state is refreshed by hand here, so the check does not depend on when
    // the frame would next do it.
    frame_->UpdateCommands();
    ASSERT_NE(frame_->Action(kSatelliteCreation), nullptr);
    EXPECT_TRUE(frame_->Action(kSatelliteCreation)->isEnabled());
    frame_->Action(kSatelliteCreation)->trigger();
    apptest::DrainEvents();
    EXPECT_TRUE(dialog->isVisible());

    const SatelliteCreationForm form = dialog->Form();
    EXPECT_EQ(form[int(F::Name)], "");
    EXPECT_EQ(form[int(F::Number)], "1");
    EXPECT_EQ(form[int(F::Inclination)], "90.0");
    EXPECT_EQ(form[int(F::MeanMotion)], "1.0");
    for (F field : {F::RaOfAscNode, F::Eccentricity, F::ArgOfPerigee, F::MeanAnomaly, F::BStar})
        EXPECT_EQ(form[int(field)], "0.0") << int(field);
    // The epoch is the program's start in UTC (within the start's seconds).
    bool matched = false;
    // Tries each second from one before the start up to now and compares only the epoch text. If
    // the start began at 12:00:00 and the dialog was made at 12:00:03, the fifth candidate
    // matches. The upper limit is read again on each pass.
    for (std::time_t t = started_ - 1; t <= std::time(nullptr) && !matched; ++t)
        matched = DefaultSatelliteCreationForm(t)[int(F::Epoch)] == form[int(F::Epoch)];
    EXPECT_TRUE(matched) << form[int(F::Epoch)];
    // 19 characters of date and time to the second, then a point and six digits: 19 + 7 = 26. The
    // fraction is zero because the epoch is built from whole seconds.
    EXPECT_EQ(form[int(F::Epoch)].size(), 26u);
    EXPECT_EQ(form[int(F::Epoch)].substr(19), ".000000");
    EXPECT_TRUE(dialog->DoneButton()->isDefault());
    EXPECT_EQ(dialog->UpdateButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->DoneButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(dialog->StatusText().isEmpty());

    // Cancel hides it; the form keeps what was typed.
    Set(F::Name, QStringLiteral("KEPT"));
    Click(dialog->CancelButton());
    EXPECT_FALSE(dialog->isVisible());
    Show();
    EXPECT_TRUE(dialog->isVisible());
    // Showing the dialog again must not put the defaults back, so the typed name is the evidence
    // that hiding left the form alone.
    EXPECT_EQ(FieldOf(F::Name)->text(), QStringLiteral("KEPT"));
    // Esc hides it too.
    QTest::keyClick(FieldOf(F::Name), Qt::Key_Escape);
    apptest::DrainEvents();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SatelliteCreationDialog, F1OpensItsHelpTopicFromAnyField)
{
    QStringList topics;
    // The handler holds a reference to the local list, so it has to be replaced before this test
    // returns. It is therefore cleared before the result is checked.
    SetEditorHelpHandler([&topics](const QString& topic) { topics << topic; });
    Show();
    for (F field : {F::Name, F::Epoch}) {
        FieldOf(field)->setFocus();
        QTest::keyClick(FieldOf(field), Qt::Key_F1);
    }
    // The next program start installs the application's handler again.
    SetEditorHelpHandler({});
    // Exactly two entries, one for each key press: a press that was lost, or reported by both the
    // field and the dialog, would change the count.
    EXPECT_EQ(topics, (QStringList{"ToolsSatelliteCreation.htm", "ToolsSatelliteCreation.htm"}));
}

// One attempt at creation: the fields that differ from the named defaults, and how the dialog must
// answer. For a row that creates, the message stays empty, as the status line must.
struct CheckCase {
    const char* what;
    std::map<F, QString> fields; // over the defaults with the name "NEW"
    F focused;                   // None: created
    QString message;
};

// Runs the rows one after another in the same dialog and catalogue. Except for the row with two
// bad fields, a refused row has one bad field over good defaults, so the message and the focus can
// be traced to that field. What the accepted rows made is checked after the loop.
TEST_F(SatelliteCreationDialog, ChecksTheFieldsInOrderAndNamesTheFirstThatFails)
{
    defaults_ = Dialog()->Form();
    const QString range = QStringLiteral(
        "Satellite catalog number is out range. The value must be greater than 0 and less than 4194303.");
    const QString bstar = QStringLiteral("Satellite B* must be a finite number.");
    // The limits are probed on both sides where it matters: inclination 180 is taken and 180.5
    // refused, and 4194303 itself is already out of range. The nan rows are there because NaN
    // makes every ordering comparison false, so a test of the form "below minimum or above
    // maximum" would let it through. The accepted rows use the different numbers 1, 7, 8 and 9, so
    // each can be looked up afterwards.
    const CheckCase cases[] = {
        {"default form", {{F::Name, QString()}}, F::Name, QStringLiteral("Satellite name cannot be empty.")},
        {"number 0", {{F::Number, "0"}}, F::Number, range},
        {"number 4194303", {{F::Number, "4194303"}}, F::Number, range},
        {"number empty", {{F::Number, ""}}, F::Number, range},
        {"number too large", {{F::Number, "123456789012"}}, F::Number, range},
        {"e = 1", {{F::Eccentricity, "1"}}, F::Eccentricity, Text(IDS_SATCREATE_ECCENTRICITY)},
        {"e < 0", {{F::Eccentricity, "-0.1"}}, F::Eccentricity, Text(IDS_SATCREATE_ECCENTRICITY)},
        {"inclination 180.5", {{F::Inclination, "180.5"}}, F::Inclination, Text(IDS_SATCREATE_INCLINATION)},
        {"node 360.1", {{F::RaOfAscNode, "360.1"}}, F::RaOfAscNode, Text(IDS_SATCREATE_RA_NODE)},
        {"perigee -1", {{F::ArgOfPerigee, "-1"}}, F::ArgOfPerigee, Text(IDS_SATCREATE_PERIGEE)},
        {"anomaly 400", {{F::MeanAnomaly, "400"}}, F::MeanAnomaly, Text(IDS_SATCREATE_MEAN_ANOMALY)},
        {"mean motion 0", {{F::MeanMotion, "0"}}, F::MeanMotion, Text(IDS_SATCREATE_MEAN_MOTION)},
        {"mean motion text", {{F::MeanMotion, "abc"}}, F::MeanMotion, Text(IDS_SATCREATE_MEAN_MOTION)},
        {"e before inclination", {{F::Eccentricity, "2"}, {F::Inclination, "200"}}, F::Eccentricity,
         Text(IDS_SATCREATE_ECCENTRICITY)},
        {"nan e", {{F::Eccentricity, "nan"}}, F::Eccentricity, Text(IDS_SATCREATE_ECCENTRICITY)},
        {"nan inclination", {{F::Inclination, "nan"}}, F::Inclination, Text(IDS_SATCREATE_INCLINATION)},
        {"nan node", {{F::RaOfAscNode, "NaN"}}, F::RaOfAscNode, Text(IDS_SATCREATE_RA_NODE)},
        {"inf perigee", {{F::ArgOfPerigee, "inf"}}, F::ArgOfPerigee, Text(IDS_SATCREATE_PERIGEE)},
        {"nan anomaly", {{F::MeanAnomaly, "nan(1)"}}, F::MeanAnomaly, Text(IDS_SATCREATE_MEAN_ANOMALY)},
        {"inf mean motion", {{F::MeanMotion, "infinity"}}, F::MeanMotion, Text(IDS_SATCREATE_MEAN_MOTION)},
        {"nan B*", {{F::BStar, "nan"}}, F::BStar, bstar},
        {"-inf B*", {{F::BStar, "-inf"}}, F::BStar, bstar},
        {"30 February", {{F::Epoch, "2024-02-30T12:00:00.000000"}}, F::Epoch, Text(IDS_SATCREATE_EPOCH_INVALID)},
        {"epoch with a comma", {{F::Epoch, "2024-02-01T12:00:00.0,1"}}, F::Epoch, Text(IDS_SATCREATE_EPOCH_INVALID)},
        {"empty epoch", {{F::Epoch, ""}}, F::Epoch, Text(IDS_SATCREATE_EPOCH_INVALID)},
        {"number of element-set data", {{F::Number, "5"}}, F::Number, Text(IDS_SATCREATE_NUMBER_IN_USE)},
        {"the named default form", {}, F::None, {}},
        {"inclination 180", {{F::Number, "7"}, {F::Inclination, "180"}}, F::None, {}},
        {"B* text reads as 0", {{F::Number, "8"}, {F::BStar, "abc"}}, F::None, {}},
        {"number with leading blanks in a value", {{F::Number, "9"}, {F::Inclination, "  45xyz"}}, F::None, {}},
    };
    Show();
    for (const CheckCase& c : cases) {
        Named("NEW");
        for (const auto& [field, text] : c.fields)
            Set(field, text);
        const size_t before = app_->Satellites().GetCount();
        // Called directly instead of through a button, because the return value is needed and Done
        // would hide the dialog after the first success.
        const bool created = Dialog()->CreateSatellite();
        apptest::DrainEvents();
        EXPECT_EQ(created, c.focused == F::None) << c.what;
        EXPECT_EQ(Dialog()->StatusText(), c.message) << c.what;
        if (c.focused != F::None) {
            // A refusal puts the focus in the failing field with its whole text selected, so the
            // next key replaces it. For a field left empty both sides are empty strings.
            EXPECT_EQ(QApplication::focusWidget(), FieldOf(c.focused)) << c.what;
            EXPECT_EQ(FieldOf(c.focused)->selectedText(), FieldOf(c.focused)->text()) << c.what;
            EXPECT_EQ(app_->Satellites().GetCount(), before) << c.what;
        }
    }
    // The defaults give user-made satellite 1.
    Satellite* first = Find(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsUserDefined());
    EXPECT_EQ(first->GetName(), "NEW");
    EXPECT_DOUBLE_EQ(first->GetInclination(), 90.0);
    EXPECT_DOUBLE_EQ(first->GetMeanMotion(), 1.0);
    // The epoch is carried over character for character, not parsed and printed again in another
    // form.
    EXPECT_EQ(first->GetEpochText(), defaults_[int(F::Epoch)]);
    ASSERT_NE(Find(7), nullptr);
    EXPECT_DOUBLE_EQ(Find(7)->GetInclination(), 180.0);
    ASSERT_NE(Find(8), nullptr);
    // "abc" has no leading number and reads as 0, which is a valid B*. The same text in the mean
    // motion is refused, because 0 is not valid there.
    EXPECT_EQ(Find(8)->GetBStar(), 0.0);
    ASSERT_NE(Find(9), nullptr);
    // From "  45xyz" the blanks are skipped and reading stops at the first character that is not
    // part of the number, leaving 45.
    EXPECT_DOUBLE_EQ(Find(9)->GetInclination(), 45.0);
    // Satellite 5 keeps its own name.
    EXPECT_EQ(Find(5)->GetName(), "VANGUARD 1");
    EXPECT_FALSE(Find(5)->IsUserDefined());
}

// Follows one satellite through its whole life: made with Update, propagated, saved, listed, then
// made again under the same number with Done. The second half relies on the form keeping its
// values after Update, since it changes only the name and the inclination and still reaches 77.
TEST_F(SatelliteCreationDialog, ACreatedSatellitePropagatesIsSavedAndListed)
{
    defaults_ = Dialog()->Form();
    Show();
    Named("MY SAT");
    Set(F::Inclination, QStringLiteral("51.5"));
    Set(F::MeanMotion, QStringLiteral("15.5"));
    Set(F::Eccentricity, QStringLiteral("0.001"));
    Set(F::Number, QStringLiteral("77"));
    // Update keeps the dialog open.
    Click(Dialog()->UpdateButton());
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_TRUE(Dialog()->StatusText().isEmpty());

    Satellite* made = Find(77);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsUserDefined());
    EXPECT_EQ(made->GetName(), "MY SAT");
    EXPECT_DOUBLE_EQ(made->GetMeanMotion(), 15.5);
    EXPECT_EQ(made->GetEpochText(), defaults_[int(F::Epoch)]);
    // A made satellite has no real launch, so it gets the current year with launch 999 and piece
    // ZZZ, for instance 2024-999ZZZ. The two checks on the elements below are the same designator
    // taken apart.
    EXPECT_EQ(made->GetInternationalDesignator(), StrFormat("%04d-999ZZZ", UtcYearNow()));
    const OrbitMeanElementsMessage elements = made->GetElements();
    EXPECT_EQ(elements.launchNumber, 999);
    EXPECT_EQ(elements.launchPiece, "ZZZ");
    // Separates a full Julian date from a shortened day count: the year 2000 is about 2451545 as a
    // Julian date, but about 51544 as a modified one.
    EXPECT_GT(elements.epochJulianDay, 2400000.0);
    EXPECT_EQ(elements.meanMotionDot, 0.0);
    double positionKm[3];
    double velocityKmPerSec[3];
    // Propagates to the present moment, which is close to the epoch because the form's epoch is
    // the program's start.
    EXPECT_TRUE(made->GetPositionVelocity(CurrentJulianDate(), positionKm, velocityKmPerSec));

    // The application's reaction saved the catalogue (on its saver's thread).
    app_->WaitForSatelliteFilesSaved();
    std::ifstream file(User() / "SatGPValues.xml");
    std::stringstream saved;
    saved << file.rdbuf();
    // The blank after the number matters: without it an entry such as ID770 would match as well.
    EXPECT_NE(saved.str().find("<ID77 "), std::string::npos);
    EXPECT_NE(saved.str().find("MY SAT"), std::string::npos);

    // The list bar shows it under the root group.
    auto* bar = qobject_cast<SatelliteListDialogBar*>(frame_->SatelliteListBar());
    ASSERT_NE(bar, nullptr);
    // The group selected below must be the only one, otherwise the satellite could be listed
    // because of some other selected group.
    bar->Groups()->clearSelection();
    const int row = bar->Groups()->FindExact(QStringLiteral("Satellites"));
    ASSERT_GE(row, 0);
    bar->Groups()->item(row)->setSelected(true);
    apptest::DrainEvents();
    // The list is searched by object identifier, so the catalogue number has to go through
    // MakeSatelliteId first.
    EXPECT_GE(bar->ObjectList()->RowOf(MakeSatelliteId(77)), 0);

    // The same number again replaces the user-made satellite's name and elements.
    const size_t count = app_->Satellites().GetCount();
    // Taken after the first creation, so an unchanged count later means that 77 was overwritten
    // and no second entry was added.
    Set(F::Name, QStringLiteral("RENAMED"));
    Set(F::Inclination, QStringLiteral("20"));
    // Done hides the dialog after a creation.
    Click(Dialog()->DoneButton());
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_EQ(app_->Satellites().GetCount(), count);
    // The same object must still be there, edited in place, so that pointers held elsewhere stay
    // good. It is an ASSERT because the next lines read through the old pointer.
    ASSERT_EQ(Find(77), made);
    EXPECT_EQ(made->GetName(), "RENAMED");
    EXPECT_DOUBLE_EQ(made->GetInclination(), 20.0);
}

// The untouched form has no name, so Done fails at the first check. The letter typed next does two
// jobs: it empties the status line, and it gives the form a name, so that the later Enter gets as
// far as the number.
TEST_F(SatelliteCreationDialog, DoneStaysOpenAndAChangeEmptiesTheStatusLine)
{
    Show();
    Click(Dialog()->DoneButton());
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_EQ(Dialog()->StatusText(), Text(IDS_SATCREATE_NAME_EMPTY));
    QTest::keyClick(FieldOf(F::Name), Qt::Key_A);
    EXPECT_TRUE(Dialog()->StatusText().isEmpty());
    // Enter in a field is Done.
    Set(F::Number, QStringLiteral("0"));
    QTest::keyClick(FieldOf(F::Name), Qt::Key_Return);
    apptest::DrainEvents();
    EXPECT_TRUE(Dialog()->isVisible());
    // Enter was pressed in the name field, so the focus can only be here because the check ran and
    // moved it to the number.
    EXPECT_EQ(QApplication::focusWidget(), FieldOf(F::Number));
    EXPECT_TRUE(Dialog()->StatusText().startsWith(QStringLiteral("Satellite catalog number")));
}

// Covers the refusal that comes after the single fields have passed: each value is within its own
// range, but together they give no usable orbit.
TEST_F(SatelliteCreationDialog, AnOrbitThatCannotBePropagatedIsNamedAndNotCreated)
{
    defaults_ = Dialog()->Form();
    Show();
    const size_t before = app_->Satellites().GetCount();
    // One revolution a day with e = 0.9999 puts perigee 4 km from the centre.
    Named("DEEP");
    Set(F::Number, QStringLiteral("31"));
    // Still below 1, so the eccentricity check lets it through. One revolution a day means a
    // semi-major axis of about 42241 km, and 42241 x (1 - 0.9999) is about 4.2 km.
    Set(F::Eccentricity, QStringLiteral("0.9999"));
    Click(Dialog()->DoneButton());
    EXPECT_TRUE(Dialog()->isVisible());
    EXPECT_TRUE(Dialog()->StatusText().startsWith(QStringLiteral("The satellite cannot be propagated")))
        << Dialog()->StatusText().toStdString();
    // No single field is at fault here, so the focus goes to the inclination, the first of the
    // orbit's values, and not to the eccentricity that was changed.
    EXPECT_EQ(QApplication::focusWidget(), FieldOf(F::Inclination));
    EXPECT_EQ(Find(31), nullptr);
    EXPECT_EQ(app_->Satellites().GetCount(), before);

    // A mean motion no orbit above the ground can have (the catalogue's
    // reader would drop it at the next start).
    Set(F::Eccentricity, QStringLiteral("0.0"));
    // With the eccentricity back at 0, only the mean motion can cause the refusal. Thirty
    // revolutions a day give a semi-major axis of about 42241 / 30^(2/3) = 4375 km, less than the
    // Earth's radius of about 6378 km.
    Set(F::MeanMotion, QStringLiteral("30"));
    EXPECT_FALSE(Dialog()->CreateSatellite());
    EXPECT_TRUE(Dialog()->StatusText().startsWith(QStringLiteral("The satellite cannot be propagated")));
    EXPECT_EQ(Find(31), nullptr);
}

// Feeds the same two satellites to the form by a drop on the dialog, a drop on a field and a
// paste, and expects the same result each time. Fields are emptied in between, so that an earlier
// fill cannot pass for a new one.
TEST_F(SatelliteCreationDialog, DropsAndPastesOfSatellitesFillTheForm)
{
    Show();
    Satellite* iss = Find(25544);
    ASSERT_NE(iss, nullptr);
    // Compares the fields as text, so a value that was rounded or printed with other digits fails.
    // The label tells which way of filling went wrong.
    const auto expectIss = [&](const char* how) {
        EXPECT_EQ(FieldOf(F::Name)->text(), QStringLiteral("ISS (ZARYA)")) << how;
        EXPECT_EQ(FieldOf(F::Number)->text(), QStringLiteral("25544")) << how;
        EXPECT_EQ(FieldOf(F::MeanMotion)->text(), QStringLiteral("15.49123456")) << how;
        EXPECT_EQ(FieldOf(F::Inclination)->text(), QStringLiteral("51.6416")) << how;
        EXPECT_EQ(FieldOf(F::Eccentricity)->text(), QStringLiteral("0.0006703")) << how;
        EXPECT_EQ(FieldOf(F::BStar)->text(), QStringLiteral("0.0001027")) << how;
        EXPECT_EQ(FieldOf(F::Epoch)->text().toStdString(), iss->GetEpochText()) << how;
    };

    ClipboardData satellites;
    // The larger number stands first on purpose: the form must take the first satellite of the
    // list, and taking the lowest number would show VANGUARD 1 instead.
    ASSERT_TRUE(PutSatelliteTextOnDataSource(satellites, "25544,5"));
    // The events below only borrow this object, so it has to stay alive until the last of them has
    // been sent.
    const std::unique_ptr<QMimeData> mime = ToMimeData(satellites);
    const QPoint center = Dialog()->rect().center();
    // A drop is offered only after the drag enter was accepted, so the enter is sent and checked
    // first. sendEvent delivers at once, which is why the events can live on the stack.
    QDragEnterEvent enter(center, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Dialog(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(center, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Dialog(), &drop);
    expectIss("drop on the dialog");

    // Onto a field as well.
    Set(F::Name, QString());
    // Sent straight to the line edit, in its own coordinates. A line edit has drop handling of its
    // own for text, so this shows that satellites dropped there still fill the whole form.
    QDragEnterEvent enterField(QPoint(2, 2), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(FieldOf(F::Inclination), &enterField);
    EXPECT_TRUE(enterField.isAccepted());
    QDropEvent onField(QPoint(2, 2), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(FieldOf(F::Inclination), &onField);
    expectIss("drop on a field");

    // Ctrl+V of copied satellites, from any field.
    for (F field : {F::Name, F::Epoch}) {
        Set(F::Name, QString());
        Set(F::MeanMotion, QString());
        // The clipboard takes ownership of the data, hence the release and a newly built object in
        // each round.
        QGuiApplication::clipboard()->setMimeData(ToMimeData(satellites).release());
        FieldOf(field)->setFocus();
        QTest::keyClick(FieldOf(field), Qt::Key_V, Qt::ControlModifier);
        apptest::DrainEvents();
        expectIss("paste");
    }

    // Ctrl+V of plain text pastes into the field as usual.
    QGuiApplication::clipboard()->setText(QStringLiteral("PLAIN"));
    Set(F::Name, QString());
    QTest::keyClick(FieldOf(F::Name), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FieldOf(F::Name)->text(), QStringLiteral("PLAIN"));

    // Observers are refused at drag enter and change nothing.
    ClipboardData observers;
    ASSERT_TRUE(PutObserverTextOnDataSource(observers, "1"));
    const std::unique_ptr<QMimeData> observerMime = ToMimeData(observers);
    QDragEnterEvent refused(center, Qt::CopyAction, observerMime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Dialog(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // The drop is sent although the enter was refused, to show that the drop handler itself
    // ignores observers and does not rely on the earlier refusal.
    QDropEvent observerDrop(center, Qt::CopyAction, observerMime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Dialog(), &observerDrop);
    EXPECT_EQ(FieldOf(F::Name)->text(), QStringLiteral("PLAIN"));
}

// One key press in the epoch field. Caret positions count from 0 in the 26-character text: year
// 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18, fraction 20-25, with separators
// between them and 26 as the end.
struct EpochKeyCase {
    const char* what;
    int caret;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text; // after the key
    int caretAfter;
};

TEST_F(SatelliteCreationDialog, TheEpochFieldTypesDigitsOverWithinEachPositionsRange)
{
    const char* start = "2024-03-05T14:07:09.000000";
    // Digits replace and never insert, so the length stays 26. A refused digit leaves the caret
    // where it was; a digit typed before a separator is dropped and only steps over it. Each digit
    // is judged by its position alone: 1 in the month tens of "03" gives month 13, and a date that
    // does not exist is left for the check at creation. Where 0 is typed over 0, only the caret
    // shows that it was taken.
    const EpochKeyCase cases[] = {
        {"3 over the thousands is refused", 0, Qt::Key_3, Qt::NoModifier, start, 0},
        {"1 over the thousands is typed", 0, Qt::Key_1, Qt::NoModifier, "1024-03-05T14:07:09.000000", 1},
        {"a digit before - skips it", 4, Qt::Key_5, Qt::NoModifier, start, 5},
        {"month tens take 1", 5, Qt::Key_1, Qt::NoModifier, "2024-13-05T14:07:09.000000", 6},
        {"month tens refuse 2", 5, Qt::Key_2, Qt::NoModifier, start, 5},
        {"month tens take 0", 5, Qt::Key_0, Qt::NoModifier, start, 6},
        {"day tens refuse 4", 8, Qt::Key_4, Qt::NoModifier, start, 8},
        {"hour tens refuse 3", 11, Qt::Key_3, Qt::NoModifier, start, 11},
        {"minute tens refuse 6", 14, Qt::Key_6, Qt::NoModifier, start, 14},
        {"second tens take 5", 17, Qt::Key_5, Qt::NoModifier, "2024-03-05T14:07:59.000000", 18},
        {"keypad digit in the fraction", 20, Qt::Key_7, Qt::KeypadModifier, "2024-03-05T14:07:09.700000", 21},
        {"digit at the end does nothing", 26, Qt::Key_1, Qt::NoModifier, start, 26},
        {"Delete moves forward", 3, Qt::Key_Delete, Qt::NoModifier, start, 4},
        {"Home moves forward", 2, Qt::Key_Home, Qt::NoModifier, start, 3},
        {"End moves forward", 2, Qt::Key_End, Qt::NoModifier, start, 3},
        {"Right moves forward", 2, Qt::Key_Right, Qt::NoModifier, start, 3},
        {"Up moves forward", 2, Qt::Key_Up, Qt::NoModifier, start, 3},
        {"Insert moves forward", 2, Qt::Key_Insert, Qt::NoModifier, start, 3},
        {"Page Down moves forward", 2, Qt::Key_PageDown, Qt::NoModifier, start, 3},
        {"a letter moves forward", 2, Qt::Key_A, Qt::NoModifier, start, 3},
        {"space moves forward", 2, Qt::Key_Space, Qt::NoModifier, start, 3},
        {"nothing past the end", 26, Qt::Key_Delete, Qt::NoModifier, start, 26},
        {"Backspace moves back", 6, Qt::Key_Backspace, Qt::NoModifier, start, 5},
        {"Left moves back", 6, Qt::Key_Left, Qt::NoModifier, start, 5},
        {"Backspace at the start stays", 0, Qt::Key_Backspace, Qt::NoModifier, start, 0},
    };
    Show();
    SatelliteCreationEpochCtrl* epoch = Dialog()->EpochField();
    ASSERT_NE(epoch, nullptr);
    epoch->setFocus();
    for (const EpochKeyCase& c : cases) {
        epoch->setText(QString::fromLatin1(start));
        // Has to follow setText, which moves the caret to the end.
        epoch->setCursorPosition(c.caret);
        QTest::keyClick(epoch, c.key, c.modifiers);
        EXPECT_EQ(epoch->text(), QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(epoch->cursorPosition(), c.caretAfter) << c.what;
    }
    // A digit over a selection types at its start.
    epoch->setText(QString::fromLatin1(start));
    // Selects "4:0", from the hour's second digit into the minutes. An ordinary line edit would
    // delete these three characters; here only the one at position 12 is overwritten, and 14
    // becomes 11.
    epoch->setSelection(12, 3);
    QTest::keyClick(epoch, Qt::Key_1);
    EXPECT_EQ(epoch->text(), QStringLiteral("2024-03-05T11:07:09.000000"));
    // Tab goes on to the next control.
    QTest::keyClick(epoch, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), epoch);
}

// Most of these attempts have no expected outcome of their own: they must return, and whatever
// they created is examined at the end. Only the pasted number and the bad payloads have a fixed
// result.
TEST_F(SatelliteCreationDialog, BadInputNeverCrashesNorCreatesAnUnusableSatellite)
{
    defaults_ = Dialog()->Form();
    Show();
    const QString huge(10000, QLatin1Char('9'));
    const QString control = QStringLiteral("A\x01\x02\t\nB");
    // The length is given so that exactly these five bytes are decoded. They are not valid UTF-8,
    // and the decoder puts replacement characters where it cannot read them.
    const QString broken = QString::fromUtf8(QByteArray("\xff\xfe\xc3(X", 5));
    for (int i = 0; i < kSatelliteCreationFieldCount; ++i) {
        for (const QString& text : {huge, control, broken, QString(10000, QLatin1Char('x'))}) {
            Named("BAD");
            // Set before the bad text, so that when the loop reaches the number field itself the
            // bad text wins. In the other rounds a creation lands on 60, which is looked up below.
            Set(F::Number, QStringLiteral("60"));
            Set(static_cast<F>(i), text);
            Dialog()->CreateSatellite();
            apptest::DrainEvents();
        }
    }
    // Pasted as text into the focused field.
    QGuiApplication::clipboard()->setText(broken + control);
    Named("");
    QTest::keyClick(FieldOf(F::Name), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(FieldOf(F::Number), Qt::Key_V, Qt::ControlModifier);
    // The pasted text contains no digit, so the default 1 stays, and the creation that follows is
    // tried under that number.
    EXPECT_EQ(FieldOf(F::Number)->text(), QStringLiteral("1")) << "digits only";
    Dialog()->CreateSatellite();

    // Truncated and damaged payloads fill nothing.
    Named("UNCHANGED");
    ClipboardData truncated;
    // Put in directly as raw bytes, because the engine's writers, used for the payload of the
    // missing satellite below, would produce a well-formed one.
    ASSERT_TRUE(truncated.Put(ClipboardFormat::SatelliteInstance, {0x01, 0x02, 0x03}));
    EXPECT_FALSE(Dialog()->FillFromData(truncated));
    ClipboardData damaged;
    ASSERT_TRUE(damaged.Put(ClipboardFormat::Satellite, {'a', 0, ',', 0, 0xFF}));
    EXPECT_FALSE(Dialog()->FillFromData(damaged));
    ClipboardData missing;
    // Well formed and within the allowed range of numbers, but the catalogue has no such
    // satellite, so there is nothing to fill the form from.
    ASSERT_TRUE(PutSatelliteTextOnDataSource(missing, "4000000"));
    EXPECT_FALSE(Dialog()->FillFromData(missing));
    EXPECT_EQ(FieldOf(F::Name)->text(), QStringLiteral("UNCHANGED"));

    // Whatever was made is a user-made satellite the catalogue's reader keeps.
    for (uint32_t number : {60u, 1u}) {
        // Either number may be absent, since all attempts under it may have been refused. The rule
        // applies to what exists: it is marked as user-made, and its elements pass the usability
        // check.
        if (Satellite* made = Find(number)) {
            EXPECT_TRUE(made->IsUserDefined()) << number;
            std::string reason;
            EXPECT_TRUE(IsUsableElementSet(made->GetElements(), &reason)) << number << ": " << reason;
        }
    }
}

} // namespace
