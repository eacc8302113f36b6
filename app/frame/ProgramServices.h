#pragma once
// The process-wide services the views, editors, tools and settings pages
// reach through an install point. ProgramServiceList names every one of
// them with the test that it is in place: those InstallProgramServices
// installs, in the order start-up needs them (they need nothing but the
// profile and the reference data); those that carry the application's own
// settings or objects, set where that state lives (by CSkyvaneApp as it
// reads the profile: the date formatter, the display zone, the web address,
// the compression options, About and Help; the Sun's ephemeris once the
// kernels are loaded); and the command-state listener, set by the main
// window. Views and editors made without the application (tests) fall back
// to stand-ins; the program does not: start-up reports every service still
// missing as an error (ReportMissingProgramServices), and the engine
// reports an eclipse asked for without the Sun's ephemeris itself, as that
// comes after start-up's check. User-interface thread.

#include <functional>
#include <string>
#include <vector>

class ProfileStore;
class ReferenceData;

struct ProgramService {
    const char* name;      // as the error names it
    const char* installer; // what installs it
    std::function<bool()> installed;
};

// Installs, top to bottom: the main window's maker; the shell's tool
// dialogs, browsers, web links and the views' and editors' services
// (InstallShellTools); the watched opener of pages on the desktop
// (ui/WebPage.h); the decay and space-weather downloads' settings; the
// local conversation server; the reference data's loaders. profile and
// referenceData must outlive UninstallProgramServices. Before
// CSkyvaneApp::InitInstance.
void InstallProgramServices(ProfileStore& profile, ReferenceData& referenceData);
// Removes what InstallProgramServices installed.
void UninstallProgramServices();

// Every install point, those InstallProgramServices installs and those the
// application object and the main window install while they live (checked
// once both are made; the Sun's ephemeris counts as in place until the
// kernels are loaded).
const std::vector<ProgramService>& ProgramServiceList();
// The names of the services not installed, in list order.
std::vector<std::string> MissingProgramServices();
// Reports each missing service as an error; true when none is missing.
bool ReportMissingProgramServices();
