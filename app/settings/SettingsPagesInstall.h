#pragma once
// Installs the object editors' parts that the application hosts: the
// Satellites and Observers tabs of the global settings dialog (the display
// default editors) and the launchers of the views' object menus (information
// dialog, NSSDC pages). Defined in the application's library. Call once
// before the main frame is made.

void InstallObjectEditors();
