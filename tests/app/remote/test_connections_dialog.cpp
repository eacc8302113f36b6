// The Connections dialog: settings read at creation and written at
// destruction (the password protected), Apply enabled by edits, the range
// checks, OK and Cancel only hiding, the listen address, and the dialog made
// for the application. A picture of it is written when
// SKYVANE_SCREENSHOT_DIR is set.

#include "app/application/SkyvaneApp.h"
#include "app/remote/ClientSocket.h"
#include "app/remote/Connections.h"
#include "app_test_support.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "remote_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using remotetest::AttachedLog;
using remotetest::PumpUntil;
using remotetest::WireClient;

// Drives the dialog through its real widgets against an in-memory profile and then checks three
// outcomes: the settings in force, the state of the listener and the lines logged. Each test fills
// the profile before it builds a dialog, because the address and port are taken at construction,
// and reads the profile back only after a dialog's scope has closed. Stored port 0 lets the system
// pick a free port, so tests do not collide with each other or with a running server. The last
// test goes further and talks to the listener over a real socket on the same thread.
const char* kSection = ConnectionsSettings::kSection;

// Closes the next message box, keeping its text.
void CloseNextMessageBox(std::string& text)
{
    // Must be armed before the call that opens the box: that call blocks in the box's own event
    // loop, and this timer fires inside it. The string is held by reference, so it has to outlive
    // the box.
    QTimer::singleShot(0, [&text] {
        PumpUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        // Looked up again because the wait may have run out after five seconds; the text then
        // stays as it was and the caller's comparison fails.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text().toStdString();
            box->accept();
        }
    });
}

TEST(ConnectionsDialog, DefaultsApplyAndStoredSettings)
{
    MemoryProfileStore profile;
    profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", 0);
    // Attached before the dialog exists, so that anything its constructor reports is recorded too.
    AttachedLog log;
    {
        Connections dialog(nullptr, profile, RemoteCommandHost{});
        EXPECT_TRUE(dialog.IsListening());
        EXPECT_EQ(dialog.Listener().serverAddress(), QHostAddress(QHostAddress::LocalHost));
        EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
        EXPECT_FALSE(dialog.AcceptConnectionsCheck()->isChecked());
        EXPECT_TRUE(dialog.AcceptCommandsCheck()->isChecked());
        EXPECT_EQ(dialog.LimitEdit()->text(), "10");
        EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.PortEdit()->maxLength(), 5);
        EXPECT_EQ(dialog.LimitEdit()->maxLength(), 2);
        EXPECT_EQ(dialog.ClientList().columnCount(), 5);
        EXPECT_EQ(dialog.ClientList().headerItem()->text(1), "IP address");

        // Changing only the port enables Apply; it is stored, used next time.
        dialog.PortEdit()->setFocus();
        dialog.PortEdit()->selectAll();
        QTest::keyClicks(dialog.PortEdit(), "9106");
        EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
        dialog.ApplyButton()->click();
        EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
        EXPECT_EQ(dialog.Settings().port, 9106);
        // The running listener keeps the port the system gave it at construction; only the stored
        // setting has changed.
        EXPECT_NE(dialog.Listener().serverPort(), 9106);

        // Out of range: the message, nothing applied, the dialog stays.
        dialog.show();
        dialog.LimitEdit()->setText("0");
        std::string message;
        CloseNextMessageBox(message);
        // Apply is called directly here and through accept() below, so both ways in are shown to
        // stop at the range check.
        EXPECT_FALSE(dialog.Apply());
        EXPECT_EQ(message, "Please enter an integer between 1 and 99.");
        dialog.PortEdit()->setText("70000");
        // A valid limit leaves the port as the only bad field, so the second message must be about
        // the port.
        dialog.LimitEdit()->setText("1");
        CloseNextMessageBox(message);
        dialog.accept();
        EXPECT_EQ(message, "Please enter an integer between 0 and 65535.");
        EXPECT_TRUE(dialog.isVisible());
        // The limit of 1 was valid but came with a bad port: still 10, so the fields are applied
        // together or not at all.
        EXPECT_EQ(dialog.Settings().maxConnections, 10);

        // Cancel hides and keeps what was typed.
        dialog.reject();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.PortEdit()->text(), "70000");

        // OK applies and hides.
        dialog.show();
        // Replaces the 70000 kept from the cancelled round, which would make accept() fail again.
        dialog.PortEdit()->setText("9106");
        dialog.UserNameEdit()->setText("operator");
        // The last two bytes are one accented letter in UTF-8, so the round trip also covers text
        // outside ASCII.
        dialog.PasswordEdit()->setText("s3cret \xC3\xA9");
        dialog.AcceptConnectionsCheck()->click();
        EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
        dialog.accept();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.Settings().acceptConnections);
        dialog.ClientList().setColumnWidth(2, 133);
    }
    // The dialog is gone by now. The fallbacks given to these reads differ from the expected
    // values, so a key that was never written cannot pass.
    EXPECT_EQ(profile.GetInt(kSection, "CONNECTIONS_PORT_NUMBER", 0), 9106);
    EXPECT_EQ(profile.GetString(kSection, "CONNECTIONS_USERNAME", ""), "operator");
    EXPECT_EQ(profile.GetInt(kSection, "CONNECTIONS_ACCEPT_CONNECTIONS", 0), 1);
    EXPECT_EQ(profile.GetInt(kSection, "COLUMN2WIDTH", 0), 133);
    // The password is kept protected, never as its text.
    const auto stored = profile.GetBinary(kSection, "CONNECTIONS_PASSWORD");
    ASSERT_TRUE(stored.has_value());
    // Searches for the plain ASCII part only, which would show up in the bytes if the text were
    // stored as typed.
    EXPECT_EQ(std::string(stored->begin(), stored->end()).find("s3cret"), std::string::npos);
    EXPECT_EQ(ReadStoredPassword(profile, kSection, "CONNECTIONS_PASSWORD"), "s3cret \xC3\xA9");
    EXPECT_EQ(ConnectionsSettings::Load(profile).password, "s3cret \xC3\xA9");
    EXPECT_TRUE(log->Lines().empty());
}

// Pins the fault where Apply, disabling itself, sent the focus round to the
// user name: the focus stays in the control the user was in, whether Apply
// was clicked or reached with Tab and pressed with Space.
TEST(ConnectionsDialog, ApplyKeepsTheFocusWhereItWas)
{
    MemoryProfileStore profile;
    profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", 0);
    AttachedLog log;
    Connections dialog(nullptr, profile, RemoteCommandHost{});
    dialog.show();
    // Qt reports a focus widget only for the active window, so without this the focus checks below
    // would have nothing to compare.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    struct Case {
        const char* what;
        QLineEdit* edit;
        bool keyboard;
    } cases[] = {
        {"click after the port", dialog.PortEdit(), false},
        {"click after the limit", dialog.LimitEdit(), false},
        {"Space after the password", dialog.PasswordEdit(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit->setFocus();
        // End puts the cursor behind the text, so Backspace takes away the typed 1 and the port
        // and password end as they began. The limit differs: "10" already fills its two
        // characters, the 1 is dropped and Backspace leaves "1", which is still in range.
        QTest::keyClick(c.edit, Qt::Key_End);
        QTest::keyClick(c.edit, Qt::Key_1);
        QTest::keyClick(c.edit, Qt::Key_Backspace);
        ASSERT_TRUE(dialog.ApplyButton()->isEnabled());
        QWidget* before = c.edit;
        if (c.keyboard) {
            // From a neighbour of Apply, as Tab leaves it there.
            before = dialog.AcceptCommandsCheck();
            before->setFocus();
            dialog.ApplyButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(dialog.ApplyButton(), Qt::Key_Space);
        } else {
            QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), before)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }
    EXPECT_TRUE(log->Lines().empty());
}

TEST(ConnectionsDialog, ListenAddressSettingAndFailedListen)
{
    AttachedLog log;
    MemoryProfileStore profile;
    profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", 0);
    profile.WriteString(kSection, "CONNECTIONS_LISTEN_ADDRESS", "0.0.0.0");
    {
        Connections dialog(nullptr, profile, RemoteCommandHost{});
        EXPECT_EQ(dialog.Listener().serverAddress(), QHostAddress(QHostAddress::AnyIPv4));
    }
    // Written back by the destructor: the address survives a run although the dialog was never
    // edited.
    EXPECT_EQ(profile.GetString(kSection, "CONNECTIONS_LISTEN_ADDRESS", ""), "0.0.0.0");
    // A port that is taken: the warning, and no server for the run.
    Connections first(nullptr, profile, RemoteCommandHost{});
    profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", first.Listener().serverPort());
    profile.WriteString(kSection, "CONNECTIONS_LISTEN_ADDRESS", "127.0.0.1");
    log->Clear();
    Connections second(nullptr, profile, RemoteCommandHost{});
    EXPECT_FALSE(second.IsListening());
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].severity, 2);
    // Compares the start only; the reason inside the brackets is left open.
    EXPECT_EQ(log->Lines()[0].text.rfind("Failed to start the TCP/IP server [", 0), 0u);
    // The port in the profile is still the taken one, yet the warning must name the address.
    profile.WriteString(kSection, "CONNECTIONS_LISTEN_ADDRESS", "not an address");
    log->Clear();
    Connections third(nullptr, profile, RemoteCommandHost{});
    EXPECT_FALSE(third.IsListening());
    ASSERT_EQ(log->Lines().size(), 1u);
    EXPECT_EQ(log->Lines()[0].text, "Failed to start the TCP/IP server ['not an address' is not an address of this "
                                    "computer]. Remote connections will not be accepted.");
}

// A port out of range (a hand-edited settings file) is named in the warning.
TEST(ConnectionsDialog, APortOutOfRangeGivesItsReason)
{
    AttachedLog log;
    // Cut to 16 bits these would become 0, 65535 and 34464, all usable ports, so the range has to
    // be checked on the full integer or the server would quietly listen elsewhere.
    for (const int port : {65536, -1, 100000}) {
        SCOPED_TRACE(port);
        MemoryProfileStore profile;
        profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", port);
        log->Clear();
        Connections dialog(nullptr, profile, RemoteCommandHost{});
        EXPECT_FALSE(dialog.IsListening());
        ASSERT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->Lines()[0].severity, 2);
        EXPECT_EQ(log->Lines()[0].text, "Failed to start the TCP/IP server [port " + std::to_string(port) +
                                            " is outside 0 to 65535]. Remote connections will not be accepted.");
    }
}

// The name localhost listens on loopback only; other names stay refused.
TEST(ConnectionsDialog, LocalhostListensOnLoopback)
{
    AttachedLog log;
    // Letter case, blanks around the name and one trailing dot make no difference.
    for (const char* name : {"localhost", "LocalHost", " localhost. "}) {
        SCOPED_TRACE(name);
        MemoryProfileStore profile;
        profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", 0);
        profile.WriteString(kSection, "CONNECTIONS_LISTEN_ADDRESS", name);
        Connections dialog(nullptr, profile, RemoteCommandHost{});
        EXPECT_TRUE(dialog.IsListening());
        EXPECT_EQ(dialog.Listener().serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }
    // Checked before the refused name below is tried, so it covers the accepted spellings alone.
    EXPECT_TRUE(log->Lines().empty());
    MemoryProfileStore profile;
    profile.WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", 0);
    // Begins with localhost but is another name: matching a prefix would wrongly accept it.
    profile.WriteString(kSection, "CONNECTIONS_LISTEN_ADDRESS", "localhost.example");
    Connections dialog(nullptr, profile, RemoteCommandHost{});
    EXPECT_FALSE(dialog.IsListening());
}

// The dialog made for the application uses its settings and catalogue; view
// commands go to the frame (none here: 61510).
TEST(ConnectionsDialog, ForTheApplication)
{
    apptest::TestFolders folders("remote");
    CSkyvaneApp app;
    app.Profile().WriteInt(kSection, "CONNECTIONS_PORT_NUMBER", 0);
    app.Profile().WriteInt(kSection, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
    app.Profile().WriteString(kSection, "CONNECTIONS_USERNAME", "user");
    WriteStoredPassword(app.Profile(), kSection, "CONNECTIONS_PASSWORD", "pass");
    ASSERT_TRUE(app.Satellites().UpdateFromElements(
        remotetest::TleRecord("ISS (ZARYA)", remotetest::kIssLine1, remotetest::kIssLine2), false, true));
    AttachedLog log;
    // Held by pointer so that it can be destroyed before the application is shut down.
    auto dialog = std::make_unique<Connections>(nullptr, app);
    ASSERT_TRUE(dialog->IsListening());
    {
        // The client's scope ends before the dialog is destroyed. Its waits pump the event loop,
        // which lets the server answer on this same thread.
        WireClient wire(dialog->Listener().serverPort());
        ASSERT_EQ(wire.Login("user,pass,station 1"),
                  std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
        wire.Send("MapView|ZOOM|2");
        // The reply puts 0 and the reason around the component's name, then repeats the rest of
        // the command; the catalogue request below is answered with a leading 1.
        EXPECT_EQ(wire.Read(),
                  std::optional<std::string>("0|MapView|No valid command target component could be found.|ZOOM|2"));
        wire.Send("TLE|GETTLE|25544");
        EXPECT_EQ(wire.Read()->substr(0, 6), "1|TLE|");

        if (const char* dir = std::getenv("SKYVANE_SCREENSHOT_DIR")) {
            dialog->show();
            // The third field of the login appears in column 2 of the client list; waiting for it
            // gets the client into the picture.
            PumpUntil([&] { return dialog->ClientList().topLevelItem(0)->text(2) == "station 1"; });
            dialog->grab().save(QString::fromUtf8(dir) + "/connections.png");
        }
    }
    // The dialog works on the application's settings and catalogue, so it has to go first.
    dialog.reset();
    app.ExitInstance();
}

} // namespace
