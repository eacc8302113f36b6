// chronolink: the time-synchronisation helper. With a registration switch it
// records or removes its path in the settings and exits with the HRESULT,
// printing nothing (refused when pkexec started it); otherwise it drops every
// capability but the clock's and serves `ISynch::Sync` calls on standard
// input and output until its input ends.
#include "timeserver/ChronolinkServer.h"
#include "timeserver/Clock.h"
#include "timeserver/Registration.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

std::string ExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv)
{
    const RegistrationSwitch which = FindRegistrationSwitch(JoinArguments(argc, argv));
    if (which != RegistrationSwitch::None) {
        // Registration belongs to the installer: started through pkexec (whose
        // action exists only to set the clock) the helper refuses it.
        if (StartedPrivileged())
            return ExitCodeOf(E_ACCESSDENIED);
        const std::string path = ExecutablePath();
        if (path.empty())
            return ExitCodeOf(E_FAIL);
        return ExitCodeOf(RunRegistration(which, path));
    }
    ServerOptions options;
    if (!ParseServerOptions(argc, argv, options))
        return ExitCodeOf(E_INVALIDARG);
    // Nobody may point the privileged helper at a server of their own.
    if (options.testOptions && StartedPrivileged())
        return ExitCodeOf(E_ACCESSDENIED);
    if (KeepOnlySystemTimeCapability() != 0)
        return ExitCodeOf(E_FAIL);
    // A client that goes away shows as a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return RunServer(STDIN_FILENO, STDOUT_FILENO, options);
}
