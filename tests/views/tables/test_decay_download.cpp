// The decays view's downloads against a local Space-Track service: whose
// credentials are sent, when a download happens (forced, or the credentials
// changed), refusals reported at once when the credentials changed, a
// cancelled download that ends at once without a report, bad replies that
// list nothing for their lines, and the refresh period's limits.

#include "model/astro/TimeHelpers.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/tables/DecayDownload.h"
#include "views/tables/DecayRows.h"

#include "support/decay_space_track.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

namespace {

using namespace decaytest;
using Outcome = DecayDownloader::Outcome;

// Drives a DecayDownloader against a fake service and checks the returned outcome, the logins and
// requests the fake has counted, and the refusals in a captured log. The fixture's tests each
// build their own downloader on its catalogue, so no remembered credentials pass from one test to
// the next. Where a query is left hanging, the download runs in a second thread and the test waits
// for the query before cancelling. The reply test goes on through BuildDecayRows and
// FormatDecayCell, following reply lines to table cells, with dates relative to now because
// listing depends on age.
SystemTime UtcNow()
{
    SystemTime now;
    return JulianDateToSystemTime(now, CurrentJulianDate());
}

// "YYYY-MM-DD hh:mm:ss" of now plus days.
std::string DaysFromNow(double days)
{
    // With a four-digit year the text is 19 characters and a terminator, well inside the buffer.
    SystemTime time = UtcNow();
    AddDaysToSystemTime(time, days);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

// Members are destroyed in reverse order, so the log still captures while the service shuts down.
// A downloader that is a local of the test goes before the fixture, which keeps its catalogue
// pointer valid.
class DecayDownloadTest : public ::testing::Test {
protected:
    // Puts a satellite with plausible elements into the catalogue, so that a reply line with this
    // number has an object to attach to. The epoch text is set before UpdateEpochJulianDate, which
    // derives the Julian date from it.
    Satellite* Add(uint32_t number)
    {
        OrbitMeanElementsMessageNameId record;
        record.noradCatId = static_cast<int32_t>(number);
        record.objectName = "OBJECT " + std::to_string(number);
        record.epoch = "2024-06-01T00:00:00.000000";
        record.meanMotion = 15.0;
        record.eccentricity = 0.001;
        record.UpdateEpochJulianDate();
        record.valid = true;
        EXPECT_TRUE(catalog_.UpdateFromElements(record, true, true));
        // Starts as null because a failed EXPECT does not stop the function, and the pointer is
        // returned either way.
        Satellite* satellite = nullptr;
        EXPECT_TRUE(catalog_.Lookup(number, satellite));
        return satellite;
    }
    // Counts log lines, not occurrences, and covers everything captured since the fixture was
    // built. Tests therefore compare growing totals, such as 1, 1, 2, 3.
    int Reports() const
    {
        int count = 0;
        for (const std::string& line : log_->Lines())
            count += line.find(kRefusedText) != std::string::npos ? 1 : 0;
        return count;
    }

    gptest::ScopedCapture log_;
    SpaceTrackFake service_;
    SatelliteCatalog catalog_;
};

TEST_F(DecayDownloadTest, TheToolsLoginOrTheViewsOwnReachesTheServer)
{
    service_.SetToolLogin(kUser, kPassword);
    DecaySettings settings;
    EXPECT_EQ(CurrentCredentials(settings), (SpaceTrackCredentials{kUser, kPassword}));
    // With the flag off the view's own pair is used, although the tool's login is still set.
    settings.useUpdateToolLogin = false;
    settings.own = {"own@example.com", "own password"};
    EXPECT_EQ(CurrentCredentials(settings), settings.own);

    DecayDownloader downloader(&catalog_);
    // The own pair stays in the settings, so the flag alone decides which login goes out.
    settings.useUpdateToolLogin = true;
    EXPECT_EQ(downloader.Download(false, 100, CurrentCredentials(settings)), Outcome::Succeeded) << log_->Dump();
    EXPECT_EQ(service_.Logins(), (std::vector<std::string>{kUser}));
    EXPECT_EQ(service_.Passwords(), (std::vector<std::string>{kPassword}));
    EXPECT_EQ(service_.Requests(), 3u); // login, decay, TIP
    EXPECT_EQ(Reports(), 0);
}

TEST_F(DecayDownloadTest, OnlyForcedDownloadsOrChangedCredentialsLogIn)
{
    DecayDownloader downloader(&catalog_);
    const SpaceTrackCredentials good{kUser, kPassword};
    EXPECT_EQ(downloader.Download(false, 100, good), Outcome::Succeeded); // the first sees a change
    // Not forced and the same pair as before: the downloader returns without contacting the
    // service.
    EXPECT_EQ(downloader.Download(false, 100, good), Outcome::NotAttempted);
    EXPECT_EQ(service_.Logins().size(), 1u);
    EXPECT_EQ(downloader.Download(true, 100, good), Outcome::Succeeded);
    EXPECT_EQ(service_.Logins().size(), 2u);
    // Case counts; the user name first, then the password.
    EXPECT_EQ(downloader.Download(false, 100, {"OBSERVER@example.com", kPassword}), Outcome::Failed);
    // A failed attempt is remembered too, so a refused pair is not tried again unless forced.
    EXPECT_EQ(downloader.Download(false, 100, {"OBSERVER@example.com", kPassword}), Outcome::NotAttempted);
    EXPECT_EQ(downloader.Download(false, 100, {"OBSERVER@example.com", "other"}), Outcome::Failed);
    // The comparison is with the pair tried last, not with the last one that worked, so going back
    // to the good pair counts as a change.
    EXPECT_EQ(downloader.Download(false, 100, good), Outcome::Succeeded);
    // Two logins with the good pair, two refused ones and the return to the good pair make five;
    // the NotAttempted calls add none.
    EXPECT_EQ(service_.Logins().size(), 5u);
}

TEST_F(DecayDownloadTest, ARefusedLoginIsReportedAtOnceWhenTheCredentialsChangedElseThrottled)
{
    DecayDownloader downloader(&catalog_);
    EXPECT_EQ(downloader.Download(false, 100, {kUser, "wrong"}), Outcome::Failed);
    EXPECT_EQ(Reports(), 1);
    // The timer's retry with the same credentials waits for the throttle.
    EXPECT_EQ(downloader.Download(true, 100, {kUser, "wrong"}), Outcome::Failed);
    EXPECT_EQ(Reports(), 1);
    // A different wrong password is a change again, so its refusal is reported without waiting for
    // the throttle.
    EXPECT_EQ(downloader.Download(false, 100, {kUser, "wrong again"}), Outcome::Failed);
    EXPECT_EQ(Reports(), 2);
    // Empty credentials fail without a request, reported like a refusal.
    const size_t requests = service_.Requests();
    // The empty pair differs from the previous one, which is why this failure is reported at once
    // as well.
    EXPECT_EQ(downloader.Download(false, 100, {"", ""}), Outcome::Failed);
    EXPECT_EQ(service_.Requests(), requests);
    EXPECT_EQ(Reports(), 3);
    EXPECT_EQ(log_->SeverityOf(kRefusedText), static_cast<int>(MessageSeverity::Warning));
}

TEST_F(DecayDownloadTest, CancellingStopsARequestInFlightAtOnceWithoutAReport)
{
    // Must be set before the worker starts, or the query could be answered and the download would
    // succeed.
    service_.HangDecayQuery();
    DecayDownloader downloader(&catalog_);
    // Written by the worker and read only after join, so it needs no lock.
    Outcome outcome = Outcome::NotAttempted;
    std::thread worker([&] { outcome = downloader.Download(false, 100, {kUser, kPassword}); });
    service_.WaitForHungQuery(); // the request is in flight
    // Cancelling before the query had arrived would not show that a waiting request is
    // interrupted.
    downloader.Cancel();
    worker.join(); // the service never answers: only the cancel flag ends this
    EXPECT_EQ(outcome, Outcome::Failed);
    EXPECT_TRUE(downloader.IsCancelled());
    // The credentials were new, so a refusal would have been reported at once; a cancellation is
    // kept apart from that.
    EXPECT_EQ(Reports(), 0) << log_->Dump();
    // Nothing more is sent once cancelled.
    const size_t requests = service_.Requests();
    // Cancellation lasts: even a forced download fails before it sends a request.
    EXPECT_EQ(downloader.Download(true, 100, {kUser, kPassword}), Outcome::Failed);
    EXPECT_EQ(service_.Requests(), requests);
}

TEST_F(DecayDownloadTest, TheStopEventCancelsARequestInFlight)
{
    service_.HangDecayQuery();
    DecayDownloader downloader(&catalog_);
    // Manual reset keeps the event set after a wait has seen it, so later checks still find it.
    ViewEvent stop(ViewEvent::Reset::Manual, false);
    Outcome outcome = Outcome::NotAttempted;
    std::thread worker([&] { outcome = downloader.Download(false, 100, {kUser, kPassword}, &stop); });
    service_.WaitForHungQuery();
    stop.Set();
    worker.join();
    EXPECT_EQ(outcome, Outcome::Failed);
    // The event ends in the same state as a call to Cancel, not just in a failed request.
    EXPECT_TRUE(downloader.IsCancelled());
    EXPECT_EQ(Reports(), 0) << log_->Dump();
}

TEST_F(DecayDownloadTest, WithoutAnEnvironmentNothingIsSentOrReported)
{
    SetDecayDownloadEnvironment({});
    EXPECT_EQ(UpdateToolCredentials(), SpaceTrackCredentials{});
    EXPECT_EQ(DecayPasswordKeyPhrase(), DefaultPasswordKeyPhrase());
    DecayDownloader downloader(&catalog_);
    // Forced and with full credentials, so the failure comes from the empty environment alone.
    EXPECT_EQ(downloader.Download(true, 100, {kUser, kPassword}), Outcome::Failed);
    EXPECT_EQ(service_.Requests(), 0u);
    EXPECT_EQ(Reports(), 0);
    DecayDownloader noCatalog(nullptr);
    // Without a catalogue the call is accepted but leaves the downloader uncancelled.
    noCatalog.Cancel();
    EXPECT_FALSE(noCatalog.IsCancelled());
}

TEST_F(DecayDownloadTest, RepliesBecomeRowsAndBadLinesListNothing)
{
    // Number 99999 is left out on purpose: its reply line must find no satellite.
    for (uint32_t number : {101u, 102u, 103u, 104u, 105u, 106u, 107u, 108u, 109u, 110u})
        Add(number);
    // Against the span of 100 days, 3 days ago lies inside, 150 days ago outside, and the third
    // date is still to come.
    const std::string recent = DaysFromNow(-3);
    const std::string old = DaysFromNow(-150);
    const std::string soon = DaysFromNow(2);
    const std::string decay = kDecayHeader +
                              // a prediction and a recent decay: listed
                              "\"101\",\"" + recent + "\",\"" + soon + "\",\"3\"\n"
                              "\"102\",\"" + recent + "\",\"" + recent + "\",\"2\"\n"
                              // decayed long ago: not listed for 100 days
                              "\"103\",\"" + old + "\",\"" + old + "\",\"1\"\n"
                              // a first indication whatever its age
                              "\"104\",\"" + old + "\",\"" + soon + "\",\"4\"\n"
                              // missing fields, a bad date, an unknown number
                              "\"105\"\n"
                              "\"106\",\"" + recent + "\",\"2024-13-45 99:99:99\",\"3\"\n"
                              "\"99999\",\"" + recent + "\",\"" + soon + "\",\"3\"\n"
                              "\"107\",\"" + recent + "\",\"" + soon + "\",\"3\"\n"
                              "\"108\",\"" + recent + "\",\"" + soon + "\",\"3\"\n"
                              "\"110\",\"" + recent + "\",\"" + soon + "\",\"3\"\n";
    // The columns used below are the number, two dates, the window, the latitude and the
    // longitude. Satellite 110 has no line here and is still listed; 109 has a line only here and
    // is not.
    const std::string tip = kTipHeader +
                            // a huge window, a latitude beyond the pole
                            "\"107\",\"" + recent + "\",\"" + soon + "\",\"99999999\",\"10\",\"20\",\"0\"\n"
                            "\"108\",\"" + recent + "\",\"" + soon + "\",\"30\",\"95.5\",\"20\",\"0\"\n"
                            // a window, a position, and a non-UTF-8 byte in the reply
                            "\"101\",\"" + recent + "\",\"" + soon + "\",\"45\",\"-12.5\",\"150.25\",\"0\"\n"
                            "\"109\",\"\xE9t\xE9\",\"\",\"\",\"\",\"\",\"\"\n";
    service_.SetReplies(decay, tip);
    DecayDownloader downloader(&catalog_);
    // Bad lines do not make the download fail; they show up only when the rows are built.
    ASSERT_EQ(downloader.Download(false, 100, {kUser, kPassword}), Outcome::Succeeded) << log_->Dump();

    std::vector<DecayRejection> rejected;
    const auto rows = BuildDecayRows(catalog_, 100, UtcNow(), &rejected);
    std::vector<uint32_t> listed;
    for (const auto& entry : rows->entries)
        listed.push_back(entry.row.number);
    // 103 is too old, 105 has no usable record, and 109 has no decay line. These are dropped
    // silently, unlike the refused ones below.
    EXPECT_EQ(listed, (std::vector<uint32_t>{101, 102, 104, 110}));
    std::vector<uint32_t> refused;
    for (const DecayRejection& rejection : rejected)
        refused.push_back(rejection.number);
    // 106 is refused for its date, 107 for its window and 108 for its latitude.
    EXPECT_EQ(refused, (std::vector<uint32_t>{106, 107, 108}));
    EXPECT_TRUE(log_->HasLine("UTF-8")) << log_->Dump();

    const DecayRow& prediction = rows->entries[0].row;
    EXPECT_EQ(FormatDecayCell(prediction, kDecayColumnMessage), "Decay prediction");
    EXPECT_EQ(FormatDecayCell(prediction, kDecayColumnWindow), "45");
    // The sign becomes the letter and the fraction becomes minutes: -12.5 gives 12 degrees and 0.5
    // * 60 = 30 minutes south. The literal is split because a hex escape would otherwise swallow
    // the digits after it.
    EXPECT_EQ(FormatDecayCell(prediction, kDecayColumnLatitude), "12\xC2\xB0" "30' S");
    EXPECT_EQ(FormatDecayCell(prediction, kDecayColumnLongitude), "150\xC2\xB0" "15' E");
    EXPECT_EQ(FormatDecayCell(rows->entries[1].row, kDecayColumnMessage), "Decayed");
    EXPECT_EQ(FormatDecayCell(rows->entries[2].row, kDecayColumnMessage), "First indication");
}

TEST(DecayPeriod, TheRefreshPeriodStaysWithinOneToNinetyNineHours)
{
    // The last value does not fit a 32-bit int. It has to be limited before it is narrowed, since
    // wrapped to -294967296 it would give 1 instead of 99.
    const std::pair<long long, int> cases[] = {
        {0, 1}, {-5, 1}, {1, 1}, {50, 50}, {99, 99}, {100, 99}, {100000, 99}, {4000000000LL, 99},
    };
    for (const auto& [stored, want] : cases)
        EXPECT_EQ(ClampUpdatePeriodHours(stored), want) << stored;
    DecaySettings settings;
    settings.updatePeriodHours = 99;
    // 99 * 3600000 = 356400000, so the longest period still fits a signed 32-bit millisecond
    // count.
    EXPECT_EQ(settings.UpdatePeriodMilliseconds(), 356400000);
    EXPECT_EQ(DecaySettings{}.numDays, 100);
    EXPECT_TRUE(DecaySettings{}.useUpdateToolLogin);
}

} // namespace
