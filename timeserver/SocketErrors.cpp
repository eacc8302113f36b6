/*
 * Translates errno values and getaddrinfo results into Windows Sockets numbers, and gives the
 * system's wording for a failure. The numbers come from a table for errno and a switch for name
 * resolution, and EAI_SYSTEM leads from the second to the first. The texts take the way back:
 * ResolutionText turns a number into the EAI_* code it stands for and asks the resolver to word
 * it.
 */
#include "timeserver/SocketErrors.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace sockerr {

namespace {

struct ErrnoEntry {
    int errnoValue;
    int socketError;
};

// Windows Sockets numbers are 10000 plus the Berkeley number of the same name.
constexpr ErrnoEntry kErrnoTable[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},        {EPERM, 10013},
    {EFAULT, 10014},       {EINVAL, 10022},          {EMFILE, 10024},        {ENFILE, 10024},
    {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ECONNREFUSED, 10054}, {ENOBUFS, 10055},         {ENOMEM, 10055},        {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},  {ETIMEDOUT, 10060},
    {ELOOP, 10062},        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},     {EHOSTUNREACH, 10065},
};

}  // namespace

// To be called only after a failure: 0 is not in the table and would give kSystemCallFailure.
// EAGAIN needs no entry of its own, since on Linux it equals EWOULDBLOCK.
int FromErrno(int errnoValue)
{
    for (const ErrnoEntry& entry : kErrnoTable)
        if (entry.errnoValue == errnoValue)
            return entry.socketError;
    return kSystemCallFailure;
}

namespace {

// The second letter decides: "Connection" is lowered, while a word that starts with two capitals
// stays. Null gives "". The casts are needed because the ctype functions are undefined for
// negative char values.
std::string ReadsOnAfterAColon(const char* text)
{
    std::string reading = text ? text : "";
    // "Connection refused" -> "connection refused"; an initialism keeps its case.
    if (reading.size() > 1 && std::isupper(static_cast<unsigned char>(reading[0])) &&
        std::islower(static_cast<unsigned char>(reading[1])))
        reading[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reading[0])));
    return reading;
}

}  // namespace

// This glibc function does not translate its text and returns null for an unknown number, which
// becomes "".
std::string ErrnoText(int errnoValue) { return ReadsOnAfterAColon(strerrordesc_np(errnoValue)); }

std::string ResolutionText(int socketError)
{
    switch (socketError) {
    case kHostNotFound:
        return ReadsOnAfterAColon(gai_strerror(EAI_NONAME));
    case kTryAgain:
        return ReadsOnAfterAColon(gai_strerror(EAI_AGAIN));
    case kNoRecovery:
        return ReadsOnAfterAColon(gai_strerror(EAI_FAIL));
    // EAI_NODATA is an extension that the headers may not define, hence the fixed text as a
    // fallback.
    case kNoData:
#ifdef EAI_NODATA
        return ReadsOnAfterAColon(gai_strerror(EAI_NODATA));
#else
        return "no address associated with hostname";
#endif
    default:
        return {};
    }
}

int FromAddrInfoError(int eaiValue, int errnoValue)
{
    switch (eaiValue) {
    case EAI_NONAME:
        return kHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return kNoData;
#endif
#ifdef EAI_ADDRFAMILY
    // The name exists but has no address of the family asked for, which for an IPv4 lookup amounts
    // to no data.
    case EAI_ADDRFAMILY:
        return kNoData;
#endif
    case EAI_AGAIN:
        return kTryAgain;
    case EAI_FAIL:
        return kNoRecovery;
    case EAI_MEMORY:
        return kNoBuffers;
    case EAI_SYSTEM:
        return FromErrno(errnoValue);
    // Codes without a counterpart count as failures that a retry will not mend.
    default:
        return kNoRecovery;
    }
}

}  // namespace sockerr
