#pragma once
// The rows of the satellite information list without a widget: which
// properties, in which order, and each value's text as the list shows it
// (numbers in the C locale, dates through the engine's formatter), and the
// text form that saving writes. Any thread that may read the satellite.

#include <span>
#include <string>
#include <vector>

class Satellite;

// One fixed row: its kind (the list's item data) and its property name.
struct SatelliteInfoRow {
    int kind;
    int nameId; // string table id
};

// The 33 rows in display order.
std::span<const SatelliteInfoRow> SatelliteInfoRows();

// A row's value for the satellite; nowJulianDate (UTC) gives the epoch age.
// A kind without a rule gives "".
std::string SatelliteInfoValue(Satellite& satellite, int kind, double nowJulianDate);
// Every row's value in row order; with no satellite every value is "".
std::vector<std::string> SatelliteInfoValues(Satellite* satellite, double nowJulianDate);

// The saved text: per row its cells joined by ": ", each line ended by CR LF.
// Names and values pair up by position (a missing value is "").
std::string SatelliteInfoText(const std::vector<std::string>& names, const std::vector<std::string>& values);
