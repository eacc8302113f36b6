#pragma once
// The rows of the decays view as values: which satellites of the catalogue
// are listed (their decay and re-entry records copied out), the text of each
// cell, the row colours and the sort order. No Qt and no window: the view's
// worker builds the rows and hands them over as one immutable copy, so the
// user-interface thread never reads the records while the downloader writes
// them.
//
// Threads: BuildDecayRows reads the catalogue (any thread); the rest are
// functions of their arguments.

#include "model/astro/Geometry.h"
#include "model/core/SmartPtr.h"
#include "model/core/SystemTime.h"
#include "views/framework/worker/ViewResult.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SatelliteCatalog;

enum DecayColumn : int {
    kDecayColumnSatellite = 0,
    kDecayColumnCatalogNumber,
    kDecayColumnMessage,
    kDecayColumnMessageEpoch,
    kDecayColumnDecayEpoch,
    kDecayColumnLongitude,
    kDecayColumnLatitude,
    kDecayColumnWindow,
    kDecayColumnCount
};

// The column titles' string ids, by column.
int DecayColumnTitleId(int column);

// One listed satellite: the records as they were when the rows were built.
struct DecayRow {
    uint32_t number = 0;
    std::string name;
    int precedence = 0;          // 1, 2 decayed; 3 prediction; 4 first indication
    SystemTime messageEpoch;     // of the decay message
    SystemTime decayEpoch;
    SystemTime tipMessageEpoch;  // of the last tracking and impact prediction
    SystemTime tipDecayEpoch;
    float tipLongitude = std::numeric_limits<float>::max(); // degrees east; FLT_MAX: none
    float tipLatitude = std::numeric_limits<float>::max();  // degrees north; FLT_MAX: none
    int tipWindowMinutes = 0;

    // The TIP message came after its own predicted re-entry.
    bool TipAfterDecay() const;
    // The three TIP columns apply: predictions, and decayed objects whose
    // TIP message came after the re-entry.
    bool ShowsTip() const;
    bool ShowsLocation() const;
    bool ShowsWindow() const;
};

using DecayRows = ViewRows<DecayRow>;

// The oldest decay-message epoch of a decayed object still listed: now
// minus numDays days (numDays limited to 0-36500; now itself when that
// cannot be represented).
SystemTime DecayListCutoff(const SystemTime& nowUtc, int numDays);
// Predictions and first indications always; decayed objects whose message
// is not older than the cutoff.
bool IsDecayListed(int precedence, const SystemTime& messageEpoch, const SystemTime& cutoff);

// A record that cannot be shown (dates that are no dates, a window or a
// location out of range): the reason as a text for the log, else empty.
std::string DecayRowProblem(const DecayRow& row);

// A row that was not listed because of its record.
struct DecayRejection {
    uint32_t number = 0;
    std::string reason;
};

// Every listed satellite of the catalogue in catalogue order; satellites
// with a record that cannot be shown go to rejected instead.
std::shared_ptr<DecayRows> BuildDecayRows(const SatelliteCatalog& catalog, int numDays, const SystemTime& nowUtc,
                                          std::vector<DecayRejection>* rejected = nullptr);

// The cell text: dates in the display time zone (the decay date alone in
// UTC where the decay epoch is only a date), TIP values only where the row
// shows them.
std::string FormatDecayCell(const DecayRow& row, int column);
// "%s (%d)": the satellite's name and number.
std::string FormatDecayInfoTip(const DecayRow& row);

// Decayed rows red, predictions yellow, lighter when selected; nothing for
// the others (the table's own background).
std::optional<ColorRef> DecayRowBackground(const DecayRow& row, bool selected);

// -1, 0 or 1 ordering a before b for the sort column; reverse turns the
// order round, except that rows without a TIP value stay after the others
// when sorting by window, latitude or longitude.
int CompareDecayRows(const DecayRow& a, const DecayRow& b, int column, bool reverse);
// Sorts entries in place (stable).
void SortDecayRows(std::vector<DecayRows::Entry>& entries, int column, bool reverse);
