// The settings widget of the shell: a frameless widget without a parent that
// the host embeds; each typed character posts one UWM_ROTOR_SETTINGS_CHANGED
// to the widget given to Edit; tab order and buddies follow the controls.
#include "PluginTestEnvironment.h"
#include "PluginTestIds.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorSettingsEvent.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The host's rotor page: counts the plug-in's notifications.
class CountingPage final : public QWidget {
public:
    int changes = 0;
    // Counts custom events other than the expected one, so a stray post from the plug-in does not
    // go unnoticed.
    int others = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kRotorSettingsChangedEvent) {
            ++changes;
            // The notification is consumed here, while other events, counted or not, still get
            // QWidget's handling.
            return true;
        }
        if (e->type() >= QEvent::User)
            ++others;
        return QWidget::event(e);
    }
};

class SettingsWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        std::string error;
        PluginLibrary library;
        ASSERT_EQ(OpenPluginLibrary(PlainPluginPath(), library, error), S_OK) << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        // The test's own handle is needed just for the registration. The host then creates the
        // control by its class.
        ClosePluginLibrary(library);
        ASSERT_EQ(host_.Create(kPlainClsid, &error), S_OK) << error;
        ASSERT_EQ(host_.Edit(&page_, &widget_), S_OK);
    }
    void TearDown() override
    {
        // Runs while page_ still exists. Left to the destructors, page_ would go before host_,
        // since members are destroyed in reverse order.
        host_.Release();
        PluginTestSettings::Instance().Clear();
    }

    // Delivers what was posted.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    // Declared before host_, which takes its address, and so destroyed after it.
    RecordingMessageFeedback feedback_;
    RotorHostHarness host_{&feedback_};
    CountingPage page_;
    // Filled in by Edit in SetUp.
    QWidget* widget_ = nullptr;
};

TEST_F(SettingsWidget, MadeWithoutParentAndFramelessThenEmbedded)
{
    EXPECT_EQ(widget_->parentWidget(), nullptr);
    EXPECT_TRUE(widget_->windowFlags() & Qt::FramelessWindowHint);
    // Changing the parent resets the window flags and hides the widget, which is why it needs its
    // own show() below and is no longer a window.
    widget_->setParent(&page_);
    widget_->move(10, 20);
    page_.resize(400, 300);
    page_.show();
    widget_->show();
    EXPECT_EQ(widget_->parentWidget(), &page_);
    EXPECT_FALSE(widget_->isWindow());
}

TEST_F(SettingsWidget, OneTypedCharacterPostsExactlyOneNotification)
{
    widget_->setParent(&page_);
    page_.show();
    auto* hostEdit = widget_->findChild<QLineEdit*>("host");
    auto* portEdit = widget_->findChild<QLineEdit*>("port");
    ASSERT_NE(hostEdit, nullptr);
    ASSERT_NE(portEdit, nullptr);
    // Sends out what creating and embedding the widget may have posted. Without this the zero
    // below would prove nothing, as posted events wait in the queue.
    Deliver();
    EXPECT_EQ(page_.changes, 0); // filling the widget posted nothing

    // Without a modifier this types a small x at the cursor, behind the default "localhost".
    QTest::keyClick(hostEdit, Qt::Key_X);
    Deliver();
    EXPECT_EQ(page_.changes, 1);
    EXPECT_EQ(hostEdit->text(), "localhostx");

    // Deleting a character counts as an edit too, and takes the total from 1 to 2.
    QTest::keyClick(portEdit, Qt::Key_Backspace);
    Deliver();
    EXPECT_EQ(page_.changes, 2);
    EXPECT_EQ(page_.others, 0);
}

TEST_F(SettingsWidget, SetPropertyShowsTheValueAndPostsNothing)
{
    widget_->setParent(&page_);
    // Property 1 is the port and property 0 the host, as the two line edits show below. A change
    // made from code must not look like typing to the page.
    ASSERT_EQ(host_.Rotor()->SetProperty(1, Variant::FromUI2(12000).Get()), S_OK);
    ASSERT_EQ(host_.Rotor()->SetProperty(0, Variant(u"dish").Get()), S_OK);
    Deliver();
    EXPECT_EQ(widget_->findChild<QLineEdit*>("port")->text(), "12000");
    EXPECT_EQ(widget_->findChild<QLineEdit*>("host")->text(), "dish");
    EXPECT_EQ(page_.changes, 0);
}

TEST_F(SettingsWidget, NotificationToAGonePageIsDropped)
{
    auto page = std::make_unique<CountingPage>();
    QWidget* widget = nullptr;
    ASSERT_EQ(host_.Edit(page.get(), &widget), S_OK); // the page only receives, the widget has no parent
    // The widget is not a child of this page, so it survives and can still be typed into once its
    // receiver is gone.
    page.reset();
    QTest::keyClick(widget->findChild<QLineEdit*>("host"), Qt::Key_Y);
    Deliver(); // nothing to deliver to, nothing crashes
    SUCCEED();
}

TEST_F(SettingsWidget, TabOrderFollowsTheControlsAndLabelsAreBuddies)
{
    widget_->setParent(&page_);
    page_.show();
    auto* hostEdit = widget_->findChild<QLineEdit*>("host");
    auto* portEdit = widget_->findChild<QLineEdit*>("port");
    EXPECT_EQ(hostEdit->nextInFocusChain(), portEdit);
    int buddies = 0;
    // Adds 1 for each label whose buddy is one of the two edits, so an extra label without such a
    // buddy does not disturb the count.
    for (QLabel* label : widget_->findChildren<QLabel*>())
        buddies += label->buddy() == hostEdit || label->buddy() == portEdit;
    EXPECT_EQ(buddies, 2);
}

} // namespace
