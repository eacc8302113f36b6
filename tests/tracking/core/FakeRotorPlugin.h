/*
 * Stands in for a rotor plug-in and for the factory that loads one, so that a test can script the
 * answers and read back what the host did. Position commands go to one list and the other logged
 * calls to a second list of text lines, both under one mutex; readers get copies. Answers come
 * from the options given at creation or from atomics the test may change later. Lifetime follows
 * COM counting: whoever gets a pointer from Make, QueryInterface or Create owes a Release. A class
 * must be registered with the factory before Create can succeed for it.
 */
#pragma once
// An in-process rotor plug-in for the host's tests: records every call in
// order, offers IRotorControlFeedback and IRotorControlTLETracking as told,
// and fails where told. Plus a factory that makes it by ProgID.

#include "tracking/RotorPluginFactory.h"

#include "plugins/common/PluginText.h"

#include "RotorCallGate.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Declared outside the plug-in class because Make uses it as a default argument there, and a
// nested type's member initializers would not yet be available at that point.
struct FakeRotorOptions {
    bool feedback = true;
    bool tracking = true;
    std::vector<std::pair<std::u16string, Variant>> properties = {
        {u"HOST", Variant(std::u16string_view(u"localhost"))}, {u"PORT", Variant::FromUI2(4533)}};
    // -1 lets every valid index succeed; an index of the list makes GetProperty fail there, part
    // way through an enumeration.
    int failGetPropertyAt = -1;
    HRESULT initiateResult = S_OK;
    // While a message is empty the call leaves the caller's pointer untouched, so the caller has
    // to set it to null beforehand.
    std::u16string initiateMessage;
    HRESULT applyResult = S_OK;
    std::u16string applyMessage;
};

class FakeRotorPlugin final : public IRotorControl, public IRotorControlFeedback, public IRotorControlTLETracking {
public:
    using Options = FakeRotorOptions;

    explicit FakeRotorPlugin(Options options) : options_(std::move(options)) {}

    // Starts with one reference, the creator's.
    static FakeRotorPlugin* Make(Options options = {}) { return new FakeRotorPlugin(std::move(options)); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // IUnknown is answered through IRotorControl whichever interface was asked, as COM
        // identity requires; a direct cast would be ambiguous with three bases.
        if (iid == IID_IUnknown || iid == IID_IRotorControl)
            *object = static_cast<IRotorControl*>(this);
        else if (iid == IID_IRotorControlFeedback && options_.feedback)
            *object = static_cast<IRotorControlFeedback*>(this);
        else if (iid == IID_IRotorControlTLETracking && options_.tracking)
            *object = static_cast<IRotorControlTLETracking*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return count_.Increment(); }
    ULONG Release() override
    {
        // The count is kept in a local because the members are gone once the object has deleted
        // itself.
        const ULONG left = count_.Decrement();
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Initiate(BSTR* message) override
    {
        Log("Initiate");
        if (!options_.initiateMessage.empty())
            *message = BstrFromView(options_.initiateMessage);
        return options_.initiateResult;
    }
    HRESULT SetPosition(double azimuth, double elevation, BSTR reason, double timeRemaining,
                        double maxElevation) override
    {
        // Goes to Commands() and not to Calls(), and is recorded even when the result set by the
        // test is a failure.
        std::lock_guard lock(logMutex_);
        commands_.push_back({azimuth, elevation, Utf8FromBstr(reason), timeRemaining, maxElevation});
        return setPositionResult.load();
    }
    HRESULT GetPosition(double* azimuth, double* elevation) override
    {
        // The wait comes before the values are read, so a position set while the gate is held is
        // the one returned. No mutex is held meanwhile, and other calls can still be logged.
        positionGate.Pass();
        *azimuth = positionAzimuth.load();
        *elevation = positionElevation.load();
        return positionResult.load();
    }
    HRESULT WriteRaw(VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetNumProperties(int* count) override
    {
        *count = static_cast<int>(options_.properties.size());
        return S_OK;
    }
    HRESULT GetProperty(int index, VARIANT* value, BSTR* name) override
    {
        if (index == options_.failGetPropertyAt || index < 0 || index >= static_cast<int>(options_.properties.size()))
            return E_FAIL;
        // Value and name are copies that the caller has to clear and free.
        VariantCopy(value, &options_.properties[index].second.Get());
        *name = BstrFromView(options_.properties[index].first);
        return S_OK;
    }
    HRESULT SetProperty(int index, VARIANT value) override
    {
        // Only logs; the stored property keeps its value. The type logged is the one that arrived,
        // before the conversion to text: port 4533 as VT_UI2 gives "SetProperty 1 vt 18 4533".
        Variant text;
        VariantChangeType(text.Raw(), &value, 0, VT_BSTR);
        Log("SetProperty " + std::to_string(index) + " vt " + std::to_string(value.vt) + " " +
            Utf8FromBstr(text.Get().bstrVal));
        return S_OK;
    }
    HRESULT Edit(QWidget**, QWidget*) override { return E_NOTIMPL; }
    HRESULT Apply(BSTR* message) override
    {
        Log("Apply");
        if (!options_.applyMessage.empty())
            *message = BstrFromView(options_.applyMessage);
        return options_.applyResult;
    }

    HRESULT SetInterface(IUnknown* unknown) override
    {
        // Logged before the feedback mutex is taken, so the two mutexes are never held together.
        Log(unknown ? "SetInterface object" : "SetInterface null");
        std::lock_guard lock(feedbackMutex_);
        reporter_.Reset();
        if (unknown)
            unknown->QueryInterface(IID_IMessageFeedback, reporter_.PutVoid());
        return S_OK;
    }
    // The held feedback (as a plug-in thread would use it).
    ComPtr<IMessageFeedback> Reporter()
    {
        // The copy holds its own reference, so it stays usable after the host has sent a null
        // interface.
        std::lock_guard lock(feedbackMutex_);
        return reporter_;
    }

    HRESULT Reserved() override { return S_OK; }
    HRESULT SetTLE(BSTR name, BSTR line1, BSTR line2) override
    {
        Log("SetTLE " + Utf8FromBstr(name) + "|" + Utf8FromBstr(line1) + "|" + Utf8FromBstr(line2));
        return S_OK;
    }
    HRESULT SetPositionOffset(double az, double el) override { return LogNumbers("SetPositionOffset", {az, el}); }
    HRESULT SetControllerLocation(std::int32_t, double lon, double lat, double alt) override
    {
        return LogNumbers("SetControllerLocation", {lon, lat, alt});
    }
    HRESULT SetControllerTime(std::int32_t, std::uint32_t seconds) override
    {
        return LogNumbers("SetControllerTime", {static_cast<double>(seconds)});
    }
    HRESULT SetTimeOffset(double seconds) override { return LogNumbers("SetTimeOffset", {seconds}); }
    HRESULT SetMinimumElevation(double el) override { return LogNumbers("SetMinimumElevation", {el}); }
    HRESULT SetParkPosition(double az, double el) override { return LogNumbers("SetParkPosition", {az, el}); }

    std::vector<std::string> Calls() const
    {
        std::lock_guard lock(logMutex_);
        return calls_;
    }
    void ClearCalls()
    {
        // Clears the text lines only; recorded position commands remain.
        std::lock_guard lock(logMutex_);
        calls_.clear();
    }
    ULONG References() const { return count_.Value(); }

    struct Command {
        double azimuth, elevation;
        std::string reason;
        double timeRemaining, maxElevation;
    };
    std::vector<Command> Commands() const
    {
        std::lock_guard lock(logMutex_);
        return commands_;
    }
    std::atomic<HRESULT> setPositionResult{S_OK};

    std::atomic<double> positionAzimuth{kRotorNoValue};
    std::atomic<double> positionElevation{kRotorNoValue};
    // Together with the two values above, the starting state of a rotor that has no position to
    // report.
    std::atomic<HRESULT> positionResult{S_FALSE};
    // GetPosition waits here while it is held.
    RotorCallGate positionGate;

    // A stored property changed as the plug-in's own settings would (the
    // test's thread, while no other calls run).
    void ChangeProperty(std::size_t index, Variant value) { options_.properties.at(index).second = std::move(value); }

private:
    // Private, so that only Release can end the object and none can be made on the stack.
    ~FakeRotorPlugin() = default;
    void Log(std::string call)
    {
        std::lock_guard lock(logMutex_);
        calls_.push_back(std::move(call));
    }
    // Numbers are written with six decimals, so SetTimeOffset(1.5) is logged as "SetTimeOffset
    // 1.500000"; expected lines have to be spelled that way.
    HRESULT LogNumbers(const char* name, std::initializer_list<double> values)
    {
        std::string call = name;
        for (double v : values)
            call += " " + std::to_string(v);
        Log(call);
        return S_OK;
    }

    Options options_;
    RefCount count_{1};
    mutable std::mutex logMutex_;
    std::vector<std::string> calls_;
    std::vector<Command> commands_;
    std::mutex feedbackMutex_;
    ComPtr<IMessageFeedback> reporter_;
};

// Classes by ProgID; Create hands out the next prepared object of the class.
class FakeRotorFactory final : public RotorPluginFactory {
public:
    void Register(const std::string& progId, const CLSID& clsid) { classes_[progId] = clsid; }
    // The object the next Create of `clsid` hands out (the factory keeps one reference).
    void Prepare(const CLSID& clsid, FakeRotorPlugin* plugin) { prepared_[clsid.Data1] = ComPtr<FakeRotorPlugin>::Adopt(plugin); }
    void FailLoading(const CLSID& clsid, std::string error) { loadErrors_[clsid.Data1] = std::move(error); }

    HRESULT ClsidFromProgId(std::string_view progId, CLSID& clsid) override
    {
        const auto it = classes_.find(std::string(progId));
        if (it == classes_.end())
            return REGDB_E_CLASSNOTREG;
        clsid = it->second;
        return S_OK;
    }
    HRESULT ProgIdFromClsid(const CLSID& clsid, std::string& progId) override
    {
        // Walks the classes in ProgID order, so the first name wins if two share a class.
        for (const auto& [name, id] : classes_)
            if (id == clsid) {
                progId = name;
                return S_OK;
            }
        return REGDB_E_CLASSNOTREG;
    }
    HRESULT Create(const CLSID& clsid, IRotorControl** plugin, std::string& error) override
    {
        *plugin = nullptr;
        // Checked before the registration, so a loading failure is reported for an unregistered
        // class too.
        if (const auto it = loadErrors_.find(clsid.Data1); it != loadErrors_.end()) {
            error = it->second;
            return CO_E_DLLNOTFOUND;
        }
        std::string progId;
        if (FAILED(ProgIdFromClsid(clsid, progId)))
            return REGDB_E_CLASSNOTREG;
        const auto it = prepared_.find(clsid.Data1);
        // A prepared object stays with the factory and gets one more reference at each Create, so
        // repeated calls return the same one until Prepare replaces it. A fresh object already
        // carries the reference that passes to the caller.
        FakeRotorPlugin* made = it != prepared_.end() ? it->second.Get() : FakeRotorPlugin::Make();
        if (it != prepared_.end())
            made->AddRef();
        *plugin = made;
        return S_OK;
    }

private:
    std::map<std::string, CLSID> classes_;
    // Keyed by the first 32 bits of the class identifier, so classes in one test must differ
    // there.
    std::map<std::uint32_t, ComPtr<FakeRotorPlugin>> prepared_;
    std::map<std::uint32_t, std::string> loadErrors_;
};
