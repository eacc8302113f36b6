// CRotor of the Orbital plug-in: the component the host creates. It holds the
// settings widget and forwards everything else to OrbitalSession, whose loop
// runs on Qt on the thread that created the object.

#include "plugins/common/ComObject.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/RotorPlugin.h"
#include "plugins/common/RotorPropertiesHolder.h"
#include "plugins/orbital/OrbitalIdentity.h"
#include "plugins/orbital/OrbitalSession.h"
#include "plugins/orbital/Properties.h"
#include "plugins/orbital/QtOrbitalLoop.h"

#include <memory>

namespace {

// The values index kPropertyNames and are the numbers the host passes, so both lists must keep the
// same order. A new entry needs a name, a case in GetProperty and one in SetProperty. Without a
// name its pointer would be null, and GetProperty would return E_OUTOFMEMORY.
enum Property { kTrackingMode, kAddress, kPort, kLocationSource, kTimeSource, kPropertyCount };
constexpr const char16_t* kPropertyNames[kPropertyCount] = {u"TRACKING_MODE", u"IP_ADDRESS", u"IP_PORT_NUMBER",
                                                            u"SYSTEM_LOCATION_SOURCE", u"SYSTEM_TIME_SOURCE"};

using RotorBase = ComObject<IRotorControl, IRotorControlFeedback, IRotorControlTLETracking>;

// With no text, *out keeps what the caller put there.
void SetMessage(BSTR* out, const std::string& message)
{
    if (out && !message.empty())
        *out = BstrFromUtf8(message);
}

// GetProperty reads the session's settings, while an open widget holds a second copy that the user
// can edit. SetProperty writes to the session and then to the widget, Edit fills a new widget from
// the session, and Apply carries the widget's values back.
class CRotor final : public RotorBase {
public:
    // QtOrbitalLoop needs its event receiver when it is constructed, so the session gets a factory
    // and supplies the receiver itself.
    explicit CRotor(IUnknown* outer)
        : RotorBase(outer), session_([](OrbitalLoopEvents& events) { return std::make_unique<QtOrbitalLoop>(events); })
    {
    }

    // IRotorControl
    HRESULT Initiate(BSTR* message) override
    {
        std::string text;
        const HRESULT hr = session_.Initiate(text);
        // The text is passed on whatever the result, so a successful call can carry a message too.
        SetMessage(message, text);
        return hr;
    }

    HRESULT SetPosition(double azimuth, double elevation, BSTR, double timeRemaining, double maxElevation) override
    {
        // Only mode 1, "Direct" in the widget's list, takes pointings from the host. In another
        // mode the call is ignored with S_FALSE, which is still a success code.
        if (session_.TrackingMode() != 1)
            return S_FALSE;
        // These two are only checked and go no further; a NaN or an infinity in either one fails
        // the whole pointing.
        if (!AllFinite({timeRemaining, maxElevation}))
            return E_FAIL;
        return session_.SetPosition(azimuth, elevation);
    }

    // Positions reach the host through IMessageFeedback only.
    HRESULT GetPosition(double*, double*) override { return session_.GetPosition(); }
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
        // This check also protects the kPropertyNames lookup below.
        if (property < 0 || property >= kPropertyCount || !value || !name)
            return E_FAIL;
        Variant v;
        switch (property) {
        // Numbers leave as VT_UI2, the one numeric type SetProperty accepts, so a value read here
        // can be written back unchanged.
        case kTrackingMode: v = Variant::FromUI2(static_cast<std::uint16_t>(session_.TrackingMode())); break;
        case kAddress: v = Variant(session_.Address()); break;
        case kPort: v = Variant::FromUI2(session_.Port()); break;
        case kLocationSource: v = Variant::FromUI2(static_cast<std::uint16_t>(session_.LocationSource())); break;
        case kTimeSource: v = Variant::FromUI2(static_cast<std::uint16_t>(session_.TimeSource())); break;
        }
        // The name is allocated before either output is touched, so a failed allocation leaves
        // both as they were.
        BSTR n = SysAllocString(kPropertyNames[property]);
        if (!n)
            return E_OUTOFMEMORY;
        // The old content of *value is overwritten without being freed, so the caller must not
        // pass one that owns something. The plain copy shares the address string with v, so v is
        // then reset with VariantInit; VariantClear would free the string the caller has just
        // received.
        VariantInit(value);
        *value = v.Get();
        VariantInit(v.Raw()); // the caller owns the value now
        *name = n;
        return S_OK;
    }

    HRESULT SetProperty(int property, VARIANT value) override
    {
        // Null while there is no widget to update; the session is set either way.
        CProperties* shown = properties_.Current();
        // The address comes first because it is the one text property; the others share the VT_UI2
        // check below.
        if (property == kAddress) {
            // A null BSTR often stands for an empty string in COM, but here it is refused.
            if (value.vt != VT_BSTR || !value.bstrVal)
                return E_FAIL;
            session_.SetAddress(std::u16string(BstrView(value.bstrVal)));
            // The widget is given the address read back from the session, so it shows what the
            // session holds.
            if (shown)
                shown->SetAddress(session_.Address());
            return S_OK;
        }
        // No conversion is tried: a port passed as VT_I4 fails even when the number would fit.
        if (property < 0 || property >= kPropertyCount || value.vt != VT_UI2)
            return E_FAIL;
        const int number = value.uiVal;
        switch (property) {
        case kTrackingMode:
            session_.SetTrackingMode(number);
            if (shown)
                shown->SetTrackingMode(number);
            break;
        case kPort:
            session_.SetPort(value.uiVal);
            if (shown)
                shown->SetPort(value.uiVal);
            break;
        case kLocationSource:
            session_.SetLocationSource(number);
            if (shown)
                shown->SetLocationSource(number);
            break;
        case kTimeSource:
            session_.SetTimeSource(number);
            if (shown)
                shown->SetTimeSource(number);
            break;
        }
        return S_OK;
    }

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        // The new widget is filled from the session before it is handed over, so the constructor's
        // initial values do not stay in its fields.
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<CProperties>(parent);
            made->SetTrackingMode(session_.TrackingMode());
            made->SetAddress(session_.Address());
            made->SetPort(session_.Port());
            made->SetLocationSource(session_.LocationSource());
            made->SetTimeSource(session_.TimeSource());
            return made;
        });
    }

    HRESULT Apply(BSTR* message) override
    {
        HRESULT hr = S_OK;
        // When there is no widget to read, ForApply has set hr, and that result goes back to the
        // host.
        CProperties* shown = properties_.ForApply(message, hr);
        if (!shown)
            return hr;
        // All five fields are collected first and handed over in one call, so the session gets
        // them as one set. An empty port field arrives as 0.
        OrbitalApplyValues values;
        values.locationSource = shown->LocationSource();
        values.timeSource = shown->TimeSource();
        values.trackingMode = shown->TrackingMode();
        values.address = shown->Address();
        values.port = shown->Port();
        std::string text;
        hr = session_.Apply(values, text);
        SetMessage(message, text);
        return hr;
    }

    // IRotorControlFeedback
    HRESULT SetInterface(IUnknown* unknown) override
    {
        ComPtr<IMessageFeedback> feedback;
        // A null pointer skips the query and gives the session an empty ComPtr, which replaces the
        // previous feedback. If the query fails, the session keeps the one it had.
        if (unknown) {
            const HRESULT hr = unknown->QueryInterface(IID_IMessageFeedback, feedback.PutVoid());
            if (FAILED(hr))
                return hr;
        }
        session_.SetFeedback(std::move(feedback));
        return S_OK;
    }

    // IRotorControlTLETracking
    HRESULT Reserved() override { return S_OK; }
    HRESULT SetTLE(BSTR name, BSTR line1, BSTR line2) override
    {
        // The host's UTF-16 strings become UTF-8 here, the form in which the session takes them.
        return session_.SetTLE(Utf8FromBstr(name), Utf8FromBstr(line1), Utf8FromBstr(line2));
    }
    HRESULT SetPositionOffset(double azimuth, double elevation) override
    {
        return session_.SetPositionOffset(azimuth, elevation);
    }
    // Longitude comes before latitude. Both are doubles, so the compiler would not notice if they
    // were swapped.
    HRESULT SetControllerLocation(std::int32_t, double longitude, double latitude, double altitude) override
    {
        return session_.SetControllerLocation(longitude, latitude, altitude);
    }
    HRESULT SetControllerTime(std::int32_t, std::uint32_t unixSeconds) override
    {
        return session_.SetControllerTime(unixSeconds);
    }
    HRESULT SetTimeOffset(double seconds) override { return session_.SetTimeOffset(seconds); }
    HRESULT SetMinimumElevation(double degrees) override { return session_.SetMinimumElevation(degrees); }
    HRESULT SetParkPosition(double azimuth, double elevation) override
    {
        return session_.SetParkPosition(azimuth, elevation);
    }

protected:
    // Each interface is a separate base with its own address inside the object, so the cast must
    // come before the conversion to void*. Returning this directly could give the caller the wrong
    // function table. An unknown identifier gives null.
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IRotorControl)
            return static_cast<IRotorControl*>(this);
        if (iid == IID_IRotorControlFeedback)
            return static_cast<IRotorControlFeedback*>(this);
        if (iid == IID_IRotorControlTLETracking)
            return static_cast<IRotorControlTLETracking*>(this);
        return nullptr;
    }

private:
    // Members are destroyed in reverse order, so the widget holder goes first, while the session
    // still exists.
    OrbitalSession session_;
    RotorPropertiesHolder<CProperties> properties_;
};

} // namespace

// This function and the next stand outside the unnamed namespace so that other source files can
// link to them; CRotor itself is visible only here.
const RotorPluginIdentity& ThisRotorPlugin() { return kOrbitalRotorIdentity; }

HRESULT CreateRotorObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateComObject<CRotor>(outer, iid, object);
}
