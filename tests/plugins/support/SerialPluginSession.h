#pragma once
// What the session tests of the serial plug-ins share: a built plug-in
// registered for the user in private settings and created through the
// host's loader, COM ports mapped onto pseudo-terminals whose masters play
// the controller, the host's rotor page counting notifications, Edit and
// Apply as the host calls them, and waits for a pointing's token and a
// reported position. Header only; a test that includes it links
// skyvane_plugin_test_support and skyvane_test_pty.
#include "PluginTestEnvironment.h"
#include "PseudoTerminal.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorSettingsEvent.h"
#include "plugins/common/RotorTestControl.h"
#include "plugins/common/SerialPortSettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// COM<N> of `mapped` point at their paths; every other port at a path that
// does not exist, so the machine's own ports never show.
inline void MapSerialPorts(const std::map<int, std::string>& mapped)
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

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline std::string Shown(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A controller on a pseudo-terminal's master, run by a thread of its own:
// every 20 ms it takes what the plug-in wrote and writes what its answer
// makes of it (nothing for an empty answer). A controller that reports by
// itself answers whatever it heard; one that is asked answers the requests
// in what it heard.
class FakeSerialUnit {
public:
    using Answer = std::function<Bytes(const std::string& heard)>;

    FakeSerialUnit(PseudoTerminal& pty, Answer answer) : pty_(pty), answer_(std::move(answer))
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeSerialUnit()
    {
        stop_ = true;
        thread_.join();
    }
    FakeSerialUnit(const FakeSerialUnit&) = delete;
    FakeSerialUnit& operator=(const FakeSerialUnit&) = delete;

    void SetAnswer(Answer answer)
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    // Everything heard since the last call.
    std::string TakeHeard()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(heard_, std::string());
    }
    // Waits until what was heard since the last TakeHeard holds `text`.
    bool WaitToHear(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (heard_.find(text) != std::string::npos)
                    return true;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Answers that never change.
    static Answer Always(const std::string& text)
    {
        return [bytes = Text(text)](const std::string&) { return bytes; };
    }
    static Answer Nothing()
    {
        return [](const std::string&) { return Bytes(); };
    }
    // `reply` for each `request` heard in one 20 ms.
    static Answer Replies(const std::string& request, const std::string& reply)
    {
        return [request, reply](const std::string& heard) {
            std::string out;
            for (std::size_t at = heard.find(request); at != std::string::npos; at = heard.find(request, at + 1))
                out += reply;
            return Text(out);
        };
    }

private:
    static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
    void Run()
    {
        while (!stop_) {
            const Bytes read = pty_.Read(4096, std::chrono::milliseconds(20));
            const std::string heard(read.begin(), read.end());
            Bytes out;
            {
                std::lock_guard lock(mutex_);
                heard_ += heard;
                out = answer_(heard);
            }
            if (!out.empty())
                pty_.WriteWhole(out, stop_);
        }
    }

    PseudoTerminal& pty_;
    std::mutex mutex_;
    Answer answer_;
    std::string heard_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The plug-in module's timer periods (its answer time among them) divided
// by `divisor`; 1 gives them back.
inline void SetRotorTimerDivisor(IRotorControl* rotor, double divisor)
{
    IRotorTestControl* control = nullptr;
    ASSERT_EQ(rotor->QueryInterface(IID_IRotorTestControl, reinterpret_cast<void**>(&control)), S_OK);
    if (divisor == 1)
        control->RestoreClock();
    else
        control->SetTimerDivisor(divisor);
    control->Release();
}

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

class SerialPluginSession : public ::testing::Test {
protected:
    // `library` is the plug-in's file name in the product's plug-in folder.
    SerialPluginSession(std::string library, const CLSID& clsid) : library_(std::move(library)), clsid_(clsid) {}

    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        // The plug-in's look for devices sees an empty folder: the machine's
        // own serial ports would otherwise join its port lists.
        ASSERT_TRUE(noDevices_.isValid());
        setenv(kSerialDeviceRootVariable, noDevices_.path().toStdString().c_str(), 1);
        std::string error;
        PluginLibrary library;
        ASSERT_EQ(OpenPluginLibrary(PluginPath(), library, error), S_OK) << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        ClosePluginLibrary(library);
        ASSERT_TRUE(pty_.Valid());
        MapSerialPorts({{kPort, pty_.SlavePath()}});
        ASSERT_EQ(host_.Create(clsid_), S_OK);
        rotor_ = host_.Rotor();
    }
    void TearDown() override
    {
        host_.Release();
        unsetenv(kSerialDeviceRootVariable);
        PluginTestSettings::Instance().Clear();
    }

    std::string PluginPath() const { return RotorPluginFolder() + "/" + library_; }

    // A pointing, sent again while it is refused: a writer gives the token
    // back just after its last write, so a pointing right after the previous
    // one may still find it held (the host would send again as well).
    HRESULT PointWhenFree(double azimuth, double elevation, BSTR reason = nullptr, double timeRemaining = 0,
                          double maximumElevation = 0)
    {
        HRESULT hr = E_FAIL;
        for (int i = 0; i < 4000 &&
                        (hr = rotor_->SetPosition(azimuth, elevation, reason, timeRemaining, maximumElevation)) ==
                            E_FAIL;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return hr;
    }
    // One pointing and the text it wrote to the test's port.
    std::string Point(double azimuth, double elevation, std::size_t expectedLength)
    {
        EXPECT_EQ(PointWhenFree(azimuth, elevation), S_OK);
        return Shown(pty_.Read(expectedLength));
    }

    // After a hang-up: pointings refused; then the device stays gone, the
    // reopening fails, and the old angles are not reported as current.
    void ExpectGoneDeviceRefusesPointingsAndKnowsNoPosition()
    {
        EXPECT_EQ(rotor_->SetPosition(10, 20, nullptr, 0, 0), E_FAIL) << "the pointing would reach no rotor";
        MapSerialPorts({});
        std::string message;
        EXPECT_EQ(host_.Initiate(&message), E_FAIL);
        double az = 1, el = 1;
        // Until an opening succeeds, the rotor that hung up cannot answer.
        EXPECT_EQ(rotor_->GetPosition(&az, &el), E_FAIL);
        EXPECT_EQ(rotor_->SetPosition(10, 20, nullptr, 0, 0), E_FAIL);
    }

    // Calls GetPosition until `accept` takes its result.
    bool WaitForPosition(const std::function<bool(HRESULT, double, double)>& accept)
    {
        for (int i = 0; i < 4000; ++i) {
            double az = 0, el = 0;
            const HRESULT hr = rotor_->GetPosition(&az, &el);
            if (accept(hr, az, el))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // How a controller stops answering while it stays connected.
    struct Quiet {
        const char* name;
        FakeSerialUnit::Answer answer;
    };
    // The unit answers `quiet` from now on; true once GetPosition fails (the
    // plug-in takes the controller for silent). What it heard before is
    // dropped.
    bool UntilSilent(FakeSerialUnit& unit, const Quiet& quiet)
    {
        unit.SetAnswer(quiet.answer);
        const bool silent = WaitForPosition([](HRESULT hr, double, double) { return hr == E_FAIL; });
        unit.TakeHeard();
        return silent;
    }

    // A property's value, and its name when asked.
    Variant Property(int index, std::u16string* name = nullptr)
    {
        Variant value;
        Bstr n;
        EXPECT_EQ(rotor_->GetProperty(index, value.Put(), n.Put()), S_OK) << index;
        if (name)
            *name = std::u16string(n.View());
        return value;
    }

    // Edit into the page, as the host does, and wait until the port lists
    // have been filled from their look for devices.
    QWidget* Edit()
    {
        QWidget* widget = nullptr;
        EXPECT_EQ(host_.Edit(&page_, &widget), S_OK);
        if (widget)
            widget->setParent(&page_);
        QCoreApplication::sendPostedEvents();
        if (widget) {
            EXPECT_TRUE(WaitForPortScans(widget));
        }
        return widget;
    }
    static bool WaitForPortScans(QWidget* widget)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto pending = [widget] {
            for (const QComboBox* list : widget->findChildren<QComboBox*>())
                if (ComPortScanPending(list))
                    return true;
            return false;
        };
        while (pending()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    HRESULT Apply(std::string* message = nullptr)
    {
        const HRESULT hr = host_.Apply(message);
        QCoreApplication::sendPostedEvents();
        return hr;
    }

    template <class T>
    static T* Control(QWidget* widget, const char* name)
    {
        T* control = widget->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static QStringList Texts(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
    // A port list's entry "COM5 (/dev/...)" as "COM5".
    static QString PortOf(const QString& label) { return label.section(QLatin1Char(' '), 0, 0); }
    // The ports a port list offers first (those whose device is present,
    // before the separator), as "COM<N>".
    static QStringList PresentPorts(const QComboBox* list)
    {
        QStringList ports;
        for (int i = 0; i < list->count() && list->itemData(i).isValid(); ++i)
            ports << PortOf(list->itemText(i));
        return ports;
    }
    static QString ChosenPort(const QComboBox* list) { return PortOf(list->currentText()); }
    // Chooses entry `index` as a user does (closing the list up on it).
    static void Choose(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    static constexpr int kPort = 5;
    QTemporaryDir noDevices_;
    PseudoTerminal pty_;
    RecordingMessageFeedback feedback_;
    RotorHostHarness host_{&feedback_};
    IRotorControl* rotor_ = nullptr;
    CountingPage page_;

private:
    std::string library_;
    CLSID clsid_;
};
