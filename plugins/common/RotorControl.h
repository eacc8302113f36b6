#pragma once
// The rotor-control contract between the tracking host and its plug-ins: four
// interfaces with fixed identifiers, the same in the host and in every
// plug-in. Virtual slots follow declaration order after the three of IUnknown.
//
// Conventions of every method:
//   - angles in degrees; kRotorNoValue (-999.99) in a position passed from a
//     plug-in to the host means "not known";
//   - an [in] BSTR belongs to the caller; an [out] BSTR is made with
//     SysAllocString* by the callee and freed by the caller; an [out] VARIANT
//     is filled by the callee and cleared by the caller;
//   - window handles are widgets: Edit hands back the settings widget, and
//     `parent` is the widget that receives UWM_ROTOR_SETTINGS_CHANGED
//     (RotorSettingsEvent.h).
// Plain C++: the widget type is only named here.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

class QWidget;

// A position value the plug-in does not have.
inline constexpr double kRotorNoValue = -999.99;

// The private message a settings widget posts to its `parent` on every user
// change (WM_USER + 0x100; no parameters).
inline constexpr unsigned UWM_ROTOR_SETTINGS_CHANGED = 0x500;

// {E6F3114F-D32B-40E0-B1FF-3453986E74B8}
inline constexpr IID IID_IRotorControl{0xE6F3114F, 0xD32B, 0x40E0, {0xB1, 0xFF, 0x34, 0x53, 0x98, 0x6E, 0x74, 0xB8}};
// {43D26193-DE64-48E1-8F81-D1F63D33E370}
inline constexpr IID IID_IRotorControlFeedback{0x43D26193, 0xDE64, 0x48E1, {0x8F, 0x81, 0xD1, 0xF6, 0x3D, 0x33, 0xE3, 0x70}};
// {9C44ACAF-D749-4115-AC20-56D16BC3ACD6}
inline constexpr IID IID_IRotorControlTLETracking{0x9C44ACAF, 0xD749, 0x4115, {0xAC, 0x20, 0x56, 0xD1, 0x6B, 0xC3, 0xAC, 0xD6}};
// {6B127F77-5640-4299-BEC3-C728B068EBDC}
inline constexpr IID IID_IMessageFeedback{0x6B127F77, 0x5640, 0x4299, {0xBE, 0xC3, 0xC7, 0x28, 0xB0, 0x68, 0xEB, 0xDC}};

// Implemented by every plug-in. Edit, Apply, the property methods and
// Initiate come on the host's user-interface thread; SetPosition and
// GetPosition on the tracking worker. The host never makes two calls at once.
class IRotorControl : public IUnknown {
public:
    virtual HRESULT Initiate(BSTR* message) = 0;
    virtual HRESULT SetPosition(double azimuthDegrees, double elevationDegrees, BSTR reason,
                                double timeRemainingSeconds, double maxElevationDegrees) = 0;
    virtual HRESULT GetPosition(double* azimuthDegrees, double* elevationDegrees) = 0;
    virtual HRESULT WriteRaw(VARIANT command, VARIANT* response) = 0;
    virtual HRESULT GetNumProperties(int* numProperties) = 0;
    virtual HRESULT GetProperty(int property, VARIANT* value, BSTR* name) = 0;
    virtual HRESULT SetProperty(int property, VARIANT value) = 0;
    virtual HRESULT Edit(QWidget** widget, QWidget* parent) = 0;
    virtual HRESULT Apply(BSTR* message) = 0;

protected:
    ~IRotorControl() = default;
};

// Implemented by the plug-ins that report back (the network ones).
class IRotorControlFeedback : public IUnknown {
public:
    // Non-null: query it for IMessageFeedback and keep that; null: drop the kept one.
    virtual HRESULT SetInterface(IUnknown* unknown) = 0;

protected:
    ~IRotorControlFeedback() = default;
};

// Implemented by controllers that track a satellite by themselves.
class IRotorControlTLETracking : public IUnknown {
public:
    virtual HRESULT Reserved() = 0;
    virtual HRESULT SetTLE(BSTR name, BSTR line1, BSTR line2) = 0;
    virtual HRESULT SetPositionOffset(double azimuthOffsetDegrees, double elevationOffsetDegrees) = 0;
    // Longitude east positive, latitude north positive, altitude in metres.
    virtual HRESULT SetControllerLocation(std::int32_t reserved, double longitudeDegrees, double latitudeDegrees,
                                          double altitudeMetres) = 0;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual HRESULT SetControllerTime(std::int32_t reserved, std::uint32_t unixSeconds) = 0;
    virtual HRESULT SetTimeOffset(double offsetSeconds) = 0;
    virtual HRESULT SetMinimumElevation(double elevationDegrees) = 0;
    virtual HRESULT SetParkPosition(double azimuthDegrees, double elevationDegrees) = 0;

protected:
    ~IRotorControlTLETracking() = default;
};

// Implemented by the host; plug-ins call it from any of their threads.
class IMessageFeedback : public IUnknown {
public:
    virtual HRESULT ReportInformation(BSTR text) = 0;
    virtual HRESULT ReportWarning(BSTR text) = 0;
    virtual HRESULT ReportError(BSTR text) = 0;
    virtual HRESULT ReportTargetPosition(double azimuthDegrees, double elevationDegrees) = 0;
    virtual HRESULT ReportPosition(double azimuthDegrees, double elevationDegrees) = 0;
    virtual HRESULT ReportPositionAndDifference(double azimuthDegrees, double elevationDegrees,
                                                double azimuthDifferenceDegrees,
                                                double elevationDifferenceDegrees) = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    virtual HRESULT Reserved3() = 0;

protected:
    ~IMessageFeedback() = default;
};
