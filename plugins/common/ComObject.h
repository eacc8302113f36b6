#pragma once
// The identity of a plug-in object: reference counting, aggregation and the
// interface table. A plug-in's CRotor derives from ComObject<its interfaces>
// and lists its interfaces in FindInterface.
//
// Created inside an outer object, the object delegates QueryInterface, AddRef
// and Release of all its interfaces to the outer one and hands the outer its
// own, non-delegating IUnknown (NonDelegatingUnknown). Every object also
// answers the private IRotorTestControl (module clock and timer periods).
// Each object counts as a module object while it lives.

#include "plugins/common/Module.h"
#include "plugins/common/PluginClock.h"
#include "plugins/common/RotorTestControl.h"

#include "platform/com/Unknown.h"

#include <new>

template <class... Interfaces>
class ComObject : public Interfaces..., public IRotorTestControl {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override { return controlling_->QueryInterface(iid, object); }
    ULONG AddRef() override { return controlling_->AddRef(); }
    ULONG Release() override { return controlling_->Release(); }

    // The IUnknown that owns the object's count (what an outer object keeps).
    IUnknown* NonDelegatingUnknown() { return &inner_; }

    HRESULT SetTestClock(std::int64_t startUnixMicroseconds, double rate) override
    {
        SetPluginTestClock(startUnixMicroseconds, rate);
        return S_OK;
    }
    HRESULT RestoreClock() override
    {
        RestorePluginClock();
        return S_OK;
    }
    HRESULT SetTimerDivisor(double divisor) override
    {
        SetPluginTimerDivisor(divisor);
        return S_OK;
    }

protected:
    explicit ComObject(IUnknown* outer) : inner_(this), controlling_(outer ? outer : &inner_) { ModuleObjectCreated(); }
    virtual ~ComObject() { ModuleObjectDestroyed(); }

    // The interface pointer for `iid` (IUnknown and IRotorTestControl are
    // answered here), or null.
    virtual void* FindInterface(REFIID iid) = 0;

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(ComObject* self) : self_(self) {}
        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            void* found = nullptr;
            if (iid == IID_IUnknown)
                found = static_cast<IUnknown*>(this);
            else if (iid == IID_IRotorTestControl)
                found = static_cast<IRotorTestControl*>(self_);
            else
                found = self_->FindInterface(iid);
            *object = found;
            if (!found)
                return E_NOINTERFACE;
            // Through the found interface, so an aggregated object counts on its outer.
            static_cast<IUnknown*>(found)->AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return count_.Increment(); }
        ULONG Release() override
        {
            const ULONG left = count_.Decrement();
            if (left == 0)
                delete self_;
            return left;
        }

    private:
        ComObject* self_;
        RefCount count_{0};
    };

    Inner inner_;
    IUnknown* controlling_;
};

// A new object of T (which derives from ComObject) asked for `iid`. With an
// outer object only IID_IUnknown may be asked (CLASS_E_NOAGGREGATION otherwise).
template <class T>
HRESULT CreateComObject(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    T* created = new (std::nothrow) T(outer);
    if (!created)
        return E_OUTOFMEMORY;
    IUnknown* inner = created->NonDelegatingUnknown();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(iid, object);
    inner->Release(); // destroys the object when the interface was refused
    return hr;
}
