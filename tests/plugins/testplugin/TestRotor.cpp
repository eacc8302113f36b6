// A rotor-control plug-in made from the shared shell for the tests: two
// settings (TEST_HOST, text; TEST_PORT, unsigned 16-bit) shown in two edits.
// Built twice: plain (IRotorControl only) and, with SKYVANE_TEST_ROTOR_FEEDBACK,
// with IRotorControlFeedback and IRotorControlTLETracking, whose Initiate
// starts a module thread that reports through the host's IMessageFeedback.

#include "plugins/common/ComObject.h"
#include "plugins/common/Module.h"
#include "plugins/common/PluginStrings.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/RotorPropertiesHolder.h"
#include "plugins/common/RotorPropertiesWidget.h"

#include "model/core/Numbers.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace {

#ifdef SKYVANE_TEST_ROTOR_FEEDBACK
// {79A27941-DEA3-42F6-94BC-04C3BC9928B3}
constexpr RotorPluginIdentity kIdentity{{0x79A27941, 0xDEA3, 0x42F6, {0x94, 0xBC, 0x04, 0xC3, 0xBC, 0x99, 0x28, 0xB3}},
                                        "Skyvane.RotorControl.TestFeedback",
                                        "Test rotor with feedback"};
#else
// {1DE3BF25-F803-4D3D-AD6E-AC255B81CE9B}
constexpr RotorPluginIdentity kIdentity{{0x1DE3BF25, 0xF803, 0x4D3D, {0xAD, 0x6E, 0xAC, 0x25, 0x5B, 0x81, 0xCE, 0x9B}},
                                        "Skyvane.RotorControl.TestPlain",
                                        "Test rotor"};
#endif

// The values are the property indexes the host passes in, so their order must match
// kPropertyNames; kPropertyCount is both the table's size and the upper bound for an index.
enum Property { kHost, kPort, kPropertyCount };
constexpr const char16_t* kPropertyNames[kPropertyCount] = {u"TEST_HOST", u"TEST_PORT"};

// The two edits of the settings. CRotor fills them when they are made and again when SetProperty
// changes a value while they are shown, but takes their contents back only in Apply.
class CProperties final : public RotorPropertiesWidget {
public:
    explicit CProperties(QWidget* notify) : RotorPropertiesWidget(notify)
    {
        auto* layout = new QFormLayout(this);
        host_ = new QLineEdit(this);
        host_->setObjectName("host");
        host_->setMaxLength(255);
        port_ = new QLineEdit(this);
        port_->setObjectName("port");
        // Five characters are enough for 65535 but also admit 70000 or letters, so Apply still has
        // to check the text.
        port_->setMaxLength(5);
        auto* hostLabel = new QLabel(tr("&Host:"), this);
        hostLabel->setBuddy(host_);
        auto* portLabel = new QLabel(tr("&Port:"), this);
        portLabel->setBuddy(port_);
        layout->addRow(hostLabel, host_);
        layout->addRow(portLabel, port_);
        setTabOrder(host_, port_);
        Watch(host_);
        Watch(port_);
    }

    void SetHost(const std::u16string& host) { host_->setText(QString::fromStdU16String(host)); }
    void SetPort(std::uint16_t port) { port_->setText(QString::number(port)); }
    std::u16string Host() const { return host_->text().toStdU16String(); }
    std::string PortText() const { return port_->text().toStdString(); }

private:
    QLineEdit* host_;
    QLineEdit* port_;
};

#ifdef SKYVANE_TEST_ROTOR_FEEDBACK
using RotorBase = ComObject<IRotorControl, IRotorControlFeedback, IRotorControlTLETracking>;
#else
using RotorBase = ComObject<IRotorControl>;
#endif

// What the worker thread shares with its object; outlives the object when
// the thread is still running. The thread calls the host only under
// `feedbackMutex`, so once SetInterface(null) has returned it calls no more.
// Stopping takes only `waitMutex`: destroying the object never waits for a
// call that is in progress.
struct WorkerState {
    std::mutex feedbackMutex;
    // The worker's own reference, separate from the object's, so that it can still report after
    // the object is gone.
    ComPtr<IMessageFeedback> feedback;
    std::mutex waitMutex;
    std::condition_variable wake;
    // Atomic because the worker reads it under feedbackMutex before its report, while StopWorker
    // writes it under waitMutex only.
    std::atomic<bool> stop{false};
};

// The rotor object. positionMutex_ guards the angles and the last reason, feedbackMutex_ guards
// feedback_ and worker_. The settings, their widget and the stored orbit lines have no lock, so
// the calls that touch them have to come from one thread.
class CRotor final : public RotorBase {
public:
    explicit CRotor(IUnknown* outer) : RotorBase(outer) {}
    ~CRotor() override { StopWorker(); }

    // IRotorControl
    HRESULT Initiate(BSTR* message) override
    {
        // A repeated Initiate replaces the worker of the one before; that one is told to stop but
        // not waited for.
        StopWorker();
#ifdef SKYVANE_TEST_ROTOR_FEEDBACK
        // The thread captures this shared state and never the object itself, which may be
        // destroyed while the thread is still running.
        auto state = std::make_shared<WorkerState>();
        {
            // Copying the interface and publishing the worker under one lock leaves no gap for
            // SetInterface: it either runs before and its pointer is copied here, or runs after
            // and finds the worker to update.
            std::lock_guard lock(feedbackMutex_);
            state->feedback = feedback_;
            worker_ = state;
        }
        if (!thread_.Start([state] {
                {
                    std::lock_guard lock(state->feedbackMutex);
                    // A worker that was detached or stopped before it got this far reports
                    // nothing.
                    if (state->feedback && !state->stop.load()) {
                        Bstr text = Bstr::Adopt(BstrFromUtf8(PluginStringText(IDS_TEST_RUNNING)));
                        state->feedback->ReportInformation(text.Get());
                    }
                }
                {
                    std::unique_lock lock(state->waitMutex);
                    // Testing the flag covers spurious wake-ups and a stop that came before the
                    // wait began; in that case the wait ends at once.
                    state->wake.wait(lock, [&state] { return state->stop.load(); });
                }
                // SetInterface may be replacing this pointer at the same moment, so it is released
                // under the lock as well.
                std::lock_guard lock(state->feedbackMutex);
                state->feedback.Reset();
            }))
            return E_FAIL;
#endif
        return S_OK;
    }

    HRESULT SetPosition(double azimuth, double elevation, BSTR reason, double timeRemaining,
                        double maxElevation) override
    {
        // A NaN or an infinity in any argument refuses the whole call, and the previous position
        // stays.
        if (!AllFinite({azimuth, elevation, timeRemaining, maxElevation}))
            return E_FAIL;
        std::lock_guard lock(positionMutex_);
        azimuth_ = azimuth;
        elevation_ = elevation;
        lastReason_ = Utf8FromBstr(reason);
        return S_OK;
    }

    HRESULT GetPosition(double* azimuth, double* elevation) override
    {
        if (!azimuth || !elevation)
            return E_POINTER;
        std::lock_guard lock(positionMutex_);
        *azimuth = azimuth_;
        *elevation = elevation_;
        // Before the first SetPosition both outputs hold kRotorNoValue and the result is S_FALSE;
        // after SetPosition(10, 20, ...) they hold 10 and 20 with S_OK.
        return azimuth_ == kRotorNoValue || elevation_ == kRotorNoValue ? S_FALSE : S_OK;
    }

    HRESULT WriteRaw(VARIANT, VARIANT*) override { return S_FALSE; }

    HRESULT GetNumProperties(int* count) override
    {
        if (!count)
            return E_POINTER;
        *count = kPropertyCount;
        return S_OK;
    }

    HRESULT GetProperty(int property, VARIANT* value, BSTR* name) override
    {
        if (property < 0 || property >= kPropertyCount || !value || !name)
            return E_FAIL;
        Variant v = property == kHost ? Variant(host_) : Variant::FromUI2(port_);
        // Allocated before anything is handed over: if it fails, v still owns and frees its text,
        // and the caller's arguments are untouched.
        BSTR n = SysAllocString(kPropertyNames[property]);
        if (!n)
            return E_OUTOFMEMORY;
        // Overwrites without freeing, so the caller has to pass a variant that holds nothing.
        VariantInit(value);
        *value = v.Get();
        VariantInit(v.Raw()); // ownership went to the caller
        *name = n;
        return S_OK;
    }

    HRESULT SetProperty(int property, VARIANT value) override
    {
        // The type must match exactly, with no conversion here: TEST_PORT sent as text falls
        // through to E_FAIL, which is why the caller converts first.
        if (property == kHost && value.vt == VT_BSTR) {
            host_ = std::u16string(BstrView(value.bstrVal));
            // Widgets on show follow the new value; otherwise the next Apply would write their old
            // text back over it.
            if (CProperties* shown = properties_.Current())
                shown->SetHost(host_);
            return S_OK;
        }
        if (property == kPort && value.vt == VT_UI2) {
            port_ = value.uiVal;
            if (CProperties* shown = properties_.Current())
                shown->SetPort(port_);
            return S_OK;
        }
        return E_FAIL;
    }

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        // The function captures locals by reference, so it has to run before this call returns. It
        // fills the widget from the stored settings, not from earlier edits that were never
        // applied.
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<CProperties>(parent);
            made->SetHost(host_);
            made->SetPort(port_);
            return made;
        });
    }

    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        // With no widget to read, ForApply supplies the result through hr and the stored settings
        // stay as they are.
        CProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        int port = 0;
        // Parsed into an int so that the range test sees the real number: 70000 is refused here,
        // whereas cut to 16 bits it would pass as 4464.
        if (!ParseInt(shown->PortText(), port) || port < 1 || port > 65535) {
            if (message)
                *message = BstrFromUtf8(PluginStringText(IDS_TEST_PORT_INVALID));
            return E_FAIL;
        }
        // Stored only after the port has passed, so a bad port leaves the host name unchanged too.
        host_ = shown->Host();
        port_ = static_cast<std::uint16_t>(port);
        return S_OK;
    }

#ifdef SKYVANE_TEST_ROTOR_FEEDBACK
    // IRotorControlFeedback
    HRESULT SetInterface(IUnknown* unknown) override
    {
        ComPtr<IMessageFeedback> feedback;
        if (unknown) {
            // Queried before any lock is taken; an object without the interface leaves the
            // previous one in use.
            const HRESULT hr = unknown->QueryInterface(IID_IMessageFeedback, feedback.PutVoid());
            if (FAILED(hr))
                return hr;
        }
        // Taken before the worker's mutex. The worker thread only ever takes its own, so the two
        // cannot wait for each other in a circle.
        std::lock_guard lock(feedbackMutex_);
        feedback_ = std::move(feedback);
        if (worker_) {
            std::lock_guard workerLock(worker_->feedbackMutex); // waits for a call in progress
            worker_->feedback = feedback_;
        }
        return S_OK;
    }

    // IRotorControlTLETracking: stores what it is given.
    HRESULT Reserved() override { return S_OK; }
    HRESULT SetTLE(BSTR name, BSTR line1, BSTR line2) override
    {
        tle_ = Utf8FromBstr(name) + "|" + Utf8FromBstr(line1) + "|" + Utf8FromBstr(line2);
        return S_OK;
    }
    HRESULT SetPositionOffset(double azimuth, double elevation) override
    {
        return AllFinite({azimuth, elevation}) ? S_OK : E_FAIL;
    }
    HRESULT SetControllerLocation(std::int32_t, double longitude, double latitude, double altitude) override
    {
        return AllFinite({longitude, latitude, altitude}) ? S_OK : E_FAIL;
    }
    HRESULT SetControllerTime(std::int32_t, std::uint32_t) override { return S_OK; }
    HRESULT SetTimeOffset(double seconds) override { return AllFinite({seconds}) ? S_OK : E_FAIL; }
    HRESULT SetMinimumElevation(double) override { return E_NOTIMPL; }
    HRESULT SetParkPosition(double, double) override { return E_NOTIMPL; }
#endif

protected:
    void* FindInterface(REFIID iid) override
    {
        // Each interface is a base with its own address inside the object, so the cast has to name
        // the one asked for before the pointer becomes void*.
        if (iid == IID_IRotorControl)
            return static_cast<IRotorControl*>(this);
#ifdef SKYVANE_TEST_ROTOR_FEEDBACK
        if (iid == IID_IRotorControlFeedback)
            return static_cast<IRotorControlFeedback*>(this);
        if (iid == IID_IRotorControlTLETracking)
            return static_cast<IRotorControlTLETracking*>(this);
#endif
        return nullptr;
    }

private:
    // Asks the worker to stop and lets it go without waiting; the module
    // joins it once it has ended.
    void StopWorker()
    {
        std::shared_ptr<WorkerState> worker;
        {
            // Moved out under the lock, so a second call finds no worker and does not signal
            // again.
            std::lock_guard lock(feedbackMutex_);
            worker = std::move(worker_);
        }
        if (worker) {
            {
                // Holding waitMutex keeps the store from falling between the worker's test of the
                // flag and its sleep, where the notification would be lost.
                std::lock_guard lock(worker->waitMutex);
                worker->stop.store(true);
            }
            worker->wake.notify_all();
        }
        thread_.Release();
    }

    std::u16string host_ = u"localhost";
    std::uint16_t port_ = 4533;
    RotorPropertiesHolder<CProperties> properties_;

    std::mutex positionMutex_;
    double azimuth_ = kRotorNoValue;
    double elevation_ = kRotorNoValue;
    std::string lastReason_;

    std::mutex feedbackMutex_;
    ComPtr<IMessageFeedback> feedback_;
    // Null when there is no worker to stop or to pass a new interface to.
    std::shared_ptr<WorkerState> worker_;
    ModuleThread thread_;
    std::string tle_;
};

} // namespace

// The identity is chosen at compile time; the two builds differ in class identifier and program
// name, so both can be registered side by side.
const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
