#pragma once
// The Windows Sockets error numbers in which the time server reports a failed
// exchange (the client shows them as they are), and the one table that maps
// POSIX errno values and name-resolution failures onto them.

#include <cstdint>
#include <string>

namespace sockerr {

inline constexpr int kInterrupted = 10004;        // WSAEINTR
inline constexpr int kBadHandle = 10009;          // WSAEBADF
inline constexpr int kAccessDenied = 10013;       // WSAEACCES
inline constexpr int kFault = 10014;              // WSAEFAULT
inline constexpr int kInvalidArgument = 10022;    // WSAEINVAL
inline constexpr int kTooManyOpen = 10024;        // WSAEMFILE
inline constexpr int kWouldBlock = 10035;         // WSAEWOULDBLOCK
inline constexpr int kMessageSize = 10040;        // WSAEMSGSIZE: datagram longer than the buffer
inline constexpr int kAddressFamily = 10047;      // WSAEAFNOSUPPORT
inline constexpr int kAddressInUse = 10048;       // WSAEADDRINUSE
inline constexpr int kAddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
inline constexpr int kNetworkDown = 10050;        // WSAENETDOWN
inline constexpr int kNetworkUnreachable = 10051;  // WSAENETUNREACH
inline constexpr int kConnectionReset = 10054;    // WSAECONNRESET: empty datagram, unreachable port
inline constexpr int kNoBuffers = 10055;          // WSAENOBUFS: reply shorter than 48 bytes
inline constexpr int kNotConnected = 10057;       // WSAENOTCONN
inline constexpr int kTimedOut = 10060;           // WSAETIMEDOUT: no valid reply in time
inline constexpr int kHostUnreachable = 10065;    // WSAEHOSTUNREACH
inline constexpr int kSystemCallFailure = 10107;  // WSASYSCALLFAILURE: anything the table lacks
inline constexpr int kHostNotFound = 11001;       // WSAHOST_NOT_FOUND
inline constexpr int kTryAgain = 11002;           // WSATRY_AGAIN
inline constexpr int kNoRecovery = 11003;         // WSANO_RECOVERY
inline constexpr int kNoData = 11004;             // WSANO_DATA: the name has no IPv4 address

// errno of a socket call -> its Windows Sockets number. ECONNREFUSED, which a
// connected UDP socket reports after an ICMP port-unreachable, becomes 10054
// (WSAECONNRESET): the Windows Sockets standard reports a closed port on a
// connected datagram socket with that number, and the client shows the
// numbers of that standard. Values the table lacks give kSystemCallFailure.
int FromErrno(int errnoValue);

// getaddrinfo's EAI_* result -> its Windows Sockets number (EAI_SYSTEM goes
// through FromErrno with `errnoValue`).
int FromAddrInfoError(int eaiValue, int errnoValue);

// What a user reads of a failure: the system's own English text, its first
// letter in lower case so that it reads on after a colon ("connection
// refused"). ErrnoText: of an errno value ("" when the system has none).
// ResolutionText: of a name-resolution number (11001-11004), as the resolver
// words the EAI_* failure it stands for ("name or service not known"); ""
// for any other number.
std::string ErrnoText(int errnoValue);
std::string ResolutionText(int socketError);

}  // namespace sockerr
