// An ISS-like pass from mid-latitude followed once a second through the real
// Rot2Prog plug-in, loaded by the host's loader, on a pseudo-terminal whose
// fake controller answers each status query with the last commanded angles.
// Each simulated second goes on once the controller has heard that second's
// status request (so its pointing, written before it, has arrived too): no
// pointing is ever replaced in the link, however loaded the machine, and the
// frames are exactly the logged commands. The rotor log: the header once, one
// line per command that reached the controller (in order, with its angles),
// "Reported" lines only when the reported position changes, and every TRACK
// or SLEW line agreeing with an independent computation
// (tests/python/rotor_log_oracle.py) within the deadband plus one second of
// motion.
#include "CommanderHarness.h"
#include "EnginePassInputs.h"
#include "PluginTestEnvironment.h"
#include "PseudoTerminal.h"
#include "Rot2ProgProgId.h"
#include "satellite_test_support.h"
#include "TestPaths.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/rot2prog/Rot2ProgProtocol.h"
#include "tracking/CatalogueRotorPluginFactory.h"

#include "model/core/Formatting.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/objects/TrackableObject.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"
#include "tracking/PointingDecision.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 5;
enum Rot2ProgProperty { kComPort, kDegreesPerImpulse, kInterCommandDelay, kBaudRate };

// A status reply: the angles in tenths of a degree plus 3600, one pulse a degree.
Bytes Reply(int azimuthTenths, int elevationTenths)
{
    Bytes reply = {kRot2ProgStart};
    for (int tenths : {azimuthTenths, elevationTenths}) {
        const int n = tenths + 3600;
        for (int unit : {1000, 100, 10, 1})
            reply.push_back(static_cast<std::uint8_t>(n / unit % 10));
        reply.push_back(1);
    }
    reply.push_back(kRot2ProgEnd);
    return reply;
}

// The four ASCII digits of a command frame from `at` on.
int FrameValue(const Bytes& frame, size_t at)
{
    return (frame[at] - '0') * 1000 + (frame[at + 1] - '0') * 100 + (frame[at + 2] - '0') * 10 + (frame[at + 3] - '0');
}

// Writes the reported positions to the rotor log, as the view does.
class LoggingSink final : public TrackingSink {
public:
    void Report(MessageSeverity, const std::string& text) override
    {
        std::lock_guard lock(mutex);
        reports.push_back(text);
    }
    void PostAntennaText(const std::string& text) override
    {
        std::lock_guard lock(mutex);
        antennaTexts.push_back(text);
    }
    void LogReportedPosition(const ReportedPositionLine& line) override
    {
        if (writer)
            writer->WriteLine(setting, RotorLogReportedFields(line));
    }
    void CancelTrackingOff() override {}
    void SetRecalculation() override {}

    RotorLogWriter* writer = nullptr;
    std::string setting;
    std::vector<std::string> Reports()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::string AntennaText()
    {
        std::lock_guard lock(mutex);
        return antennaTexts.empty() ? std::string() : antennaTexts.back();
    }

    std::mutex mutex;
    std::vector<std::string> reports;
    std::vector<std::string> antennaTexts;
};

// How the controller answers a status frame.
enum class Answering {
    Answers,  // its position
    Silent,   // nothing, though it hears every frame
    Garbage,  // bytes that read as no reply (a wrong rate, a broken line)
};

// The controller: takes frames, keeps the last commanded angles and answers
// status frames with them.
class FakeController {
public:
    explicit FakeController(PseudoTerminal& pty) : pty_(pty), thread_([this] { Run(); }) {}
    ~FakeController()
    {
        stop_ = true;
        thread_.join();
    }
    void SetAnswering(Answering answering) { answering_ = answering; }
    // Every set frame, in order.
    std::vector<Bytes> SetFrames()
    {
        std::lock_guard lock(mutex_);
        return setFrames_;
    }
    // False when fewer than `count` status frames came within `limit` (a
    // bound for a stuck link, not a pace).
    bool WaitForStatusFrames(size_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return heard_.wait_for(lock, limit, [&] { return statusFrames_ >= count; });
    }
    bool WaitForSetFrames(size_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return heard_.wait_for(lock, limit, [&] { return setFrames_.size() >= count; });
    }
    size_t StatusFrames()
    {
        std::lock_guard lock(mutex_);
        return statusFrames_;
    }
    // Frames that were not a set or a status frame, and bytes of a frame
    // not yet complete.
    size_t Malformed()
    {
        std::lock_guard lock(mutex_);
        return malformed_;
    }
    Bytes Pending()
    {
        std::lock_guard lock(mutex_);
        return buffer_;
    }

private:
    void Run()
    {
        while (!stop_) {
            // Frames may come split or several in one read.
            const Bytes read = pty_.Read(kRot2ProgCommandSize, 20ms);
            std::unique_lock lock(mutex_);
            buffer_.insert(buffer_.end(), read.begin(), read.end());
            while (buffer_.size() >= kRot2ProgCommandSize) {
                const Bytes frame(buffer_.begin(), buffer_.begin() + kRot2ProgCommandSize);
                buffer_.erase(buffer_.begin(), buffer_.begin() + kRot2ProgCommandSize);
                if (frame.front() != kRot2ProgStart || frame.back() != kRot2ProgEnd) {
                    ++malformed_;
                } else if (frame[11] == kRot2ProgSetCommand) {
                    azimuth_ = FrameValue(frame, 1) / std::max<int>(frame[5], 1) - 360;
                    elevation_ = FrameValue(frame, 6) / std::max<int>(frame[10], 1) - 360;
                    setFrames_.push_back(frame);
                    heard_.notify_all();
                } else if (frame[11] == kRot2ProgStatusCommand) {
                    Bytes reply;
                    if (answering_ == Answering::Answers) {
                        reply = Reply(azimuth_ * 10, elevation_ * 10);
                    } else if (answering_ == Answering::Garbage) {
                        // A reply with a broken end byte, then line noise.
                        reply = Reply(azimuth_ * 10, elevation_ * 10);
                        reply.back() = 0x7F;
                        reply.insert(reply.end(), {0xFF, 0x13, 'A', '=', 0x00, 0x20});
                    }
                    lock.unlock();
                    // The reply goes out whole before the request counts as
                    // heard; a stalled device side never leaves half of one.
                    pty_.WriteWhole(reply, stop_);
                    lock.lock();
                    ++statusFrames_;
                    heard_.notify_all();
                } else {
                    ++malformed_;
                }
            }
        }
    }

    PseudoTerminal& pty_;
    std::atomic<bool> stop_{false};
    std::atomic<Answering> answering_{Answering::Answers};
    std::mutex mutex_;
    std::condition_variable heard_;
    Bytes buffer_;
    int azimuth_ = 0;
    int elevation_ = 0;
    std::vector<Bytes> setFrames_;
    size_t statusFrames_ = 0;
    size_t malformed_ = 0;
    std::thread thread_;
};

std::vector<std::vector<std::string>> ReadLog(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<std::vector<std::string>> rows;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << "CR LF line ends";
        std::vector<std::string> fields;
        SplitCsvLine(line.chopped(1).toStdString(), fields);
        rows.push_back(fields);
    }
    return rows;
}

bool IsCommand(const std::string& reason)
{
    return reason == "TRACK" || reason == "SLEW" || reason == "PREPOSITION" || reason == "PARK";
}

// A host whose commands and reported positions go to the rotor log file
// `logFile`, as the view's do, with the commander and the preposition
// throttle of one view named "North".
struct LoggedHost {
    LoggedHost(RotorPluginFactory& factory, const QString& logFile) : host(sink, factory)
    {
        settings.logToFile = 1;
        settings.logFileName = logFile.toStdString();
        settings.logWithoutOffsets = 0; // the log shows the angles sent
        sink.writer = &log;
        sink.setting = settings.logFileName;
        host.SetReportLogging(settings);
        commander.SetContext(settings, "North");
    }

    LoggingSink sink;
    RotorHost host;
    ManualClock clock;
    RotorLogWriter log{sink, clock};
    PointingCommander commander{host, log};
    PrepositionThrottle throttle{clock};
    TrackingSettings settings;
};

// One update of the view's worker: the decision and its commands, then the
// poll, under the tracking lock.
void DecideAndPoll(RotorHost& host, const TrackingSettings& settings, const PointingInputs& in,
                   PointingCommander& commander, PrepositionThrottle& throttle)
{
    std::lock_guard lock(host.TrackingLock());
    DecidePointing(settings, in, commander, throttle);
    host.PollRotorPosition();
}

// Runs `step` every `pause` of real time (the plug-in's retries and answer
// time run on it) until `done` holds, within `limit` for a stuck link.
bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds pause, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
        step();
        std::this_thread::sleep_for(pause);
    }
    return done();
}

// How often the host told the message log string `id` about the rotor `name`.
long CountReports(LoggingSink& sink, int id, const std::string& name)
{
    const std::vector<std::string> reports = sink.Reports();
    return std::count(reports.begin(), reports.end(), FormatStringId(id, name.c_str()));
}

// The program's catalogue and loader make the plug-in; COM5 is the pseudo-terminal.
class Rot2ProgPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        PluginLibrary library;
        std::string error;
        ASSERT_EQ(OpenPluginLibrary(RotorPluginFolder() + "/Rot2ProgDriver.so", library, error), S_OK) << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        ClosePluginLibrary(library);
        ASSERT_TRUE(pty_.Valid());
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation,
                           kCatalogueApplication);
        for (int n = 1; n <= 12; ++n)
            settings.setValue(QString("SerialPorts/COM%1").arg(n),
                              n == kPort ? QString::fromStdString(pty_.SlavePath())
                                         : QString("/nonexistent/skyvane-tty%1").arg(n));
        settings.sync();
        CLSID clsid{};
        ASSERT_EQ(factory_.ClsidFromProgId(kRot2ProgProgId, clsid), S_OK);
        clsid_ = clsid;
        std::string error2;
        ASSERT_EQ(factory_.Create(clsid, &rotor_, error2), S_OK) << error2;
        ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(kPort).Get()), S_OK);
        ASSERT_EQ(rotor_->SetProperty(kBaudRate, Variant::FromUI4(9600).Get()), S_OK);
        ASSERT_EQ(rotor_->SetProperty(kInterCommandDelay, Variant::FromI2(0).Get()), S_OK);
        ASSERT_EQ(rotor_->SetProperty(kDegreesPerImpulse, Variant::FromUI1(1).Get()), S_OK);
        BSTR message = nullptr;
        ASSERT_EQ(rotor_->Initiate(&message), S_OK);
        if (message)
            SysFreeString(message);
    }
    void TearDown() override
    {
        if (rotor_)
            rotor_->Release();
        PluginTestSettings::Instance().Clear();
    }

    // The satellite's first pass over the observer from the elements' epoch.
    static void FindPass(Satellite& satellite, const GeodeticPosition& observer, PassSummary& pass)
    {
        PassInformation info;
        ASSERT_TRUE(PassSearch(satellite).FindPassFrom(observer, satellite_test::kEpoch, info, false, {}));
        pass = PassSummaryFrom(info);
        ASSERT_TRUE(pass.valid);
    }

    CatalogueRotorPluginFactory factory_;
    PseudoTerminal pty_;
    IRotorControl* rotor_ = nullptr;
    CLSID clsid_{};
};

TEST_F(Rot2ProgPass, IssLikePassAgreesWithTheOracleAndLogsEveryCommand)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    FakeRotorFactory factory;
    LoggedHost logged(factory, folder.filePath("rotor.csv"));
    auto& [sink, host, clock, log, commander, throttle, settings] = logged;
    rotor_->AddRef();
    host.AttachRotorControl(rotor_, clsid_);

    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const GeodeticPosition observer = satellite_test::Observer(8.5, 47.4, 500.0);
    PassSummary pass;
    ASSERT_NO_FATAL_FAILURE(FindPass(*satellite, observer, pass));
    {
        FakeController controller(pty_);
        // The host's exact angles of each pointing that reached the controller.
        std::vector<std::pair<double, double>> sent;
        size_t steps = 0;
        const auto toUnix = [](double jd) { return static_cast<std::int64_t>(std::floor((jd - 2440587.5) * 86400)); };
        for (std::int64_t unix = toUnix(pass.aos) - 300; unix <= toUnix(pass.los) + 180; ++unix) {
            const double t = unix / 86400.0 + 2440587.5;
            clock.seconds += 1;
            clock.utc = unix;
            // One status request each second.
            DecideAndPoll(host, settings, EnginePassInputs(*satellite, observer, pass, {}, t), commander, throttle);
            ++steps;
            ASSERT_TRUE(controller.WaitForStatusFrames(steps, 60s))
                << "second " << steps << " never reached the controller";
            const size_t arrived = controller.SetFrames().size();
            ASSERT_LE(arrived, sent.size() + 1) << "more than one frame in second " << steps;
            if (arrived > sent.size())
                sent.emplace_back(host.Positions().commandedAzimuth.load(), host.Positions().commandedElevation.load());
        }
        const std::vector<Bytes> setFrames = controller.SetFrames();
        EXPECT_EQ(controller.StatusFrames(), steps) << "one status frame a second";
        EXPECT_EQ(controller.Malformed(), 0u);
        EXPECT_TRUE(controller.Pending().empty()) << Hex(controller.Pending());
        ASSERT_EQ(setFrames.size(), sent.size());
        std::vector<std::pair<int, int>> frames; // whole degrees, one pulse a degree
        for (const Bytes& frame : setFrames)
            frames.emplace_back(FrameValue(frame, 1) - 360, FrameValue(frame, 6) - 360);

        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        const QString path = folder.filePath(files.front());
        const auto rows = ReadLog(path);
        if (qEnvironmentVariableIsSet("SKYVANE_KEEP_ROTOR_LOG"))
            QFile::copy(path, qEnvironmentVariable("SKYVANE_KEEP_ROTOR_LOG"));
        ASSERT_FALSE(rows.empty());
        std::vector<std::string> header;
        SplitCsvLine(LoadStringText(IDS_TRACKING_ROTOR_LOG_HEADER), header);
        EXPECT_EQ(rows.front(), header);
        std::vector<std::vector<std::string>> commands;
        const std::vector<std::string>* lastReported = nullptr;
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto& row = rows[i];
            ASSERT_EQ(row.size(), 10u) << i;
            EXPECT_NE(row, header) << "the header once";
            if (IsCommand(row[5])) {
                EXPECT_EQ(row[6], row[5] == "PARK" ? "" : "25544") << i;
                EXPECT_EQ(row[7], "North");
                commands.push_back(row);
            } else {
                ASSERT_EQ(row[5], "Reported") << i;
                if (lastReported) {
                    EXPECT_FALSE((*lastReported)[3] == row[3] && (*lastReported)[4] == row[4])
                        << "a Reported line without a change, line " << i;
                }
                lastReported = &row;
            }
        }
        // Every logged command reached the controller once, in the log's
        // order: the frame carries the host's angles as sent, and the line
        // shows them.
        ASSERT_EQ(setFrames.size(), commands.size()) << "a command lost, or sent twice";
        for (size_t i = 0; i < commands.size(); ++i) {
            const auto [azimuth, elevation] = sent[i];
            Rot2ProgCommand expected{};
            ASSERT_TRUE(EncodeRot2ProgSetFrame(azimuth, elevation, 1, 1, expected)) << i;
            EXPECT_EQ(Hex(setFrames[i]), Hex(Bytes(expected.begin(), expected.end()))) << "command " << i;
            const RotorLogFields shown = RotorLogCommandFields(azimuth, elevation, commands[i][5], "", "");
            EXPECT_EQ(commands[i][1], shown[0]) << "command " << i;
            EXPECT_EQ(commands[i][2], shown[1]) << "command " << i;
        }
        // The same in whole degrees from the log's text alone.
        const auto whole = [](const std::string& text) {
            return static_cast<int>(std::trunc(std::stod(text) + 360)) - 360;
        };
        ASSERT_FALSE(frames.empty());
        ASSERT_LE(frames.size(), commands.size());
        size_t matched = 0;
        for (const auto& command : commands)
            if (matched < frames.size() && frames[matched] == std::make_pair(whole(command[1]), whole(command[2])))
                ++matched;
        EXPECT_EQ(matched, frames.size()) << "a frame the log does not hold, or out of order";
        EXPECT_EQ(frames.back(), std::make_pair(whole(commands.back()[1]), whole(commands.back()[2])));
        EXPECT_GE(frames.size() + 5, commands.size()) << "most commands reach the controller";
        EXPECT_GT(commands.size(), 20u);
        EXPECT_EQ(commands.back()[5], "PARK");

        QProcess python;
        python.start("/usr/bin/python3",
                     {QString(SKYVANE_SOURCE_DIR) + "/tests/python/rotor_log_oracle.py", path,
                      QString(SKYVANE_TEST_DATA_DIR) + "/satellites/pass_cases.tle", "ISS-LIKE", "8.5", "47.4",
                      "500", QString::number(settings.azimuthDeadbandDegrees)});
        ASSERT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                        << python.readAllStandardError().toStdString();
    }
    host.AttachRotorControl(nullptr, GUID_NULL);
}

// The controller's cable is pulled during a pass and plugged in again: the
// port (a link standing for the adapter's /dev/serial/by-id name) first leads
// to one terminal, then, after a hang-up, to a new one. The host says once
// that the rotor does not answer, naming it and its port, on the antenna
// line too; the plug-in tries the port again as it is polled, with no change
// of settings and no Apply; pointings reach the new terminal and the host
// says that the rotor answers again.
TEST_F(Rot2ProgPass, AControllerUnpluggedMidPassIsSaidOnceAndComesBackByItself)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath("usb-rotor");
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty_.SlavePath()), link));
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation,
                           kCatalogueApplication);
        settings.setValue(QString("SerialPorts/COM%1").arg(kPort), link);
        settings.sync();
    }
    BSTR message = nullptr;
    ASSERT_EQ(rotor_->Initiate(&message), S_OK); // the port by its link
    if (message)
        SysFreeString(message);

    LoggingSink sink;
    RotorHost host(sink, factory_); // the catalogue names the plug-in
    ManualClock clock;
    RotorLogWriter log(sink, clock);
    PointingCommander commander(host, log);
    PrepositionThrottle throttle(clock);
    TrackingSettings settings;
    commander.SetContext(settings, "North");
    rotor_->AddRef();
    host.AttachRotorControl(rotor_, clsid_);
    EXPECT_EQ(sink.AntennaText(), LoadStringText(IDS_TRACKING_ANTENNA_NO_REPLY));

    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const GeodeticPosition observer = satellite_test::Observer(8.5, 47.4, 500.0);
    PassSummary pass;
    ASSERT_NO_FATAL_FAILURE(FindPass(*satellite, observer, pass));
    double t = pass.aos;
    const auto step = [&] {
        DecideAndPoll(host, settings, EnginePassInputs(*satellite, observer, pass, {}, t), commander, throttle);
    };
    // Updates at the same view time until `done` holds; the port's retries
    // run on real time, so the updates come every 20 ms within a bound.
    const auto stepUntil = [&](const std::function<bool()>& done) { return StepUntil(step, done, 20ms, 20s); };
    const std::string name = "SPID Rot2Prog on COM5 (" + link.toStdString() + ")";
    const auto count = [&](int id) { return CountReports(sink, id, name); };

    size_t before = 0;
    {
        FakeController controller(pty_);
        for (int second = 0; second < 20; ++second, t += 1.0 / 86400) {
            step();
            ASSERT_TRUE(controller.WaitForStatusFrames(static_cast<size_t>(second + 1), 60s));
        }
        // The controller's answers reach the plug-in on its reader thread,
        // which a loaded machine may not have run yet: polls go on until the
        // position they carry is shown.
        EXPECT_TRUE(stepUntil([&] { return sink.AntennaText().rfind("Antenna: El: ", 0) == 0; }))
            << sink.AntennaText();
        before = controller.SetFrames().size();
        EXPECT_GT(before, 0u);
        EXPECT_FALSE(host.RotorSilent());
    }

    pty_.CloseMaster(); // the cable is pulled
    ASSERT_TRUE(stepUntil([&] { return host.RotorSilent(); })) << "the hang-up is noticed";
    // Still silent some updates later: said once, not at every update.
    for (int i = 0; i < 5; ++i, t += 1.0 / 86400)
        step();
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_SILENT), 1) << ::testing::PrintToString(sink.Reports());
    EXPECT_EQ(sink.AntennaText(), FormatStringId(IDS_TRACKING_ANTENNA_SILENT, name.c_str()));
    EXPECT_TRUE(host.CommandedPositionStale()) << "where the antenna is, is not known";
    EXPECT_NE(host.Positions().commandedAzimuth.load(), kNoAntennaPosition) << "the last command, for the status";

    PseudoTerminal replugged; // the adapter comes back, as a new terminal behind the same name
    ASSERT_TRUE(replugged.Valid());
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QString::fromStdString(replugged.SlavePath()), link));
    {
        FakeController controller(replugged);
        ASSERT_TRUE(stepUntil([&] { return !host.RotorSilent() && !controller.SetFrames().empty(); }))
            << "no pointing reached the controller plugged in again";
        const size_t statusBefore = controller.StatusFrames();
        // Five seconds of the pass an update: the antenna leaves the deadband.
        for (int second = 1; second <= 10; ++second, t += 5.0 / 86400) {
            step();
            ASSERT_TRUE(controller.WaitForStatusFrames(statusBefore + static_cast<size_t>(second), 60s));
        }
        EXPECT_GE(controller.SetFrames().size(), 2u) << "tracking goes on";
        EXPECT_EQ(controller.Malformed(), 0u);
        // The last frame carries the host's last command: the current target.
        Rot2ProgCommand expected{};
        ASSERT_TRUE(EncodeRot2ProgSetFrame(host.Positions().commandedAzimuth.load(),
                                           host.Positions().commandedElevation.load(), 1, 1, expected));
        EXPECT_EQ(Hex(controller.SetFrames().back()), Hex(Bytes(expected.begin(), expected.end())));
    }
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_SILENT), 1);
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_ANSWERS), 1) << ::testing::PrintToString(sink.Reports());
    EXPECT_EQ(sink.AntennaText().rfind("Antenna: El: ", 0), 0u) << sink.AntennaText();
    host.AttachRotorControl(nullptr, GUID_NULL);
    EXPECT_EQ(sink.AntennaText(), LoadStringText(IDS_TRACKING_ANTENNA_NO_ROTOR));
}

// The controller stays connected but stops answering mid-pass: it goes
// quiet, or answers what cannot be read. Once no reply has come within the
// plug-in's answer time the host says once that the rotor does not answer,
// on the antenna line too, instead of showing the last position as current;
// the pointings sent meanwhile still reach the controller but are not
// logged as accepted. When it answers again the host says so and tracking
// goes on, logged again.
class Rot2ProgQuiet : public Rot2ProgPass, public ::testing::WithParamInterface<Answering> {};

TEST_P(Rot2ProgQuiet, AControllerThatStopsAnsweringMidPassIsSaidOnceAndComesBackByItself)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LoggedHost logged(factory_, folder.filePath("rotor.csv")); // the catalogue names the plug-in
    auto& [sink, host, clock, log, commander, throttle, settings] = logged;
    rotor_->AddRef();
    host.AttachRotorControl(rotor_, clsid_);

    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const GeodeticPosition observer = satellite_test::Observer(8.5, 47.4, 500.0);
    PassSummary pass;
    ASSERT_NO_FATAL_FAILURE(FindPass(*satellite, observer, pass));
    double t = pass.aos;
    const auto step = [&] {
        DecideAndPoll(host, settings, EnginePassInputs(*satellite, observer, pass, {}, t), commander, throttle);
        // A second of the pass an update, held before the end of the pass.
        t = std::min(t + 1.0 / 86400, pass.los - 60.0 / 86400);
    };
    const auto stepUntil = [&](const std::function<bool()>& done) { return StepUntil(step, done, 50ms, 60s); };
    const std::string name = "SPID Rot2Prog on COM5 (" + pty_.SlavePath() + ")";
    const auto count = [&](int id) { return CountReports(sink, id, name); };
    const auto loggedCommands = [&] {
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        if (files.isEmpty())
            return size_t{0};
        const auto rows = ReadLog(folder.filePath(files.front()));
        return static_cast<size_t>(
            std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row.size() > 5 && IsCommand(row[5]); }));
    };
    const auto showsPosition = [&] { return sink.AntennaText().rfind("Antenna: El: ", 0) == 0; };

    FakeController controller(pty_);
    ASSERT_TRUE(stepUntil(showsPosition)) << sink.AntennaText();
    EXPECT_FALSE(host.RotorSilent());
    const std::string lastPosition = sink.AntennaText();
    ASSERT_GT(loggedCommands(), 0u);

    controller.SetAnswering(GetParam());
    ASSERT_TRUE(stepUntil([&] { return host.RotorSilent(); })) << "the silence is noticed";
    EXPECT_EQ(sink.AntennaText(), FormatStringId(IDS_TRACKING_ANTENNA_SILENT, name.c_str()))
        << "not the last position (" << lastPosition << ") as if current";
    EXPECT_TRUE(host.CommandedPositionStale()) << "where the antenna is, is not known";
    const size_t loggedAtSilence = loggedCommands();
    const size_t framesAtSilence = controller.SetFrames().size();
    for (int i = 0; i < 20; ++i) {
        step();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_SILENT), 1) << "said once: " << ::testing::PrintToString(sink.Reports());
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_ANSWERS), 0);
    EXPECT_EQ(sink.AntennaText(), FormatStringId(IDS_TRACKING_ANTENNA_SILENT, name.c_str()));
    EXPECT_EQ(loggedCommands(), loggedAtSilence) << "no pointing logged as accepted while the rotor is silent";
    EXPECT_TRUE(controller.WaitForSetFrames(framesAtSilence + 1, 60s)) << "pointings still go out";

    controller.SetAnswering(Answering::Answers);
    ASSERT_TRUE(stepUntil([&] { return !host.RotorSilent() && showsPosition(); })) << sink.AntennaText();
    ASSERT_TRUE(stepUntil([&] { return loggedCommands() > loggedAtSilence; })) << "tracking is logged again";
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_SILENT), 1);
    EXPECT_EQ(count(IDS_TRACKING_ROTOR_ANSWERS), 1) << ::testing::PrintToString(sink.Reports());
    EXPECT_EQ(controller.Malformed(), 0u);
    host.AttachRotorControl(nullptr, GUID_NULL);
}

INSTANTIATE_TEST_SUITE_P(Answering, Rot2ProgQuiet, ::testing::Values(Answering::Silent, Answering::Garbage),
                         [](const ::testing::TestParamInfo<Answering>& info) {
                             return info.param == Answering::Silent ? std::string("Silent") : std::string("Garbage");
                         });

} // namespace
