/*
 * Tracks the current registered path and the earlier ones, oldest first, so that withdrawing the
 * current one can bring back the latest still present. Both operations build a new list, leaving
 * out entries that fail the caller's test, and then move it into the history.
 */
#include "platform/com/RegistrationHistory.h"

#include <algorithm>
#include <sys/stat.h>

void RecordRegistration(RegistrationHistory& history, const std::string& path, const RegistrationPathTest& present)
{
    // With earlier {A, B} and current C, all present, recording B gives earlier {A, C} and current
    // B.
    std::vector<std::string> earlier;
    for (const std::string& entry : history.earlier)
        if (entry != path && entry != history.current && present(entry))
            earlier.push_back(entry);
    if (!history.current.empty() && history.current != path && present(history.current))
        earlier.push_back(history.current);
    // Drops from the front, where the oldest entries are.
    if (earlier.size() > kMaxEarlierRegistrations)
        earlier.erase(earlier.begin(), earlier.end() - static_cast<std::ptrdiff_t>(kMaxEarlierRegistrations));
    history.earlier = std::move(earlier);
    history.current = path;
}

bool WithdrawRegistrations(RegistrationHistory& history, const RegistrationPathTest& leaving,
                         const RegistrationPathTest& present)
{
    const RegistrationHistory before = history;
    std::vector<std::string> earlier;
    for (const std::string& entry : history.earlier)
        if (!leaving(entry) && present(entry))
            earlier.push_back(entry);
    // A current path that is not leaving stays, even if its file is gone.
    if (!history.current.empty() && leaving(history.current)) {
        history.current.clear();
        if (!earlier.empty()) {
            history.current = earlier.back();
            earlier.pop_back();
        }
    }
    history.earlier = std::move(earlier);
    return history.current != before.current || history.earlier != before.earlier;
}

bool RegisteredFileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
