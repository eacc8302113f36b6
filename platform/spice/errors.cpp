// Error status: failure flag, short and long messages, action, device and print list.
#include "internal.hpp"
#include "spice.h"

#include <cstdio>
#include <string>

namespace skyvane::spice::detail {
namespace {

// Keeps one process-wide error status, with the calls that raise, read, configure and clear it. A
// failing routine calls signalError, which stores the messages and, depending on the action,
// writes them to the device; routines that consult returnOnEntry may then do nothing until reset_c
// clears the failure. The C entry points take the state lock themselves, whereas the internal
// functions use the status without locking, so their callers must already hold it. The
// configuration and message calls do not consult returnOnEntry, so they still work while a failure
// is pending.
enum class Action { Abort, Report, Return, Ignore, Default };

// The two messages describe a failure only while failed is true. The action, device and print
// flags are settings that outlive a failure and its reset.
struct ErrorState {
    bool failed = false;
    std::string shortMsg;
    std::string longMsg;
    Action action = Action::Abort;
    std::string device = "SCREEN";
    bool printShort = true, printLong = true, printExplain = true, printTraceback = true;
};

ErrorState& state()
{
    // Being local to the function, the state is built on first use, even when that happens during
    // static initialisation of another source file.
    static ErrorState s;
    return s;
}

const char* actionName(Action a)
{
    switch (a) {
    case Action::Abort: return "ABORT";
    case Action::Report: return "REPORT";
    case Action::Return: return "RETURN";
    case Action::Ignore: return "IGNORE";
    case Action::Default: return "DEFAULT";
    }
    return "ABORT";
}

void writeToDevice(const ErrorState& s)
{
    // NULL here is a device name that switches output off, not a null pointer.
    if (s.device == "NULL")
        return;
    std::string text;
    if (s.printShort)
        text += "Toolkit error: " + s.shortMsg + "\n";
    if (s.printLong)
        text += s.longMsg + "\n";
    // With SHORT and LONG both off there is nothing to write, and leaving here also avoids
    // creating an empty file.
    if (text.empty())
        return;
    if (s.device == "SCREEN") {
        std::fputs(text.c_str(), stderr);
        return;
    }
    // Append mode keeps the messages of earlier failures, and closing the file after each one
    // flushes it before the caller continues.
    if (std::FILE* f = std::fopen(s.device.c_str(), "a")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

// The match is on the exact text, parentheses included, so a signalled name must be spelled as in
// the table. A name without an entry, such as SPICE(INVALIDACTION), gives an empty string.
std::string explanation(const std::string& shortMsg)
{
    struct Entry { const char* name; const char* text; };
    static const Entry table[] = {
        {"SPICE(NOSUCHFILE)", "No file of the given name exists."},
        {"SPICE(FILEREADFAILED)", "A file could not be read."},
        {"SPICE(INVALIDFORMAT)", "A file's contents do not follow its format."},
        {"SPICE(BADVARASSIGN)", "A text kernel holds a malformed assignment."},
        {"SPICE(KERNELVARNOTFOUND)", "A kernel variable is not in the kernel pool."},
        {"SPICE(SPKINSUFFDATA)", "The loaded ephemeris data do not cover the request."},
        {"SPICE(UNKNOWNFRAME)", "The frame name is not recognised."},
        {"SPICE(IDCODENOTFOUND)", "The body name is not recognised."},
        {"SPICE(UNPARSEDTIME)", "The time text could not be parsed."},
        {"SPICE(NOLEAPSECONDS)", "No leap-seconds kernel is loaded."},
        {"SPICE(BADLEAPSECONDS)", "A leap-seconds kernel holds values no time conversion can use."},
        {"SPICE(NULLPOINTER)", "A pointer argument is null."},
        {"SPICE(EMPTYSTRING)", "A string argument is empty."},
    };
    for (const Entry& e : table)
        if (shortMsg == e.name)
            return e.text;
    return {};
}

}  // namespace

std::recursive_mutex& stateMutex()
{
    // The language makes this first-use construction thread-safe, so two threads racing to take
    // the lock get the same mutex.
    static std::recursive_mutex m;
    return m;
}

bool returnOnEntry()
{
    const ErrorState& s = state();
    // Under REPORT a pending failure does not stop later routines, and under IGNORE neither does
    // one recorded before the action was changed.
    return s.failed && s.action != Action::Report && s.action != Action::Ignore;
}

void signalError(std::string_view shortMsg, std::string_view longMsg)
{
    ErrorState& s = state();
    // Nothing is recorded under IGNORE, so failed_c keeps its earlier answer and callers have to
    // act on the false result of the helper that signalled.
    if (s.action == Action::Ignore)
        return;
    // Only the first failure is kept, so the message names the root cause.
    if (s.failed && s.action != Action::Report)
        return;
    s.failed = true;
    s.shortMsg.assign(shortMsg);
    // substr clamps to the available length: a 2000-character text keeps its first 1840
    // characters, a shorter one is kept whole.
    s.longMsg.assign(longMsg.substr(0, 1840));
    // RETURN stores the failure silently; its text can still be fetched with getmsg_c.
    if (s.action != Action::Return)
        writeToDevice(s);
}

bool failedNow() { return state().failed; }

// A false result means the caller must stop, whether or not the action let the failure be
// recorded. Only the first character is examined, so a string of blanks passes.
bool checkString(const char* s, const char* argName, const char* routine)
{
    if (s == nullptr) {
        signalError("SPICE(NULLPOINTER)",
                    std::string("Pointer argument ") + argName + " of " + routine + " is null.");
        return false;
    }
    if (*s == '\0') {
        signalError("SPICE(EMPTYSTRING)",
                    std::string("String argument ") + argName + " of " + routine + " is empty.");
        return false;
    }
    return true;
}

}  // namespace skyvane::spice::detail

using namespace skyvane::spice::detail;

extern "C" {

void erract_c(ConstSpiceChar* op, SpiceInt actlen, SpiceChar* action)
{
    StateLock lock(stateMutex());
    if (!checkString(op, "op", "erract_c") || action == nullptr) {
        // The branch is also entered for a bad op, which checkString has already signalled, so
        // action is tested again before its own failure is raised.
        if (action == nullptr)
            signalError("SPICE(NULLPOINTER)", "Pointer argument action of erract_c is null.");
        return;
    }
    ErrorState& s = state();
    const std::string o = upperTrim(op);
    if (o == "GET") {
        copyOut(actionName(s.action), actlen, action);
        return;
    }
    if (o != "SET") {
        signalError("SPICE(INVALIDOPERATION)", "erract_c operation must be GET or SET, got '" + std::string(op) + "'.");
        return;
    }
    // For SET the buffer is an input and must be null-terminated; actlen matters only for GET. An
    // unrecognised word leaves the current action in force.
    const std::string a = upperTrim(action);
    if (a == "ABORT") s.action = Action::Abort;
    else if (a == "REPORT") s.action = Action::Report;
    else if (a == "RETURN") s.action = Action::Return;
    else if (a == "IGNORE") s.action = Action::Ignore;
    else if (a == "DEFAULT") s.action = Action::Default;
    else
        signalError("SPICE(INVALIDACTION)", "erract_c action '" + std::string(action) + "' is not recognised.");
}

void errdev_c(ConstSpiceChar* op, SpiceInt devlen, SpiceChar* device)
{
    StateLock lock(stateMutex());
    if (!checkString(op, "op", "errdev_c"))
        return;
    if (device == nullptr) {
        signalError("SPICE(NULLPOINTER)", "Pointer argument device of errdev_c is null.");
        return;
    }
    ErrorState& s = state();
    const std::string o = upperTrim(op);
    if (o == "GET") {
        copyOut(s.device, devlen, device);
        return;
    }
    if (o != "SET") {
        signalError("SPICE(INVALIDOPERATION)", "errdev_c operation must be GET or SET, got '" + std::string(op) + "'.");
        return;
    }
    const std::string d = upperTrim(device);
    if (d == "SCREEN" || d == "NULL")
        s.device = d;
    else
        s.device = std::string(device);   // a file name keeps its case
}

void errprt_c(ConstSpiceChar* op, SpiceInt lenout, SpiceChar* list)
{
    StateLock lock(stateMutex());
    if (!checkString(op, "op", "errprt_c"))
        return;
    if (list == nullptr) {
        signalError("SPICE(NULLPOINTER)", "Pointer argument list of errprt_c is null.");
        return;
    }
    ErrorState& s = state();
    const std::string o = upperTrim(op);
    if (o == "GET") {
        std::string out;
        // The separator goes in front of a name only when something precedes it, so SHORT and LONG
        // alone give "SHORT, LONG".
        auto add = [&](bool on, const char* name) {
            if (on) out += out.empty() ? name : std::string(", ") + name;
        };
        add(s.printShort, "SHORT");
        add(s.printLong, "LONG");
        add(s.printExplain, "EXPLAIN");
        add(s.printTraceback, "TRACEBACK");
        copyOut(out.empty() ? "NONE" : out, lenout, list);
        return;
    }
    if (o != "SET") {
        signalError("SPICE(INVALIDOPERATION)", "errprt_c operation must be GET or SET, got '" + std::string(op) + "'.");
        return;
    }
    // Items are added in order; NONE clears everything listed before it.
    std::string items = upperTrim(list);
    // Commas become blanks so that one separator is enough for the scan below.
    for (char& c : items)
        if (c == ',') c = ' ';
    // Flags not named keep their value, so SET with "SHORT" while all are on changes nothing;
    // "NONE, SHORT" leaves SHORT alone on. That text becomes "NONE", two blanks, "SHORT": the scan
    // reads NONE, skips the empty word at position 5, then reads SHORT from position 6 and stops
    // at position 12, past the end.
    size_t pos = 0;
    while (pos < items.size()) {
        size_t end = items.find(' ', pos);
        if (end == std::string::npos) end = items.size();
        const std::string word = items.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        if (word == "NONE") s.printShort = s.printLong = s.printExplain = s.printTraceback = false;
        else if (word == "ALL" || word == "DEFAULT") s.printShort = s.printLong = s.printExplain = s.printTraceback = true;
        else if (word == "SHORT") s.printShort = true;
        else if (word == "LONG") s.printLong = true;
        else if (word == "EXPLAIN") s.printExplain = true;
        else if (word == "TRACEBACK") s.printTraceback = true;
        else {
            signalError("SPICE(INVALIDLISTITEM)", "errprt_c list item '" + word + "' is not recognised.");
            return;
        }
    }
}

SpiceBoolean failed_c(void)
{
    StateLock lock(stateMutex());
    return state().failed ? SPICETRUE : SPICEFALSE;
}

void getmsg_c(ConstSpiceChar* option, SpiceInt lenout, SpiceChar* msg)
{
    StateLock lock(stateMutex());
    if (!checkString(option, "option", "getmsg_c"))
        return;
    if (msg == nullptr) {
        signalError("SPICE(NULLPOINTER)", "Pointer argument msg of getmsg_c is null.");
        return;
    }
    // Without a pending failure each recognised option copies out an empty string, so a caller
    // need not ask failed_c first.
    const ErrorState& s = state();
    const std::string o = upperTrim(option);
    if (o == "SHORT")
        copyOut(s.failed ? s.shortMsg : std::string(), lenout, msg);
    else if (o == "LONG")
        copyOut(s.failed ? s.longMsg : std::string(), lenout, msg);
    else if (o == "EXPLAIN")
        copyOut(s.failed ? explanation(s.shortMsg) : std::string(), lenout, msg);
    else
        signalError("SPICE(INVALIDMSGTYPE)", "getmsg_c option must be SHORT, LONG or EXPLAIN, got '" + std::string(option) + "'.");
}

void reset_c(void)
{
    StateLock lock(stateMutex());
    // Clearing failed lets returnOnEntry pass again and lets the next failure be stored as the
    // first one. The action, device and print flags are left as they were.
    ErrorState& s = state();
    s.failed = false;
    s.shortMsg.clear();
    s.longMsg.clear();
}

}  // extern "C"
