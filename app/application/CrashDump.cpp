/*
 * Writes a text report with the signal, the fault address, the thread and a back trace when the
 * process hits a fatal signal, then lets that signal end the process. Installation does the
 * preparation in ordinary context: it stores the path prefix, loads the unwinder and sets up a
 * separate stack before it registers the handler. The handler then adds the time to the prefix and
 * builds its text in fixed-size buffers on the stack. File names come from the same suffix code
 * whether the handler or a normal caller asks.
 */
#include "app/application/CrashDump.h"

#include <QDir>
#include <QStandardPaths>

#include <atomic>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathCapacity = 4096;

// Prepared at installation; read by the handler only.
char g_prefix[kPathCapacity]; // folder + "Skyvane_V" + version
size_t g_prefixLength = 0;
// Zero means that no thread has claimed the dump; kernel thread ids are positive, so none can be
// mistaken for it.
std::atomic<long> g_writerThread{0};
// The handler runs on this stack, since a stack overflow leaves no room on the normal one.
// WriteDump puts two Buffers of over 4 KiB each on it, so larger locals there need a look at this
// size.
alignas(16) char g_alternateStack[64 * 1024];

// --- Async-signal-safe text building ------------------------------------------

struct Buffer {
    // A prefix is shorter than kPathCapacity and the time suffix takes 30 characters for a
    // four-digit year, so the extra 128 bytes hold it in full.
    char text[kPathCapacity + 128];
    size_t length = 0;
    void Append(const char* s, size_t n)
    {
        // Text that does not fit is cut off, and one byte always stays free for the terminator.
        for (size_t i = 0; i < n && length + 1 < sizeof text; ++i)
            text[length++] = s[i];
        text[length] = '\0';
    }
    void Append(const char* s) { Append(s, std::strlen(s)); }
    void AppendNumber(uint64_t value, int width = 0, int base = 10)
    {
        char digits[32];
        int n = 0;
        // Digits come out lowest first and are appended backwards. The loop runs at least once, so
        // 0 gives "0"; 7 with width 2 gives "07".
        do {
            const int d = static_cast<int>(value % static_cast<uint64_t>(base));
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            value /= static_cast<uint64_t>(base);
        } while (value != 0 && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        while (n > 0)
            Append(&digits[--n], 1);
    }
};

// Days since 1970-01-01 to the proleptic Gregorian date (civil-from-days).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of its counted year.
    // For 1970-01-01, days becomes 719468: era 4, doe 135080, yoe 369, doy 306 and mp 10, which
    // yield day 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    // Division truncates towards zero, so negative days are first lowered by 146096 to round down
    // to the right 400-year era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // Months count from March as 0, so 10 and 11 are January and February and belong to the next
    // calendar year.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// "_%Y%m%d_%H%M%S_CrashDump.dmp"
void AppendTimeSuffix(Buffer& out, int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // The remainder of a negative time is negative too: -1 second becomes day -1 with 86399
    // seconds, or 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    out.Append("_");
    out.AppendNumber(static_cast<uint64_t>(year < 0 ? 0 : year), 4);
    out.AppendNumber(month, 2);
    out.AppendNumber(day, 2);
    out.Append("_");
    out.AppendNumber(static_cast<uint64_t>(rest / 3600), 2);
    out.AppendNumber(static_cast<uint64_t>(rest / 60 % 60), 2);
    out.AppendNumber(static_cast<uint64_t>(rest % 60), 2);
    out.Append("_CrashDump.dmp");
}

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
        // error or zero ends it, as there is nowhere to report it.
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void WriteDump(int signal, const siginfo_t* info, long thread)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Buffer path;
    path.Append(g_prefix, g_prefixLength);
    AppendTimeSuffix(path, now.tv_sec);
    // O_EXCL never overwrites an earlier dump; if the name for this second already exists, no new
    // one is written. Mode 0600 limits the file to its owner.
    const int fd = ::open(path.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    Buffer header;
    header.Append("Skyvane crash dump\nSignal: ");
    header.AppendNumber(static_cast<uint64_t>(signal));
    header.Append(" (");
    header.Append(SignalName(signal));
    header.Append(")\nCode: ");
    // Codes can be negative, and going through unsigned keeps them to 32 bits: -6 is printed as
    // 4294967290.
    header.AppendNumber(static_cast<uint64_t>(info ? static_cast<unsigned>(info->si_code) : 0u));
    header.Append("\nAddress: 0x");
    header.AppendNumber(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16, 16);
    header.Append("\nThread: ");
    header.AppendNumber(static_cast<uint64_t>(thread));
    header.Append("\nTime (UTC seconds since 1970): ");
    header.AppendNumber(static_cast<uint64_t>(now.tv_sec));
    header.Append("\nBack trace:\n");
    // The header goes out before the back trace is taken, so it is already written if walking a
    // damaged stack faults again.
    WriteAll(fd, header.text, header.length);
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
}

void OnFatalSignal(int signal, siginfo_t* info, void* /*context*/)
{
    const long thread = static_cast<long>(::syscall(SYS_gettid));
    long expected = 0;
    // One thread wins the claim. On failure, expected receives the owner's id: if that is this
    // thread, it crashed while writing the dump, so it skips a second attempt and goes straight to
    // raise.
    if (g_writerThread.compare_exchange_strong(expected, thread)) {
        WriteDump(signal, info, thread);
    } else if (expected != thread) {
        // Another thread writes the dump and then ends the process.
        for (;;)
            ::pause();
    }
    // The handler was reset on entry: the signal, delivered again when this
    // handler returns, ends the process.
    ::raise(signal);
}

} // namespace

std::string CrashDumpFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QDir(desktop).exists())
        return {};
    std::string folder = QDir(desktop).absolutePath().toStdString();
    // The installer joins the folder and file name without a separator, so the slash must be there
    // already.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// Version "1.2" at second 0 gives Skyvane_V1.2_19700101_000000_CrashDump.dmp.
std::string CrashDumpFileName(const std::string& version, int64_t utcSeconds)
{
    Buffer name;
    name.Append("Skyvane_V");
    name.Append(version.c_str());
    AppendTimeSuffix(name, utcSeconds);
    return name.text;
}

bool InstallCrashDumpHandler(const std::string& version, const std::string& folder)
{
    const std::string prefix = folder + "Skyvane_V" + version;
    // Refuses before anything is installed, so the existing signal handling stays in place.
    if (prefix.size() >= kPathCapacity)
        return false;
    // The prefix must be complete before sigaction below, because the handler may run at any
    // moment after that.
    std::memcpy(g_prefix, prefix.data(), prefix.size());
    g_prefix[prefix.size()] = '\0';
    g_prefixLength = prefix.size();

    // The first back trace loads the unwinder; it must not happen inside a handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    // An alternate stack belongs to the thread that calls this; it is not set for other threads.
    bool ok = ::sigaltstack(&stack, nullptr) == 0;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO selects the three-argument handler, SA_ONSTACK uses the stack set above, and
    // SA_RESETHAND restores the default action, on which the final raise depends.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The call stands to the left of "&& ok", so the remaining signals are still installed after
    // one fails.
    for (const int signal : kFatalSignals)
        ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}
