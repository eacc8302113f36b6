#pragma once
// How a CRotor holds its settings widget: at most one, replaced by each Edit,
// destroyed with the object. The host's page may destroy the widget with
// itself, so it is held through a guarded pointer: Apply then reports
// IDS_APPLY_FAILED and nothing is deleted twice. User-interface thread only.

#include "plugins/common/PluginStrings.h"
#include "plugins/common/PluginText.h"

#include "platform/com/Bstr.h"
#include "platform/com/Hresult.h"

#include <QPointer>
#include <QWidget>

#include <memory>

template <class Properties>
class RotorPropertiesHolder {
public:
    RotorPropertiesHolder() = default;
    RotorPropertiesHolder(const RotorPropertiesHolder&) = delete;
    RotorPropertiesHolder& operator=(const RotorPropertiesHolder&) = delete;
    ~RotorPropertiesHolder() { Destroy(); }

    // IRotorControl::Edit: destroys the earlier widget, then `make()` builds a
    // new one (a std::unique_ptr<Properties>, filled with the stored settings).
    template <class Make>
    HRESULT Edit(QWidget** widget, Make&& make)
    {
        if (!widget)
            return E_POINTER;
        *widget = nullptr;
        Destroy();
        std::unique_ptr<Properties> made = make();
        if (!made)
            return E_FAIL;
        widget_ = made.release();
        made_ = true;
        *widget = widget_.data();
        return S_OK;
    }

    // First steps of IRotorControl::Apply: the live widget, or null with the
    // failure in `hr`: no Edit yet gives E_FAIL without a message; a widget
    // that is gone gives E_FAIL with IDS_APPLY_FAILED.
    Properties* ForApply(BSTR* message, HRESULT& hr) const
    {
        hr = S_OK;
        if (!made_) {
            hr = E_FAIL;
            return nullptr;
        }
        if (!widget_) {
            hr = E_FAIL;
            if (message)
                *message = BstrFromUtf8(PluginStringText(IDS_APPLY_FAILED));
            return nullptr;
        }
        return widget_.data();
    }

    // The live widget, or null (SetProperty shows a new value in it).
    Properties* Current() const { return widget_.data(); }

private:
    void Destroy()
    {
        // A widget the host's page already destroyed is null here.
        delete widget_.data();
        widget_ = nullptr;
    }

    QPointer<Properties> widget_;
    bool made_ = false;
};
