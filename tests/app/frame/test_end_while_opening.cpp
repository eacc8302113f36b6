// An end request (the end signals close the main window) that comes while a
// document's views are being made: the opening stops, the views it made go,
// and the program ends as it would have before the opening began. No
// question about views the user did not make, and never the opened
// document's views written into the file of the one open before; but a
// change a remote client made while the views were made is kept and asked
// about. Pins the faults where the end during the opening of a 400-view
// document asked to save, and Yes wrote part of it into the previous
// document's file, and where a client's change accepted meanwhile was
// thrown away without a question; and, with a client's remote view command,
// the fault where a change accepted (answered OK) for a view the stopped
// opening made, or for any view of the first document, was lost without a
// question.

#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/Workspace.h"
#include "frame_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using apptest::DrainEvents;
using frametest::ClientView;
using frametest::FrameFixture;
using frametest::KindView;
using frametest::Occurrences;
using frametest::ReadAll;
using frametest::TestView;
using frametest::WriteDocument;

constexpr const char* kOpenedView = "OpenedView";

class EndWhileOpeningTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        ViewFactoryRegistry::Instance().Register("TestView", [](const pugi::xml_node*) {
            return Workspace::Current()->CreateViewFrame(new TestView(QStringLiteral("own")), false) != nullptr;
        });
        ViewFactoryRegistry::Instance().Register(kOpenedView, [this](const pugi::xml_node*) {
            // A change of a remote client's, then the end request, arrive
            // while the event loop turns after this view.
            if (++made_ == changeAt_)
                QTimer::singleShot(0, frame_.get(), [this] { app_->SetModified(); });
            if (made_ == endAt_)
                QTimer::singleShot(0, frame_.get(), [this] { frame_->close(); });
            return Workspace::Current()->CreateViewFrame(new KindView(kOpenedView), false) != nullptr;
        });
    }
    void TearDown() override
    {
        ViewFactoryRegistry::Instance().Unregister(kOpenedView);
        ViewFactoryRegistry::Instance().Unregister("TestView");
        FrameFixture::TearDown();
    }
    void NewFrame()
    {
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        FramePrompts prompts;
        prompts.askSaveChanges = [this](QWidget*) {
            ++asked_;
            return answer_;
        };
        frame_->SetPrompts(prompts);
        frame_->show();
    }

    int made_ = 0;
    int changeAt_ = -1;
    int endAt_ = -1;
    int asked_ = 0;
    QMessageBox::StandardButton answer_ = QMessageBox::Cancel;
};

TEST_F(EndWhileOpeningTest, TheEndStopsTheOpeningAndEndsAsBeforeItBegan)
{
    constexpr int kOwnViews = 3;
    enum class Before { Unchanged, ChangedYes, ChangedNo, ChangedCancel, ChangedMeanwhileYes, ChangedMeanwhileNo };
    struct Point {
        int views;  // of the document being opened
        int endAt;  // the end request comes after this view
        bool meanwhile; // also with a change made while the views are made
    } points[] = {
        {60, 1, false}, {60, 2, true}, {60, 30, false}, {60, 59, false}, {60, 60, true}, // with the progress dialog
        {8, 4, true},                                                                     // too few for one
    };
    struct State {
        const char* name;
        Before before;
        int asked;       // questions expected
        bool ends;
        bool ownWritten; // the previous document's file written again
    } states[] = {
        {"nothing changed: no question", Before::Unchanged, 0, true, false},
        {"a change of the user's, Yes: its own views saved", Before::ChangedYes, 1, true, true},
        {"a change of the user's, No", Before::ChangedNo, 1, true, false},
        {"a change of the user's, Cancel: running as before", Before::ChangedCancel, 1, false, false},
        {"nothing changed before, a client's change while the views are made: asked, Yes saves it",
         Before::ChangedMeanwhileYes, 1, true, true},
        {"nothing changed before, a client's change while the views are made: asked, No",
         Before::ChangedMeanwhileNo, 1, true, false},
    };
    int round = 0;
    for (const Point& point : points) {
        for (const State& state : states) {
            const bool meanwhile =
                state.before == Before::ChangedMeanwhileYes || state.before == Before::ChangedMeanwhileNo;
            if (meanwhile && !point.meanwhile)
                continue;
            SCOPED_TRACE(std::string(state.name) + ", " + std::to_string(point.views) + " views, end after view " +
                         std::to_string(point.endAt));
            const fs::path folder = folders_.Root() / ("round" + std::to_string(++round));
            fs::create_directories(folder);
            const fs::path own = WriteDocument(folder / "own.skv", "TestView", kOwnViews);
            const fs::path opened = WriteDocument(folder / "opened.skv", kOpenedView, point.views);
            const std::string ownBefore = ReadAll(own);
            NewFrame();
            ASSERT_TRUE(frame_->OpenDocument(QString::fromStdString(own.string())));
            ASSERT_FALSE(app_->IsModified()) << "opening a document is no change";
            if (state.before != Before::Unchanged && !meanwhile)
                app_->SetModified();
            answer_ = state.before == Before::ChangedYes || state.before == Before::ChangedMeanwhileYes
                          ? QMessageBox::Yes
                      : state.before == Before::ChangedNo || state.before == Before::ChangedMeanwhileNo
                          ? QMessageBox::No
                          : QMessageBox::Cancel;
            asked_ = 0;
            made_ = 0;
            changeAt_ = meanwhile ? point.endAt : -1;
            endAt_ = point.endAt;

            EXPECT_FALSE(frame_->OpenDocument(QString::fromStdString(opened.string())))
                << "an opening cut short by the end opens nothing";
            EXPECT_LE(made_, point.endAt + 1) << "the opening stopped at the next view";
            EXPECT_EQ(asked_, 0) << "no question while the views are made";
            EXPECT_EQ(frame_->MdiViews().size(), static_cast<size_t>(kOwnViews)) << "the opened views are gone";
            EXPECT_EQ(frame_->DocumentPath(), QString::fromStdString(own.string()));
            EXPECT_EQ(app_->IsModified(), state.before != Before::Unchanged);
            DrainEvents(); // the close comes again

            EXPECT_EQ(asked_, state.asked);
            EXPECT_EQ(frame_->isVisible(), !state.ends);
            const std::string ownAfter = ReadAll(own);
            EXPECT_EQ(Occurrences(ownAfter, kOpenedView), 0u) << "never the opened views in the previous file";
            EXPECT_EQ(Occurrences(ownAfter, "<TestView"), static_cast<size_t>(kOwnViews));
            if (state.ownWritten)
                EXPECT_NE(ownAfter, ownBefore) << "Yes saves the user's change";
            else
                EXPECT_EQ(ownAfter, ownBefore) << "the previous file is untouched";
            EXPECT_EQ(ReadAll(opened), ReadAll(WriteDocument(folder / "copy.skv", kOpenedView, point.views)))
                << "the opened file is untouched";
            if (!state.ends) {
                EXPECT_EQ(frame_->MdiViews().size(), static_cast<size_t>(kOwnViews));
                EXPECT_TRUE(app_->IsModified());
            }
            changeAt_ = -1;
            endAt_ = -1;
            frame_.reset();
            app_->ClearModified();
        }
    }
}

// A client's command to a view while a document's views are made, then the
// end: whatever was answered OK is asked about and saved by Yes; a command
// whose view the stopped opening closed is refused, never accepted and lost.
TEST_F(EndWhileOpeningTest, AClientsChangeAcceptedDuringAnOpeningIsAskedAboutAndSaved)
{
    constexpr int kOwnViews = 3;
    struct Reply {
        bool given = false;
        bool duringOpening = false;
        bool ok = false;
    };
    struct Case {
        const char* name;
        bool ownBefore;     // a document open before (the hand-over's case)
        int views;          // of the document being opened
        int commandAt;      // the client's commands come after this view
        int endAt;          // the end request after this view (-1: none)
        const char* target; // the view the command names
    } cases[] = {
        {"the first document, a new view, then the end (progress dialog)", false, 60, 5, 10, "B002"},
        {"the first document, a new view, then the end", false, 8, 4, 6, "B001"},
        {"a document open before, a new view, then the end", true, 60, 5, 10, "B002"},
        {"a document open before, its own view, then the end", true, 60, 5, 10, "A001"},
        {"a document open before, its own view, the end in the same turn", true, 8, 4, 4, "A001"},
        {"no end: the command reaches the new view once it is open", false, 60, 5, -1, "B002"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folders_.Root() / ("client" + std::to_string(++round));
        fs::create_directories(folder);
        const fs::path own = WriteDocument(folder / "own.skv", "OwnClientView", kOwnViews);
        const fs::path opened = WriteDocument(folder / "opened.skv", "OpenedClientView", c.views);
        int ownMade = 0;
        int openedMade = 0;
        const auto changed = [this] { app_->SetModified(); };
        std::optional<Reply> reply;
        ViewFactoryRegistry::Instance().Register("OwnClientView", [&](const pugi::xml_node*) {
            const QString name = QStringLiteral("A%1").arg(ownMade++, 3, 10, QLatin1Char('0'));
            return Workspace::Current()->CreateViewFrame(new ClientView("OwnClientView", name, changed), false) !=
                   nullptr;
        });
        ViewFactoryRegistry::Instance().Register("OpenedClientView", [&](const pugi::xml_node*) {
            const QString name = QStringLiteral("B%1").arg(openedMade++, 3, 10, QLatin1Char('0'));
            // What a client's socket delivers while the event loop turns
            // after this view: the command as the remote server runs it.
            if (openedMade == c.commandAt)
                QTimer::singleShot(0, frame_.get(), [&] {
                    reply.emplace();
                    frame_->ExecuteViewCommandLater(QString::fromLatin1(c.target), QStringLiteral("ADD_SATELLITE|694"),
                                                    [&](bool ok, const QString&) {
                                                        reply->given = true;
                                                        reply->duringOpening = frame_->OpeningDocument();
                                                        reply->ok = ok;
                                                    });
                });
            if (openedMade == c.endAt)
                QTimer::singleShot(0, frame_.get(), [this] { frame_->close(); });
            return Workspace::Current()->CreateViewFrame(new ClientView("OpenedClientView", name, changed), false) !=
                   nullptr;
        });
        NewFrame();
        if (c.ownBefore) {
            ASSERT_TRUE(frame_->OpenDocument(QString::fromStdString(own.string())));
        }
        ASSERT_FALSE(app_->IsModified());
        const std::string ownBefore = ReadAll(own);
        answer_ = QMessageBox::Yes;
        asked_ = 0;

        frame_->OpenDocument(QString::fromStdString(opened.string()));
        DrainEvents(); // the close comes again

        ASSERT_TRUE(reply.has_value()) << "the client's command came";
        ASSERT_TRUE(reply->given) << "the client had its answer";
        EXPECT_FALSE(reply->duringOpening) << "not while the views are made";
        const bool toNewView = c.target[0] == 'B';
        if (c.endAt < 0) {
            EXPECT_TRUE(reply->ok);
            EXPECT_EQ(asked_, 0);
            EXPECT_TRUE(frame_->isVisible());
            EXPECT_TRUE(app_->IsModified());
            EXPECT_EQ(frame_->FindViewByName(QString::fromLatin1(c.target)) != nullptr, true);
        } else {
            // Accepted means asked about and saved by Yes.
            EXPECT_EQ(reply->ok, !toNewView) << "a view the stopped opening closed takes nothing";
            EXPECT_EQ(asked_, reply->ok ? 1 : 0);
            EXPECT_FALSE(frame_->isVisible()) << "the program ended";
            const std::string ownAfter = ReadAll(own);
            if (reply->ok) {
                EXPECT_EQ(Occurrences(ownAfter, "<Command>ADD_SATELLITE|694</Command>"), 1u)
                    << "the accepted change is in the file Yes wrote";
                EXPECT_EQ(Occurrences(ownAfter, "OpenedClientView"), 0u);
            } else {
                EXPECT_EQ(ownAfter, ownBefore);
            }
        }
        frame_.reset();
        app_->ClearModified();
        ViewFactoryRegistry::Instance().Unregister("OpenedClientView");
        ViewFactoryRegistry::Instance().Unregister("OwnClientView");
    }
}

} // namespace
