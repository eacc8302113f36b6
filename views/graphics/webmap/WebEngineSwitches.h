#pragma once
// The browser's switches taken from the environment and the program's own
// command line: QTWEBENGINE_CHROMIUM_FLAGS is read as Qt WebEngine reads it
// (blanks separate, double quotes group and vanish), the command line hands
// the browser what follows --webEngineArgs, and every switch that would open
// the page to remote debugging (a script console beside the host object for
// any local user) is taken out of both, as QTWEBENGINE_REMOTE_DEBUGGING is.
// Plain C++.

#include <string>
#include <string_view>
#include <vector>

namespace webengine_switches {

std::vector<std::string> SplitFlags(std::string_view flags);
// --remote-debugging-port=..., -remote-debugging-pipe, --remote-allow-origins=...
// and the like, in any case, with one dash or two.
bool IsRemoteDebuggingSwitch(std::string_view token);
// The flags without those switches (refused: what was taken out).
std::string WithoutRemoteDebugging(std::string_view flags, std::vector<std::string>* refused = nullptr);
// Takes those switches out of the program's arguments, wherever they stand
// (the program has none of its own by these names): argv is closed up in
// place and argc lowered, before the application object reads them.
void TakeRemoteDebuggingOutOfArguments(int& argc, char** argv, std::vector<std::string>* refused = nullptr);

} // namespace webengine_switches
