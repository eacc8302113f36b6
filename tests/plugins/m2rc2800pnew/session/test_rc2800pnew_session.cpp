// Whole RC2800P (newer protocol) sessions: the built plug-in created through
// the host's loader, its COM port mapped onto a pseudo-terminal whose master
// plays the controller: the four properties and their limits, the settings
// widget and Apply, calibration through WriteRaw and prepositions.
#include "PluginTestEnvironment.h"
#include "PseudoTerminal.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorSettingsEvent.h"
#include "plugins/common/SerialChannel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QSettings>

#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// {DFDF8197-222F-4424-8AFA-C283E246E3F2}
constexpr CLSID kClsid{0xDFDF8197, 0x222F, 0x4424, {0x8A, 0xFA, 0xC2, 0x83, 0xE2, 0x46, 0xE3, 0xF2}};

std::string PluginPath() { return RotorPluginFolder() + "/Rc2800PNewDriver.so"; }

void MapSerialPorts(const std::map<int, std::string>& mapped)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
    for (int n = 1; n <= 12; ++n) {
        const auto found = mapped.find(n);
        const std::string path =
            found != mapped.end() ? found->second : "/nonexistent/skyvane-tty" + std::to_string(n);
        settings.setValue(QString("SerialPorts/COM%1").arg(n), QString::fromStdString(path));
    }
    settings.sync();
}

std::string Shown(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The host's rotor page: counts the plug-in's notifications.
class CountingPage final : public QFrame {
public:
    int changes = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kRotorSettingsChangedEvent) {
            ++changes;
            return true;
        }
        return QFrame::event(e);
    }
};

class Rc2800pNewSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        std::string error;
        PluginLibrary library;
        ASSERT_EQ(OpenPluginLibrary(PluginPath(), library, error), S_OK) << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        ClosePluginLibrary(library);
        ASSERT_TRUE(pty_.Valid());
        MapSerialPorts({{kPort, pty_.SlavePath()}});
        ASSERT_EQ(host_.Create(kClsid), S_OK);
        rotor_ = host_.Rotor();
    }
    void TearDown() override
    {
        host_.Release();
        PluginTestSettings::Instance().Clear();
    }

    void Start(int port = kPort)
    {
        ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(port).Get()), S_OK);
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    }

    // One pointing and the text it wrote. The previous pointing's writer
    // gives the token back just after its write, so a pointing right after
    // that may still be refused: it is sent again, as the host would.
    std::string Point(double azimuth, double elevation, std::size_t expectedLength)
    {
        HRESULT hr = E_FAIL;
        for (int i = 0; i < 4000 && (hr = rotor_->SetPosition(azimuth, elevation, nullptr, 0, 0)) == E_FAIL; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(hr, S_OK);
        return Shown(pty_.Read(expectedLength));
    }

    bool WaitForPosition(const std::function<bool(HRESULT, double, double)>& accept)
    {
        for (int i = 0; i < 4000; ++i) {
            double az = 0, el = 0;
            const HRESULT hr = rotor_->GetPosition(&az, &el);
            if (accept(hr, az, el))
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    QWidget* Edit()
    {
        QWidget* widget = nullptr;
        EXPECT_EQ(host_.Edit(&page_, &widget), S_OK);
        if (widget)
            widget->setParent(&page_);
        QCoreApplication::sendPostedEvents();
        return widget;
    }
    HRESULT Apply(std::string* message = nullptr)
    {
        const HRESULT hr = host_.Apply(message);
        QCoreApplication::sendPostedEvents();
        return hr;
    }

    static constexpr int kPort = 5;
    PseudoTerminal pty_;
    RecordingMessageFeedback feedback_;
    RotorHostHarness host_{&feedback_};
    IRotorControl* rotor_ = nullptr;
    CountingPage page_;
};


enum Property { kComPort, kCalibrate, kMaxElevation, kCheckStuck };

Variant Get(IRotorControl* rotor, int index, std::u16string* name = nullptr)
{
    Variant value;
    Bstr n;
    EXPECT_EQ(rotor->GetProperty(index, value.Put(), n.Put()), S_OK);
    if (name)
        *name = std::u16string(n.View());
    return value;
}

TEST_F(Rc2800pNewSession, FourPropertiesWithTheirLimits)
{
    int count = 0;
    EXPECT_EQ(rotor_->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 4);
    const char16_t* names[] = {u"COMPORT", u"CALIBRATE", u"MAX_ELVTN", u"CHCK_STCK"};
    const VARTYPE types[] = {VT_I4, VT_I4, VT_I4, VT_BOOL};
    for (int i = 0; i < 4; ++i) {
        std::u16string name;
        const Variant value = Get(rotor_, i, &name);
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(value.Type(), types[i]);
    }
    EXPECT_EQ(Get(rotor_, kComPort).Get().lVal, -1);
    EXPECT_EQ(Get(rotor_, kCheckStuck).Get().boolVal, VARIANT_FALSE);
    Variant other;
    Bstr otherName;
    EXPECT_EQ(rotor_->GetProperty(4, other.Put(), otherName.Put()), E_FAIL);

    struct Case {
        int index;
        std::int32_t given, stored;
    };
    for (const Case& c : {Case{kCalibrate, 3, 3}, Case{kCalibrate, 4, 0}, Case{kCalibrate, -1, 0}, Case{kCalibrate, 1, 1},
                          Case{kMaxElevation, 59, 59}, Case{kMaxElevation, 60, 0}, Case{kMaxElevation, -5, 0},
                          Case{kMaxElevation, 0, 0}, Case{kComPort, -7, -7}}) {
        ASSERT_EQ(rotor_->SetProperty(c.index, Variant::FromI4(c.given).Get()), S_OK);
        EXPECT_EQ(Get(rotor_, c.index).Get().lVal, c.stored) << c.index << " " << c.given;
    }
    ASSERT_EQ(rotor_->SetProperty(kCheckStuck, Variant::FromBool(true).Get()), S_OK);
    EXPECT_EQ(Get(rotor_, kCheckStuck).Get().boolVal, VARIANT_TRUE);
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_BOOL;
    one.boolVal = 1;
    ASSERT_EQ(rotor_->SetProperty(kCheckStuck, one), S_OK);
    EXPECT_EQ(Get(rotor_, kCheckStuck).Get().boolVal, VARIANT_FALSE) << "only VARIANT_TRUE counts";
    EXPECT_EQ(rotor_->SetProperty(kCheckStuck, Variant::FromI4(-1).Get()), E_FAIL);
    EXPECT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI2(1).Get()), E_FAIL);
    EXPECT_EQ(rotor_->SetProperty(4, Variant::FromI4(1).Get()), E_FAIL);
}

TEST_F(Rc2800pNewSession, WriteRawCalCalibratesInAnyCase)
{
    Start();
    for (const char16_t* command : {u"CAL", u"cal", u"Cal"}) {
        VARIANT response;
        VariantInit(&response);
        EXPECT_EQ(rotor_->WriteRaw(Variant(command).Get(), &response), S_FALSE);
        EXPECT_EQ(response.vt, VT_EMPTY);
        EXPECT_EQ(Shown(pty_.Read(13)), "A\rCAL\rE\rCAL\r");
    }
    VARIANT response;
    VariantInit(&response);
    EXPECT_EQ(rotor_->WriteRaw(Variant(u"CALX").Get(), &response), S_FALSE);
    EXPECT_EQ(rotor_->WriteRaw(Variant::FromI4(1).Get(), &response), S_FALSE);
    EXPECT_TRUE(pty_.ReadUntilQuiet(200ms).empty());
}

TEST_F(Rc2800pNewSession, QualifyingPrepositionWithNoCalibrationDueMoves)
{
    Start();
    ASSERT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI4(1).Get()), S_OK);
    // The last calibration is the object's making: nothing is due yet, so a
    // qualifying preposition is sent as a move.
    for (const char16_t* text : {u"preposition", u"PrePosition", u"TRACK"}) {
        Bstr reason{std::u16string_view(text)};
        HRESULT hr = E_FAIL;
        for (int i = 0; i < 4000 && (hr = rotor_->SetPosition(10, 20, reason.Get(), 0, 90)) == E_FAIL; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(Shown(pty_.Read(11)).find("CAL"), std::string::npos);
    }
}

TEST_F(Rc2800pNewSession, WidgetShowsAndAppliesTheSettings)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    MapSerialPorts({{3, other.SlavePath()}, {kPort, pty_.SlavePath()}});
    Start();
    ASSERT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI4(2).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kMaxElevation, Variant::FromI4(30).Get()), S_OK);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* port = widget->findChild<QComboBox*>("comPort");
    auto* day = widget->findChild<QRadioButton*>("calibrateEveryDay");
    auto* week = widget->findChild<QRadioButton*>("calibrateEveryWeek");
    auto* elevation = widget->findChild<QSpinBox*>("maximumElevation");
    auto* stuck = widget->findChild<QCheckBox*>("stopStuck");
    ASSERT_TRUE(port && day && week && elevation && stuck);
    EXPECT_EQ(port->currentText(), "COM5");
    EXPECT_TRUE(day->isChecked());
    EXPECT_EQ(elevation->value(), 30);
    EXPECT_EQ(elevation->maximum(), 60);
    EXPECT_FALSE(stuck->isChecked());
    for (QLabel* label : widget->findChildren<QLabel*>())
        EXPECT_NE(label->buddy(), nullptr);
    const int before = page_.changes;
    week->click();
    stuck->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page_.changes, before + 2);
    elevation->setValue(45);

    if (const char* folder = std::getenv("SKYVANE_SCREENSHOTS")) {
        page_.resize(520, 260);
        page_.grab().save(QString("%1/rc2800pnew_settings.png").arg(folder));
    }

    EXPECT_EQ(Apply(), E_FAIL) << "same port, open: not reopened";
    EXPECT_EQ(Get(rotor_, kCalibrate).Get().lVal, 3);
    EXPECT_EQ(Get(rotor_, kMaxElevation).Get().lVal, 45);
    EXPECT_EQ(Get(rotor_, kCheckStuck).Get().boolVal, VARIANT_TRUE);
    // Setting a property shows it.
    ASSERT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI4(0).Get()), S_OK);
    EXPECT_TRUE(widget->findChild<QRadioButton*>("calibrateNever")->isChecked());
    // Another port: reopened there.
    port->setCurrentIndex(0);
    ASSERT_EQ(Apply(), S_OK);
    ASSERT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), S_OK);
    EXPECT_EQ(Shown(other.Read(10)), "E2.0\rA1.0\r");
}

TEST_F(Rc2800pNewSession, ApplyMessages)
{
    std::string message;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    MapSerialPorts({});
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: COM-1: No such file or directory");
    delete widget;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

} // namespace
