// The M2 RC2800P (newer protocol) plug-in object: four settings, the
// settings widget, and the connection (Rc2800pNewLink) that it opens.

#include "plugins/common/ComObject.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/RotorPropertiesHolder.h"
#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"
#include "plugins/m2rc2800pnew/Rc2800pNewLink.h"
#include "plugins/m2rc2800pnew/Rc2800pNewProperties.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// {DFDF8197-222F-4424-8AFA-C283E246E3F2}
constexpr RotorPluginIdentity kIdentity{{0xDFDF8197, 0x222F, 0x4424, {0x8A, 0xFA, 0xC2, 0x83, 0xE2, 0x46, 0xE3, 0xF2}},
                                        "Skyvane.RotorControl.M2RC2800PNew",
                                        "M2RC2800P [New]"};

enum Property { kComPort, kCalibrate, kMaxElevation, kCheckStuck, kPropertyCount };
constexpr const char16_t* kPropertyNames[kPropertyCount] = {u"COMPORT", u"CALIBRATE", u"MAX_ELVTN", u"CHCK_STCK"};

// Case ignored for the ASCII letters.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

class CRotor final : public ComObject<IRotorControl> {
public:
    explicit CRotor(IUnknown* outer) : ComObject(outer) {}
    ~CRotor() override { link_.Shutdown(); }

    HRESULT Initiate(BSTR* message) override { return OpenPort(message); }

    HRESULT SetPosition(double azimuth, double elevation, BSTR reason, double, double maximumElevation) override
    {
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
        if (command.vt == VT_BSTR && SameTextIgnoringCase(BstrView(command.bstrVal), u"CAL"))
            link_.Calibrate();
        return S_FALSE;
    }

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
        switch (property) {
        case kComPort: {
            std::lock_guard lock(settingsMutex_);
            v = Variant::FromI4(comPort_);
            break;
        }
        case kCalibrate: v = Variant::FromI4(link_.calibrate.load()); break;
        case kMaxElevation: v = Variant::FromI4(link_.maxElevation.load()); break;
        default: v = Variant::FromBool(link_.checkStuck.load()); break;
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

    // The schedule and the elevation fall back to 0 outside their ranges;
    // no port is reopened.
    HRESULT SetProperty(int property, VARIANT value) override
    {
        Rc2800pNewProperties* shown = properties_.Current();
        switch (property) {
        case kComPort: {
            if (value.vt != VT_I4)
                return E_FAIL;
            std::lock_guard lock(settingsMutex_);
            comPort_ = value.lVal;
            if (shown)
                shown->SetComPort(comPort_);
            return S_OK;
        }
        case kCalibrate:
            if (value.vt != VT_I4)
                return E_FAIL;
            link_.calibrate = static_cast<std::uint32_t>(value.lVal) > 3 ? 0 : value.lVal;
            if (shown)
                shown->SetSchedule(link_.calibrate.load());
            return S_OK;
        case kMaxElevation:
            if (value.vt != VT_I4)
                return E_FAIL;
            link_.maxElevation = static_cast<std::uint32_t>(value.lVal) > 59 ? 0 : value.lVal;
            if (shown)
                shown->SetMaximumElevation(link_.maxElevation.load());
            return S_OK;
        case kCheckStuck:
            if (value.vt != VT_BOOL)
                return E_FAIL;
            link_.checkStuck = value.boolVal == VARIANT_TRUE;
            if (shown)
                shown->SetCheckStuck(link_.checkStuck.load());
            return S_OK;
        default:
            return E_FAIL;
        }
    }

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<Rc2800pNewProperties>(parent);
            {
                std::lock_guard lock(settingsMutex_);
                made->SetComPort(comPort_);
            }
            made->SetSchedule(link_.calibrate.load());
            made->SetMaximumElevation(link_.maxElevation.load());
            made->SetCheckStuck(link_.checkStuck.load());
            return made;
        });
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
        const int port = shown->ComPort();
        bool changed = false;
        {
            std::lock_guard lock(settingsMutex_);
            changed = port != comPort_;
            comPort_ = port;
        }
        hr = E_FAIL;
        if (changed || !link_.IsOpen())
            hr = OpenPort(message);
        link_.calibrate = shown->Schedule();
        link_.maxElevation = shown->MaximumElevation();
        link_.checkStuck = shown->CheckStuck();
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

    Rc2800pNewLink link_;

    std::mutex settingsMutex_;
    std::int32_t comPort_ = -1;

    RotorPropertiesHolder<Rc2800pNewProperties> properties_;
};

} // namespace

const RotorPluginIdentity& ThisRotorPlugin() { return kIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
