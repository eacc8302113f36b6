// A document with many views: the window keeps answering while they are
// made (a timer on the user-interface thread fires between every two views),
// the progress dialog's Cancel stops the rest, and a document with more views
// than the program serves is refused before anything of it is read. Pins the
// fault where 400 maps froze start-up inside the reader and about a thousand
// were still being made after a minute.

#include "workspace_test_support.h"

#include "app/application/ViewFactoryRegistry.h"
#include "app/workspace/DocumentFile.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace {

using wstest::Drain;

constexpr const char* kCountedView = "CountedView";

// A view without a worker: four hundred of them cost the machine nothing
// while the test counts the turns of the event loop.
class QuietView final : public ViewBase {
public:
    QString GetViewClassName() const override { return QString::fromLatin1(kCountedView); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child(kCountedView); }
    void StartWorkerThread() override {}
};

class ManyViewsTest : public wstest::WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        // A test view that records how often the timer below had fired when
        // it was made.
        ViewFactoryRegistry::Instance().Register(kCountedView, [this](const pugi::xml_node* element) {
            ticksAtView_.push_back(ticks_);
            if (const QWidget* modal = QApplication::activeModalWidget())
                if (const auto* progress = qobject_cast<const QProgressDialog*>(modal))
                    progressMaximum_ = progress->maximum();
            auto* view = new QuietView;
            if (element)
                view->SetName(QString::fromUtf8(element->attribute("NAME").value()));
            return workspace_->CreateViewFrame(view, false) != nullptr;
        });
        ConnectTimer(&timer_);
    }
    void TearDown() override
    {
        timer_.stop();
        ViewFactoryRegistry::Instance().Unregister(kCountedView);
        WorkspaceFixture::TearDown();
    }
    void ConnectTimer(QTimer* timer)
    {
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this] {
            ++ticks_;
            if (onTick_)
                onTick_();
        });
    }

    std::string Document(size_t views)
    {
        std::ostringstream text;
        text << "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\"><Views>";
        for (size_t i = 0; i < views; ++i)
            text << "<" << kCountedView << " NAME=\"v" << i << "\"/>";
        text << "</Views></Skyvane>";
        const std::string path = (dir_.path() + "/many.skv").toStdString();
        std::ofstream(path, std::ios::binary) << text.str();
        return path;
    }

    QTemporaryDir dir_;
    QTimer timer_;
    int ticks_ = 0;
    std::vector<int> ticksAtView_;
    int progressMaximum_ = -1;
    std::function<void()> onTick_;
};

TEST_F(ManyViewsTest, FourHundredViewsOpenWhileTheWindowKeepsAnswering)
{
    const std::string path = Document(kMaxDocumentViews);
    timer_.start();
    ASSERT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    timer_.stop();

    ASSERT_EQ(ticksAtView_.size(), kMaxDocumentViews);
    // Between any two views the event loop turned: the timer fired.
    for (size_t i = 1; i < ticksAtView_.size(); ++i)
        ASSERT_GT(ticksAtView_[i], ticksAtView_[i - 1]) << "no turn of the event loop before view " << i;
    EXPECT_EQ(progressMaximum_, static_cast<int>(kMaxDocumentViews)) << "the progress dialog counts the views";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress dialog is gone";
    EXPECT_TRUE(warnings_.empty());
    EXPECT_EQ(workspace_->MdiViews().size(), kMaxDocumentViews);
}

TEST_F(ManyViewsTest, CancelStopsTheRestAndKeepsTheViewsMadeSoFar)
{
    const std::string path = Document(200);
    constexpr size_t kCancelAfter = 30;
    bool clicked = false;
    onTick_ = [&] {
        if (clicked || ticksAtView_.size() < kCancelAfter)
            return;
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(progress);
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        clicked = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    timer_.start();
    // Views were made, so the document counts as opened.
    EXPECT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    timer_.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ticksAtView_.size(), kCancelAfter);
    EXPECT_EQ(workspace_->MdiViews().size(), kCancelAfter);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(ManyViewsTest, AnotherOpenWhileViewsAreMadeIsRefused)
{
    const std::string path = Document(40);
    bool second = true;
    bool tried = false;
    onTick_ = [&] {
        if (tried || ticksAtView_.size() < 5)
            return;
        tried = true;
        second = workspace_->Document().OpenDocument(QString::fromStdString(path));
    };
    timer_.start();
    EXPECT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    timer_.stop();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(second);
    EXPECT_EQ(ticksAtView_.size(), 40u);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], FormatStringId(IDS_DOCUMENT_OPEN_BUSY, path.c_str()));
}

TEST_F(ManyViewsTest, ClosingTheWorkspaceWhileViewsAreMadeStopsTheRest)
{
    const std::string path = Document(60);
    bool closed = false;
    onTick_ = [&] {
        if (closed || ticksAtView_.size() < 10)
            return;
        closed = true;
        workspace_->DestroyAllFrames();
    };
    timer_.start();
    workspace_->Document().OpenDocument(QString::fromStdString(path));
    timer_.stop();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ticksAtView_.size(), 10u);
    EXPECT_TRUE(workspace_->MdiViews().empty());
}

// Opening is no change of the user's, but a change made while the views
// are made (a remote client's command runs in the turns of the event loop)
// is: it stays marked, with or without the progress dialog.
TEST_F(ManyViewsTest, AChangeMadeWhileTheViewsAreMadeStaysMarked)
{
    for (const size_t views : {size_t{40}, size_t{8}}) {
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::to_string(views) + " views" + (change ? ", a change meanwhile" : ", no change"));
            workspace_->DestroyAllFrames();
            Drain();
            app_->ClearModified();
            ticksAtView_.clear();
            const std::string path = Document(views);
            bool changed = false;
            onTick_ = [&] {
                if (!change || changed || ticksAtView_.size() < 3)
                    return;
                changed = true;
                app_->SetModified();
            };
            timer_.start();
            EXPECT_TRUE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
            timer_.stop();
            EXPECT_EQ(changed, change);
            EXPECT_EQ(app_->IsModified(), change);
        }
    }
}

TEST_F(ManyViewsTest, ADocumentWithMoreViewsThanServedIsRefusedNamingTheCount)
{
    const std::string path = Document(kMaxDocumentViews + 1);
    EXPECT_FALSE(workspace_->Document().OpenDocument(QString::fromStdString(path)));
    EXPECT_TRUE(ticksAtView_.empty()) << "no view is made";
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], FormatStringId(IDS_DOCUMENT_TOO_MANY_VIEWS, static_cast<int>(kMaxDocumentViews + 1),
                                           static_cast<int>(kMaxDocumentViews)));
    EXPECT_NE(warnings_[0].find("401"), std::string::npos);
    EXPECT_TRUE(workspace_->Document().Path().isEmpty());
}

} // namespace
