#pragma once
// The space-weather view and the "Space Weather" tool dialog as the program
// plugs them in: the view under its element name in the view factory, the
// dialog under Tools > Space weather... (made hidden with the main window,
// with its help page and the dialog header), and the downloads' environment
// (the program's profile: the products' hosts and the HTTP settings).
// User-interface thread.

#include <functional>

class ProfileStore;
struct HttpOptions;

// Registers the view and the dialog; profile: the downloads' settings,
// alive until UninstallSpaceWeather. httpOptions: replaces the HTTP options
// of the profile (tests route the hosts to a local server); empty: the
// profile's.
void InstallSpaceWeather(ProfileStore* profile, std::function<HttpOptions()> httpOptions = {});
// Removes the registrations and the environment.
void UninstallSpaceWeather();
