/*
 * Drives one plug-in object through its COM interfaces and hands the results to the test as plain
 * values. Create fills the interface pointers the other methods call. Only SendTrackingSetup and
 * Release cope with missing ones, so the rest need a Create that succeeded. Strings and variants
 * the plug-in returns go into owning wrappers, which free them on early returns too.
 */
#include "RotorHostHarness.h"

#include "plugins/common/PluginLoader.h"
#include "plugins/common/PluginText.h"

namespace {

std::string TakeMessage(BSTR message)
{
    Bstr owned = Bstr::Adopt(message);
    return Utf8FromBstr(owned.Get());
}

} // namespace

HRESULT RotorHostHarness::Create(const CLSID& clsid, std::string* error)
{
    // Detaches and drops an earlier object first, so one harness can create several in turn.
    Release();
    HRESULT hr = RotorPluginLoader::Instance().CreateInstance(clsid, nullptr, IID_IRotorControl, rotor_.PutVoid(), error);
    if (FAILED(hr))
        return hr;
    // Both further interfaces are optional: when a query fails, Create still returns S_OK and the
    // plug-in simply gets no feedback or tracking calls.
    if (SUCCEEDED(rotor_.As(IID_IRotorControlFeedback, feedbackControl_)) && feedback_)
        feedbackControl_->SetInterface(feedback_);
    rotor_.As(IID_IRotorControlTLETracking, tracking_);
    return S_OK;
}

HRESULT RotorHostHarness::PushStoredProperties(const std::map<std::u16string, std::u16string>& attributes)
{
    int count = 0;
    if (HRESULT hr = rotor_->GetNumProperties(&count); FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        Variant value;
        Bstr name;
        if (HRESULT hr = rotor_->GetProperty(i, value.Put(), name.Put()); FAILED(hr))
            return hr;
        const auto found = attributes.find(std::u16string(name.View()));
        // A property without a stored attribute keeps the value the plug-in gave it.
        if (found == attributes.end())
            continue;
        Variant stored(found->second);
        // The property's present value supplies the target type. In the test rotor TEST_PORT reads
        // as VT_UI2, so the stored text "4533" becomes the number 4533, which its SetProperty
        // accepts; the bare text would be refused.
        if (HRESULT hr = stored.ChangeType(value.Type()); FAILED(hr))
            return hr;
        rotor_->SetProperty(i, stored.Get()); // result ignored, as the host does
    }
    return S_OK;
}

HRESULT RotorHostHarness::ReadPropertiesAsText(std::vector<std::pair<std::u16string, std::u16string>>& attributes)
{
    attributes.clear();
    int count = 0;
    if (HRESULT hr = rotor_->GetNumProperties(&count); FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        Variant value;
        Bstr name;
        if (HRESULT hr = rotor_->GetProperty(i, value.Put(), name.Put()); FAILED(hr))
            return hr;
        if (HRESULT hr = value.ChangeType(VT_BSTR); FAILED(hr))
            return hr;
        attributes.emplace_back(std::u16string(name.View()), std::u16string(BstrView(value.Get().bstrVal)));
    }
    return S_OK;
}

HRESULT RotorHostHarness::Initiate(std::string* message)
{
    BSTR text = nullptr;
    const HRESULT hr = rotor_->Initiate(&text);
    // Taken over whatever the result and even when the caller wants no message, since the string
    // has to be freed either way.
    const std::string got = TakeMessage(text);
    if (message)
        *message = got;
    return hr;
}

HRESULT RotorHostHarness::Edit(QWidget* page, QWidget** widget) { return rotor_->Edit(widget, page); }

HRESULT RotorHostHarness::Apply(std::string* message)
{
    BSTR text = nullptr;
    const HRESULT hr = rotor_->Apply(&text);
    const std::string got = TakeMessage(text);
    if (message)
        *message = got;
    return hr;
}

std::vector<HRESULT> RotorHostHarness::SendTrackingSetup(const TrackingSetup& s)
{
    std::vector<HRESULT> results;
    if (!tracking_)
        return results;
    Bstr name(s.name), line1(s.line1), line2(s.line2);
    // Every call is made even if an earlier one fails, so the results always number seven. With
    // finite values the feedback test rotor gives S_OK for all but the fifth (park position) and
    // seventh (minimum elevation), which give E_NOTIMPL.
    results.push_back(tracking_->SetTLE(name.Get(), line1.Get(), line2.Get()));
    results.push_back(tracking_->SetControllerLocation(0, s.longitudeDegrees, s.latitudeDegrees, s.altitudeMetres));
    results.push_back(tracking_->SetTimeOffset(s.timeOffsetSeconds));
    results.push_back(tracking_->SetControllerTime(0, s.unixSeconds));
    results.push_back(tracking_->SetParkPosition(s.parkAzimuth, s.parkElevation));
    results.push_back(tracking_->SetPositionOffset(s.azimuthOffset, s.elevationOffset));
    results.push_back(tracking_->SetMinimumElevation(s.minimumElevation));
    return results;
}

PositionResult RotorHostHarness::Update(double azimuth, double elevation, const std::u16string& reason,
                                        double timeRemainingSeconds, double maxElevationDegrees)
{
    PositionResult result;
    Bstr why(reason);
    result.setHr = rotor_->SetPosition(azimuth, elevation, why.Get(), timeRemainingSeconds, maxElevationDegrees);
    // Asked even after a refused SetPosition; angles the plug-in does not write stay at
    // kRotorNoValue.
    result.getHr = rotor_->GetPosition(&result.azimuth, &result.elevation);
    return result;
}

void RotorHostHarness::Release()
{
    // Comes before the pointers go, so the plug-in stops using the feedback object while it still
    // exists. The test rotor waits here for a report in progress, so a report held at a closed
    // gate blocks this call until the gate opens.
    if (feedbackControl_)
        feedbackControl_->SetInterface(nullptr);
    feedbackControl_.Reset();
    tracking_.Reset();
    rotor_.Reset();
}
