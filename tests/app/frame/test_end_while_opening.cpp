// An end request (the end signals close the main window) that comes while a
// document's views are being made: the opening stops, the views it made go,
// and the program ends as it would have before the opening began. No
// question about views the user did not make, and never the opened
// document's views written into the file of the one open before; but a
// change a remote client made while the views were made is kept and asked
// about. Pins the faults where the end during the opening of a 400-view
// document asked to save, and Yes wrote part of it into the previous
// document's file, and where a client's change accepted meanwhile was
// thrown away without a question.

#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/Workspace.h"
#include "frame_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using apptest::DrainEvents;
using frametest::FrameFixture;
using frametest::TestView;

constexpr const char* kOpenedView = "OpenedView";

// The views of the document being opened: a kind of their own, so that a
// saved file shows whose views it holds.
class OpenedView final : public ViewBase {
public:
    QString GetViewClassName() const override { return QString::fromLatin1(kOpenedView); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child(kOpenedView); }
    void StartWorkerThread() override {}
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Occurrences(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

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
            return Workspace::Current()->CreateViewFrame(new OpenedView, false) != nullptr;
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
    static fs::path WriteDocument(const fs::path& path, const char* viewName, int views)
    {
        std::ostringstream text;
        text << "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\"><Views>";
        for (int i = 0; i < views; ++i)
            text << "<" << viewName << "/>";
        text << "</Views></Skyvane>";
        std::ofstream(path, std::ios::binary) << text.str();
        return path;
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

} // namespace
