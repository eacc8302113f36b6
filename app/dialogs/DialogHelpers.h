#pragma once
// Small helpers that many dialogs share: the embossed application title at
// the bottom left, reading a number from a dialog's control, and opening the
// information about an object. User-interface thread.

#include "model/core/ObjectId.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class ProfileStore;
class QPainter;
class QWidget;

// " Skyvane" in 22-point Arial at the bottom left of the window's area,
// three times for an embossed look: one pixel right and down in a lightened
// highlight colour, one left and up in a darkened shadow colour, then in the
// button-face colour. Nothing without a window or an application title.
void PaintDialogHeader(const QWidget* window, QPainter& painter);

// The number at the start of a control's text, read in the C locale whatever
// the user's locale ("2.5 km" gives 2.5, "2,5" gives 2, a text that does not
// begin with a number 0). 0 for no control or an empty text. The control is
// the dialog's child with that object name.
double GetDlgItemDouble(const QWidget* dialog, const QString& controlName);
double GetDlgItemDouble(const QWidget* control);

// The satellite information dialog as the launchers need it (installed by
// that dialog): select a satellite by catalogue number (false when it cannot
// be shown), then show the dialog.
struct SatelliteInformationHooks {
    std::function<bool(uint32_t catalogNumber)> showSatellite;
    std::function<void()> showDialog;
};
void SetSatelliteInformationHooks(SatelliteInformationHooks hooks);

// A satellite: its page in the satellite information dialog; a body: the
// second web address of its table row (the encyclopaedia page). Other ids do
// nothing.
void ShowObjectInformation(ObjectId id);

// The NSSDC host of the catalogue pages: setting SERVICES / NSSDC_HOST, the
// public service when unset or blank.
inline constexpr const char* kNssdcHostSection = "SERVICES";
inline constexpr const char* kNssdcHostKey = "NSSDC_HOST";
inline constexpr const char* kDefaultNssdcHost = "nssdc.gsfc.nasa.gov";
std::string NssdcHost(const ProfileStore& profile);

// A satellite that exists and is not user-made: its NSSDC catalogue page; a
// body: its NSSDC fact sheet. The desktop's browser decides between a tab and
// a window (it takes no request for a new window, so Shift changes nothing).
void ShowObjectNssdcPage(ObjectId id);
