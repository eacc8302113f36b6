// The SPID Rot2Prog plug-in object: four settings, the settings widget, and
// the connection (Rot2ProgLink) that it opens from them.

#include "plugins/common/ComObject.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/RotorPropertiesHolder.h"
#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"
#include "plugins/rot2prog/Rot2ProgLink.h"
#include "plugins/rot2prog/Rot2ProgProperties.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace {

// {C703F223-2722-471B-B01D-75DCABB0EC61}
constexpr RotorPluginIdentity kIdentity{{0xC703F223, 0x2722, 0x471B, {0xB0, 0x1D, 0x75, 0xDC, 0xAB, 0xB0, 0xEC, 0x61}},
                                        "Skyvane.RotorControl.Rot2Prog",
                                        "SPID Rot2Prog"};

enum Property { kComPort, kDegreesPerImpulse, kInterCommandDelay, kBaudRate, kPropertyCount };
constexpr const char16_t* kPropertyNames[kPropertyCount] = {u"COMPORT", u"DEGREES_PER_IMPULSE_FLAG",
                                                            u"INTERCOMMAND_DELAY_MS", u"BAUD_RATE"};

constexpr std::uint32_t kDefaultBaudRate = 600;

class CRotor final : public ComObject<IRotorControl> {
public:
    explicit CRotor(IUnknown* outer) : ComObject(outer) {}

    // Threads first (the port's I/O woken, the writer and the reader ended),
    // then the widget, then the port.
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
        if (property < 0 || property >= kPropertyCount || !value || !name)
            return E_FAIL;
        Variant v;
        {
            std::lock_guard lock(settingsMutex_);
            switch (property) {
            case kComPort: v = Variant::FromI4(comPort_); break;
            case kDegreesPerImpulse: v = Variant::FromUI1(degreesPerImpulse_); break;
            case kInterCommandDelay: v = Variant::FromI2(static_cast<std::int16_t>(link_.Delay())); break;
            default: v = Variant::FromUI4(baudRate_); break;
            }
        }
        BSTR n = SysAllocString(kPropertyNames[property]);
        if (!n)
            return E_OUTOFMEMORY;
        VariantInit(value);
        *value = v.Get();
        VariantInit(v.Raw()); // ownership went to the caller
        *name = n;
        return S_OK;
    }

    // Values are stored as given (the host restores what it saved); no
    // port is reopened.
    HRESULT SetProperty(int property, VARIANT value) override
    {
        Rot2ProgProperties* shown = properties_.Current();
        std::lock_guard lock(settingsMutex_);
        switch (property) {
        case kComPort:
            if (value.vt != VT_I4)
                return E_FAIL;
            comPort_ = value.lVal;
            if (shown)
                shown->SetComPort(comPort_);
            return S_OK;
        case kDegreesPerImpulse:
            if (value.vt != VT_UI1)
                return E_FAIL;
            degreesPerImpulse_ = value.bVal;
            link_.SetResolution(degreesPerImpulse_);
            if (shown)
                shown->SetResolution(degreesPerImpulse_);
            return S_OK;
        case kInterCommandDelay:
            if (value.vt != VT_I2)
                return E_FAIL;
            link_.SetDelay(static_cast<std::uint16_t>(value.iVal)); // the 16 bits taken as unsigned
            if (shown)
                shown->SetDelay(link_.Delay());
            return S_OK;
        case kBaudRate:
            if (value.vt != VT_UI4)
                return E_FAIL;
            baudRate_ = value.ulVal;
            if (shown)
                shown->SetBaudRate(baudRate_);
            return S_OK;
        default:
            return E_FAIL;
        }
    }

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<Rot2ProgProperties>(parent);
            std::lock_guard lock(settingsMutex_);
            made->SetComPort(comPort_);
            made->SetBaudRate(baudRate_);
            made->SetResolution(degreesPerImpulse_);
            made->SetDelay(link_.Delay());
            return made;
        });
    }

    // A port or rate change reopens the port; otherwise it is reopened only
    // when it is closed. Resolution and delay take effect either way.
    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        Rot2ProgProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        const int port = shown->ComPort();
        const std::uint32_t rate = shown->BaudRate();
        bool changed = false;
        {
            std::lock_guard lock(settingsMutex_);
            changed = port != comPort_ || rate != baudRate_;
            comPort_ = port;
            baudRate_ = rate;
        }
        hr = S_OK;
        if (changed || !link_.IsOpen())
            hr = OpenPort(message);
        {
            std::lock_guard lock(settingsMutex_);
            degreesPerImpulse_ = shown->Resolution();
            link_.SetDelay(shown->Delay());
            link_.SetResolution(degreesPerImpulse_);
        }
        return hr;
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
        std::uint32_t rate = 0;
        {
            std::lock_guard lock(settingsMutex_);
            device = SerialDeviceForPort(comPort_);
            rate = baudRate_;
        }
        SerialFailure failure;
        if (link_.OpenPort(device, rate, failure))
            return S_OK;
        if (message)
            *message = BstrFromUtf8(SerialFailureMessage(failure));
        return E_FAIL;
    }

    Rot2ProgLink link_;

    std::mutex settingsMutex_; // the settings below, and the delay in the link while it is set
    std::int32_t comPort_ = -1;
    std::uint8_t degreesPerImpulse_ = kRot2ProgDefaultResolution;
    std::uint32_t baudRate_ = kDefaultBaudRate;

    RotorPropertiesHolder<Rot2ProgProperties> properties_;
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
