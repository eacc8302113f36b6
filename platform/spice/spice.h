/*
 * Skyvane's SPICE-compatible layer: the subset of the NAIF SPICE routines that the
 * program calls, with the names and C signatures of the published routine
 * documentation. Written from NAIF's published descriptions of the routines and of
 * the text-kernel, DAF and SPK formats.
 *
 * Kernels: text kernels (leap seconds, planetary constants) and binary SPK files
 * (DAF container, either byte order, segment types 2 and 3).
 * Frames: "J2000", "ECLIPJ2000" and the IAU body-fixed frames "IAU_<body>" whose
 * rotation constants are in the pool (BODYnnn_POLE_RA / _POLE_DEC / _PM).
 * Units: km, km/s, radians, seconds of TDB past J2000 (ephemeris time, "ET").
 *
 * Threads: like the toolkit, the layer keeps process-wide state (loaded kernels,
 * error status). Every routine is safe to call from any thread; callers that need a
 * sequence of calls to be atomic (a call followed by failed_c / getmsg_c / reset_c)
 * hold their own lock around the sequence, as the program does with SpiceLock.
 *
 * Errors: a routine that meets an error sets the failure flag and records a short
 * message ("SPICE(NOSUCHFILE)") and a long message; read them with failed_c and
 * getmsg_c, clear them with reset_c. The layer never ends the process: "ABORT" (the
 * default action) and "DEFAULT" behave like "RETURN" except that the messages are
 * also written to the error device (standard error unless errdev_c changed it).
 */
#ifndef SKYVANE_PLATFORM_SPICE_H
#define SKYVANE_PLATFORM_SPICE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef double SpiceDouble;
typedef int SpiceInt;
typedef int SpiceBoolean;
typedef char SpiceChar;
typedef const double ConstSpiceDouble;
typedef const int ConstSpiceInt;
typedef const char ConstSpiceChar;

#define SPICETRUE 1
#define SPICEFALSE 0

/* Kernels */
void furnsh_c(ConstSpiceChar *file);
void unload_c(ConstSpiceChar *file);

/* Error handling */
void erract_c(ConstSpiceChar *op, SpiceInt actlen, SpiceChar *action);
void errdev_c(ConstSpiceChar *op, SpiceInt devlen, SpiceChar *device);
void errprt_c(ConstSpiceChar *op, SpiceInt lenout, SpiceChar *list);
SpiceBoolean failed_c(void);
void getmsg_c(ConstSpiceChar *option, SpiceInt lenout, SpiceChar *msg);
void reset_c(void);

/* Kernel pool. Writes every value of BODY<body>_<item>; the item must have at most
   100 values (RADII, POLE_RA, POLE_DEC and PM exactly 3), else it fails. */
void bodvar_c(SpiceInt body, ConstSpiceChar *item, SpiceInt *dim, SpiceDouble *values);

/* Time */
void str2et_c(ConstSpiceChar *str, SpiceDouble *et);
void et2utc_c(SpiceDouble et, ConstSpiceChar *format, SpiceInt prec, SpiceInt lenout,
              SpiceChar *utcstr);
void et2lst_c(SpiceDouble et, SpiceInt body, SpiceDouble lon, ConstSpiceChar *type,
              SpiceInt timlen, SpiceInt ampmlen, SpiceInt *hr, SpiceInt *mn, SpiceInt *sc,
              SpiceChar *time, SpiceChar *ampm);

/* Ephemeris and frames */
void spkpos_c(ConstSpiceChar *targ, SpiceDouble et, ConstSpiceChar *ref,
              ConstSpiceChar *abcorr, ConstSpiceChar *obs, SpiceDouble ptarg[3],
              SpiceDouble *lt);
void pxform_c(ConstSpiceChar *from, ConstSpiceChar *to, SpiceDouble et,
              SpiceDouble rotate[3][3]);
void subslr_c(ConstSpiceChar *method, ConstSpiceChar *target, SpiceDouble et,
              ConstSpiceChar *fixref, ConstSpiceChar *abcorr, ConstSpiceChar *obsrvr,
              SpiceDouble spoint[3], SpiceDouble *trgepc, SpiceDouble srfvec[3]);

/* Coordinates and vectors */
void georec_c(SpiceDouble lon, SpiceDouble lat, SpiceDouble alt, SpiceDouble re,
              SpiceDouble f, SpiceDouble rectan[3]);
void recgeo_c(ConstSpiceDouble rectan[3], SpiceDouble re, SpiceDouble f, SpiceDouble *lon,
              SpiceDouble *lat, SpiceDouble *alt);
void latrec_c(SpiceDouble radius, SpiceDouble longitude, SpiceDouble latitude,
              SpiceDouble rectan[3]);
void reclat_c(ConstSpiceDouble rectan[3], SpiceDouble *radius, SpiceDouble *longitude,
              SpiceDouble *latitude);
void radrec_c(SpiceDouble range, SpiceDouble ra, SpiceDouble dec, SpiceDouble rectan[3]);
void surfnm_c(SpiceDouble a, SpiceDouble b, SpiceDouble c, ConstSpiceDouble point[3],
              SpiceDouble normal[3]);
void ucrss_c(ConstSpiceDouble v1[3], ConstSpiceDouble v2[3], SpiceDouble vout[3]);
void mxm_c(ConstSpiceDouble m1[3][3], ConstSpiceDouble m2[3][3], SpiceDouble mout[3][3]);
void mxv_c(ConstSpiceDouble m1[3][3], ConstSpiceDouble vin[3], SpiceDouble vout[3]);
SpiceDouble dpr_c(void);

#ifdef __cplusplus
}
#endif

#endif
