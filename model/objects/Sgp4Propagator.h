#pragma once
// The SGP4 propagator of one satellite: its mean-elements record, the SGP4
// state built from it (WGS-72, AFSPC mode) once per element set, and the
// constants of the rise bound that go with that state. Positions are TEME
// (km, km/s) at minutes from the element set's epoch.
//
// Threads: the lock guards the record, the initialised flag and the state,
// and is the innermost lock of the system; the initialisation gate admits one
// thread at a time to (re)build the state and is waited for before the lock
// is taken, never while holding it. Members named ...Locked, and the record
// returned by Elements, want the lock held (Mutex()).

#include "model/astro/TimeHelpers.h"
#include "model/elements/OrbitMeanElementsMessage.h"

#include "platform/sgp4/sgp4.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

// An SGP4 state built from an element set (Sgp4Propagator::BuildState) and
// whether the propagator took the set.
struct Sgp4StateBuild {
    SkyvaneSgp4State state{};
    bool ready = false;
};

class Sgp4Propagator {
public:
    Sgp4Propagator() = default;
    Sgp4Propagator(const Sgp4Propagator&) = delete;
    Sgp4Propagator& operator=(const Sgp4Propagator&) = delete;

    // The state of an element set, as a propagator builds it; ready when the
    // propagator takes the set.
    static void BuildState(const OrbitMeanElementsMessage& elements, Sgp4StateBuild& build);

    std::recursive_mutex& Mutex() const { return lock_; }
    // The record, with the lock held.
    const OrbitMeanElementsMessage& Elements() const { return elements_; }
    // A new record, with the lock held: the state is rebuilt on the next request.
    void ReplaceElementsLocked(OrbitMeanElementsMessage elements)
    {
        elements_ = std::move(elements);
        initialised_ = false;
    }

    // Builds the state once per element set; true when it is ready. A failed
    // initialisation is tried again by the next caller.
    bool EnsureInitialized()
    {
        // Every propagation asks: the answer of a built state stays inline.
        return initialised_.load(std::memory_order_acquire) || InitializeThroughGate();
    }
    bool IsInitialized() const { return initialised_.load(std::memory_order_acquire); }
    // How often the state was built (diagnostics: once per element set).
    uint32_t GetInitialisationCount() const { return initialisations_.load(std::memory_order_acquire); }
    // Before the satellite is shared: takes a ready state built from its
    // record as the state of the current set.
    void AdoptBuiltState(const Sgp4StateBuild& build);

    // Runs work() with the lock held and the state built for the record it
    // propagates; false when the state cannot be built.
    template <typename Work>
    bool WithInitialisedState(Work work)
    {
        if (!EnsureInitialized())
            return false;
        std::lock_guard lock(lock_);
        // An element update between the gate and this lock cleared the flag:
        // rebuild here, under the lock, where no further update can come
        // between the state and its use. The gate is not waited for while
        // holding the lock.
        if (!initialised_.load(std::memory_order_acquire) && !Initialize())
            return false;
        return work();
    }
    // With the lock held: minutes from the record's epoch to a Julian date.
    double MinutesSinceEpochLocked(double julianDate) const
    {
        return (julianDate - elements_.epochJulianDay - elements_.epochDayFraction) * 1440.0;
    }
    // With the lock held and the state built: TEME position (km) and velocity
    // (km/s, may be null); false when propagation fails or the position is
    // not finite.
    bool PropagateLocked(double minutesSinceEpoch, double positionKm[3], double velocityKmPerSec[3])
    {
        double r[3], v[3];
        if (!SkyvaneSgp4Propagate(&state_, minutesSinceEpoch, r, v))
            return false;
        if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]))
            return false;
        std::memcpy(positionKm, r, sizeof r);
        if (velocityKmPerSec)
            std::memcpy(velocityKmPerSec, v, sizeof v);
        return true;
    }

    // The widest horizon circle of the orbit (central angle, with margin) and
    // the fastest motion of its ground point (rad/s, with margin); false
    // while the state is not built.
    bool GetRiseBound(double& horizonRad, double& rateRadPerSec) const;

private:
    // EnsureInitialized past its quick answer: one thread at a time.
    bool InitializeThroughGate();
    // Under the lock (taken here; callers may hold it): builds the state
    // unless it is built for the current record; true when it is ready.
    bool Initialize();
    // With the lock held: the constants of GetRiseBound.
    void ComputeRiseBoundConstants();

    SkyvaneSgp4State state_{};
    mutable std::recursive_mutex lock_; // record, state
    std::mutex initGate_;
    OrbitMeanElementsMessage elements_;
    std::atomic<bool> initialised_{false};
    std::atomic<uint32_t> initialisations_{0};
    double riseHorizonRad_ = 0.0;    // widest horizon circle of the orbit, with margin
    double riseRateRadPerSec_ = 0.0; // fastest ground-point motion, with margin
};

// TEME -> Earth-fixed (km): a rotation about z by the Greenwich mean sidereal
// time (UTC taken as UT1), the frame GeodeticPosition::FromCartesian uses.
// A TEME vector turned by the Greenwich sidereal angle (cosine c, sine s).
inline void TurnBySiderealAngle(double c, double s, const double teme[3], double ecef[3])
{
    ecef[0] = c * teme[0] + s * teme[1];
    ecef[1] = -s * teme[0] + c * teme[1];
    ecef[2] = teme[2];
}

inline void TemeToEarthFixed(double julianDate, const double temeKm[3], double ecefKm[3])
{
    const double gmst = GreenwichMeanSiderealTime(julianDate);
    TurnBySiderealAngle(std::cos(gmst), std::sin(gmst), temeKm, ecefKm);
}

// Two vectors of the same time turned at once (the velocity without the
// frame's rotation).
inline void TemeToEarthFixed(double julianDate, const double temeKm[3], double ecefKm[3], const double temeOther[3],
                             double ecefOther[3])
{
    const double gmst = GreenwichMeanSiderealTime(julianDate);
    const double c = std::cos(gmst), s = std::sin(gmst);
    TurnBySiderealAngle(c, s, temeKm, ecefKm);
    TurnBySiderealAngle(c, s, temeOther, ecefOther);
}
