#pragma once
// The shape every serial plug-in's CRotor shares: a table of properties, each
// with its name and the one VARIANT type SetProperty takes; GetProperty,
// SetProperty (which shows the new value in a live settings widget) and Edit
// (which shows every value, in property order) over that table; the settings
// lock; the settings widget held as RotorPropertiesHolder describes; the
// result and message of a port opening; Apply's rule for a port choice.
//
// A plug-in derives its CRotor from SerialRotorObject<its widget>, passes its
// table, and supplies StoredProperty, StoreProperty and ShowProperty (all
// called with the settings lock held), Initiate, SetPosition, GetPosition,
// Apply and, when it has commands, WriteRaw. User-interface thread for the
// settings side, as the contract says.

#include "plugins/common/ComObject.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/RotorPropertiesHolder.h"
#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

struct RotorPropertyInfo {
    const char16_t* name;
    VARTYPE type; // the only type SetProperty takes
};

// Case ignored for the ASCII letters (the commands and reasons the host sends).
inline bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

template <class Properties>
class SerialRotorObject : public ComObject<IRotorControl> {
public:
    HRESULT WriteRaw(VARIANT, VARIANT*) override { return S_FALSE; }

    HRESULT GetNumProperties(int* count) override
    {
        if (!count)
            return E_POINTER;
        *count = PropertyCount();
        return S_OK;
    }

    // The stored value and its name (a new BSTR); E_FAIL for other indexes.
    HRESULT GetProperty(int property, VARIANT* value, BSTR* name) override
    {
        if (property < 0 || property >= PropertyCount() || !value || !name)
            return E_FAIL;
        Variant v;
        {
            std::lock_guard lock(settingsMutex_);
            v = StoredProperty(property);
        }
        BSTR n = SysAllocString(table_[property].name);
        if (!n)
            return E_OUTOFMEMORY;
        VariantInit(value);
        *value = v.Get();
        VariantInit(v.Raw()); // ownership went to the caller
        *name = n;
        return S_OK;
    }

    // E_FAIL, with nothing stored, for other indexes and other types. Never
    // opens or closes a port.
    HRESULT SetProperty(int property, VARIANT value) override
    {
        if (property < 0 || property >= PropertyCount() || value.vt != table_[property].type)
            return E_FAIL;
        Properties* shown = properties_.Current();
        std::lock_guard lock(settingsMutex_);
        StoreProperty(property, value);
        if (shown)
            ShowProperty(*shown, property);
        return S_OK;
    }

    HRESULT Edit(QWidget** widget, QWidget* parent) override
    {
        return properties_.Edit(widget, [&] {
            auto made = std::make_unique<Properties>(parent);
            std::lock_guard lock(settingsMutex_);
            for (int i = 0; i < PropertyCount(); ++i)
                ShowProperty(*made, i);
            return made;
        });
    }

protected:
    SerialRotorObject(IUnknown* outer, std::span<const RotorPropertyInfo> table) : ComObject(outer), table_(table) {}

    // The value of a property (settings lock held).
    virtual Variant StoredProperty(int index) const = 0;
    // Stores a value of the property's type, with the plug-in's limits
    // (settings lock held).
    virtual void StoreProperty(int index, const VARIANT& value) = 0;
    // Shows the stored value of a property in the widget (settings lock held).
    virtual void ShowProperty(Properties& widget, int index) = 0;

    void* FindInterface(REFIID iid) override
    {
        return iid == IID_IRotorControl ? static_cast<IRotorControl*>(this) : nullptr;
    }

    int PropertyCount() const { return static_cast<int>(table_.size()); }

    // The device of a stored port number, read under the settings lock (the
    // port table's settings are read on the host's thread).
    SerialDevice StoredDevice(const std::int32_t& port) const
    {
        std::lock_guard lock(settingsMutex_);
        return SerialDeviceForPort(port);
    }

    // Apply's rule for a port choice: stores `chosen`; true when the port is
    // to be (re)opened, that is when the number changed or the port is closed.
    bool TakePortChoice(int chosen, std::int32_t& stored, bool open)
    {
        std::lock_guard lock(settingsMutex_);
        const bool changed = chosen != stored;
        stored = chosen;
        return changed || !open;
    }

    // An opening's result: S_OK, or E_FAIL with the message of the failed
    // step for the port's role in `message` (when given).
    static HRESULT OpeningResult(bool opened, const SerialFailure& failure, BSTR* message,
                                 SerialPortRole role = SerialPortRole::Single)
    {
        if (opened)
            return S_OK;
        if (message)
            *message = BstrFromUtf8(SerialFailureMessage(failure, role));
        return E_FAIL;
    }

    mutable std::mutex settingsMutex_;
    RotorPropertiesHolder<Properties> properties_;

private:
    std::span<const RotorPropertyInfo> table_;
};
