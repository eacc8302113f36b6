/*
 * Hands the chosen paths to the worker in the form its StartFileImport accepts, a choice made
 * while compiling.
 */
#include "app/tools/GPFileImport.h"

#include "model/acquisition/GPUpdateWorker.h"

#include <concepts>

namespace {

template <class Worker>
concept TakesPathList = requires(Worker& worker, const std::vector<std::string>& paths) {
    { worker.StartFileImport(paths) } -> std::same_as<bool>;
};

template <class Worker>
bool Start(Worker& worker, const std::vector<std::string>& paths)
{
    // The branch not taken is discarded during instantiation, so the call the worker lacks need
    // not compile; hence the template.
    if constexpr (TakesPathList<Worker>) {
        return worker.StartFileImport(paths);
    } else {
        std::string list;
        // Yields a.tle,b.tle for two paths.
        for (const std::string& path : paths)
            list += (list.empty() ? "" : ",") + path;
        return worker.StartFileImport(list);
    }
}

} // namespace

bool WorkerTakesPathList() { return TakesPathList<GPUpdateWorker>; }

bool StartGPFileImport(GPUpdateWorker& worker, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return false;
    return Start(worker, paths);
}
