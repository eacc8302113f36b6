#pragma once
// The command ids of every menu, toolbar, context menu and tool dialog, in
// namespace command_id. They are listed once, in resources/ids/commands.def;
// the build generates the header with one name per number.

#include "skyvane_command_ids.h"
