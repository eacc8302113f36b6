#pragma once
// Layout of the state record behind SkyvaneSgp4State. Everything that does not
// change with time is computed once by the initialisation; propagation reads
// the near-Earth block (first cache lines) and, for deep-space orbits only,
// the lunar-solar and resonance blocks behind it.

#include <cstdint>
#include <type_traits>

#include "platform/sgp4/sgp4.h"

namespace skyvane::sgp4::detail {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kTwoThirds = 2.0 / 3.0;

struct GravityModel {
    double radiusEarthKm;
    double xke;        // sqrt(GM) in Earth radii^1.5 per minute
    double j2;
    double j3;
    double j4;
    double j3oj2;
};

// Constants of the three sets named in the report.
GravityModel GetGravityModel(int which, bool* known);

// Secular gravity and drag, and the short-period constants: the report's
// symbols, since the formulas are read against it.
struct NearEarthTerms {
    double mo, mdot;
    double argpo, argpdot;
    double nodeo, nodedot, nodecf;
    double cc1, bstarCc4, t2cof;
    // Full drag model only (simplifiedDrag == 0).
    double omgcof, eta, xmcof, delmo, bstarCc5, sinmao;
    double d2, d3, d4, t3cof, t4cof, t5cof;
    // ao = (xke / n)^(2/3) with the un-Kozai'd mean motion n; sqrt(ao); xke / ao^1.5.
    double aoBase, sqrtAoBase, nmBase;
    double noUnkozai;
    double ecco, inclo, sinio, cosio;
    double xlcof, aycof;
    double con41, x1mth2, x7thm1;
    // Gravity constants the propagation needs, beside the terms.
    double xke, invXke, j2, j3oj2, radiusEarthKm, velocityKmPerSec;
};

// Lunar-solar periodic coefficients (solar s*, lunar x*/e*) and secular rates.
struct LunarSolarTerms {
    double zmos, zmol;
    double se2, se3, si2, si3, sl2, sl3, sl4, sgh2, sgh3, sgh4, sh2, sh3;
    double ee2, e3, xi2, xi3, xl2, xl3, xl4, xgh2, xgh3, xgh4, xh2, xh3;
    double dedt, didt, dmdt, domdt, dnodt;
};

// Geopotential resonance of 12-hour (2) and 24-hour (1) orbits.
struct ResonanceTerms {
    double gsto;
    double xfact, xlamo;
    double del1, del2, del3;
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;
};

// Integrator position kept between calls: stepping from epoch in fixed steps
// gives the same values whether it restarts or resumes, so this is a cache.
struct ResonanceIntegrator {
    double atime, xli, xni;
};

struct alignas(64) Record {
    int32_t error;
    uint8_t initialised;
    uint8_t deepSpace;
    uint8_t simplifiedDrag;
    uint8_t resonance;       // 0 none, 1 one-day, 2 half-day
    char opsMode;
    NearEarthTerms ne;
    LunarSolarTerms ls;
    ResonanceTerms rs;
    ResonanceIntegrator integrator;
    // The last grid points the integrator stepped from (atime 0: none), in a
    // ring: a search stepping towards the epoch resumes at the nearest one
    // rather than at the epoch.
    static constexpr int kCheckpoints = 8;
    ResonanceIntegrator checkpoints[kCheckpoints];
    uint8_t nextCheckpoint;
    // The last grid points stepped from whose index is a multiple of
    // kSparseSpacing, slot (index / kSparseSpacing) % kSparseCheckpoints: once
    // the ring above runs dry, a search moving towards the epoch resumes at
    // most kSparseSpacing steps back instead of at the epoch. Sized to fill
    // the public state's padding.
    static constexpr int kSparseSpacing = 16;
    static constexpr int kSparseCheckpoints = 3;
    ResonanceIntegrator sparseCheckpoints[kSparseCheckpoints];
};

static_assert(sizeof(Record) <= SKYVANE_SGP4_STATE_BYTES, "state record grew past the public size");
static_assert(alignof(Record) <= alignof(SkyvaneSgp4State), "state record alignment");
static_assert(std::is_trivially_copyable_v<Record>, "callers copy state records byte for byte");

inline Record& RecordOf(SkyvaneSgp4State* state) { return *reinterpret_cast<Record*>(state->bytes); }
inline const Record& RecordOf(const SkyvaneSgp4State* state)
{
    return *reinterpret_cast<const Record*>(state->bytes);
}

// Propagation shared by initialisation and ordinal 2.
bool Propagate(Record& record, double tsinceMin, double positionKm[3], double velocityKmPerSec[3]);

}  // namespace skyvane::sgp4::detail
