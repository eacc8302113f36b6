// The M2 RC2800P (newer protocol) plug-in object: four settings, the
// settings widget, and the connection (Rc2800pNewLink) that it opens.

#include "plugins/common/RotorPlugin.h"
#include "plugins/common/SerialRotorObject.h"
#include "plugins/m2rc2800pnew/Rc2800pNewLink.h"
#include "plugins/m2rc2800pnew/Rc2800pNewProperties.h"

#include <cstdint>

namespace {

// {DFDF8197-222F-4424-8AFA-C283E246E3F2}
constexpr RotorPluginIdentity kIdentity{{0xDFDF8197, 0x222F, 0x4424, {0x8A, 0xFA, 0xC2, 0x83, 0xE2, 0x46, 0xE3, 0xF2}},
                                        "Skyvane.RotorControl.M2RC2800PNew",
                                        "M2RC2800P [New]"};

// These values index kProperties and select the cases of the three property methods below, so the
// enum and the table must keep the same order.
enum Property { kComPort, kCalibrate, kMaxElevation, kCheckStuck };
constexpr RotorPropertyInfo kProperties[] = {
    {u"COMPORT", VT_I4}, {u"CALIBRATE", VT_I4}, {u"MAX_ELVTN", VT_I4}, {u"CHCK_STCK", VT_BOOL}};

// Adapts the host's calls to the link. The link owns three of the four settings, which are read
// through load() here; only the port number is kept in this object.
class CRotor final : public SerialRotorObject<Rc2800pNewProperties> {
public:
    explicit CRotor(IUnknown* outer) : SerialRotorObject(outer, kProperties) {}
    ~CRotor() override { link_.Shutdown(); }

    HRESULT Initiate(BSTR* message) override { return OpenPort(message); }

    HRESULT SetPosition(double azimuth, double elevation, BSTR reason, double, double maximumElevation) override
    {
        // The reason text is reduced to one flag, true for "PREPOSITION" in any case. The unnamed
        // fourth argument is ignored.
        return link_.SetPosition(azimuth, elevation, SameTextIgnoringCase(BstrView(reason), u"PREPOSITION"),
                                 maximumElevation);
    }

    HRESULT GetPosition(double* azimuth, double* elevation) override
    {
        return link_.GetPosition(azimuth, elevation);
    }

    // "CAL" (any case) calibrates; the response is never touched.
    HRESULT WriteRaw(VARIANT command, VARIANT*) override
    {
        // The type is tested first because bstrVal is meaningful only when the variant holds a
        // BSTR. The result is S_FALSE whether or not a calibration was requested, so the caller
        // cannot tell the two apart.
        if (command.vt == VT_BSTR && SameTextIgnoringCase(BstrView(command.bstrVal), u"CAL"))
            link_.Calibrate();
        return S_FALSE;
    }

    // A port change reopens the port; otherwise it is reopened only when it
    // is closed. The other settings are taken as shown. E_FAIL unless the
    // port was reopened.
    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        Rc2800pNewProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        // From here on the result describes the port alone: it stays E_FAIL when no reopening was
        // needed, even though the settings below are still taken.
        hr = E_FAIL;
        if (TakePortChoice(shown->ComPort(), comPort_, link_.IsOpen()))
            hr = OpenPort(message);
        // Schedule() gives 4 when no button is checked, and this path has no range check.
        // Rc2800pNewCalibrationDue answers false for 4, just as it does for 0.
        link_.calibrate = shown->Schedule();
        link_.maxElevation = shown->MaximumElevation();
        link_.checkStuck = shown->CheckStuck();
        return hr;
    }

protected:
    Variant StoredProperty(int index) const override
    {
        // The default case serves kCheckStuck, here and in the two methods below; a property added
        // to the enum needs its own case in all three.
        switch (index) {
        case kComPort: return Variant::FromI4(comPort_);
        case kCalibrate: return Variant::FromI4(link_.calibrate.load());
        case kMaxElevation: return Variant::FromI4(link_.maxElevation.load());
        default: return Variant::FromBool(link_.checkStuck.load());
        }
    }

    // The schedule and the elevation fall back to 0 outside their ranges.
    void StoreProperty(int index, const VARIANT& value) override
    {
        switch (index) {
        case kComPort: comPort_ = value.lVal; break;
        // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
        // above 3, so it is stored as 0.
        case kCalibrate: link_.calibrate = static_cast<std::uint32_t>(value.lVal) > 3 ? 0 : value.lVal; break;
        // The accepted range is 0 to 59; 60 is stored as 0, not lowered to 59.
        case kMaxElevation: link_.maxElevation = static_cast<std::uint32_t>(value.lVal) > 59 ? 0 : value.lVal; break;
        // Only VARIANT_TRUE, which is -1, switches the check on; a boolVal of 1 is read as off.
        default: link_.checkStuck = value.boolVal == VARIANT_TRUE; break;
        }
    }

    void ShowProperty(Rc2800pNewProperties& widget, int index) override
    {
        switch (index) {
        case kComPort: widget.SetComPort(comPort_); break;
        case kCalibrate: widget.SetSchedule(link_.calibrate.load()); break;
        case kMaxElevation: widget.SetMaximumElevation(link_.maxElevation.load()); break;
        default: widget.SetCheckStuck(link_.checkStuck.load()); break;
        }
    }

private:
    // Shared by Initiate and Apply. It opens whatever comPort_ holds at that moment, so Apply has
    // to settle the port choice before calling it.
    HRESULT OpenPort(BSTR* message)
    {
        SerialFailure failure;
        return OpeningResult(link_.OpenPort(StoredDevice(comPort_), failure), failure, message);
    }

    Rc2800pNewLink link_;
    std::int32_t comPort_ = -1; // under the settings lock
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
