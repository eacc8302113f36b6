#pragma once
// SGP4/SDP4 propagator and date routines of the revised Spacetrack Report #3
// (Vallado, Crawford, Hujsak, Kelso, "Revisiting Spacetrack Report #3",
// AIAA 2006-6753). One C function per ordinal of the program's propagator
// import:
//   1 SkyvaneSgp4Initialise        2 SkyvaneSgp4Propagate
//   3 SkyvaneSgp4CalendarToJulian  4 SkyvaneSgp4DayOfYearToCalendar
//   5 SkyvaneSgp4JulianToCalendar
// SkyvaneSgp4GetProcByOrdinal returns them by number for callers that import
// by ordinal.
//
// Threads: ordinals 1 and 2 touch only the state record they are given, so
// different records may be used on different threads at once; one record must
// not be used by two threads at the same time (propagation updates the small
// resonance-integrator cache inside it). Ordinals 3 to 5 keep no state.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SKYVANE_SGP4_API __attribute__((visibility("default")))
#else
#define SKYVANE_SGP4_API
#endif

// Gravity-constant sets (the first argument of ordinal 1).
enum {
    SKYVANE_SGP4_WGS72_OLD = 0,
    SKYVANE_SGP4_WGS72 = 1,
    SKYVANE_SGP4_WGS84 = 2
};

// Operation modes: 'a' AFSPC-compatible, 'i' improved.
#define SKYVANE_SGP4_MODE_AFSPC 'a'
#define SKYVANE_SGP4_MODE_IMPROVED 'i'

// Failure codes kept in the record (SkyvaneSgp4LastError); 1-6 as the report numbers them.
enum {
    SKYVANE_SGP4_OK = 0,
    SKYVANE_SGP4_ERROR_MEAN_ELEMENTS = 1,      // mean eccentricity outside [-0.001, 1), or bad input
    SKYVANE_SGP4_ERROR_MEAN_MOTION = 2,        // mean motion not positive
    SKYVANE_SGP4_ERROR_PERTURBED_ECCENTRICITY = 3, // eccentricity after lunar-solar periodics outside [0, 1]
    SKYVANE_SGP4_ERROR_SEMI_LATUS_RECTUM = 4,  // semi-latus rectum below zero
    SKYVANE_SGP4_ERROR_SUBORBITAL = 5,         // not used, kept for the report's numbering
    SKYVANE_SGP4_ERROR_DECAYED = 6,            // radius below one Earth radius
    SKYVANE_SGP4_ERROR_TIME_RANGE = 7,         // minutes since epoch not finite or beyond +-1e8
    SKYVANE_SGP4_ERROR_NOT_INITIALISED = 8,    // record never initialised successfully
    SKYVANE_SGP4_ERROR_NOT_FINITE = 9          // absurd elements overflowed to a non-finite state
};

// Opaque state record. The caller owns it (and may zero-fill it); ordinal 1
// writes every byte it uses.
#define SKYVANE_SGP4_STATE_BYTES 1024
typedef struct SkyvaneSgp4State {
#ifdef __cplusplus
    alignas(64)
#else
    _Alignas(64)
#endif
    unsigned char bytes[SKYVANE_SGP4_STATE_BYTES];
} SkyvaneSgp4State;

// Ordinal 1. Given: gravity-constant set, operation mode ('a' or 'i'),
// satellite number text (not used, may be null), epoch in days since
// 1949 December 31 00:00 UT, B* (1/Earth radii), first and second mean-motion
// derivatives (rad/min^2, rad/min^3; not used by SGP4), eccentricity, argument
// of perigee, inclination, mean anomaly (rad), Kozai mean motion (rad/min),
// right ascension of the ascending node (rad).
// Returns true when the record is ready: the elements are finite, usable, and
// propagate at their own epoch. On false, SkyvaneSgp4LastError says why.
SKYVANE_SGP4_API bool SkyvaneSgp4Initialise(int gravityModel, char opsMode,
    const char* satelliteNumber, double epochDays1950, double bstar,
    double ndotRadPerMin2, double nddotRadPerMin3, double eccentricity,
    double argPerigeeRad, double inclinationRad, double meanAnomalyRad,
    double meanMotionRadPerMin, double raanRad, SkyvaneSgp4State* state);

// Ordinal 2. Position (km) and velocity (km/s) in the true-equator
// mean-equinox (TEME) frame at tsinceMin minutes from the epoch. Returns false
// on failure (code in SkyvaneSgp4LastError); for the decay code 6 the vectors
// are still written, for the other codes they are left unchanged.
SKYVANE_SGP4_API bool SkyvaneSgp4Propagate(SkyvaneSgp4State* state, double tsinceMin,
    double positionTemeKm[3], double velocityTemeKmPerSec[3]);

// Ordinal 3. Gregorian calendar date and UT time to a Julian date split into
// a day part (ending in .5) and a fraction; day part + fraction = Julian date.
SKYVANE_SGP4_API void SkyvaneSgp4CalendarToJulian(int year, int month, int day, int hour,
    int minute, double seconds, double* julianDay, double* julianFraction);

// Ordinal 4. Day of year (1.0 = 1 January 00:00) of a four-digit year to
// month, day, hour, minute and seconds.
SKYVANE_SGP4_API void SkyvaneSgp4DayOfYearToCalendar(int year, double dayOfYear, int* month,
    int* day, int* hour, int* minute, double* seconds);

// Ordinal 5. Julian date (day part + fraction) to Gregorian calendar date and UT time.
SKYVANE_SGP4_API void SkyvaneSgp4JulianToCalendar(double julianDay, double julianFraction,
    int* year, int* month, int* day, int* hour, int* minute, double* seconds);

// The failure code of the record's last initialisation or propagation.
SKYVANE_SGP4_API int SkyvaneSgp4LastError(const SkyvaneSgp4State* state);

// The function of an ordinal (1-5), or null.
SKYVANE_SGP4_API void* SkyvaneSgp4GetProcByOrdinal(int ordinal);

typedef bool (*SkyvaneSgp4InitialiseFn)(int, char, const char*, double, double, double, double,
    double, double, double, double, double, double, SkyvaneSgp4State*);
typedef bool (*SkyvaneSgp4PropagateFn)(SkyvaneSgp4State*, double, double[3], double[3]);
typedef void (*SkyvaneSgp4CalendarToJulianFn)(int, int, int, int, int, double, double*, double*);
typedef void (*SkyvaneSgp4DayOfYearToCalendarFn)(int, double, int*, int*, int*, int*, double*);
typedef void (*SkyvaneSgp4JulianToCalendarFn)(double, double, int*, int*, int*, int*, int*, double*);

#ifdef __cplusplus
}
#endif
