/*
 * Picks the times, azimuths and elevations of a pass record that are shown, copying either the
 * mask fields or the horizon fields into one PassPart.
 */
#include "model/objects/PassPart.h"

PassPart ShownPassPart(const PassInformation& pass)
{
    PassPart part;
    // A record neither found nor open gives the default part: valid false, every value 0.
    if (!pass.found && !IsOpenPass(pass))
        return part;
    part.valid = true;
    if (pass.aboveMask) {
        part.aos = pass.maskAosTime;
        part.los = pass.maskLosTime;
        part.aosAzimuth = pass.maskAosAzimuth;
        part.losAzimuth = pass.maskLosAzimuth;
        part.aosElevation = pass.maskAosElevation;
        part.losElevation = pass.maskLosElevation;
        part.culminationTime = pass.maskCulminationTime;
        part.maxElevation = pass.maskCulminationElevation;
    } else {
        // The end elevations stay 0 here, since both ends lie on the horizon.
        part.aos = pass.aosTime;
        part.los = pass.losTime;
        part.aosAzimuth = pass.aosAzimuth;
        part.losAzimuth = pass.losAzimuth;
        part.culminationTime = pass.culminationTime;
        part.maxElevation = pass.culminationElevation;
    }
    // An end the search did not reach is 0.
    part.aosKnown = part.aos != 0.0;
    part.losKnown = part.los != 0.0;
    return part;
}
