// A document handed over by a second start of the program while the main
// window's save question is open is held, not opened: the question's Yes
// saves the document it asked about, to that document's own file. After
// Cancel it waits on while the change is unsaved, and opens once File >
// Save wrote the change to its own file; Yes and No end the program and
// refuse it (the second copy starts on its own once this one is gone). Driven as the
// program is: the real question (a message box, answered by a click), the
// hand-over through the profile's socket from a thread of its own, the end
// asked for by Ctrl+Q and through the end signal path. Pins the fault where
// Yes wrote the first document's views and change into the handed-over file.
// The same hold after a Yes whose save failed (until the document is saved,
// whatever is answered meanwhile), and while any modal dialog of the main
// window is open (File > Save As, a message box); a held hand-over brings
// the main window and what it waits on to the front.

#include "app/application/EndSignals.h"
#include "app/application/RunningCopy.h"
#include "app/application/SingleInstance.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/Workspace.h"
#include "model/core/Notifications.h"
#include "model/core/StringTable.h"
#include "ui/CommandIds.h"
#include "event_pump.h"
#include "frame_test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace handover_test {
namespace {

namespace fs = std::filesystem;
using apptest::DrainEvents;
using frametest::FrameFixture;
using frametest::KindView;
using frametest::Occurrences;
using frametest::ReadAll;
using frametest::TestView;
using frametest::WriteDocument;

constexpr const char* kHandedView = "HandedView";





// The warnings reported while `run` runs.
std::vector<std::string> CollectWarnings(const std::function<void()>& run)
{
    struct Sink final : NotificationSink {
        std::mutex mutex;
        std::vector<std::string> warnings;
        void Post(Notification notification) override
        {
            if (notification.lParam != static_cast<int64_t>(MessageSeverity::Warning) || notification.text.empty())
                return;
            std::lock_guard lock(mutex);
            warnings.push_back(notification.text);
        }
    };
    const std::shared_ptr<NotificationSink> before = AttachedNotificationSink();
    const auto sink = std::make_shared<Sink>();
    AttachNotificationSink(sink);
    run();
    AttachNotificationSink(before);
    std::lock_guard lock(sink->mutex);
    return sink->warnings;
}

enum class Ask { CtrlQ, EndSignalPath, RealSigterm };

class HandOverWhileAskingTest : public FrameFixture {
protected:
    static constexpr int kOwnViews = 3;
    static constexpr int kHandedViews = 2;

    void SetUp() override
    {
        FrameFixture::SetUp();
        ViewFactoryRegistry::Instance().Register("TestView", [](const pugi::xml_node*) {
            return Workspace::Current()->CreateViewFrame(new TestView(QStringLiteral("own")), false) != nullptr;
        });
        ViewFactoryRegistry::Instance().Register(kHandedView, [this](const pugi::xml_node*) {
            ++handedMade_;
            return Workspace::Current()->CreateViewFrame(new KindView(kHandedView), false) != nullptr;
        });
        socket_ = InstanceSocketPath(QString::fromStdString((folders_.Root() / "Skyvane.conf").string()));
    }

    // The user's end of the program, on the active frame.
    void PressCtrlQ()
    {
        frame_->activateWindow();
        QApplication::setActiveWindow(frame_.get());
        QTest::keyClick(frame_.get(), Qt::Key_Q, Qt::ControlModifier);
    }
    void PressCtrlS()
    {
        frame_->activateWindow();
        QApplication::setActiveWindow(frame_.get());
        QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
    }
    // A frame on document `a`, changed, and the running copy's side of the
    // profile's socket with it.
    void StartOn(const fs::path& a)
    {
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->show();
        ASSERT_TRUE(frame_->OpenDocument(QString::fromStdString(a.string())));
        app_->SetModified();
        handedMade_ = 0;
    }
    // The running copy of the frame on the profile's socket; `quits` counts
    // the ends it asks for.
    struct ServedCopy {
        int quits = 0;
        RunningCopy copy{[this] { ++quits; }};
        InstanceServer server{[this](const QStringList& arguments) { copy.HandOver(arguments); }};
    };
    bool Serve(ServedCopy& served)
    {
        if (!served.server.Listen(socket_))
            return false;
        served.copy.AttachServer(&served.server);
        served.copy.Started(*frame_);
        return true;
    }
    // The second copy, started on `b`, from a thread of its own.
    std::future<HandOverResult> HandOverFromSecondCopy(const fs::path& b, std::atomic<bool>& told)
    {
        const QStringList arguments{QStringLiteral("-nosplash"), QString::fromStdString(b.string())};
        const QString socket = socket_;
        return std::async(std::launch::async, [socket, arguments, &told] {
            return HandToRunningCopy(socket, arguments, 10000, [&told] { told = true; });
        });
    }
    void TearDown() override
    {
        ViewFactoryRegistry::Instance().Unregister(kHandedView);
        ViewFactoryRegistry::Instance().Unregister("TestView");
        FrameFixture::TearDown();
    }

    struct Outcome {
        bool questionShown = false;
        bool heldBeforeAnswer = false;   // the server held the hand-over while the question was open
        int handedMadeWhileAsking = -1;  // views of the handed document made before the answer
        bool heldAfterCancel = false;    // still held after Cancel, the change unsaved
        int handedMadeBeforeSave = -1;   // views of it made after Cancel, before File > Save
        bool secondCopyToldToWait = false;
        HandOverResult result = HandOverResult::NoAnswer;
        int quits = 0;
    };

    // Document A open and changed, B handed over while the question is
    // open, the question answered with `answer`; after Cancel, a while
    // later, File > Save (Ctrl+S).
    Outcome Run(Ask how, QMessageBox::StandardButton answer, const fs::path& a, const fs::path& b)
    {
        Outcome outcome;
        frame_ = std::make_unique<CMainFrame>(*app_);
        EXPECT_TRUE(frame_->LoadFrame());
        frame_->show();
        EXPECT_TRUE(frame_->OpenDocument(QString::fromStdString(a.string())));
        EXPECT_FALSE(app_->IsModified());
        app_->SetModified(); // a change of the user's
        handedMade_ = 0;

        RunningCopy copy([&outcome] { ++outcome.quits; });
        InstanceServer server([&copy](const QStringList& arguments) { copy.HandOver(arguments); });
        EXPECT_TRUE(server.Listen(socket_));
        copy.AttachServer(&server);
        copy.Started(*frame_);
        endRequested_ = [&copy](int count) { copy.EndRequested(count); };

        std::atomic<bool> told{false};
        std::future<HandOverResult> handed;
        bool answered = false;
        int turnsAfterTaken = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || answered)
                return;
            outcome.questionShown = true;
            if (!handed.valid()) {
                // The second copy, started on B while the question is open.
                const QStringList arguments{QStringLiteral("-nosplash"), QString::fromStdString(b.string())};
                const QString socket = socket_;
                handed = std::async(std::launch::async, [socket, arguments, &told] {
                    return HandToRunningCopy(socket, arguments, 10000, [&told] { told = true; });
                });
                return;
            }
            // Held, or (the fault) taken at once: then a few turns more, in
            // which the taken document would open behind the question.
            const bool held = server.HeldCount() >= 1 && told;
            const bool taken = handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (!held && !(taken && ++turnsAfterTaken > 20))
                return;
            outcome.heldBeforeAnswer = held;
            outcome.handedMadeWhileAsking = handedMade_;
            answered = true;
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        poll.start();

        switch (how) {
        case Ask::CtrlQ:
            PressCtrlQ();
            break;
        case Ask::EndSignalPath: copy.EndRequested(1); break;
        case Ask::RealSigterm:
            ::raise(SIGTERM);
            // The catcher hands the signal to the event loop.
            apptest::PumpUntil([&] { return answered && !frame_->isVisible(); }, 5000);
            break;
        }
        poll.stop();
        if (answered && answer == QMessageBox::Cancel) {
            // What a held document would do it does in these turns.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            apptest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
            outcome.heldAfterCancel =
                server.HeldCount() >= 1 && handed.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
            outcome.handedMadeBeforeSave = handedMade_;
            DrainEvents(); // Save's state follows the modified flag
            PressCtrlS();
        }
        if (handed.valid()) {
            apptest::PumpUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
            outcome.result = handed.get();
        }
        // A document taken is opened from the event loop.
        DrainEvents();
        outcome.secondCopyToldToWait = told;
        endRequested_ = {};
        // The copy goes now; the frame may stay a while.
        frame_->SetCloseWatcher({});
        frame_->SetEndHandler({});
        return outcome;
    }

    // What the end signal catcher of this process calls.
    static std::function<void(int)> endRequested_;

    QString socket_;
    int handedMade_ = 0;
};

std::function<void(int)> HandOverWhileAskingTest::endRequested_;

TEST_F(HandOverWhileAskingTest, AHandedOverDocumentWaitsForTheAnswerAndNeverTakesTheSave)
{
    struct Case {
        const char* name;
        Ask how;
        QMessageBox::StandardButton answer;
        bool ends;
        bool ownSaved;
    } cases[] = {
        {"Ctrl+Q, Yes: the change saved to its own file, the second copy refused", Ask::CtrlQ, QMessageBox::Yes,
         true, true},
        {"Ctrl+Q, No: nothing saved, the second copy refused", Ask::CtrlQ, QMessageBox::No, true, false},
        {"Ctrl+Q, Cancel, Ctrl+S: the change saved to its own file, then the held document opened", Ask::CtrlQ,
         QMessageBox::Cancel, false, true},
        {"end signal, Yes", Ask::EndSignalPath, QMessageBox::Yes, true, true},
        {"end signal, No", Ask::EndSignalPath, QMessageBox::No, true, false},
        {"end signal, Cancel, Ctrl+S", Ask::EndSignalPath, QMessageBox::Cancel, false, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folders_.Root() / ("round" + std::to_string(++round));
        fs::create_directories(folder);
        const fs::path a = WriteDocument(folder / "a.skv", "TestView", kOwnViews);
        const fs::path b = WriteDocument(folder / "b.skv", kHandedView, kHandedViews);
        const std::string aBefore = ReadAll(a);
        const std::string bBefore = ReadAll(b);

        const Outcome outcome = Run(c.how, c.answer, a, b);

        EXPECT_TRUE(outcome.questionShown);
        EXPECT_TRUE(outcome.heldBeforeAnswer) << "the hand-over is held while the question is open";
        EXPECT_EQ(outcome.handedMadeWhileAsking, 0) << "nothing of it is opened meanwhile";
        EXPECT_TRUE(outcome.secondCopyToldToWait);
        EXPECT_EQ(ReadAll(b), bBefore) << "the handed-over file is never written";
        const std::string aAfter = ReadAll(a);
        EXPECT_EQ(Occurrences(aAfter, kHandedView), 0u);
        if (c.ownSaved) {
            EXPECT_NE(aAfter, aBefore) << "Yes saves the change to the file it was about";
            EXPECT_EQ(Occurrences(aAfter, "<TestView"), static_cast<size_t>(kOwnViews));
        } else {
            EXPECT_EQ(aAfter, aBefore);
        }
        if (c.ends) {
            EXPECT_EQ(outcome.result, HandOverResult::Refused) << "the second copy starts on its own";
            EXPECT_EQ(outcome.quits, 1);
            EXPECT_FALSE(frame_->isVisible());
            EXPECT_EQ(handedMade_, 0);
        } else {
            EXPECT_TRUE(outcome.heldAfterCancel) << "held while the change is unsaved";
            EXPECT_EQ(outcome.handedMadeBeforeSave, 0);
            EXPECT_EQ(outcome.result, HandOverResult::Handed) << "taken once the change is saved";
            EXPECT_EQ(outcome.quits, 0);
            EXPECT_TRUE(frame_->isVisible());
            EXPECT_EQ(handedMade_, kHandedViews) << "the held document is opened after the save";
            EXPECT_EQ(frame_->DocumentPath().toStdString(), b.string());
        }
        frame_.reset();
        app_->ClearModified();
    }
}

// The end as a terminating session asks for it: SIGTERM itself, through
// the catcher the program installs (one catcher, and one signal, a
// process: a second would end it).
TEST_F(HandOverWhileAskingTest, SigtermWhileAChangeIsUnsavedHoldsTheHandOverUntilYesSavesAndEnds)
{
    static EndSignalCatcher catcher;
    ASSERT_TRUE(catcher.Install([](int count) {
        if (endRequested_)
            endRequested_(count);
    }));
    const fs::path a = WriteDocument(folders_.Root() / "a.skv", "TestView", kOwnViews);
    const fs::path b = WriteDocument(folders_.Root() / "b.skv", kHandedView, kHandedViews);
    const std::string bBefore = ReadAll(b);

    const Outcome outcome = Run(Ask::RealSigterm, QMessageBox::Yes, a, b);

    EXPECT_TRUE(outcome.questionShown);
    EXPECT_TRUE(outcome.heldBeforeAnswer);
    EXPECT_EQ(outcome.handedMadeWhileAsking, 0);
    EXPECT_EQ(outcome.result, HandOverResult::Refused);
    EXPECT_EQ(outcome.quits, 1);
    EXPECT_EQ(ReadAll(b), bBefore);
    EXPECT_EQ(Occurrences(ReadAll(a), "<TestView"), static_cast<size_t>(kOwnViews));
    EXPECT_EQ(Occurrences(ReadAll(a), kHandedView), 0u);
    frame_.reset();
}

// Two second copies started together while the question is open: after
// Cancel and the save of the change both documents open, one after the
// other. Pins the fault where the second was taken while the first's views
// were being made and was refused as "being opened", the user's document
// lost.
TEST_F(HandOverWhileAskingTest, TwoDocumentsHandedOverTogetherBothOpenAfterCancelAndSave)
{
    const fs::path a = WriteDocument(folders_.Root() / "a.skv", "TestView", kOwnViews);
    const fs::path b = WriteDocument(folders_.Root() / "b.skv", kHandedView, kHandedViews);
    const fs::path c = WriteDocument(folders_.Root() / "c.skv", kHandedView, kHandedViews);
    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->show();
    ASSERT_TRUE(frame_->OpenDocument(QString::fromStdString(a.string())));
    app_->SetModified();
    handedMade_ = 0;

    ServedCopy served;
    ASSERT_TRUE(Serve(served));
    auto& [quits, copy, server] = served;

    std::vector<std::future<HandOverResult>> handed;
    bool answered = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || answered)
            return;
        if (handed.empty()) {
            for (const fs::path& document : {b, c}) {
                const QStringList arguments{QString::fromStdString(document.string())};
                const QString socket = socket_;
                handed.push_back(std::async(std::launch::async, [socket, arguments] {
                    return HandToRunningCopy(socket, arguments, 10000);
                }));
            }
            return;
        }
        if (server.HeldCount() < 2)
            return;
        answered = true;
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    });
    poll.start();
    PressCtrlQ();
    poll.stop();
    ASSERT_TRUE(answered) << "both hand-overs held while the question is open";
    DrainEvents();
    EXPECT_EQ(server.HeldCount(), 2) << "held while the change is unsaved";
    EXPECT_EQ(handedMade_, 0);
    PressCtrlS();

    const auto done = [](std::future<HandOverResult>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    EXPECT_TRUE(apptest::PumpUntil([&] { return done(handed[0]) && done(handed[1]) && handedMade_ == 2 * kHandedViews; }));
    for (std::future<HandOverResult>& f : handed) {
        if (done(f)) {
            EXPECT_EQ(f.get(), HandOverResult::Handed);
        }
    }
    DrainEvents();
    EXPECT_EQ(handedMade_, 2 * kHandedViews) << "each handed-over document opened";
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(frame_->isVisible());
    frame_->SetCloseWatcher({});
    frame_->SetEndHandler({});
    frame_.reset();
    app_->ClearModified();
}

// A document handed over while the program's own document is opening (the
// event loop turning between its views) waits for that opening and then
// opens; before, it was taken at once and refused as "being opened".
TEST_F(HandOverWhileAskingTest, ADocumentHandedOverDuringAnOpeningOpensAfterIt)
{
    constexpr int kSlowViews = 12;
    const fs::path a = WriteDocument(folders_.Root() / "a.skv", "SlowView", kSlowViews);
    const fs::path b = WriteDocument(folders_.Root() / "b.skv", kHandedView, kHandedViews);
    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->show();

    ServedCopy served;
    ASSERT_TRUE(Serve(served));
    auto& [quits, copy, server] = served;

    // At the third of A's views the second copy starts on B, and the opening
    // goes on only once the hand-over has been answered or held.
    std::future<HandOverResult> handed;
    int slowMade = 0;
    int handedMadeDuringA = -1;
    ViewFactoryRegistry::Instance().Register("SlowView", [&](const pugi::xml_node*) {
        if (++slowMade == 3) {
            const QStringList arguments{QString::fromStdString(b.string())};
            const QString socket = socket_;
            handed = std::async(std::launch::async,
                                [socket, arguments] { return HandToRunningCopy(socket, arguments, 10000); });
            apptest::PumpUntil([&] {
                return server.HeldCount() >= 1 ||
                       handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
        }
        if (slowMade == kSlowViews)
            handedMadeDuringA = handedMade_;
        return Workspace::Current()->CreateViewFrame(new TestView(QStringLiteral("slow")), false) != nullptr;
    });
    handedMade_ = 0;
    const std::vector<std::string> warnings = CollectWarnings([&] {
        EXPECT_TRUE(frame_->OpenDocument(QString::fromStdString(a.string())));
        EXPECT_TRUE(apptest::PumpUntil([&] {
            return handed.valid() && handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                   handedMade_ == kHandedViews;
        }));
    });
    ViewFactoryRegistry::Instance().Unregister("SlowView");

    EXPECT_EQ(slowMade, kSlowViews);
    EXPECT_EQ(handedMadeDuringA, 0) << "nothing of B is made while A opens";
    ASSERT_TRUE(handed.valid());
    EXPECT_EQ(handed.get(), HandOverResult::Handed);
    EXPECT_EQ(handedMade_, kHandedViews) << "B opened after A";
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? std::string() : warnings.front());
    frame_->SetCloseWatcher({});
    frame_->SetEndHandler({});
    frame_.reset();
}

bool IsReady(const std::future<HandOverResult>& result)
{
    return result.valid() && result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Closes a modal dialog still open long after the test should have answered
// it: a fault then fails the test rather than hanging it.
class ModalGuard {
public:
    ModalGuard()
    {
        timer_.setInterval(60000);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal dialog left open: " << dialog->metaObject()->className();
                dialog->reject();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// A Yes whose save failed (A's file cannot be replaced, as on a full disk)
// keeps a document handed over meanwhile held: opened then, it would become
// the document path, and the next Save would write A's views and change
// into it. It opens once A is saved to its own file, whatever is answered
// meanwhile (a later question's Cancel); No ends the program and refuses
// it. Pins the faults where it opened at once and Ctrl+S wrote A's views
// and change into B, and where a later Cancel opened it and the next
// Ctrl+S did the same.
TEST_F(HandOverWhileAskingTest, AfterAYesWhoseSaveFailedTheHeldDocumentWaitsAndTheNextSaveGoesToItsOwnFile)
{
    enum class Then { Save, AskedAgainCancelThenSave, AskedAgainNo };
    const struct {
        const char* name;
        Then then;
    } cases[] = {
        {"room again, Ctrl+S: the change written to A, then B opens", Then::Save},
        {"asked again, Cancel, Ctrl+S: B waits, the change written to A, then B opens",
         Then::AskedAgainCancelThenSave},
        {"asked again, No: the program ends, B refused", Then::AskedAgainNo},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folders_.Root() / ("failed" + std::to_string(++round));
        fs::create_directories(folder);
        const fs::path a = WriteDocument(folder / "a.skv", "TestView", kOwnViews);
        const fs::path b = WriteDocument(folder / "b.skv", kHandedView, kHandedViews);
        const std::string aBefore = ReadAll(a);
        const std::string bBefore = ReadAll(b);
        StartOn(a);
        ServedCopy served;
        ASSERT_TRUE(Serve(served));
        auto& [quits, copy, server] = served;

        // A non-empty folder stands where A's new file goes.
        const fs::path kept = folder / "a.kept";
        fs::rename(a, kept);
        fs::create_directory(a);
        std::ofstream(a / "keep") << "x";

        std::atomic<bool> told{false};
        std::future<HandOverResult> handed;
        QMessageBox::StandardButton answer = QMessageBox::Yes;
        int questions = 0;
        const ModalGuard guard;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->button(QMessageBox::Cancel))
                return;
            if (!handed.valid()) {
                handed = HandOverFromSecondCopy(b, told);
                return;
            }
            if (server.HeldCount() < 1 || !told)
                return;
            ++questions;
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        poll.start();
        // The end signal's path: the question, answered Yes, the save fails.
        const std::vector<std::string> warnings = CollectWarnings([&] { copy.EndRequested(1); });
        ASSERT_EQ(questions, 1);
        ASSERT_EQ(warnings.size(), 2u) << "the failed save is told, and what the held document waits for";
        EXPECT_NE(warnings[0].find(a.string()), std::string::npos) << warnings[0];
        EXPECT_EQ(warnings[1], LoadStringText(IDS_HANDED_DOCUMENT_WAITS_FOR_SAVE));
        // A while later, nothing of B has opened.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        apptest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_TRUE(frame_->isVisible());
        EXPECT_EQ(handedMade_, 0) << "held after the failed Yes";
        EXPECT_EQ(server.HeldCount(), 1);
        EXPECT_FALSE(IsReady(handed)) << "the second copy waits";
        EXPECT_EQ(frame_->DocumentPath().toStdString(), a.string());

        fs::remove_all(a);
        fs::rename(kept, a);
        switch (c.then) {
        case Then::Save:
            DrainEvents(); // Save's state follows the modified flag
            PressCtrlS();
            break;
        case Then::AskedAgainCancelThenSave: {
            answer = QMessageBox::Cancel;
            const std::vector<std::string> again = CollectWarnings([&] { copy.EndRequested(1); });
            EXPECT_EQ(questions, 2);
            EXPECT_EQ(again, std::vector<std::string>{LoadStringText(IDS_HANDED_DOCUMENT_WAITS_FOR_SAVE)});
            const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            apptest::PumpUntil([&] { return std::chrono::steady_clock::now() > later; });
            EXPECT_EQ(handedMade_, 0) << "held after the Cancel, the change still unsaved";
            EXPECT_EQ(server.HeldCount(), 1);
            EXPECT_EQ(frame_->DocumentPath().toStdString(), a.string());
            DrainEvents();
            PressCtrlS();
            break;
        }
        case Then::AskedAgainNo:
            answer = QMessageBox::No;
            copy.EndRequested(1);
            break;
        }
        EXPECT_TRUE(apptest::PumpUntil([&] {
            return IsReady(handed) && (handedMade_ == kHandedViews || quits > 0);
        }));
        poll.stop();
        DrainEvents();
        const HandOverResult result = IsReady(handed) ? handed.get() : HandOverResult::NoAnswer;
        EXPECT_EQ(ReadAll(b), bBefore) << "the handed-over file is never written";
        EXPECT_EQ(Occurrences(ReadAll(a), kHandedView), 0u);
        if (c.then == Then::AskedAgainNo) {
            EXPECT_EQ(questions, 2);
            EXPECT_EQ(result, HandOverResult::Refused);
            EXPECT_EQ(quits, 1);
            EXPECT_EQ(handedMade_, 0);
            EXPECT_EQ(ReadAll(a), aBefore);
        } else {
            EXPECT_EQ(result, HandOverResult::Handed);
            EXPECT_EQ(handedMade_, kHandedViews);
            EXPECT_EQ(quits, 0);
            EXPECT_EQ(frame_->DocumentPath().toStdString(), b.string());
            EXPECT_EQ(questions, c.then == Then::Save ? 1 : 2);
            EXPECT_NE(ReadAll(a), aBefore) << "the change went to A's own file";
            EXPECT_EQ(Occurrences(ReadAll(a), "<TestView"), static_cast<size_t>(kOwnViews));
        }
        frame_->SetCloseWatcher({});
        frame_->SetEndHandler({});
        frame_.reset();
        app_->ClearModified();
    }
}

// A document handed over while a modal dialog of the main window is open
// waits until it closes: taken from the dialog's event loop, it would open
// into the workspace the dialog works on (File > Save As would write it
// into A). Meanwhile the main window, minimised by the user, and the dialog
// come to the front, and the second copy is told to wait. Pins the faults
// where B's views opened behind Save As and were written into A, and where
// a held copy waited behind a window out of sight.
TEST_F(HandOverWhileAskingTest, ADocumentHandedOverDuringAModalDialogWaitsForItInFrontOfTheUser)
{
    enum class Modal { SaveAs, MessageBox, SaveQuestion };
    const struct {
        const char* name;
        Modal modal;
    } cases[] = {
        {"File > Save As, Return, Yes to replace: A saved without B", Modal::SaveAs},
        {"a message box of the main window, OK", Modal::MessageBox},
        {"the save question, Cancel, then Ctrl+S: A saved, then B opens", Modal::SaveQuestion},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folders_.Root() / ("modal" + std::to_string(++round));
        fs::create_directories(folder);
        const fs::path a = WriteDocument(folder / "a.skv", "TestView", kOwnViews);
        const fs::path b = WriteDocument(folder / "b.skv", kHandedView, kHandedViews);
        const std::string aBefore = ReadAll(a);
        const std::string bBefore = ReadAll(b);
        StartOn(a);
        ServedCopy served;
        ASSERT_TRUE(Serve(served));
        auto& [quits, copy, server] = served;

        std::atomic<bool> told{false};
        std::future<HandOverResult> handed;
        QPointer<QWidget> first;
        bool closed = false;
        bool heldWhileOpen = false;
        int madeWhileOpen = -1;
        bool minimizedWhenHeld = true;
        bool modalActiveWhenHeld = false;
        int turnsAfterTaken = 0;
        const ModalGuard guard;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (closed) {
                // "a.skv already exists. Do you want to replace it?"
                if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->button(QMessageBox::Yes))
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                return;
            }
            if (!first) {
                first = modal;
                // The user turns to another window; a second start follows.
                frame_->showMinimized();
                handed = HandOverFromSecondCopy(b, told);
                return;
            }
            const bool held = server.HeldCount() >= 1 && told;
            if (!held && !(IsReady(handed) && ++turnsAfterTaken > 20))
                return;
            heldWhileOpen = held;
            madeWhileOpen = handedMade_;
            minimizedWhenHeld = frame_->isMinimized();
            modalActiveWhenHeld = QApplication::activeWindow() == modal;
            closed = true;
            // From a timer of its own: Save As asks about replacing A in a
            // loop of its own, which this poll must serve.
            QTimer::singleShot(0, modal, [modal, kind = c.modal] {
                switch (kind) {
                case Modal::SaveAs: QTest::keyClick(modal, Qt::Key_Return); break;
                case Modal::MessageBox:
                    QTest::mouseClick(qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok), Qt::LeftButton);
                    break;
                case Modal::SaveQuestion:
                    QTest::mouseClick(qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel),
                                      Qt::LeftButton);
                    break;
                }
            });
        });
        poll.start();
        switch (c.modal) {
        case Modal::SaveAs: frame_->Action(command_id::kSaveAs)->trigger(); break;
        case Modal::MessageBox:
            QMessageBox::information(frame_.get(), QStringLiteral("Skyvane"), QStringLiteral("A message."));
            break;
        case Modal::SaveQuestion: copy.EndRequested(1); break;
        }
        ASSERT_TRUE(closed) << "the modal dialog came and went";
        if (c.modal == Modal::SaveQuestion) {
            // The change is still unsaved: held until it is saved.
            DrainEvents();
            EXPECT_EQ(handedMade_, 0);
            EXPECT_FALSE(IsReady(handed));
            PressCtrlS();
        }
        EXPECT_TRUE(apptest::PumpUntil([&] { return IsReady(handed) && handedMade_ == kHandedViews; }));
        poll.stop();
        DrainEvents();

        EXPECT_TRUE(heldWhileOpen) << "held while the dialog is open";
        EXPECT_EQ(madeWhileOpen, 0) << "nothing of it opened meanwhile";
        EXPECT_TRUE(told) << "the second copy says it waits";
        EXPECT_FALSE(minimizedWhenHeld) << "the main window shown again";
        EXPECT_TRUE(modalActiveWhenHeld) << "and what it waits on in front";
        ASSERT_TRUE(IsReady(handed));
        EXPECT_EQ(handed.get(), HandOverResult::Handed);
        EXPECT_EQ(handedMade_, kHandedViews) << "opened once the dialog closed";
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(frame_->DocumentPath().toStdString(), b.string());
        EXPECT_EQ(ReadAll(b), bBefore);
        const std::string aAfter = ReadAll(a);
        EXPECT_EQ(Occurrences(aAfter, kHandedView), 0u) << "never B's views in A";
        if (c.modal != Modal::MessageBox) {
            EXPECT_NE(aAfter, aBefore) << "Save As or Save wrote A";
            EXPECT_EQ(Occurrences(aAfter, "<TestView"), static_cast<size_t>(kOwnViews));
        } else {
            EXPECT_EQ(aAfter, aBefore);
        }
        frame_->SetCloseWatcher({});
        frame_->SetEndHandler({});
        frame_.reset();
        app_->ClearModified();
    }
}

// What a test's code writes to standard error meanwhile.
std::string CaptureStandardError(const std::function<void()>& run)
{
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::rewind(file);
    std::string text;
    for (int c = 0; (c = std::fgetc(file)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

// An end signal that insists while the save question is open ends the
// program without the save, and says on standard error which document's
// changes that dropped (a workspace never saved says so); with nothing
// unsaved it says nothing.
TEST_F(HandOverWhileAskingTest, AnInsistingEndSignalNamesTheDocumentWhoseChangesItDrops)
{
    enum class Work { SavedDocument, NeverSaved, Unchanged };
    const struct {
        const char* name;
        Work work;
    } cases[] = {
        {"a document's change", Work::SavedDocument},
        {"a workspace never saved", Work::NeverSaved},
        {"nothing changed: no question, no line", Work::Unchanged},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path a = WriteDocument(folders_.Root() / ("insist" + std::to_string(++round) + ".skv"), "TestView",
                                         kOwnViews);
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->show();
        if (c.work == Work::NeverSaved)
            frame_->AddMdiView(new TestView(QStringLiteral("new")));
        else
            ASSERT_TRUE(frame_->OpenDocument(QString::fromStdString(a.string())));
        if (c.work != Work::Unchanged)
            app_->SetModified();
        const std::string aBefore = ReadAll(a);
        ServedCopy served;
        ASSERT_TRUE(Serve(served));
        auto& [quits, copy, server] = served;
        int questions = 0;
        const ModalGuard guard;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || questions > 0)
                return;
            ++questions;
            // The second signal, while the question is on screen; the
            // program's end would close the question with its event loop.
            copy.EndRequested(2);
            box->reject();
        });
        poll.start();
        const std::string errors = CaptureStandardError([&] {
            // Unchanged, the first signal would end it without a question.
            copy.EndRequested(c.work == Work::Unchanged ? 2 : 1);
            apptest::PumpUntil([&] { return quits > 0; });
        });
        poll.stop();
        EXPECT_EQ(quits, 1) << "the program ends";
        EXPECT_EQ(ReadAll(a), aBefore) << "nothing saved";
        // Qt may add lines of its own.
        const std::string dropped = FormatStringId(IDS_END_SIGNAL_DROPPED_CHANGES, a.string().c_str());
        const std::string untitled = LoadStringText(IDS_END_SIGNAL_DROPPED_UNSAVED_WORKSPACE);
        const auto says = [&errors](const std::string& text) {
            return errors.find("skyvane: " + text + "\n") != std::string::npos;
        };
        switch (c.work) {
        case Work::SavedDocument:
            EXPECT_EQ(questions, 1);
            EXPECT_TRUE(says(dropped)) << errors;
            break;
        case Work::NeverSaved:
            EXPECT_EQ(questions, 1);
            EXPECT_TRUE(says(untitled)) << errors;
            break;
        case Work::Unchanged:
            EXPECT_EQ(questions, 0);
            EXPECT_EQ(errors.find("were not saved"), std::string::npos) << errors;
            break;
        }
        frame_->SetCloseWatcher({});
        frame_->SetEndHandler({});
        frame_.reset();
        app_->ClearModified();
    }
}

} // namespace
} // namespace handover_test
