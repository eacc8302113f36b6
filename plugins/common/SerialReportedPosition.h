#pragma once
// The angles a serial controller reported last, behind the position lock.
// The reader stores (waiting without limit); IRotorControl::GetPosition reads
// with the wait its plug-in gives. Qt-free; any thread.

#include "plugins/common/RotorControl.h"

#include <chrono>
#include <mutex>

class SerialReportedPosition {
public:
    static constexpr std::chrono::milliseconds kWaitForever{-1};

    // Both angles: S_OK when both are known, S_FALSE when one is still
    // kRotorNoValue (both are written); E_FAIL, with nothing written, when the
    // lock is not obtained within `wait` (kWaitForever: without limit).
    HRESULT Get(double* azimuthDegrees, double* elevationDegrees, std::chrono::milliseconds wait) const
    {
        if (!azimuthDegrees || !elevationDegrees)
            return E_POINTER;
        std::unique_lock lock(mutex_, std::defer_lock);
        if (wait.count() < 0)
            lock.lock();
        else if (!lock.try_lock_for(wait))
            return E_FAIL;
        *azimuthDegrees = azimuth_;
        *elevationDegrees = elevation_;
        return azimuth_ == kRotorNoValue || elevation_ == kRotorNoValue ? S_FALSE : S_OK;
    }

    void Store(double azimuthDegrees, double elevationDegrees)
    {
        std::lock_guard lock(mutex_);
        azimuth_ = azimuthDegrees;
        elevation_ = elevationDegrees;
    }
    // The two-port controller reports each axis on its own port.
    void StoreAzimuth(double degrees)
    {
        std::lock_guard lock(mutex_);
        azimuth_ = degrees;
    }
    void StoreElevation(double degrees)
    {
        std::lock_guard lock(mutex_);
        elevation_ = degrees;
    }

private:
    mutable std::timed_mutex mutex_;
    double azimuth_ = kRotorNoValue;
    double elevation_ = kRotorNoValue;
};
