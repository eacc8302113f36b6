// The SPID Rot2Prog plug-in object: four settings, the settings widget, and
// the connection (Rot2ProgLink) that it opens from them.

#include "plugins/common/RotorPlugin.h"
#include "plugins/common/SerialRotorObject.h"
#include "plugins/rot2prog/Rot2ProgLink.h"
#include "plugins/rot2prog/Rot2ProgProperties.h"

#include <cstdint>
#include <mutex>

namespace {

// {C703F223-2722-471B-B01D-75DCABB0EC61}
constexpr RotorPluginIdentity kIdentity{{0xC703F223, 0x2722, 0x471B, {0xB0, 0x1D, 0x75, 0xDC, 0xAB, 0xB0, 0xEC, 0x61}},
                                        "Skyvane.RotorControl.Rot2Prog",
                                        "SPID Rot2Prog"};

enum Property { kComPort, kDegreesPerImpulse, kInterCommandDelay, kBaudRate };
// Values are stored as given (the host restores what it saved).
constexpr RotorPropertyInfo kProperties[] = {{u"COMPORT", VT_I4},
                                             {u"DEGREES_PER_IMPULSE_FLAG", VT_UI1},
                                             {u"INTERCOMMAND_DELAY_MS", VT_I2},
                                             {u"BAUD_RATE", VT_UI4}};

constexpr std::uint32_t kDefaultBaudRate = 600;

class CRotor final : public SerialRotorObject<Rot2ProgProperties> {
public:
    explicit CRotor(IUnknown* outer) : SerialRotorObject(outer, kProperties) {}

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

    // A port or rate change reopens the port; otherwise it is reopened only
    // when it is closed. Resolution and delay take effect either way. As
    // the other serial plug-ins: E_FAIL when nothing was reopened.
    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        Rot2ProgProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        const std::uint32_t rate = shown->BaudRate();
        bool rateChanged = false;
        {
            std::lock_guard lock(settingsMutex_);
            rateChanged = rate != baudRate_;
            baudRate_ = rate;
        }
        // E_FAIL unless the port was reopened: then the opening's result.
        hr = E_FAIL;
        if (TakePortChoice(shown->ComPort(), comPort_, link_.IsOpen()) || rateChanged)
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
    Variant StoredProperty(int index) const override
    {
        switch (index) {
        case kComPort: return Variant::FromI4(comPort_);
        case kDegreesPerImpulse: return Variant::FromUI1(degreesPerImpulse_);
        case kInterCommandDelay: return Variant::FromI2(static_cast<std::int16_t>(link_.Delay()));
        default: return Variant::FromUI4(baudRate_);
        }
    }

    void StoreProperty(int index, const VARIANT& value) override
    {
        switch (index) {
        case kComPort: comPort_ = value.lVal; break;
        case kDegreesPerImpulse:
            degreesPerImpulse_ = value.bVal;
            link_.SetResolution(degreesPerImpulse_);
            break;
        case kInterCommandDelay: link_.SetDelay(static_cast<std::uint16_t>(value.iVal)); break; // taken as unsigned
        default: baudRate_ = value.ulVal; break;
        }
    }

    void ShowProperty(Rot2ProgProperties& widget, int index) override
    {
        switch (index) {
        case kComPort: widget.SetComPort(comPort_); break;
        case kDegreesPerImpulse: widget.SetResolution(degreesPerImpulse_); break;
        case kInterCommandDelay: widget.SetDelay(link_.Delay()); break;
        default: widget.SetBaudRate(baudRate_); break;
        }
    }

private:
    HRESULT OpenPort(BSTR* message)
    {
        std::uint32_t rate = 0;
        {
            std::lock_guard lock(settingsMutex_);
            rate = baudRate_;
        }
        SerialFailure failure;
        return OpeningResult(link_.OpenPort(StoredDevice(comPort_), rate, failure), failure, message);
    }

    Rot2ProgLink link_;

    // Under the settings lock, as is the delay in the link while it is set.
    std::int32_t comPort_ = -1;
    std::uint8_t degreesPerImpulse_ = kRot2ProgDefaultResolution;
    std::uint32_t baudRate_ = kDefaultBaudRate;
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
