#pragma once
// The angles a serial controller reported last, behind the position lock.
// The reader stores (waiting without limit); IRotorControl::GetPosition reads
// with the wait its plug-in gives. Qt-free; any thread.
//
// The lock is a binary semaphore rather than a timed mutex: the sanitizer
// that checks the threads does not follow a mutex's timed lock.

#include "plugins/common/RotorControl.h"

#include <chrono>
#include <semaphore>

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
        if (wait.count() < 0)
            lock_.acquire();
        else if (!lock_.try_acquire_for(wait))
            return E_FAIL;
        *azimuthDegrees = azimuth_;
        *elevationDegrees = elevation_;
        const bool known = azimuth_ != kRotorNoValue && elevation_ != kRotorNoValue;
        lock_.release();
        return known ? S_OK : S_FALSE;
    }

    void Store(double azimuthDegrees, double elevationDegrees)
    {
        lock_.acquire();
        azimuth_ = azimuthDegrees;
        elevation_ = elevationDegrees;
        lock_.release();
    }
    // Nothing known (a new opening).
    void Clear() { Store(kRotorNoValue, kRotorNoValue); }
    // The two-port controller reports each axis on its own port.
    void StoreAzimuth(double degrees)
    {
        lock_.acquire();
        azimuth_ = degrees;
        lock_.release();
    }
    void StoreElevation(double degrees)
    {
        lock_.acquire();
        elevation_ = degrees;
        lock_.release();
    }

private:
    mutable std::binary_semaphore lock_{1};
    double azimuth_ = kRotorNoValue;
    double elevation_ = kRotorNoValue;
};
