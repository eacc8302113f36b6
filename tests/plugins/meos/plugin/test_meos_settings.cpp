// The MEOS plug-in's settings widget through the host's loader: the stored
// settings shown, change notifications, Apply with its restart rules and the
// port text, and the log-folder browser.
#include "MeosPluginTest.h"

#include "plugins/common/RotorSettingsEvent.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <span>

namespace {

using meostest::FakeMeosUnit;

// The host's rotor page: counts the plug-in's notifications.
class CountingPage final : public QWidget {
public:
    // Rises only while events are being delivered, so a test calls Deliver() before reading it.
    int changes = 0;

protected:
    bool event(QEvent* e) override
    {
        // The event is used up here after counting; other events keep their normal handling in
        // QWidget.
        if (e->type() == kRotorSettingsChangedEvent) {
            ++changes;
            return true;
        }
        return QWidget::event(e);
    }
};

// Gives each test a rotor newly created by the host's loader and a cleared settings store. The
// control pointers stay null until Edit() has found the controls in an open widget.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        meostest::RegisterMeosPlugin();
        std::string error;
        ASSERT_EQ(host_.Create(kMeosClsid, &error), S_OK) << error;
    }
    void TearDown() override
    {
        // The order matters: the clock is restored while the rotor still exists, because the call
        // needs it, and the wait for the unload makes sense only after Release().
        meostest::RestoreModuleClock(host_.Rotor());
        host_.Release();
        EXPECT_TRUE(meostest::WaitForUnload());
        PluginTestSettings::Instance().Clear();
    }

    // Opens the settings widget and looks its controls up by object name, so those names are part
    // of what the tests rely on. A repeated call replaces every pointer, since the earlier widget
    // is destroyed.
    void Edit()
    {
        ASSERT_EQ(host_.Edit(&page_, &widget_), S_OK);
        ASSERT_NE(widget_, nullptr);
        url_ = widget_->findChild<QLineEdit*>("url");
        port_ = widget_->findChild<QLineEdit*>("port");
        secure_ = widget_->findChild<QCheckBox*>("secure");
        logFolder_ = widget_->findChild<QLineEdit*>("logFolder");
        browse_ = widget_->findChild<QPushButton*>("browse");
        ASSERT_TRUE(url_ && port_ && secure_ && logFolder_ && browse_);
    }

    // Reads a property back as text whatever its variant type, so that a numeric port can be
    // compared with u"80". Index 0 is the URL, 1 the port, 2 the secure flag and 3 the log folder.
    std::u16string Property(int index)
    {
        Variant value;
        Bstr name;
        EXPECT_EQ(host_.Rotor()->GetProperty(index, value.Put(), name.Put()), S_OK);
        EXPECT_EQ(value.ChangeType(VT_BSTR), S_OK);
        return std::u16string(BstrView(value.Get().bstrVal));
    }

    // Flushes the event queue so that a posted notification reaches page_. Without this a count of
    // 0 could just mean that nothing had been delivered yet.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    // Declared before host_, which keeps its address: members are destroyed in reverse order, so
    // the feedback outlives the harness.
    RecordingMessageFeedback feedback_;
    RotorHostHarness host_{&feedback_};
    CountingPage page_;
    // Not owned by the fixture. When the widget is destroyed, this pointer and the control
    // pointers below dangle until the next Edit().
    QWidget* widget_ = nullptr;
    QLineEdit* url_ = nullptr;
    QLineEdit* port_ = nullptr;
    QCheckBox* secure_ = nullptr;
    QLineEdit* logFolder_ = nullptr;
    QPushButton* browse_ = nullptr;
};

TEST_F(Settings, EditShowsTheStoredSettings)
{
    Edit();
    EXPECT_EQ(url_->text(), "");
    EXPECT_EQ(port_->text(), "0");
    EXPECT_FALSE(secure_->isChecked());
    EXPECT_EQ(logFolder_->text(), "");
    EXPECT_TRUE(logFolder_->isReadOnly());
    EXPECT_EQ(port_->maxLength(), 5);

    ASSERT_EQ(host_.PushStoredProperties({{u"URL", u"meos.local"}, {u"PORT", u"8080"}, {u"SSL", u"-1"}, {u"LOG", u"/var/log/meos"}}), S_OK);
    // SetProperty shows each value in the open widget.
    EXPECT_EQ(url_->text(), "meos.local");
    EXPECT_EQ(port_->text(), "8080");
    EXPECT_TRUE(secure_->isChecked());
    EXPECT_EQ(logFolder_->text(), "/var/log/meos");
    // The port is refused as a VT_I4, and the field keeps 8080; the same number as a VT_UI2 is
    // accepted.
    EXPECT_EQ(host_.Rotor()->SetProperty(1, Variant::FromI4(80).Get()), E_FAIL);
    EXPECT_EQ(port_->text(), "8080");
    EXPECT_EQ(host_.Rotor()->SetProperty(1, Variant::FromUI2(80).Get()), S_OK);
    EXPECT_EQ(port_->text(), "80");
    Deliver();
    EXPECT_EQ(page_.changes, 0); // shown by code: no notification

    // A second Edit makes a new widget with the same values; the first is gone.
    QPointer<QWidget> first = widget_;
    Edit();
    // QPointer turns null when its object is destroyed, so this proves the first widget is gone
    // without touching the stale pointer.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(url_->text(), "meos.local");
    EXPECT_EQ(port_->text(), "80");
    EXPECT_TRUE(secure_->isChecked());
}

TEST_F(Settings, EveryUserChangeNotifiesOnce)
{
    Edit();
    widget_->setParent(&page_);
    page_.show();
    // Simulated keys and clicks are used because setText() would bypass the checks on typed
    // characters.
    QTest::keyClick(url_, Qt::Key_A);
    Deliver();
    EXPECT_EQ(page_.changes, 1);
    QTest::keyClick(port_, Qt::Key_5);
    Deliver();
    EXPECT_EQ(page_.changes, 2);
    QTest::keyClick(port_, Qt::Key_X); // not a digit: refused, nothing changed
    Deliver();
    EXPECT_EQ(page_.changes, 2);
    QTest::mouseClick(secure_, Qt::LeftButton);
    Deliver();
    EXPECT_EQ(page_.changes, 3);
    // Keyboard order through the controls.
    url_->setFocus();
    QWidget* order[] = {url_, port_, secure_, logFolder_, browse_};
    // subspan(1) skips the starting control, and w then moves along, which checks four links from
    // url to browse. Another widget between two of them would fail the test.
    for (QWidget* w = url_; QWidget* next : std::span(order).subspan(1)) {
        EXPECT_EQ(w->nextInFocusChain(), next);
        w = next;
    }
}

TEST_F(Settings, ApplyWithoutWidgetOrAfterItWentFails)
{
    // The preset text shows that a failing Apply() empties the message rather than leaving it as
    // it was.
    std::string message = "untouched";
    EXPECT_EQ(host_.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    Edit();
    // Destroys the widget without telling the rotor, which must notice this instead of using its
    // old pointer.
    delete widget_;
    EXPECT_EQ(host_.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

// The number of streams the unit has seen tells whether the connection restarted: 1 after a new
// log folder, 2 after a new host, 3 after a change of letter case.
TEST_F(Settings, ApplyRestartsOnlyForANewConnection)
{
    FakeMeosUnit unit;
    ASSERT_EQ(host_.PushStoredProperties(meostest::UnitAttributes(unit.Port())), S_OK);
    ASSERT_EQ(host_.Initiate(), S_OK);
    ASSERT_TRUE(unit.WaitForStreams(1));
    Edit();
    QTemporaryDir logs;

    // Only the log folder: E_FAIL without message, folder stored, threads kept.
    logFolder_->setText(logs.path());
    std::string message;
    EXPECT_EQ(host_.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    EXPECT_EQ(Property(3), logs.path().toStdU16String());
    // Two records: the first one's row is written before the second is reported.
    unit.Send("event: log\ndata: {\"timestamp\":\"123\",\"level\":\"Info\",\"msg\":\"kept\"}\n\n"
              "event: log\ndata: {\"timestamp\":\"124\",\"level\":\"Info\",\"msg\":\"still\"}\n\n");
    ASSERT_TRUE(feedback_.WaitForRecords(2));
    EXPECT_EQ(unit.Streams().size(), 1u);
    // A file in the new folder shows that the running connection took the folder over without
    // reconnecting.
    EXPECT_TRUE(QDir(logs.path()).entryList({"MEOS_LOG_*.csv"}).size() == 1);

    // A new host: stored, and both threads start again.
    url_->setText("localhost");
    EXPECT_EQ(host_.Apply(&message), S_OK);
    EXPECT_EQ(Property(0), u"localhost");
    ASSERT_TRUE(unit.WaitForStreams(2));
    EXPECT_EQ(unit.Streams()[1].headers["host"], "localhost:" + std::to_string(unit.Port()));
    // The second stream says nothing about the command thread, so an update gives that thread
    // something to send.
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
    ASSERT_TRUE(unit.WaitForCommands(1));

    // Nothing changed: E_FAIL and no restart.
    EXPECT_EQ(host_.Apply(&message), E_FAIL);
    // The host compares case-sensitively.
    url_->setText("LOCALHOST");
    EXPECT_EQ(host_.Apply(&message), S_OK);
    ASSERT_TRUE(unit.WaitForStreams(3));
}

// Texts go in by setText() and the stored port is read back. 010 is octal and gives 8, which shows
// the prefix at work; 0x50 is 80 in hex and so equals the fallback. Empty text and numbers above
// 65535, such as 65536, give 80.
TEST_F(Settings, PortTextIsReadWithItsPrefix)
{
    Edit();
    // The .invalid domain is reserved and does not resolve, so no real host can be reached.
    url_->setText("meos.invalid");
    struct Case {
        const char* text;
        const char16_t* stored;
    } cases[] = {{"70000", u"80"}, {"0x50", u"80"}, {"010", u"8"}, {"", u"80"}, {"8080", u"8080"}, {"65536", u"80"}};
    for (const Case& c : cases) {
        port_->setText(QString::fromUtf8(c.text));
        // The result differs from case to case and is not checked: after 70000 has stored 80, 0x50
        // gives 80 again and changes nothing.
        host_.Apply();
        EXPECT_EQ(Property(1), c.stored) << c.text;
    }
    secure_->setChecked(true);
    EXPECT_EQ(host_.Apply(), S_OK);
    EXPECT_EQ(Property(2), u"-1");
}

// Runs `step` on the next modal window that appears.
void OnNextModal(std::function<void(QWidget*)> step)
{
    // The timer fires from whichever event loop is running, including the nested one of a modal
    // dialog, so this must be armed before the action that opens the window. While no modal window
    // is up it arms itself again.
    QTimer::singleShot(0, [step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            OnNextModal(step);
            return;
        }
        step(modal);
    });
}

TEST_F(Settings, BrowserChoosesTheLogFolder)
{
    Edit();
    widget_->setParent(&page_);
    page_.show();
    QTemporaryDir folder;
    const QString missing = folder.filePath("missing");
    QString title, error;
    bool stayedOpen = false;

    // Queued before the click on browse_, because that click does not return until the browser has
    // closed.
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        // This is the object name inside Qt's own file dialog; a native platform dialog has no
        // such child.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // A typed folder that does not exist: an error, and the browser stays.
        name->setText(missing);
        // Armed just before accept(), so that the next modal window it meets is the error box and
        // not the browser again.
        OnNextModal([&, dialog](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            error = message->text();
            EXPECT_EQ(message->icon(), QMessageBox::Critical);
            message->accept();
            // Queued so that the box is closed and this step has returned before the browser is
            // looked at and given a folder that exists.
            QTimer::singleShot(0, [&, dialog] {
                stayedOpen = dialog->isVisible();
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(folder.path());
                QMetaObject::invokeMethod(dialog, "accept");
            });
        });
        // QFileDialog::accept() is protected, so it is invoked by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(browse_, Qt::LeftButton);

    EXPECT_EQ(title, "Select log folder:");
    EXPECT_EQ(error, "The folder does not exist.");
    EXPECT_TRUE(stayedOpen);
    // Compared as QDir, so that two spellings of the same folder count as equal.
    EXPECT_EQ(QDir(logFolder_->text()), QDir(folder.path()));
    Deliver();
    EXPECT_EQ(page_.changes, 1);
    EXPECT_EQ(host_.Apply(), E_FAIL); // only the folder changed
    EXPECT_EQ(QDir(QString::fromStdU16String(Property(3))), QDir(folder.path()));
}

TEST_F(Settings, CancelledBrowserChangesNothing)
{
    // Starts from a stored folder, so that a cancel which cleared the field would show.
    ASSERT_EQ(host_.PushStoredProperties({{u"LOG", u"/tmp"}}), S_OK);
    Edit();
    OnNextModal([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
    QTest::mouseClick(browse_, Qt::LeftButton);
    EXPECT_EQ(logFolder_->text(), "/tmp");
    Deliver();
    EXPECT_EQ(page_.changes, 0);
}

// With SKYVANE_SCREENSHOT_DIR set: the widget embedded in a plain frame, as
// the host's page shows it, saved as meos-settings.png.
TEST_F(Settings, Screenshot)
{
    const QByteArray folder = qgetenv("SKYVANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "SKYVANE_SCREENSHOT_DIR not set";
    ASSERT_EQ(host_.PushStoredProperties({{u"URL", u"meos-acu.example.org"}, {u"PORT", u"8443"}, {u"SSL", u"-1"},
                                          {u"LOG", u"/home/station/meos-logs"}}),
              S_OK);
    Edit();
    QFrame frame;
    frame.setFrameShape(QFrame::StyledPanel);
    // Adding the widget to the layout makes the frame its parent, so the widget is destroyed with
    // the frame when the test body ends, before TearDown().
    auto* layout = new QVBoxLayout(&frame);
    layout->addWidget(widget_);
    frame.resize(420, 260);
    frame.show();
    QTest::qWait(50);
    EXPECT_TRUE(frame.grab().save(QString::fromUtf8(folder) + "/meos-settings.png"));

    // The folder browser and its error message.
    OnNextModal([&](QWidget* modal) {
        // Qt's file dialog fills its list in the background, hence the longer wait before the
        // picture.
        QTest::qWait(200);
        EXPECT_TRUE(modal->grab().save(QString::fromUtf8(folder) + "/meos-browser.png"));
        modal->findChild<QLineEdit*>("fileNameEdit")->setText("/no/such/folder");
        OnNextModal([&, modal](QWidget* box) {
            QTest::qWait(50);
            EXPECT_TRUE(box->grab().save(QString::fromUtf8(folder) + "/meos-browser-error.png"));
            QMetaObject::invokeMethod(box, "accept");
            // Queued so that the error box closes first; rejecting the browser then lets the click
            // below return.
            QTimer::singleShot(0, [modal] { QMetaObject::invokeMethod(modal, "reject"); });
        });
        QMetaObject::invokeMethod(modal, "accept");
    });
    QTest::mouseClick(browse_, Qt::LeftButton);
}

} // namespace
