/*
 * Creates a rotor object through COM and hands out its three interfaces. A test calls MakeRotor
 * first, checks the result, and then uses PointAt to set the address, port and SSL choice as
 * properties.
 */
#pragma once
// The Qt-free MEOS object for the core tests (Edit and Apply belong to the
// plug-in's widget), pointed at a fake unit.

#include "plugins/meos/MeosRotor.h"

#include "platform/com/Variant.h"

#include <string>

namespace meostest {

class TestMeosRotor final : public MeosRotor {
public:
    explicit TestMeosRotor(IUnknown* outer) : MeosRotor(outer) {}
    HRESULT Edit(QWidget**, QWidget*) override { return E_NOTIMPL; }
    HRESULT Apply(BSTR*) override { return E_NOTIMPL; }
};

struct RotorRefs {
    // Three interfaces of one object; each pointer holds its own reference, so the object lives
    // until the last is released.
    ComPtr<IRotorControl> rotor;
    ComPtr<IRotorControlTLETracking> tracking;
    ComPtr<IRotorControlFeedback> feedback;
};

inline RotorRefs MakeRotor()
{
    RotorRefs refs;
    CreateComObject<TestMeosRotor>(nullptr, IID_IRotorControl, refs.rotor.PutVoid());
    // If creation fails, all three pointers stay empty, so callers should check rotor before using
    // it.
    if (refs.rotor) {
        refs.rotor->QueryInterface(IID_IRotorControlTLETracking, refs.tracking.PutVoid());
        refs.rotor->QueryInterface(IID_IRotorControlFeedback, refs.feedback.PutVoid());
    }
    return refs;
}

inline void PointAt(IRotorControl* rotor, const std::u16string& host, std::uint16_t port, bool ssl = false)
{
    rotor->SetProperty(MeosRotor::kUrl, Variant(host).Get());
    rotor->SetProperty(MeosRotor::kPort, Variant::FromUI2(port).Get());
    rotor->SetProperty(MeosRotor::kSsl, Variant::FromBool(ssl).Get());
}

} // namespace meostest
