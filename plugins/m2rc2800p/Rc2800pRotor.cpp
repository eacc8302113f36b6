// The M2 RC2800P (older protocol) plug-in object: the COM port setting, the
// settings widget, and the connection (Rc2800pLink) that it opens from it.

#include "plugins/common/RotorPlugin.h"
#include "plugins/common/SerialRotorObject.h"
#include "plugins/m2rc2800p/Rc2800pLink.h"
#include "plugins/m2rc2800p/Rc2800pProperties.h"

#include <cstdint>

namespace {

// {527DC8A3-1D2E-4F2C-B30D-48766ECA11B2}
constexpr RotorPluginIdentity kIdentity{{0x527DC8A3, 0x1D2E, 0x4F2C, {0xB3, 0x0D, 0x48, 0x76, 0x6E, 0xCA, 0x11, 0xB2}},
                                        "Skyvane.RotorControl.M2RC2800P",
                                        "M2RC2800P"};

// Stored as given (the host restores what it saved).
constexpr RotorPropertyInfo kProperties[] = {{u"COMPORT", VT_I4}};

class CRotor final : public SerialRotorObject<Rc2800pProperties> {
public:
    explicit CRotor(IUnknown* outer) : SerialRotorObject(outer, kProperties) {}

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

    // A port change reopens the port; otherwise it is reopened only when it
    // is closed. E_FAIL unless it was reopened.
    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        Rc2800pProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        if (TakePortChoice(shown->ComPort(), comPort_, link_.IsOpen()))
            return OpenPort(message);
        return E_FAIL;
    }

protected:
    Variant StoredProperty(int) const override { return Variant::FromI4(comPort_); }
    void StoreProperty(int, const VARIANT& value) override { comPort_ = value.lVal; }
    void ShowProperty(Rc2800pProperties& widget, int) override { widget.SetComPort(comPort_); }

private:
    HRESULT OpenPort(BSTR* message)
    {
        SerialFailure failure;
        return OpeningResult(link_.OpenPort(StoredDevice(comPort_), failure), failure, message);
    }

    Rc2800pLink link_;
    std::int32_t comPort_ = -1; // under the settings lock
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
