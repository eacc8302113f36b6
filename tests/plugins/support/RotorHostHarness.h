#pragma once
// The tracking host's calls on a plug-in, as plug-in tests need them:
//   1 create by CLSID through the loader, for IRotorControl;
//   2 hand over IMessageFeedback when the plug-in has IRotorControlFeedback,
//     and hold IRotorControlTLETracking when it has it;
//   3 push stored attribute texts into the properties (converted to each
//     property's type), then Initiate;
//   4 Edit into a page, Apply;
//   5 the tracking set-up, in the host's order;
//   6 one update: SetPosition, then GetPosition;
//   7 SetInterface(null), then release everything.
// User-interface thread (Edit and Apply make widgets).

#include "plugins/common/RotorControl.h"

#include <map>
#include <string>
#include <vector>

struct TrackingSetup {
    std::u16string name, line1, line2;
    double longitudeDegrees = 0, latitudeDegrees = 0, altitudeMetres = 0;
    double timeOffsetSeconds = 0;
    std::uint32_t unixSeconds = 0;
    double parkAzimuth = 0, parkElevation = 0;
    double azimuthOffset = 0, elevationOffset = 0;
    double minimumElevation = 0;
};

struct PositionResult {
    HRESULT setHr = E_FAIL;
    HRESULT getHr = E_FAIL;
    double azimuth = kRotorNoValue;
    double elevation = kRotorNoValue;
};

class RotorHostHarness {
public:
    explicit RotorHostHarness(IMessageFeedback* feedback) : feedback_(feedback) {}
    ~RotorHostHarness() { Release(); }

    // Steps 1 and 2. The loader's error text goes to `error`.
    HRESULT Create(const CLSID& clsid, std::string* error = nullptr);

    // Step 3, first half: for each property whose name has an attribute,
    // convert the text to the property's type and set it. Fails (like the host,
    // which then detaches) when a call or a conversion fails.
    HRESULT PushStoredProperties(const std::map<std::u16string, std::u16string>& attributes);
    // What the host writes into its document: each property's name and value as text.
    HRESULT ReadPropertiesAsText(std::vector<std::pair<std::u16string, std::u16string>>& attributes);
    // Step 3, second half. The message (UTF-8) when one came back.
    HRESULT Initiate(std::string* message = nullptr);

    // Step 4.
    HRESULT Edit(QWidget* page, QWidget** widget);
    HRESULT Apply(std::string* message = nullptr);

    // Step 5; nothing without IRotorControlTLETracking. Results are ignored,
    // as the host does, but returned for the tests in call order.
    std::vector<HRESULT> SendTrackingSetup(const TrackingSetup& setup);

    // Step 6.
    PositionResult Update(double azimuth, double elevation, const std::u16string& reason,
                          double timeRemainingSeconds, double maxElevationDegrees);

    // Step 7.
    void Release();

    IRotorControl* Rotor() const { return rotor_.Get(); }
    IRotorControlFeedback* Feedback() const { return feedbackControl_.Get(); }
    IRotorControlTLETracking* Tracking() const { return tracking_.Get(); }

private:
    IMessageFeedback* feedback_;
    ComPtr<IRotorControl> rotor_;
    ComPtr<IRotorControlFeedback> feedbackControl_;
    ComPtr<IRotorControlTLETracking> tracking_;
};
