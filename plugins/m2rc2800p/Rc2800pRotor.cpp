// The M2 RC2800P (older protocol) plug-in object: the COM port setting, the
// settings widget, and the connection (Rc2800pLink) that it opens from it.

#include "plugins/common/ComObject.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/RotorPropertiesHolder.h"
#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"
#include "plugins/m2rc2800p/Rc2800pLink.h"
#include "plugins/m2rc2800p/Rc2800pProperties.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace {

// {527DC8A3-1D2E-4F2C-B30D-48766ECA11B2}
constexpr RotorPluginIdentity kIdentity{{0x527DC8A3, 0x1D2E, 0x4F2C, {0xB3, 0x0D, 0x48, 0x76, 0x6E, 0xCA, 0x11, 0xB2}},
                                        "Skyvane.RotorControl.M2RC2800P",
                                        "M2RC2800P"};

constexpr int kComPortProperty = 0;
constexpr int kPropertyCount = 1;

class CRotor final : public ComObject<IRotorControl> {
public:
    explicit CRotor(IUnknown* outer) : ComObject(outer) {}

    // Threads first (the port's I/O woken, the writer and the reader ended),
    // then the widget.
    ~CRotor() override { link_.Shutdown(); }

    HRESULT Initiate(BSTR* message) override { return OpenPort(message); }

    HRESULT SetPosition(double azimuth, double elevation, BSTR, double, double) override
    {
        return link_.SetPosition(azimuth, elevation);
    }

    HRESULT GetPosition(double* azimuth, double* elevation) override
    {
        return link_.GetPosition(azimuth, elevation);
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
        if (property != kComPortProperty || !value || !name)
            return E_FAIL;
        std::int32_t port = 0;
        {
            std::lock_guard lock(settingsMutex_);
            port = comPort_;
        }
        BSTR n = SysAllocString(u"COMPORT");
        if (!n)
            return E_OUTOFMEMORY;
        VariantInit(value);
        value->vt = VT_I4;
        value->lVal = port;
        *name = n;
        return S_OK;
    }

    // Stored as given (the host restores what it saved); no port is reopened.
    HRESULT SetProperty(int property, VARIANT value) override
    {
        if (property != kComPortProperty || value.vt != VT_I4)
            return E_FAIL;
        Rc2800pProperties* shown = properties_.Current();
        std::lock_guard lock(settingsMutex_);
        comPort_ = value.lVal;
        if (shown)
            shown->SetComPort(comPort_);
        return S_OK;
    }

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<Rc2800pProperties>(parent);
            std::lock_guard lock(settingsMutex_);
            made->SetComPort(comPort_);
            return made;
        });
    }

    // A port change reopens the port; otherwise it is reopened only when it
    // is closed. E_FAIL unless it was reopened.
    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        Rc2800pProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        const int port = shown->ComPort();
        bool changed = false;
        {
            std::lock_guard lock(settingsMutex_);
            changed = port != comPort_;
            comPort_ = port;
        }
        if (changed || !link_.IsOpen())
            return OpenPort(message);
        return E_FAIL;
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        return iid == IID_IRotorControl ? static_cast<IRotorControl*>(this) : nullptr;
    }

private:
    HRESULT OpenPort(BSTR* message)
    {
        SerialDevice device;
        {
            std::lock_guard lock(settingsMutex_);
            device = SerialDeviceForPort(comPort_);
        }
        SerialFailure failure;
        if (link_.OpenPort(device, failure))
            return S_OK;
        if (message)
            *message = BstrFromUtf8(SerialFailureMessage(failure));
        return E_FAIL;
    }

    Rc2800pLink link_;

    std::mutex settingsMutex_;
    std::int32_t comPort_ = -1;

    RotorPropertiesHolder<Rc2800pProperties> properties_;
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
