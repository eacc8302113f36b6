#pragma once
// The remote text commands every view answers (ViewBase::ExecuteCommand):
// the keyword, then its arguments, separated by vertical bars. The keyword
// is trimmed and compared case-insensitively; numbers are read in the C
// locale, and a field that is not a finite number is refused. True on
// success, with the reply text (possibly empty); a refusal leaves the reply
// empty. User-interface thread; the groups and the edited centre are changed
// under the group lock, the computations read the centre position and the
// view date under the settings lock and compute outside it.
//
// ADD_SATELLITE|n, DELETE_SATELLITE|n, GET_CENTER, CENTER_SATELLITE|object,
// CENTER_OBSERVER|name, CENTER_COORDINATES|lon|lat, AOSLOS|object[|jd],
// AOSLOS_ORBITNUMBER|object[|jd], POSITION|object, RANGE|object,
// LON_LAT_ALT|object[|jd], ORBITNUMBER|object, REFRESH, JD_UPDATED,
// SET_TIME_OFFSET_SECONDS|value, GET_TIME_OFFSET_SECONDS,
// RESET_TIME_OFFSET_SECONDS.

#include <QString>

#include <functional>

class ViewBase;

namespace ViewTextCommands {

bool Execute(ViewBase& view, const QString& command, QString& reply);
// AOSLOS and AOSLOS_ORBITNUMBER: the commands ExecuteLater answers later.
bool SearchesForAPass(const QString& command);
// Execute without waiting for a pass search: AOSLOS and
// AOSLOS_ORBITNUMBER read their inputs now, search on a pool thread and call
// done later on this thread; every other command calls done before
// ExecuteLater returns. A view destroyed before its answer refuses the
// command: done(false, empty) from the event loop.
void ExecuteLater(ViewBase& view, const QString& command,
                  std::function<void(bool done, const QString& reply)> done);

} // namespace ViewTextCommands
