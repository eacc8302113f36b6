// The "Space Weather" dialog in the running program and on its own over a
// profile in memory: the rows, the period and its timer, the Apply button's
// enabling, the settings' round trip, and the alerts downloaded from the
// local service and reported once with the space-weather severity, under a
// test clock.

#include "space_weather_fake.h"

#include "app/frame/InstalledTools.h"
#include "space_weather_test_data.h"
#include "model/core/Notifications.h"
#include "ui/CommandIds.h"
#include "views/spaceweather/SpaceWeatherDlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace swtest;
using namespace spaceweather;
using namespace swdata;

// The serial, headline and validity times sit inside the message text, one to a line, with CR LF
// written as JSON escapes. The tests count on serial 1234 and on the 16:54 issue time, which is 1
// h 6 min before the fixture's clock.
const std::string kAltk04Product =
    "[{\"product_id\":\"K04A\",\"issue_datetime\":\"2024-05-10 16:54:00.000\",\"message\":\"Space Weather Message "
    "Code: ALTK04\\r\\nSerial Number: 1234\\r\\nIssue Time: 2024 May 10 1654 UTC\\r\\n\\r\\nALERT: Geomagnetic "
    "K-index of 4\\r\\nThreshold Reached: 2024 May 10 1651 UTC\\r\\nValid From: 2024 May 10 1700 UTC\\r\\nValid To: "
    "2024 May 11 0300 UTC\\r\\n\"}]";

class SpaceWeatherDialogTest : public ProgramFixture {
protected:
    // Writes the settings before it constructs the dialog, which starts from them. Ticks are only
    // added: a code left at 1 in settings_ by an earlier dialog stays on, so a later Make without
    // codes still finds it.
    std::unique_ptr<SpaceWeatherDlg> Make(int periodMinutes, std::initializer_list<const char*> ticked = {})
    {
        settings_.WriteInt(kProfileSection, "UPDATE_PERIOD", periodMinutes);
        for (const char* code : ticked)
            settings_.WriteInt(kProfileSection, std::string("ALERT_") + code, 1);
        SpaceWeatherDlg::Services services;
        // The lambda reads now_ at each call, so a test can move the clock under a living dialog.
        // It holds this, so a dialog must not outlive the fixture.
        services.now = [this] { return now_.load(); };
        return std::make_unique<SpaceWeatherDlg>(settings_, std::move(services));
    }
    static void Finish(SpaceWeatherDlg& dialog)
    {
        // Waiting for the download to end is not enough: events still queued at that moment are
        // run by the Drain that follows, before the caller checks anything.
        EXPECT_TRUE(PumpUntil([&] { return !dialog.IsDownloading(); }));
        Drain();
    }

    // Kept apart from noaa_.profile, which the program's own dialog uses, so the two dialogs do
    // not share a period or ticks.
    MemoryProfileStore settings_;
    std::atomic<int64_t> now_{Seconds(2024, 5, 10, 18, 0)};
};

TEST_F(SpaceWeatherDialogTest, TheFrameMakesItHiddenAndToolsShowsIt)
{
    QWidget* window = ToolWindow(*frame_, command_id::kSpaceWeather);
    auto* dialog = qobject_cast<SpaceWeatherDlg*>(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Space Weather"));
    ASSERT_TRUE(frame_->ExecuteCommand(command_id::kSpaceWeather));
    Drain();
    EXPECT_TRUE(dialog->isVisible());
    // The row numbers used below depend on this order: row 14 is ALTK04 here, and row 0 turns out
    // to be ALTXMF in the Apply test.
    ASSERT_EQ(dialog->List()->count(), 39);
    EXPECT_EQ(dialog->List()->item(14)->text(), QStringLiteral("ALTK04 [Alert]: Geomagnetic K-index of 4"));
    EXPECT_EQ(dialog->PeriodEdit()->maxLength(), 4);
    // The program's dialog reads noaa_.profile, where no update period was written. The other
    // tests can therefore count requests from 1 as their own dialog's.
    EXPECT_EQ(noaa_.AlertsRequests(), 0) << "period 0: no checks";
}

TEST_F(SpaceWeatherDialogTest, PeriodTimerAndDownloads)
{
    auto idle = Make(0);
    Drain();
    EXPECT_FALSE(idle->CheckTimer().isActive());
    EXPECT_EQ(idle->Downloads(), 0);

    idle->PeriodEdit()->setText(QStringLiteral("5"));
    ASSERT_TRUE(idle->Apply());
    EXPECT_TRUE(idle->CheckTimer().isActive());
    // The interval is in milliseconds: 5 min * 60 * 1000 = 300000.
    EXPECT_EQ(idle->CheckTimer().interval(), 300000);
    Drain();
    // Checked after Drain, so a download that Apply had merely queued would show in the count too.
    EXPECT_EQ(idle->Downloads(), 0) << "Apply arms the timer without an immediate download";
    EXPECT_EQ(settings_.GetInt(kProfileSection, "UPDATE_PERIOD", -1), 5);

    // This dialog stays alive to the end of the test. With its timer off, the single request
    // awaited below can only come from the second one.
    idle->PeriodEdit()->setText(QStringLiteral("0"));
    ASSERT_TRUE(idle->Apply());
    EXPECT_FALSE(idle->CheckTimer().isActive());

    auto eager = Make(2);
    EXPECT_TRUE(eager->CheckTimer().isActive());
    EXPECT_EQ(eager->CheckTimer().interval(), 120000);
    // Counted at the server, so it shows that a request really arrived, long before the two-minute
    // timer could fire.
    ASSERT_TRUE(PumpUntil([&] { return noaa_.AlertsRequests() == 1; })) << "made with a period: at once";
    Finish(*eager);
    const std::vector<FakeRequest> requests = noaa_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "/products/alerts.json");
}

TEST_F(SpaceWeatherDialogTest, ApplyIsEnabledByEditsNotByAllOrNone)
{
    auto dialog = Make(0, {"ALTK04"});
    dialog->show();
    Drain();
    QPushButton* apply = dialog->ApplyButton();
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(dialog->List()->item(14)->checkState(), Qt::Checked);

    // The buttons carry their numeric id as object name, which is how findChild gets them. All and
    // None change every row yet leave Apply disabled, so their result is stored only once some
    // other edit enables it.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(SpaceWeatherDlg::kAllId)), Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());
    for (int row = 0; row < dialog->List()->count(); ++row)
        EXPECT_EQ(dialog->List()->item(row)->checkState(), Qt::Checked);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(SpaceWeatherDlg::kNoneId)), Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(dialog->List()->item(14)->checkState(), Qt::Unchecked);

    // A tick by the keyboard.
    dialog->List()->setFocus();
    // Space toggles the current row, so row 0 has to be made current before the key is sent.
    dialog->List()->setCurrentRow(0);
    QTest::keyClick(dialog->List(), Qt::Key_Space);
    EXPECT_EQ(dialog->List()->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(apply->isEnabled());
    // Apply stores the whole list and not just the last edit: ALTXMF from the key press goes on,
    // and ALTK04, unticked earlier by None, goes off.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(dialog->IsAlertEnabled("ALTXMF"));
    EXPECT_FALSE(dialog->IsAlertEnabled("ALTK04"));

    dialog->PeriodEdit()->selectAll();
    // Typed over the selected text: 7 is taken, x dropped, then 1, 2 and 3 fill the four places
    // and 4 and 5 find no room.
    QTest::keyClicks(dialog->PeriodEdit(), QStringLiteral("7x12345"));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(dialog->PeriodEdit()->text(), QStringLiteral("7123")) << "digits only, four at most";

    // OK applies and hides; the settings come back in a new dialog.
    dialog->PeriodEdit()->setText(QStringLiteral("3"));
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    // The dialog is destroyed first, so what is read next can only come from the store.
    dialog.reset();
    // Each default is the opposite of the expected value (0 for 1, then 1 for 0), so a key that
    // was never written fails the check.
    EXPECT_EQ(settings_.GetInt(kProfileSection, "ALERT_ALTXMF", 0), 1);
    EXPECT_EQ(settings_.GetInt(kProfileSection, "ALERT_ALTK04", 1), 0);
    // No codes are passed, so the ticks seen below come from the settings saved above. The period
    // of 3 starts a download at once, hence the Finish before the test goes on.
    auto again = Make(3);
    EXPECT_EQ(again->PeriodEdit()->text(), QStringLiteral("3"));
    EXPECT_EQ(again->List()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(again->List()->item(14)->checkState(), Qt::Unchecked);
    Finish(*again);

    // An empty period is refused and changes nothing.
    again->PeriodEdit()->setText(QString());
    // Apply reports the refusal by returning false, and the period in force stays at 3.
    EXPECT_FALSE(again->Apply());
    EXPECT_EQ(again->CheckPeriodMinutes(), 3);
}

TEST_F(SpaceWeatherDialogTest, AlertsAreReportedOnceWithTheSpaceWeatherSeverity)
{
    // The reply and the capture must be in place before Make, because a dialog made with a period
    // downloads straight away.
    noaa_.SetAlerts({200, kAltk04Product, false});
    gptest::ScopedCapture capture;
    auto dialog = Make(1, {"ALTK04"});
    ASSERT_TRUE(PumpUntil([&] { return capture->Logs().size() == 1; })) << capture->Dump();
    Finish(*dialog);
    const Notification line = capture->Logs().front();
    // The line is put together from code, serial, issue time, headline and validity span. The
    // threshold line of the message does not appear in it.
    EXPECT_EQ(line.text, "ALTK04 [1234] [" + Shown(Seconds(2024, 5, 10, 16, 54)) +
                             " UTC] ALERT: Geomagnetic K-index of 4 [" + Shown(Seconds(2024, 5, 10, 17, 0)) + " -- " +
                             Shown(Seconds(2024, 5, 11, 3, 0)) + " UTC]");
    EXPECT_EQ(line.lParam, static_cast<int64_t>(MessageSeverity::SpaceWeather));

    // Called directly in place of waiting a minute for the timer. The service still sends the same
    // product, so the message arrives a second time.
    dialog->OnCheckTimer();
    ASSERT_TRUE(PumpUntil([&] { return noaa_.AlertsRequests() == 2; }));
    Finish(*dialog);
    EXPECT_EQ(capture->Logs().size(), 1u) << "not again from the next product";

    // A day later the message is too old for a fresh dialog.
    now_ = Seconds(2024, 5, 11, 17, 54);
    // The clock now stands 25 hours after the 16:54 issue time. This dialog has reported nothing
    // itself and ALTK04 is still ticked in settings_, so the message's age is what keeps it
    // silent.
    auto late = Make(1);
    ASSERT_TRUE(PumpUntil([&] { return noaa_.AlertsRequests() == 3; }));
    Finish(*late);
    EXPECT_EQ(capture->Logs().size(), 1u);
}

TEST_F(SpaceWeatherDialogTest, AMessageHoldingANulIsRefusedTheOthersReported)
{
    // Regression: the reader stopped at a raw NUL, so the messages after it
    // were never reported, and a headline with a NUL written "\u0000" was
    // reported cut there.
    const auto element = [](const std::string& code, const std::string& serial, const std::string& headline) {
        // The doubled backslashes reach the service as JSON escapes and become line ends only when
        // the product is parsed. Code, serial and headline go in unescaped, so a caller can place
        // a raw NUL or an escaped one.
        return "{\"issue_datetime\":\"2024-05-10 16:54:00.000\",\"message\":\"Space Weather Message Code: " + code +
               "\\r\\nSerial Number: " + serial + "\\r\\nIssue Time: 2024 May 10 1654 UTC\\r\\n\\r\\n" + headline +
               "\\r\\n\"}";
    };
    // Refused and good messages alternate: ALTK07 has an escaped NUL, ALTK05 a raw one in its
    // serial. That serial needs the explicit length 3, since a C string would end at the NUL, and
    // the split literal, since \02 would be read as one octal escape.
    noaa_.SetAlerts({200,
                     "[" + element("ALTK07", "4", "ALERT: K\\u00007 cut") + "," + element("ALTK04", "1", "ALERT: K4") +
                         "," + element("ALTK05", std::string("2\0" "2", 3), "ALERT: K5") + "," +
                         element("ALTK06", "3", "ALERT: K6") + "]",
                     false});
    gptest::ScopedCapture capture;
    auto dialog = Make(1, {"ALTK04", "ALTK05", "ALTK06", "ALTK07"});
    // Waits for at least four but asserts exactly four after Finish, so a surplus report also
    // fails.
    ASSERT_TRUE(PumpUntil([&] { return capture->Logs().size() >= 4; })) << capture->Dump();
    Finish(*dialog);
    const std::vector<Notification> logs = capture->Logs();
    ASSERT_EQ(logs.size(), 4u) << capture->Dump();
    // The good messages come first, in product order, and the refusals follow in product order
    // too: ALTK04, ALTK06, then ALTK07, ALTK05.
    EXPECT_EQ(logs[0].text.rfind("ALTK04 [1] ", 0), 0u);
    EXPECT_EQ(logs[1].text.rfind("ALTK06 [3] ", 0), 0u);
    EXPECT_EQ(logs[1].lParam, static_cast<int64_t>(MessageSeverity::SpaceWeather));
    EXPECT_EQ(logs[2].text, "The message ALTK07 [4] in 'localhost/products/alerts.json' was refused: its line "
                            "'ALERT: K<NUL>7 cut' holds a NUL character.");
    EXPECT_EQ(logs[2].lParam, static_cast<int64_t>(MessageSeverity::Warning));
    EXPECT_EQ(logs[3].text, "The message ALTK05 [2<NUL>2] in 'localhost/products/alerts.json' was refused: its line "
                            "'Serial Number: 2<NUL>2' holds a NUL character.");

    dialog->OnCheckTimer();
    ASSERT_TRUE(PumpUntil([&] { return noaa_.AlertsRequests() == 2; }));
    Finish(*dialog);
    // Refusals are remembered like reports, so the same faulty message does not warn at every
    // tick.
    EXPECT_EQ(capture->Logs().size(), 4u) << "nothing again from the next product";
}

TEST_F(SpaceWeatherDialogTest, FailedChecksWarnAndTheNextTickTriesAgain)
{
    noaa_.SetAlerts({503, "busy", false});
    gptest::ScopedCapture capture;
    auto dialog = Make(1, {"ALTK04"});
    ASSERT_TRUE(PumpUntil([&] { return capture->Lines().size() == 1; }));
    Finish(*dialog);
    // The warning gives the status alone; the reply's body "busy" is not in it.
    EXPECT_EQ(capture->Lines()[0], "Failed to send request to NOAA Space Weather. [HTTP status 503]");
    noaa_.SetAlerts({200, kAltk04Product, false});
    // The same dialog goes on after the failure without a new Apply, and its next check reports
    // the message as new.
    dialog->OnCheckTimer();
    ASSERT_TRUE(PumpUntil([&] { return capture->Lines().size() == 2; }));
    EXPECT_EQ(capture->Lines()[1].rfind("ALTK04 [1234]", 0), 0u);
    Finish(*dialog);
}

} // namespace
