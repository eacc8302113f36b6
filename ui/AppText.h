#pragma once
// A message text of the string table as a QString, by its named id
// (skyvane_string_ids.h). Any thread: the table is read-only.

#include "model/core/StringIds.h"

#include <QString>

QString Text(int id);
