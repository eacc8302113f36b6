/*
 * Runs the uninstaller: it checks the manifest in the program folder, shows what would go, asks,
 * removes and reports. RunUninstall carries the sequence, and the checks that can call the whole
 * removal off come before the first change. A package installation branches off to PackageRemoval,
 * which ends by turning this process into the package manager's command. Otherwise registrations
 * go first, then the entries and, only after a clean run, the program and its manifest, so that a
 * failed run can be repeated. Problems are gathered in lists and printed once the work is done.
 */
#include "uninstaller/Uninstaller.h"

#include "model/core/Paths.h"
#include "uninstaller/Manifest.h"
#include "uninstaller/Registrations.h"
#include "uninstaller/Removal.h"
#include "uninstaller/UserData.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kProgram[] = "skyvane-uninstall";
// Relative to the prefix, with no slash at either end: it is joined after a prefix that ends in
// "/" and compared with a resolved path.
constexpr char kProgramDir[] = SKYVANE_INSTALL_PROGRAM_DIR;
// The one folder of the program's own outside the program folder.
constexpr char kDocDir[] = SKYVANE_INSTALL_DOC_DIR;
// Larger than any real manifest; a bigger file is not one.
constexpr off_t kManifestLimit = 64 * 1024 * 1024;

// Empty when the path cannot be resolved, for example because it does not exist. RunUninstall
// tells failure by that.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// For messages only: the words are not quoted, and execv gets them one by one.
std::string Joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

enum class ReadResult { Read, Missing, Failed };

// Tells a manifest that is not there, which means no installation, from one that cannot be read;
// `error` is set only for the latter.
ReadResult ReadManifest(const std::string& path, std::string& text, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        error = std::strerror(errno);
        return ReadResult::Failed;
    }
    struct stat info {};
    // Asked of the open descriptor, so the file that is judged is the one that is read. The limit
    // also bounds the buffer allocated below.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kManifestLimit) {
        close(fd);
        error = "not a manifest file";
        return ReadResult::Failed;
    }
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read may return fewer bytes than asked for, or be interrupted by a signal, so it is
    // repeated. Any other error or an early end leaves a shorter text; a valid manifest cut that
    // way has lost its closing line, and ParseManifest refuses it.
    while (done < text.size()) {
        const ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(done);
    return ReadResult::Read;
}

// Asks on standard input; only "y" or "yes" (any case) says yes.
bool Ask(std::FILE* out, const std::string& question)
{
    std::fprintf(out, "%s [y/N] ", question.c_str());
    // The question does not end in a newline, so it could stay in the buffer while fgets waits.
    std::fflush(out);
    char line[64] = {};
    // End of input counts as no.
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    std::string answer(line);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' '))
        answer.pop_back();
    // tolower is defined only for EOF and values of unsigned char, so a byte above 0x7f must not
    // reach it as a negative number.
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
    return answer == "y" || answer == "yes";
}

struct UserData {
    std::string folder;
    std::string settings;
};

// Trailing slashes go, so that a name joined to the folder in a message follows a single slash. A
// lone "/" stays and is refused in RemoveUserData.
UserData FindUserData()
{
    std::string folder = UserDataFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return {folder, CatalogueSettingsFile(CatalogueScope::User)};
}

// The program's own files of the data folder (its stores, their temporary
// files and damaged copies), and the folder when nothing else is left; what
// the program never wrote stays and is named.
void RemoveUserData(const UserData& data, std::vector<RemovalProblem>& problems, std::FILE* out)
{
    if (unlink(data.settings.c_str()) == 0)
        std::fprintf(out, "Removed %s\n", data.settings.c_str());
    else if (errno != ENOENT)
        problems.push_back({data.settings, std::string("cannot remove the settings file: ") + std::strerror(errno)});

    // Refuses the folder only; the settings file has been dealt with above. The test for an empty
    // path comes first because front() needs a character.
    if (data.folder.empty() || data.folder == "/" || data.folder.front() != '/') {
        problems.push_back({data.folder, "refused: the data folder is not an absolute folder of its own"});
        return;
    }
    const UserDataRemoval removal = RemoveUserDataFolder(data.folder);
    for (const std::string& problem : removal.problems)
        problems.push_back({data.folder, problem});
    for (const std::string& name : removal.removed)
        std::fprintf(out, "Removed %s/%s\n", data.folder.c_str(), name.c_str());
    if (removal.folderRemoved)
        std::fprintf(out, "Removed %s\n", data.folder.c_str());
    if (!removal.kept.empty()) {
        // Bounds the message: with 23 names kept, 20 are written out, followed by "and 3 more".
        constexpr std::size_t kNamed = 20;
        std::string names;
        for (std::size_t i = 0; i < removal.kept.size() && i < kNamed; ++i)
            names += (i ? ", " : "") + removal.kept[i];
        if (removal.kept.size() > kNamed)
            names += " and " + std::to_string(removal.kept.size() - kNamed) + " more";
        std::fprintf(out, "Kept %s: it holds what Skyvane did not write there: %s\n", data.folder.c_str(), names.c_str());
    }
}

// Lexically refused entries, and folder entries outside the program folder
// (but its documentation folder).
std::vector<RemovalProblem> RefusedEntries(const InstallManifest& manifest)
{
    // Worked out before anything is removed, so that a dry run can report the same refusals.
    // RunUninstall leaves these entries out of its work and starts its report with them.
    std::vector<RemovalProblem> refused;
    const std::string programDir = kProgramDir;
    for (const ManifestEntry& entry : manifest.entries) {
        std::string why;
        // Files and links may lie anywhere under the prefix; only folders are tied to the program
        // folder. The comparison appends a slash, so a sibling folder whose name merely begins the
        // same way is refused.
        if (!IsSafeEntryPath(entry.path, why))
            refused.push_back({entry.path, "refused: " + why});
        else if (entry.kind == EntryKind::Directory && entry.path != programDir && !entry.path.starts_with(programDir + "/")
                 && entry.path != kDocDir)
            refused.push_back({entry.path, "refused: a folder outside the program folder " + programDir});
    }
    return refused;
}

// Goes by the path alone: when one path is listed twice and refused once, as a folder, its other
// entry is left out too.
bool IsRefused(const std::vector<RemovalProblem>& refused, const std::string& path)
{
    return std::any_of(refused.begin(), refused.end(), [&path](const RemovalProblem& p) { return p.path == path; });
}

// `base` goes before each path: the prefix for entries, whose paths are relative to it, and
// nothing for problems that carry a full path.
void ReportProblems(std::FILE* err, const std::string& base, const std::vector<RemovalProblem>& problems)
{
    for (const RemovalProblem& problem : problems)
        std::fprintf(err, "%s: %s%s: %s\n", kProgram, base.c_str(), problem.path.c_str(), problem.what.c_str());
}

void ListRegistrations(std::FILE* out, const std::vector<FoundRegistration>& found)
{
    for (const FoundRegistration& r : found)
        std::fprintf(out, "  registration (%s) %s = %s in %s\n", ScopeName(r.scope), r.group.c_str(), r.path.c_str(),
                     r.file.c_str());
}

// Goes on after a failure and adds exactly one problem for each registration that fails.
// RunUninstall counts on that, and on starting with an empty list, when it works out how many were
// removed.
bool RemoveRegistrations(const std::vector<FoundRegistration>& found, const std::vector<std::string>& prefixes,
                         std::vector<RemovalProblem>& problems, std::FILE* out)
{
    for (const FoundRegistration& r : found) {
        const HRESULT hr = RemoveRegistration(r, prefixes);
        // A removal that succeeded may have brought back an earlier installation's path, so the
        // name is looked up again and the user told what it stands for now.
        if (FAILED(hr))
            problems.push_back({r.file, std::string("cannot remove the ") + ScopeName(r.scope) + " registration " + r.group
                                            + " (" + HresultName(hr) + ")"
                                            + (hr == E_ACCESSDENIED ? "; run as root to remove it" : "")});
        else if (const std::string back = RegisteredPathNow(r); !back.empty())
            std::fprintf(out, "The %s registration %s goes back to %s\n", ScopeName(r.scope), r.group.c_str(),
                         back.c_str());
    }
    return problems.empty();
}

// Removes only the user's registrations and, when asked for, the user's data; the files and the
// system's registrations are left to the package manager. Its own part must come first, because a
// successful execv does not return.
int PackageRemoval(const UninstallOptions& options, const InstallManifest& manifest,
                   const std::vector<std::string>& prefixes, const UserData& data, std::FILE* out, std::FILE* err)
{
    const std::vector<FoundRegistration> found = FindRegistrations(prefixes, false);
    const std::vector<std::string> command = PackageRemovalCommand(geteuid() == 0, options.yes);
    const bool ask = !options.yes && !options.dryRun;
    // Without a terminal nobody can be counted on to answer, so an unattended removal needs --yes.
    // A dry run asks nothing and may run anywhere.
    if (ask && !isatty(STDIN_FILENO)) {
        std::fprintf(err, "%s: standard input is not a terminal and --yes was not given: nothing removed\n", kProgram);
        return kUninstallFailed;
    }
    if (options.dryRun || ask) {
        std::fprintf(out, "%s the Skyvane package (prefix %s):\n", options.dryRun ? "Would remove" : "Removing",
                     manifest.prefix.c_str());
        ListRegistrations(out, found);
        // These come from the manifest and are only shown; nothing here removes them.
        for (const ManifestRegistration& r : manifest.registrations)
            std::fprintf(out, "  registration (%s) %s of %s/%s, removed by the package\n", r.scope.c_str(),
                         r.group.c_str(), manifest.prefix.c_str(), r.path.c_str());
        if (options.removeUserData)
            std::fprintf(out, "  user data %s\n  settings %s\n", data.folder.c_str(), data.settings.c_str());
        std::fprintf(out, "  command: %s\n", Joined(command).c_str());
    }
    if (options.dryRun)
        return kUninstallDone;
    if (ask && !Ask(out, "Remove Skyvane from " + manifest.prefix + "?")) {
        std::fprintf(out, "Nothing removed.\n");
        return kUninstallDeclined;
    }
    // With --yes the option alone is enough. Otherwise a second question follows, and a no keeps
    // the data while the rest of the removal goes on.
    const bool userData = options.removeUserData
                          && (options.yes || Ask(out, "Also remove your data " + data.folder + " and settings " + data.settings + "?"));
    std::vector<RemovalProblem> problems;
    RemoveRegistrations(found, prefixes, problems, out);
    if (userData)
        RemoveUserData(data, problems, out);
    // Reported now, as this code has no later chance once execv succeeds. These problems do not
    // hold back the package command.
    ReportProblems(err, "", problems);
    // execv drops whatever still sits in the stdio buffers.
    std::fflush(out);
    std::fflush(err);
    // The pointers refer to the strings in `command`, which must stay unchanged until execv. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // Does not search PATH, so the first word must be a full path. From here the exit status is
    // that of the started command.
    execv(argv[0], argv.data());
    // Reached only when the start failed; the user's registrations, and the data if chosen, have
    // been dealt with by then.
    std::fprintf(err, "%s: cannot start %s: %s\n", kProgram, Joined(command).c_str(), std::strerror(errno));
    return kUninstallFailed;
}

} // namespace

// Only ever turns options on, so they keep what the caller set before, while `help` is reset.
// Order and repetition do not matter. At an unknown argument the options before it are already
// set, and the caller must go by the result.
bool ParseUninstallArguments(int argc, const char* const* argv, UninstallOptions& options, bool& help,
                             std::string& error)
{
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--yes" || arg == "-y")
            options.yes = true;
        else if (arg == "--dry-run" || arg == "-n")
            options.dryRun = true;
        else if (arg == "--remove-user-data")
            options.removeUserData = true;
        else if (arg == "--help" || arg == "-h")
            help = true;
        else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    return true;
}

// Repeats the options of ParseUninstallArguments, short forms and --help aside, and the exit
// statuses of RunUninstall; a change there needs one here.
void PrintUninstallUsage(std::FILE* out)
{
    std::fputs("usage: skyvane-uninstall [--yes] [--dry-run] [--remove-user-data]\n"
               "  Removes the Skyvane installation this program belongs to: what the install\n"
               "  put in place and registered, nothing else. Asks first unless --yes.\n"
               "  --dry-run           list what would be removed, remove nothing\n"
               "  --remove-user-data  also remove your settings file and what Skyvane wrote in\n"
               "                      your data folder (the folder when nothing else is left)\n"
               "Exit status: 0 removed, 1 a failure (named on standard error), 2 declined.\n",
               out);
}

// Asks the kernel for the running file, so a start through a link still gives the real folder:
// "/opt/x/tool" yields "/opt/x" and the name "tool". When it fails the folder is empty and
// `ownName` is untouched.
std::string OwnProgramFolder(std::string* ownName)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink writes no terminating zero, so the length has to come from its result.
    const std::string self(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (ownName)
        *ownName = self.substr(slash + 1);
    // For a program right in the root the part before the slash is empty, which would not name a
    // folder.
    return slash == 0 ? std::string("/") : self.substr(0, slash);
}

// For a user other than root with --yes this gives pkexec, apt-get, "remove", "-y" and the package
// name. Without "-y" apt-get may still put a question of its own.
std::vector<std::string> PackageRemovalCommand(bool root, bool yes)
{
    std::vector<std::string> command;
    if (!root)
        command.emplace_back(kPkexecPath);
    command.insert(command.end(), {kAptGetPath, "remove"});
    if (yes)
        command.emplace_back("-y");
    command.emplace_back(kPackageName);
    return command;
}

// `ownName` is the running program's file in `programFolder`. It is removed only when the manifest
// lists it.
int RunUninstall(const UninstallOptions& options, const std::string& programFolder, const std::string& ownName,
                 std::FILE* out, std::FILE* err)
{
    const std::string programDir = kProgramDir;
    std::string where = programFolder;
    // Only for the message below: with the program folder "/usr/lib/x" and the program directory
    // "lib/x" it leaves "/usr". From "/lib/x" nothing is left, which is shown as "/".
    if (where.ends_with("/" + programDir))
        where.resize(where.size() - programDir.size() - 1);
    const std::string manifestPath = programFolder + "/" + kManifestFileName;

    std::string text;
    std::string error;
    switch (ReadManifest(manifestPath, text, error)) {
    case ReadResult::Missing:
        std::fprintf(err, "%s: Skyvane is not installed in %s (no %s)\n", kProgram, where.empty() ? "/" : where.c_str(),
                     manifestPath.c_str());
        return kUninstallFailed;
    case ReadResult::Failed:
        std::fprintf(err, "%s: cannot read %s: %s; nothing removed\n", kProgram, manifestPath.c_str(), error.c_str());
        return kUninstallFailed;
    case ReadResult::Read: break;
    }
    InstallManifest manifest;
    if (!ParseManifest(text, manifest, error)) {
        std::fprintf(err, "%s: %s is damaged (%s); nothing removed\n", kProgram, manifestPath.c_str(), error.c_str());
        return kUninstallFailed;
    }
    // PathUnderPrefix compares text and resolves no links, so a prefix reached through a link is
    // searched for under both spellings.
    std::vector<std::string> prefixes{manifest.prefix};
    const std::string realPrefix = RealPath(manifest.prefix);
    if (!realPrefix.empty() && realPrefix != manifest.prefix)
        prefixes.push_back(realPrefix);
    // The manifest must lie in the program folder of the prefix it names, the
    // package's too: a package manifest elsewhere is not this installation's.
    const std::string base = manifest.prefix.ends_with('/') ? manifest.prefix : manifest.prefix + "/";
    // An empty realPrefix becomes "/" here, which is why the condition below tests for empty
    // first.
    const std::string realBase = realPrefix.ends_with('/') ? realPrefix : realPrefix + "/";
    // Links in the prefix or on the way to the program folder do not matter, since both are
    // resolved: "/opt/x" with "lib/x" must give "/opt/x/lib/x".
    if (realPrefix.empty() || realBase + programDir != RealPath(programFolder)) {
        std::fprintf(err, "%s: %s names the prefix %s, but lies in %s; nothing removed\n", kProgram,
                     manifestPath.c_str(), manifest.prefix.c_str(), programFolder.c_str());
        return kUninstallFailed;
    }
    const UserData data = FindUserData();
    // Branches off before the entries are looked at, because the package manager takes care of the
    // files.
    if (manifest.package)
        return PackageRemoval(options, manifest, prefixes, data, out, err);
    const std::vector<RemovalProblem> refused = RefusedEntries(manifest);
    const std::vector<FoundRegistration> found = FindRegistrations(prefixes, true);
    // The running program and the manifest go last, and only when all else went.
    const std::string ownPath = programDir + "/" + ownName;
    std::vector<ManifestEntry> entries;
    bool ownListed = false;
    for (const ManifestEntry& entry : manifest.entries) {
        if (IsRefused(refused, entry.path))
            continue;
        // Set apart so that RemoveEntries does not take the program along with the other files.
        if (entry.kind != EntryKind::Directory && entry.path == ownPath)
            ownListed = true;
        else
            entries.push_back(entry);
    }

    const bool ask = !options.yes && !options.dryRun;
    if (ask && !isatty(STDIN_FILENO)) {
        std::fprintf(err, "%s: standard input is not a terminal and --yes was not given: nothing removed\n", kProgram);
        return kUninstallFailed;
    }
    // Another user's (root's) installation: say so before removing half of it.
    if (!options.dryRun && access(programFolder.c_str(), W_OK | X_OK) != 0) {
        // Unlinking needs write and search permission on the folder that holds the name, not on
        // the file itself.
        std::fprintf(err, "%s: %s may not be changed by this user (%s); run it as the user who installed it: nothing removed\n",
                     kProgram, programFolder.c_str(), std::strerror(errno));
        return kUninstallFailed;
    }
    if (options.dryRun || ask) {
        std::fprintf(out, "%s Skyvane from %s:\n", options.dryRun ? "Would remove" : "Removing", manifest.prefix.c_str());
        ListRegistrations(out, found);
        for (const ManifestEntry& entry : entries)
            if (entry.kind != EntryKind::Directory)
                std::fprintf(out, "  %s %s%s\n", entry.kind == EntryKind::Link ? "link" : "file", base.c_str(), entry.path.c_str());
        if (ownListed)
            std::fprintf(out, "  file %s%s\n", base.c_str(), ownPath.c_str());
        std::fprintf(out, "  file %s (the manifest)\n", manifestPath.c_str());
        for (const ManifestEntry& entry : entries)
            if (entry.kind == EntryKind::Directory)
                std::fprintf(out, "  folder %s%s (when empty)\n", base.c_str(), entry.path.c_str());
        if (options.removeUserData)
            std::fprintf(out, "  user data %s\n  settings %s\n", data.folder.c_str(), data.settings.c_str());
    }
    // Refused entries make a dry run fail, as they would the real one, so a script can tell from
    // the status.
    if (options.dryRun) {
        ReportProblems(err, base, refused);
        return refused.empty() ? kUninstallDone : kUninstallFailed;
    }
    if (ask && !Ask(out, "Remove Skyvane from " + manifest.prefix + "?")) {
        std::fprintf(out, "Nothing removed.\n");
        return kUninstallDeclined;
    }
    // Asked before the removal begins, so that no question stands between its steps.
    const bool userData = options.removeUserData
                          && (options.yes || Ask(out, "Also remove your data " + data.folder + " and settings " + data.settings + "?"));

    // Opened before the registrations go, so that a prefix that cannot be opened leaves everything
    // as it was. All entries are removed relative to this descriptor.
    const int prefixFd = open(realPrefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (prefixFd < 0) {
        std::fprintf(err, "%s: cannot open %s: %s; nothing removed\n", kProgram, realPrefix.c_str(), std::strerror(errno));
        return kUninstallFailed;
    }
    std::vector<RemovalProblem> registrationProblems;
    // Registrations go before the files, so a run that breaks off does not leave one naming a
    // library that it has already removed.
    RemoveRegistrations(found, prefixes, registrationProblems, out);
    RemovalReport report;
    // Starting from the refused entries keeps such a run from counting as clean.
    report.problems = refused;
    // The program folder is held back because it still holds the manifest; tried now, it would be
    // reported as kept.
    RemoveEntries(prefixFd, entries, {programDir}, report);
    // Missing and kept entries do not count against a clean run. That lets a second run succeed
    // after a partial one, when many files are already gone.
    const bool clean = report.problems.empty() && registrationProblems.empty();
    if (clean) {
        // Linux lets a running program's file be unlinked and keeps its contents until the process
        // ends. The folder comes last, as it can go only when the program and the manifest have
        // left it.
        if (ownListed)
            RemoveFile(prefixFd, ownPath, report);
        RemoveFile(prefixFd, programDir + "/" + kManifestFileName, report);
        RemoveFolder(prefixFd, programDir, report);
    }
    close(prefixFd);
    std::vector<RemovalProblem> userProblems;
    // Does not depend on `clean`: the user chose it separately, and a leftover file of the
    // installation does not hold it back.
    if (userData)
        RemoveUserData(data, userProblems, out);

    // Registration and user-data problems name full paths and get no base; the entries' paths are
    // relative to the prefix.
    ReportProblems(err, "", registrationProblems);
    ReportProblems(err, base, report.problems);
    ReportProblems(err, "", userProblems);
    // The program folder turns up here too when it holds files of someone else.
    for (const std::string& kept : report.kept)
        std::fprintf(out, "Kept %s%s: it holds files that were not installed\n", base.c_str(), kept.c_str());
    // The registrations removed are those found less one for each problem: 5 found with 2 problems
    // gives 3.
    std::fprintf(out, "Removed %zu files and links, %zu folders and %zu registrations from %s.\n", report.removedFiles,
                 report.removedFolders, found.size() - registrationProblems.size(), manifest.prefix.c_str());
    if (!clean)
        std::fprintf(err, "%s: %s and the manifest are kept: run it again once the problems above are put right\n",
                     kProgram, (base + ownPath).c_str());
    // Trouble with the user's data alone still gives a failure status, although the installation
    // itself is gone and the manifest with it.
    return clean && userProblems.empty() ? kUninstallDone : kUninstallFailed;
}
