// The host's calls on the test plug-ins through the loader, in the host's
// order: create, feedback and tracking interfaces, stored properties,
// Initiate, Edit and Apply, set-up, updates, release.
#include "PluginTestEnvironment.h"
#include "PluginTestIds.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorTestControl.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

// Compared as a whole string, so the text the plug-in gives must match it to the last character.
constexpr char kApplyFailed[] = "Failed to apply the control settings.";

// Each test starts from cleared settings with both plug-ins newly installed. A fatal failure in
// SetUp makes gtest skip the test body, so no test runs with only one of them installed.
class HostSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the installs: clearing after them would also wipe anything they had written
        // to the settings.
        PluginTestSettings::Instance().Clear();
        std::string error;
        PluginLibrary library;
        for (const std::string& path : {PlainPluginPath(), FeedbackPluginPath()}) {
            ASSERT_EQ(OpenPluginLibrary(path, library, error), S_OK) << error;
            ASSERT_EQ(library.install(1, u"user"), S_OK);
            ClosePluginLibrary(library);
        }
    }
    void TearDown() override { PluginTestSettings::Instance().Clear(); }

    // A fixture member, so it outlives the harness in each test body, which is given its address.
    RecordingMessageFeedback feedback_;
};

// Converts the value to text, so a number can be compared like a string: a VT_UI2 of 4800 gives
// u"4800". It uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns
// a value.
std::u16string PropertyText(IRotorControl* rotor, int index)
{
    Variant value;
    Bstr name;
    EXPECT_EQ(rotor->GetProperty(index, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(value.ChangeType(VT_BSTR), S_OK);
    return std::u16string(BstrView(value.Get().bstrVal));
}

TEST_F(HostSteps, PlainPluginHasNoFeedbackOrTracking)
{
    RotorHostHarness host(&feedback_);
    std::string error;
    ASSERT_EQ(host.Create(kPlainClsid, &error), S_OK) << error;
    EXPECT_EQ(host.Feedback(), nullptr);
    EXPECT_EQ(host.Tracking(), nullptr);
    // Starts as a non-null marker, so the null check below proves that the refused QueryInterface
    // cleared the pointer, as COM demands.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.Rotor()->QueryInterface(IID_IRotorControlFeedback, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(host.Rotor()->QueryInterface(IID_IRotorControlTLETracking, &none), E_NOINTERFACE);
    EXPECT_TRUE(host.SendTrackingSetup({}).empty());
    // The harness is still alive here, so the zero means the plain plug-in never kept the sink,
    // not that it has already let go of it.
    EXPECT_EQ(feedback_.References(), 0u);
}

TEST_F(HostSteps, PropertiesByIndexWithTheirFixedTypes)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    IRotorControl* rotor = host.Rotor();
    int count = 0;
    ASSERT_EQ(rotor->GetNumProperties(&count), S_OK);
    ASSERT_EQ(count, 2);

    Variant value;
    Bstr name;
    ASSERT_EQ(rotor->GetProperty(0, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(name.View(), u"TEST_HOST");
    EXPECT_EQ(value.Type(), VT_BSTR);
    ASSERT_EQ(rotor->GetProperty(1, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(name.View(), u"TEST_PORT");
    // The unsigned 16-bit type sets the range of the port: a stored text above 65535 cannot be
    // converted to it.
    EXPECT_EQ(value.Type(), VT_UI2);

    // Outside 0..n-1: E_FAIL and nothing written.
    for (int index : {count, -1, 1000}) {
        // A raw VARIANT filled with known values shows any write by the refused call, be it to the
        // type or to the value.
        VARIANT untouched;
        VariantInit(&untouched);
        untouched.vt = VT_I4;
        untouched.lVal = 77;
        // A made-up address that serves only for comparison; it must not be read or freed.
        BSTR untouchedName = reinterpret_cast<BSTR>(0x1234);
        EXPECT_EQ(rotor->GetProperty(index, &untouched, &untouchedName), E_FAIL) << index;
        EXPECT_EQ(untouched.vt, VT_I4);
        EXPECT_EQ(untouched.lVal, 77);
        EXPECT_EQ(untouchedName, reinterpret_cast<BSTR>(0x1234));
    }
}

TEST_F(HostSteps, SetPropertyTakesOnlyTheExactType)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    IRotorControl* rotor = host.Rotor();
    const std::u16string before = PropertyText(rotor, 1);
    // The number would fit, but SetProperty does not convert: 4800 as VT_I4 or as text is refused,
    // and only VT_UI2 is taken further down. Turning stored text into the right type happens in
    // PushStoredProperties.
    EXPECT_EQ(rotor->SetProperty(1, Variant::FromI4(4800).Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(1, Variant(u"4800").Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(0, Variant::FromUI2(1).Get()), E_FAIL);
    // With two properties, 2 and -1 are the nearest indexes outside the range. The type is one
    // that property 1 accepts, so the index is the reason for the refusal.
    EXPECT_EQ(rotor->SetProperty(2, Variant::FromUI2(1).Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(-1, Variant::FromUI2(1).Get()), E_FAIL);
    EXPECT_EQ(PropertyText(rotor, 1), before);
    EXPECT_EQ(rotor->SetProperty(1, Variant::FromUI2(4800).Get()), S_OK);
    EXPECT_EQ(PropertyText(rotor, 1), u"4800");
}

TEST_F(HostSteps, StoredAttributesArePushedAndReadBack)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    // An attribute that matches no property is skipped without failing the push, and the blanks
    // around the number are lost in the conversion, so " 4800 " reads back as "4800".
    ASSERT_EQ(host.PushStoredProperties({{u"TEST_HOST", u"antenna.example"}, {u"TEST_PORT", u" 4800 "},
                                         {u"UNRELATED", u"x"}}),
              S_OK);
    std::vector<std::pair<std::u16string, std::u16string>> saved;
    ASSERT_EQ(host.ReadPropertiesAsText(saved), S_OK);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (std::pair<std::u16string, std::u16string>{u"TEST_HOST", u"antenna.example"}));
    EXPECT_EQ(saved[1], (std::pair<std::u16string, std::u16string>{u"TEST_PORT", u"4800"}));

    // A stored text the property's type cannot take fails the push (the host detaches).
    EXPECT_EQ(host.PushStoredProperties({{u"TEST_PORT", u"70000"}}), DISP_E_OVERFLOW);
    EXPECT_EQ(host.PushStoredProperties({{u"TEST_PORT", u"48x0"}}), DISP_E_TYPEMISMATCH);
    // Both failed pushes leave the earlier port in place, and the object can still be initiated
    // afterwards.
    EXPECT_EQ(PropertyText(host.Rotor(), 1), u"4800");
    EXPECT_EQ(host.Initiate(), S_OK);
}

TEST_F(HostSteps, EditTwiceGivesTwoWidgetsAndTheFirstIsGone)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    QWidget page;
    QWidget* first = nullptr;
    ASSERT_EQ(host.Edit(&page, &first), S_OK);
    ASSERT_NE(first, nullptr);
    // QPointer turns null when its widget is destroyed, so the test can ask about the widget
    // without touching freed memory.
    QPointer<QWidget> firstGuard(first);
    first->setParent(&page); // as the host's page does
    QWidget* second = nullptr;
    ASSERT_EQ(host.Edit(&page, &second), S_OK);
    ASSERT_NE(second, nullptr);
    // The page is still alive, so the second Edit destroyed the first widget even though the page
    // had become its parent.
    EXPECT_TRUE(firstGuard.isNull());
    EXPECT_NE(static_cast<QWidget*>(firstGuard), second);
    QPointer<QWidget> secondGuard(second);
    host.Release(); // the object destroys its widget
    EXPECT_TRUE(secondGuard.isNull());
}

TEST_F(HostSteps, ApplyBeforeEditFailsWithoutMessage)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    BSTR message = nullptr;
    // Calls the interface directly to see the raw BSTR: before any Edit it stays null, whereas an
    // Apply after the widget is lost brings a text.
    EXPECT_EQ(host.Rotor()->Apply(&message), E_FAIL);
    EXPECT_EQ(message, nullptr);
}

TEST_F(HostSteps, ApplyAfterThePageDestroyedTheWidgetGivesString106)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    // Held by pointer so that the page can be destroyed while the plug-in object lives on.
    auto page = std::make_unique<QWidget>();
    QWidget* widget = nullptr;
    ASSERT_EQ(host.Edit(page.get(), &widget), S_OK);
    widget->setParent(page.get());
    page.reset(); // destroys the embedded widget with it
    std::string message;
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, kApplyFailed);
    // Releasing the object deletes nothing twice (the sanitizer build would see it).
    host.Release();
}

TEST_F(HostSteps, ApplyTakesTheEditedValuesOrGivesThePluginsMessage)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    // Declared after the harness and so destroyed before it: the page takes the widget along, and
    // the object is released afterwards.
    QWidget page;
    QWidget* widget = nullptr;
    ASSERT_EQ(host.Edit(&page, &widget), S_OK);
    widget->setParent(&page);
    // The fields are found by their Qt object names, so renaming them in the plug-in's widget
    // breaks this test.
    auto* hostEdit = widget->findChild<QLineEdit*>("host");
    auto* portEdit = widget->findChild<QLineEdit*>("port");
    ASSERT_NE(hostEdit, nullptr);
    ASSERT_NE(portEdit, nullptr);
    EXPECT_EQ(hostEdit->text(), "localhost"); // filled with the stored settings
    hostEdit->setText("rotor.example");
    // Zero fits the property's VT_UI2 type, so it is Apply's own check from 1 to 65535 that
    // refuses it.
    portEdit->setText("0");
    std::string message;
    EXPECT_EQ(host.Apply(&message), E_FAIL);
    EXPECT_EQ(message, "The port must be a whole number from 1 to 65535.");
    // The edited host name was acceptable, yet it is not stored either: one bad field holds back
    // the whole Apply.
    EXPECT_EQ(PropertyText(host.Rotor(), 0), u"localhost"); // nothing taken
    // Only the port is corrected; the host field still holds "rotor.example", so this Apply stores
    // both.
    portEdit->setText("2001");
    EXPECT_EQ(host.Apply(&message), S_OK);
    // The same string held the refusal text from the previous call, so a successful Apply has to
    // leave it empty.
    EXPECT_EQ(message, "");
    EXPECT_EQ(PropertyText(host.Rotor(), 0), u"rotor.example");
    EXPECT_EQ(PropertyText(host.Rotor(), 1), u"2001");
}

TEST_F(HostSteps, PositionsAndNonFiniteValues)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    ASSERT_EQ(host.Initiate(), S_OK);
    // Values other than the expected ones show that GetPosition writes both outputs even when it
    // has no position. S_FALSE counts as success in COM, so the exact code is compared.
    double az = 1, el = 2;
    EXPECT_EQ(host.Rotor()->GetPosition(&az, &el), S_FALSE);
    EXPECT_EQ(az, kRotorNoValue);
    EXPECT_EQ(el, kRotorNoValue);

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Each row has one non-finite number, in a different argument each time, so every one of the
    // four must be checked by itself.
    for (auto [a, e, t, m] : {std::array{nan, 10.0, 60.0, 45.0}, std::array{100.0, inf, 60.0, 45.0},
                              std::array{100.0, 10.0, nan, 45.0}, std::array{100.0, 10.0, 60.0, -inf}}) {
        const PositionResult refused = host.Update(a, e, u"TRACK", t, m);
        EXPECT_EQ(refused.setHr, E_FAIL);
        EXPECT_EQ(refused.getHr, S_FALSE); // nothing was taken
    }
    // Finite values pass unchanged, even beyond a full circle or the zenith: 370.5 and 95.0 come
    // back neither wrapped nor clamped.
    const PositionResult taken = host.Update(370.5, 95.0, u"TRACK", 120.0, 80.0);
    EXPECT_EQ(taken.setHr, S_OK);
    EXPECT_EQ(taken.getHr, S_OK);
    EXPECT_EQ(taken.azimuth, 370.5);
    EXPECT_EQ(taken.elevation, 95.0);

    Variant response = Variant::FromI4(5);
    EXPECT_EQ(host.Rotor()->WriteRaw(Variant(u"CAL").Get(), response.Raw()), S_FALSE);
    // The preset 5 is still there, so a WriteRaw that answers S_FALSE leaves the response alone.
    EXPECT_EQ(response.Get().lVal, 5);
}

TEST_F(HostSteps, FeedbackPluginRunsAllSevenSteps)
{
    {
        // The harness lives in an inner block, so it is gone before the wait for the last
        // reference begins.
        RotorHostHarness host(&feedback_);
        std::string error;
        ASSERT_EQ(host.Create(kFeedbackClsid, &error), S_OK) << error; // steps 1, 2
        ASSERT_NE(host.Feedback(), nullptr);
        ASSERT_NE(host.Tracking(), nullptr);
        EXPECT_GE(feedback_.References(), 1u);
        ASSERT_EQ(host.PushStoredProperties({{u"TEST_PORT", u"4533"}}), S_OK); // step 3
        ASSERT_EQ(host.Initiate(), S_OK);
        // The message may arrive after Initiate has returned, so the test waits for it before
        // comparing texts.
        ASSERT_TRUE(feedback_.WaitForRecords(1));
        EXPECT_EQ(feedback_.Texts(RecordingMessageFeedback::Kind::Information),
                  std::vector<std::string>{"Test rotor running."});

        QWidget page; // step 4
        QWidget* widget = nullptr;
        ASSERT_EQ(host.Edit(&page, &widget), S_OK);
        widget->setParent(&page);
        EXPECT_EQ(host.Apply(), S_OK);

        TrackingSetup setup; // step 5
        setup.name = u"ISS (ZARYA)";
        setup.line1 = u"1 25544U 98067A   24060.51005787  .00021538  00000-0  38186-3 0  9991";
        setup.line2 = u"2 25544  51.6404 188.6960 0005744  15.4307 128.2064 15.49970052441977";
        const std::vector<HRESULT> results = host.SendTrackingSetup(setup);
        // Comparing whole vectors fixes the number and the order of the calls. The fifth answers
        // E_NOTIMPL and the later ones are still made, so an unsupported call does not stop the
        // rest.
        EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, S_OK, S_OK, S_OK, E_NOTIMPL, S_OK, E_NOTIMPL}));
        EXPECT_EQ(host.Tracking()->SetTimeOffset(std::nan("")), E_FAIL);

        EXPECT_EQ(host.Update(10, 20, u"PREPOSITION", -30, 60).setHr, S_OK); // step 6
        host.Release(); // step 7
    }
    // The plug-in's thread drops its reference as it ends.
    for (int i = 0; i < 20000 && feedback_.References() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop gives up after 20000 sleeps of at least a millisecond, so a reference that is never
    // dropped fails here instead of hanging the run.
    EXPECT_EQ(feedback_.References(), 0u);
}

TEST_F(HostSteps, EveryObjectAnswersThePrivateTestControl)
{
    RotorHostHarness host(&feedback_);
    ASSERT_EQ(host.Create(kPlainClsid), S_OK);
    ComPtr<IRotorControl> rotor(host.Rotor());
    ComPtr<IRotorTestControl> control;
    ASSERT_EQ(rotor.As(IID_IRotorTestControl, control), S_OK);
    // The LL suffix makes the product 64-bit; 1700000000 times 1000000 would overflow a 32-bit
    // int.
    EXPECT_EQ(control->SetTestClock(1700000000LL * 1000000, 0.0), S_OK);
    EXPECT_EQ(control->SetTimerDivisor(3600.0), S_OK);
    EXPECT_EQ(control->RestoreClock(), S_OK);
    // Its IUnknown is the object's own.
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(control.As(IID_IUnknown, a), S_OK);
    ASSERT_EQ(rotor.As(IID_IUnknown, b), S_OK);
    // COM identity: asking any interface of one object for IUnknown must give the same pointer,
    // even where the interface pointers themselves differ.
    EXPECT_EQ(a.Get(), b.Get());
}

} // namespace
