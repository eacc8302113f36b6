// The M2 RC2800PRKX2SU plug-in object: six settings, the settings widget,
// and the two-port connection (Rc2800PrkLink) that it opens from them.

#include "plugins/common/PluginStrings.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/SerialRotorObject.h"
#include "plugins/m2rc2800prk/Rc2800PrkLink.h"
#include "plugins/m2rc2800prk/Rc2800PrkProperties.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <tuple>

namespace {

// {0FF36B23-FF28-407D-922B-C82C81BD2A19}
constexpr RotorPluginIdentity kIdentity{{0x0FF36B23, 0xFF28, 0x407D, {0x92, 0x2B, 0xC8, 0x2C, 0x81, 0xBD, 0x2A, 0x19}},
                                        "Skyvane.RotorControl.M2RC2800PRKX2SU",
                                        "M2RC2800PRKX2SU"};

enum Property { kAzimuthPort, kElevationPort, kCalibrate, kMaxElevation, kStartPass, kAzimuthCenter };
constexpr RotorPropertyInfo kProperties[] = {{u"COMPORTAZ", VT_I4}, {u"COMPORTEL", VT_I4}, {u"CALIBRATE", VT_I4},
                                             {u"MAX_ELVTN", VT_I4}, {u"STRT_PASS", VT_I4}, {u"AZ_CENTER", VT_I4}};

// The value, or 0 when it is above `maximum` as an unsigned number.
std::int32_t Limited(std::int32_t value, std::uint32_t maximum)
{
    return static_cast<std::uint32_t>(value) > maximum ? 0 : value;
}

class CRotor final : public SerialRotorObject<Rc2800PrkProperties> {
public:
    explicit CRotor(IUnknown* outer) : SerialRotorObject(outer, kProperties) {}

    // Threads first (both ports' I/O woken, the writer and the readers
    // ended), then the widget.
    ~CRotor() override { link_.Shutdown(); }

    // The azimuth port, and only when it opened the elevation port.
    HRESULT Initiate(BSTR* message) override
    {
        std::string text;
        HRESULT hr = OpenPort(Rc2800PrkAxis::Azimuth, text);
        if (SUCCEEDED(hr))
            hr = OpenPort(Rc2800PrkAxis::Elevation, text);
        if (FAILED(hr) && message)
            *message = BstrFromUtf8(text);
        return hr;
    }

    HRESULT SetPosition(double azimuth, double elevation, BSTR reason, double timeRemaining,
                        double maximumElevation) override
    {
        return link_.SetPosition(azimuth, elevation, SameTextIgnoringCase(BstrView(reason), u"PREPOSITION"),
                                 timeRemaining, maximumElevation);
    }

    HRESULT GetPosition(double* azimuth, double* elevation) override
    {
        return link_.GetPosition(azimuth, elevation);
    }

    // "CAL" (any case) calibrates; the response is never touched.
    HRESULT WriteRaw(VARIANT command, VARIANT*) override
    {
        if (command.vt == VT_BSTR && SameTextIgnoringCase(BstrView(command.bstrVal), u"CAL"))
            link_.Calibrate();
        return S_FALSE;
    }

    // Equal port choices (also none listed) store nothing. Otherwise each port
    // is reopened when its number changed or it is closed, and the other
    // settings are taken as shown, without SetProperty's limits. E_FAIL
    // unless a port was opened; a failed opening's message (the elevation
    // port's when both failed).
    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        Rc2800PrkProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        const int azimuthPort = shown->AzimuthPort();
        const int elevationPort = shown->ElevationPort();
        if (azimuthPort == elevationPort) {
            if (message)
                *message = BstrFromUtf8(PluginStringText(IDS_RC2800PRK_SAME_PORTS));
            return E_FAIL;
        }
        hr = E_FAIL;
        std::string text;
        bool opened = false, failed = false;
        for (const auto& [axis, chosen, stored] :
             {std::tuple{Rc2800PrkAxis::Azimuth, azimuthPort, &azimuthPort_},
              std::tuple{Rc2800PrkAxis::Elevation, elevationPort, &elevationPort_}}) {
            if (!TakePortChoice(chosen, *stored, link_.IsOpen(axis)))
                continue;
            opened = true;
            if (FAILED(OpenPort(axis, text)))
                failed = true;
        }
        link_.calibrate = shown->Schedule();
        link_.maxElevation = shown->MaximumElevation();
        link_.startPassSeconds = shown->StartPass();
        link_.azimuthCenter = shown->AzimuthCenter();
        if (!opened)
            return E_FAIL;
        if (failed) {
            if (message)
                *message = BstrFromUtf8(text);
            return E_FAIL;
        }
        return S_OK;
    }

protected:
    Variant StoredProperty(int index) const override
    {
        switch (index) {
        case kAzimuthPort: return Variant::FromI4(azimuthPort_);
        case kElevationPort: return Variant::FromI4(elevationPort_);
        case kCalibrate: return Variant::FromI4(link_.calibrate.load());
        case kMaxElevation: return Variant::FromI4(link_.maxElevation.load());
        case kStartPass: return Variant::FromI4(link_.startPassSeconds.load());
        default: return Variant::FromI4(link_.azimuthCenter.load());
        }
    }

    void StoreProperty(int index, const VARIANT& value) override
    {
        const std::int32_t v = value.lVal;
        switch (index) {
        case kAzimuthPort: azimuthPort_ = v; break;
        case kElevationPort: elevationPort_ = v; break;
        case kCalibrate: link_.calibrate = Limited(v, 3); break;
        case kMaxElevation: link_.maxElevation = Limited(v, 59); break;
        case kStartPass: link_.startPassSeconds = Limited(v, 599); break;
        default: link_.azimuthCenter = v != 0 ? 1 : 0; break;
        }
    }

    void ShowProperty(Rc2800PrkProperties& widget, int index) override
    {
        switch (index) {
        case kAzimuthPort: widget.SetAzimuthPort(azimuthPort_); break;
        case kElevationPort: widget.SetElevationPort(elevationPort_); break;
        case kCalibrate: widget.SetSchedule(link_.calibrate.load()); break;
        case kMaxElevation: widget.SetMaximumElevation(link_.maxElevation.load()); break;
        case kStartPass: widget.SetStartPass(link_.startPassSeconds.load()); break;
        default: widget.SetAzimuthCenter(link_.azimuthCenter.load()); break;
        }
    }

private:
    // Opens one port; on failure `text` is its message (the azimuth port's
    // 116-120, the elevation port's 111-115).
    HRESULT OpenPort(Rc2800PrkAxis axis, std::string& text)
    {
        const bool azimuth = axis == Rc2800PrkAxis::Azimuth;
        SerialFailure failure;
        if (link_.OpenPort(axis, StoredDevice(azimuth ? azimuthPort_ : elevationPort_), failure))
            return S_OK;
        text = SerialFailureMessage(failure, azimuth ? SerialPortRole::Azimuth : SerialPortRole::Elevation);
        return E_FAIL;
    }

    Rc2800PrkLink link_;
    std::int32_t azimuthPort_ = -1; // under the settings lock
    std::int32_t elevationPort_ = -1;
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
