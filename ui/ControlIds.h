#pragma once
// The control ids that more than one window or file names, in namespace
// control_id. They are listed once, in resources/ids/controls.def; the build
// generates the header with one number per name.

#include "skyvane_control_ids.h"
