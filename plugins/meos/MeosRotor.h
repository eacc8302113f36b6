#pragma once
// The MEOS plug-in object without its settings widget: settings, the two
// worker threads and their contexts, the JSON-RPC commands that the host's
// calls become, the reported position and the host's feedback interface.
// Qt-free, so that its threads can be tested under ThreadSanitizer; CRotor
// (Rotor.cpp) adds Edit, Apply and the widget.
//
// Locks: the context pointers under contextMutex_; a context's owner lock may
// be held while the settings or position lock is taken, never the opposite;
// the settings and position locks are never held together; no lock is held
// while a thread starts.

#include "plugins/meos/MeosContexts.h"
#include "plugins/meos/MeosRequests.h"

#include "plugins/common/AnswerWatch.h"
#include "plugins/common/ComObject.h"
#include "plugins/common/Module.h"
#include "plugins/common/RotorControl.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// "70000" gives 80, "0x50" 80, "010" 8, "" 80: the port edit's text read as
// an unsigned number with the base of its prefix; 65536 or more gives 80.
std::uint16_t ParseMeosPortText(const std::string& text);

class MeosRotor : public ComObject<IRotorControl, IRotorControlFeedback, IRotorControlTLETracking> {
public:
    enum Property { kUrl, kPort, kSsl, kLog, kPropertyCount };

    struct Settings {
        std::u16string host;
        std::uint16_t port = 0;
        bool ssl = false;
        std::u16string logFolder;
    };

    explicit MeosRotor(IUnknown* outer);
    ~MeosRotor() override;

    // IRotorControl; Edit and Apply come with the settings widget.
    HRESULT Initiate(BSTR* message) override;
    HRESULT SetPosition(double azimuthDegrees, double elevationDegrees, BSTR reason, double timeRemainingSeconds,
                        double maxElevationDegrees) override;
    HRESULT GetPosition(double* azimuthDegrees, double* elevationDegrees) override;
    HRESULT WriteRaw(VARIANT command, VARIANT* response) override;
    HRESULT GetNumProperties(int* numProperties) override;
    HRESULT GetProperty(int property, VARIANT* value, BSTR* name) override;
    HRESULT SetProperty(int property, VARIANT value) override;

    // IRotorControlFeedback
    HRESULT SetInterface(IUnknown* unknown) override;

    // IRotorControlTLETracking
    HRESULT Reserved() override { return S_OK; }
    HRESULT SetTLE(BSTR name, BSTR line1, BSTR line2) override;
    HRESULT SetPositionOffset(double azimuthOffsetDegrees, double elevationOffsetDegrees) override;
    HRESULT SetControllerLocation(std::int32_t, double, double, double) override { return E_NOTIMPL; }
    HRESULT SetControllerTime(std::int32_t, std::uint32_t) override { return E_NOTIMPL; }
    HRESULT SetTimeOffset(double offsetSeconds) override;
    HRESULT SetMinimumElevation(double) override { return E_NOTIMPL; }
    HRESULT SetParkPosition(double, double) override { return E_NOTIMPL; }

    // What the worker threads call, under their context's lock.
    void ReportInformation(const std::string& text);
    void ReportWarning(const std::string& text);
    void ReportError(const std::string& text);
    void SetReportedPosition(double azimuthDegrees, double elevationDegrees);
    std::string GetLogFolder() const;

    // (Re)starts both threads with the stored settings; E_FAIL without a host
    // or when a thread cannot start.
    HRESULT StartWorkers();
    // Sets the stop events; does not wait (the module joins the threads).
    void StopWorkers();

    Settings CurrentSettings() const;

protected:
    void* FindInterface(REFIID iid) override;

    // A property stored by SetProperty, to be shown in the settings widget.
    virtual void ShowProperty(int property) {}
    // The PEM file of the program's HTTP settings, trusted in place of the
    // system's certificate authorities when not empty.
    virtual std::string HttpCaFile() const { return {}; }

    // Apply: stores host, port and SSL when any of them differs (the host
    // compared case-sensitively), and the log folder in any case. True when
    // they differed, so the threads must restart.
    bool StoreAppliedSettings(const std::u16string& host, std::uint16_t port, bool ssl,
                              const std::u16string& logFolder);

private:
    // The owner the contexts name. A member rather than the object itself:
    // the threads' calls then never go through the object's virtual table,
    // which the destructors of the object's classes rewrite before the
    // contexts are detached.
    class ThreadOwner final : public MeosOwner {
    public:
        explicit ThreadOwner(MeosRotor& rotor) : rotor_(rotor) {}
        void ReportInformation(const std::string& text) override { rotor_.ReportInformation(text); }
        void ReportWarning(const std::string& text) override { rotor_.ReportWarning(text); }
        void ReportError(const std::string& text) override { rotor_.ReportError(text); }
        void SetReportedPosition(double azimuth, double elevation) override
        {
            rotor_.SetReportedPosition(azimuth, elevation);
        }
        std::string GetLogFolder() const override { return rotor_.GetLogFolder(); }

    private:
        MeosRotor& rotor_;
    };

    // Builds the request and queues it; false when the threads were never
    // started (nothing queued).
    bool SendJsonRpc(std::string_view method, const JSON_RPC_ParameterList& parameters);
    void DetachContexts();
    void Report(HRESULT (IMessageFeedback::*report)(BSTR), const std::string& text);

    ComPtr<IMessageFeedback> feedback_;
    mutable std::mutex positionMutex_;
    mutable std::mutex settingsMutex_;

    std::mutex contextMutex_;
    std::shared_ptr<WriteInfo> commandContext_;
    std::shared_ptr<ReadInfo> telemetryContext_;
    ModuleThread commandThread_;
    ModuleThread telemetryThread_;

    // The host serialises its calls: these need no lock of their own.
    std::string pendingSatellite_;
    std::string scheduledSatellite_;
    std::uint32_t requestCounter_ = 0;

    Settings settings_;                 // under settingsMutex_
    double reportedAzimuth_ = kRotorNoValue;   // under positionMutex_
    double reportedElevation_ = kRotorNoValue; // under positionMutex_
    // The unit reports its angles by itself; a position that no record has
    // confirmed within a stream's silence limit is no position (GetPosition
    // answers E_FAIL), whether the unit has gone quiet, sends what cannot be
    // read or cannot be reached.
    AnswerWatch positionReports_; // kMeosSilenceLimit

    ThreadOwner threadOwner_{*this};
};
