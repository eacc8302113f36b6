// The Orbital plug-in's settings widget: its lists and their values, the
// stored settings it shows, what a user change posts to the host's page,
// keyboard use, and a screenshot for a person to look at.
#include "OrbitalPluginFixture.h"

#include "plugins/common/RotorSettingsEvent.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Counts the settings-changed notifications it receives.
class Page : public QWidget {
public:
    int notifications = 0;

protected:
    // Counting happens here because a posted event reaches the page through event(). Other events
    // go to the base class, so the page still behaves as a normal widget.
    bool event(QEvent* e) override
    {
        if (e->type() == kRotorSettingsChangedEvent) {
            ++notifications;
            return true;
        }
        return QWidget::event(e);
    }
};

// Rows are kept in display order, so comparing the result checks the sorting as well as the value
// behind each text.
std::vector<std::pair<QString, int>> Items(const QComboBox* list)
{
    std::vector<std::pair<QString, int>> items;
    for (int i = 0; i < list->count(); ++i)
        items.emplace_back(list->itemText(i), list->itemData(i).toInt());
    return items;
}

class SettingsWidget : public OrbitalPluginTest {
protected:
    // Finds the fields by object name, so renaming one in the widget fails here. Each call
    // replaces the pointers, and those from an earlier call must not be used again, since a new
    // Edit destroys the former widget. A failed ASSERT leaves this helper only; the calling test
    // goes on.
    void Open()
    {
        ASSERT_EQ(host.Edit(&page, &widget), S_OK);
        ASSERT_NE(widget, nullptr);
        widget->setParent(&page);
        mode = widget->findChild<QComboBox*>("trackingMode");
        address = widget->findChild<QLineEdit*>("address");
        port = widget->findChild<QLineEdit*>("port");
        location = widget->findChild<QComboBox*>("locationSource");
        time = widget->findChild<QComboBox*>("timeSource");
        ASSERT_TRUE(mode && address && port && location && time);
    }
    // Dispatches what is queued for the page at once, without an event loop, so a count read
    // afterwards includes each notification posted so far.
    void Deliver() { QCoreApplication::sendPostedEvents(&page); }

    Page page;
    QWidget* widget = nullptr;
    QComboBox* mode = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* port = nullptr;
    QComboBox* location = nullptr;
    QComboBox* time = nullptr;
};

TEST_F(SettingsWidget, SortedListsWithTheirValues)
{
    Open();
    using Items_ = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(Items(mode), (Items_{{"Direct", 1}, {"TLE", 2}}));
    // Sorting goes by text, not by value: value 2 stands in row 0 and value 1 in row 1, so a row
    // index can't serve as the setting.
    EXPECT_EQ(Items(location), (Items_{{"Orbital GPS", 2}, {"Skyvane", 1}}));
    EXPECT_EQ(Items(time), (Items_{{"Orbital GPS", 2}, {"Skyvane", 1}}));
    EXPECT_EQ(port->maxLength(), 5);
    // Digits only.
    port->clear();
    QTest::keyClicks(port, "7a0-0.7");
    EXPECT_EQ(port->text(), "7007");
}

TEST_F(SettingsWidget, ShowsTheStoredSettings)
{
    // Never set: mode 0 and sources 0 match no item, so the initial choices stay.
    Open();
    EXPECT_EQ(mode->currentText(), "Direct");
    EXPECT_EQ(location->currentText(), "Skyvane");
    EXPECT_EQ(time->currentText(), "Skyvane");
    EXPECT_EQ(address->text(), "192.168.1.1");
    EXPECT_EQ(port->text(), "7007");

    // Each value differs from the one checked above, so a widget that ignored the store would fail
    // on every field.
    Store(4001, 2, u"acu.example", 2, 2);
    Open();
    EXPECT_EQ(mode->currentText(), "TLE");
    EXPECT_EQ(location->currentText(), "Orbital GPS");
    EXPECT_EQ(time->currentText(), "Orbital GPS");
    EXPECT_EQ(address->text(), "acu.example");
    EXPECT_EQ(port->text(), "4001");
}

TEST_F(SettingsWidget, SetPropertyShowsTheValueWithoutNotifying)
{
    Open();
    IRotorControl* rotor = host.Rotor();
    EXPECT_EQ(rotor->SetProperty(0, Variant::FromUI2(2).Get()), S_OK);
    EXPECT_EQ(mode->currentText(), "TLE");
    EXPECT_EQ(rotor->SetProperty(0, Variant::FromUI2(9).Get()), S_OK); // no such item: the choice stays
    EXPECT_EQ(mode->currentText(), "TLE");
    EXPECT_EQ(rotor->SetProperty(1, Variant(u"10.0.0.7").Get()), S_OK);
    EXPECT_EQ(address->text(), "10.0.0.7");
    // The largest value a UI2 holds, and its five digits just fit the field's maximum length.
    EXPECT_EQ(rotor->SetProperty(2, Variant::FromUI2(65535).Get()), S_OK);
    EXPECT_EQ(port->text(), "65535");
    EXPECT_EQ(rotor->SetProperty(3, Variant::FromUI2(2).Get()), S_OK);
    EXPECT_EQ(location->currentText(), "Orbital GPS");
    EXPECT_EQ(rotor->SetProperty(4, Variant::FromUI2(2).Get()), S_OK);
    EXPECT_EQ(time->currentText(), "Orbital GPS");
    // A wrongly posted notification would still be queued; without this call the zero below would
    // prove nothing.
    Deliver();
    EXPECT_EQ(page.notifications, 0);
}

TEST_F(SettingsWidget, EachUserChangeNotifiesOnce)
{
    Open();
    page.show();
    QTest::keyClick(address, Qt::Key_Backspace);
    Deliver();
    EXPECT_EQ(page.notifications, 1);
    // The initial 7007 has four digits, so a fifth still fits and the text really changes.
    QTest::keyClicks(port, "1");
    Deliver();
    EXPECT_EQ(page.notifications, 2);
    for (QComboBox* list : {mode, location, time}) {
        const int before = page.notifications;
        list->setFocus();
        // The key must move the choice, or there is nothing to notify. Tracking mode starts in row
        // 0 of 2, so Down works; the sources start on Skyvane in row 1, where 1 + 1 < 2 is false,
        // so Up is pressed.
        QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
        Deliver();
        EXPECT_EQ(page.notifications, before + 1) << list->objectName().toStdString();
    }
}

TEST_F(SettingsWidget, EditAgainReplacesTheWidget)
{
    Open();
    // QPointer turns null when its object is deleted. Comparing raw addresses would not do, as the
    // new widget could get the old one's address.
    QPointer<QWidget> first(widget);
    Open();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(widget, nullptr);
}

TEST_F(SettingsWidget, KeyboardUse)
{
    Open();
    // Every field has a label that is its buddy, and Tab follows the rows.
    const auto labels = widget->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 5);
    QStringList captions;
    for (QLabel* label : labels) {
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        captions << label->text().remove('&');
    }
    EXPECT_EQ(captions, (QStringList{"Tracking mode:", "IP address:", "Port number:", "System location source:",
                                     "System time source:"}));
    // The focus chain also holds widgets that take no focus, such as labels, so these checks need
    // the fields to be direct neighbours, not just in the right order.
    EXPECT_EQ(mode->nextInFocusChain(), address);
    EXPECT_EQ(address->nextInFocusChain(), port);
    EXPECT_EQ(port->nextInFocusChain(), location);
    EXPECT_EQ(location->nextInFocusChain(), time);
}

TEST_F(SettingsWidget, Screenshot)
{
    Store(7007, 1, u"192.168.1.1", 1, 2);
    QFrame frame;
    frame.setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(&frame);
    ASSERT_EQ(host.Edit(&frame, &widget), S_OK);
    // Adding the widget to the layout makes the frame its parent, so it is destroyed with the
    // frame when the test ends.
    layout->addWidget(widget);
    frame.resize(420, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QPixmap shot = frame.grab();
    EXPECT_FALSE(shot.isNull());
    // Without the variable no file is written, and the test only checks that the widget can be
    // drawn.
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.save(QDir(folder).filePath("orbital_settings.png")));
    }
}

} // namespace
