#pragma once
// Named ids of the message texts listed in resources/strings/*.def. The
// header is generated with the ids alone, so that editing a text does not
// rebuild every file that names one.

#include "skyvane_string_ids.h"
