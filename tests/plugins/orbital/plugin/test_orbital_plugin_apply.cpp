// IRotorControl::Edit and Apply of the Orbital plug-in: the settings widget's
// values taken in, and when Apply reconnects, sends a tracking-mode change or
// does nothing.
#include "OrbitalPluginFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

using Kind = RecordingMessageFeedback::Kind;

void Choose(QWidget* widget, const char* list, int value)
{
    auto* combo = widget->findChild<QComboBox*>(list);
    ASSERT_NE(combo, nullptr) << list;
    combo->setCurrentIndex(combo->findData(value));
}

void Type(QWidget* widget, const char* edit, const QString& text)
{
    auto* line = widget->findChild<QLineEdit*>(edit);
    ASSERT_NE(line, nullptr) << edit;
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

std::u16string Property(IRotorControl* rotor, int index)
{
    Variant value;
    Bstr name;
    EXPECT_EQ(rotor->GetProperty(index, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(value.ChangeType(VT_BSTR), S_OK);
    return std::u16string(BstrView(value.Get().bstrVal));
}

class Apply : public OrbitalPluginTest {
protected:
    // The frames of connection `n`, requests left out.
    std::vector<std::string> Sets(int connection) const
    {
        std::vector<std::string> sets;
        for (const auto& f : acu.Frames())
            if (f.connection == connection && f.text.find("\"request\"") == std::string::npos)
                sets.push_back(f.text);
        return sets;
    }
    // Waits until a marker frame shows that earlier sends have arrived.
    void Settle()
    {
        ASSERT_EQ(host.Tracking()->SetParkPosition(++marker, 0), S_OK);
        const std::string text = OrbitalSet("\"park_position\":\"" + std::to_string(marker) + ".000000;0.000000\"");
        ASSERT_TRUE(Pump([&] {
            const auto sets = Sets(acu.Connections());
            return !sets.empty() && sets.back() == text;
        }));
    }

    FakeOrbitalAcu acu;
    QWidget page;
    int marker = 0;
};

TEST_F(Apply, WithoutEditFailsWithoutMessage)
{
    std::string message = "x";
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
}

TEST_F(Apply, WithItsWidgetGoneReportsString106)
{
    QWidget* widget = nullptr;
    {
        auto temporaryPage = std::make_unique<QWidget>();
        ASSERT_EQ(host.Edit(temporaryPage.get(), &widget), S_OK);
        widget->setParent(temporaryPage.get());
    }
    std::string message;
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

TEST_F(Apply, TheTableOfCases)
{
    Store(acu.Port(), 1);
    QWidget* widget = nullptr;
    ASSERT_EQ(host.Edit(&page, &widget), S_OK);

    // Not initiated yet: Apply opens the connection and fails.
    std::string message = "x";
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    ASSERT_TRUE(Pump([&] { return acu.FrameCount() >= 4; }));
    Settle();

    // Only the tracking mode changed: one message, its text reported.
    Choose(widget, "trackingMode", 2);
    const std::size_t setsBefore = Sets(1).size();
    EXPECT_EQ(host.Apply(&message), S_OK);
    EXPECT_EQ(message, "");
    Settle();
    const std::string change = OrbitalSet("\"track\":\"TLE\",\"az_dynamic_offset\":0.000000,\"el_dynamic_offset\":0.000000");
    auto sets = Sets(1);
    ASSERT_EQ(sets.size(), setsBefore + 2);
    EXPECT_EQ(sets[setsBefore], change);
    EXPECT_EQ(feedback.Texts(Kind::Information), std::vector<std::string>{change});
    EXPECT_EQ(Property(host.Rotor(), 0), u"2");

    // Nothing changed: nothing sent.
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    Settle();
    EXPECT_EQ(Sets(1).size(), setsBefore + 3);

    // A new address: reconnects, fails, and the new mode goes with the setup only.
    // "127.1" is another text for the fake's address that still goes through the
    // look-up thread, and getaddrinfo reads it without asking any name service.
    Type(widget, "address", "127.1");
    Choose(widget, "trackingMode", 1);
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    ASSERT_TRUE(Pump([&] { return Sets(2).size() >= 1; }));
    EXPECT_EQ(Sets(2)[0], OrbitalSet("\"username\":\"QVN Skyvane\",\"track\":\"IDLE\",\"az_dynamic_offset\":0.000000,"
                                     "\"el_dynamic_offset\":0.000000,\"epoch_offset\":0.000000,\"min_el\":0.000000,"
                                     "\"park_position\":\"3.000000;0.000000\""));
    EXPECT_EQ(Property(host.Rotor(), 1), u"127.1");
    EXPECT_EQ(Property(host.Rotor(), 0), u"1");
    EXPECT_EQ(feedback.Texts(Kind::Information).size(), 1u);
    const std::string back =
        OrbitalSet("\"track\":\"IDLE\",\"az_dynamic_offset\":0.000000,\"el_dynamic_offset\":0.000000");
    for (int connection : {1, 2})
        for (const std::string& text : Sets(connection))
            EXPECT_NE(text, back);

    // The sources are taken even when Apply fails.
    Choose(widget, "locationSource", 2);
    Choose(widget, "timeSource", 2);
    // A port typed as 70000 is kept in 16 bits.
    Type(widget, "port", "70000");
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(Property(host.Rotor(), 2), u"4464");
    EXPECT_EQ(Property(host.Rotor(), 3), u"2");
    EXPECT_EQ(Property(host.Rotor(), 4), u"2");
}

TEST_F(Apply, ModeChangeWithoutSocketFails)
{
    // Initiated with an address that fails at once: no socket, nothing taken.
    ASSERT_EQ(host.Rotor()->SetProperty(1, Variant(u"224.0.0.1").Get()), S_OK);
    QWidget* widget = nullptr;
    ASSERT_EQ(host.Edit(&page, &widget), S_OK);
    std::string message;
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open connection to Orbital ACU: 224.0.0.1:7007 [Error code: 101]");
    Choose(widget, "trackingMode", 2);
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(feedback.Texts(Kind::Information).empty());
    EXPECT_EQ(Property(host.Rotor(), 0), u"2");
}

} // namespace
