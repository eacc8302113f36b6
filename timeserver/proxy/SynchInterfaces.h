#pragma once
// The time server's component contract as the client sees it: the fixed
// identifiers, `ISynch` (one call: `Sync`), the event interface
// `_ISynchEvents`, and the connection point through which a client advises its
// event sinks. The proxy (SynchProxy.h) implements the first and the last.

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

using DWORD = std::uint32_t;

// {24E7ED89-9FF4-4527-A703-248CDB42753A} class Synch ("Synch Class")
inline constexpr CLSID CLSID_Synch{0x24E7ED89, 0x9FF4, 0x4527, {0xA7, 0x03, 0x24, 0x8C, 0xDB, 0x42, 0x75, 0x3A}};
// {7B5FE72F-3972-4AD2-858E-9C4E2306C8F3} ISynch ("ISynch Interface")
inline constexpr IID IID_ISynch{0x7B5FE72F, 0x3972, 0x4AD2, {0x85, 0x8E, 0x9C, 0x4E, 0x23, 0x06, 0xC8, 0xF3}};
// {5B73FC1E-F2C6-4C23-8976-40DA04CCBB69} _ISynchEvents ("_ISynchEvents Interface")
inline constexpr IID DIID__ISynchEvents{0x5B73FC1E, 0xF2C6, 0x4C23, {0x89, 0x76, 0x40, 0xDA, 0x04, 0xCC, 0xBB, 0x69}};
// {BC03E5B9-4C67-4788-990E-494902AB51D1} ChronolinkLib ("Chronolink 1.0 Type Library")
inline constexpr GUID LIBID_ChronolinkLib{0xBC03E5B9, 0x4C67, 0x4788, {0x99, 0x0E, 0x49, 0x49, 0x02, 0xAB, 0x51, 0xD1}};
// {77525867-0333-4F92-8713-11354359D48E} the application identity "Chronolink"
inline constexpr GUID APPID_Chronolink{0x77525867, 0x0333, 0x4F92, {0x87, 0x13, 0x11, 0x35, 0x43, 0x59, 0xD4, 0x8E}};
// The system's identifiers of the connection-point interfaces.
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

inline constexpr char kSynchProgId[] = "Skyvane.Synch";
inline constexpr char kSynchProgIdVersion1[] = "Skyvane.Synch.1";

inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
// The server process failed to start or to say hello.
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
// The user dismissed the authentication that starting the server needed
// (HRESULT of ERROR_CANCELLED: pkexec ended with 126).
inline constexpr HRESULT kSynchLaunchCancelled = static_cast<HRESULT>(0x800704C7u);
// The server process ended, broke the protocol or was abandoned (HRESULT of
// RPC_S_SERVER_UNAVAILABLE, what a vanished local server gives).
inline constexpr HRESULT kSynchServerUnavailable = static_cast<HRESULT>(0x800706BAu);
// A call got no return within the proxy's call time-out (HRESULT of ERROR_TIMEOUT).
inline constexpr HRESULT kSynchCallTimedOut = static_cast<HRESULT>(0x800705B4u);

class ISynch : public IUnknown {
public:
    // One SNTP exchange with `bstrServer` (host name or dotted IPv4 address);
    // sets the clock when `bSetTime` is not 0. Exactly one event reaches every
    // advised sink before it returns. The server returns E_FAIL on every path:
    // the outcome is in the event.
    virtual HRESULT Sync(BSTR bstrServer, std::int32_t bSetTime) = 0;

protected:
    ~ISynch() = default;
};

// The events; the times are the four timestamps (originate, receive, transmit,
// destination) as "<short date> <24-hour time>.<ms>" in UTC, delay and offset
// in seconds. Strings are the caller's: a sink copies what it keeps.
class _ISynchEvents : public IUnknown {
public:
    virtual HRESULT SyncPassed(std::uint8_t byteLeapIndicator, std::uint8_t byteStratum, BSTR bstrOriginateTime,
                               BSTR bstrReceiveTime, BSTR bstrTransmitTime, BSTR bstrDestinationTime,
                               double dRoundTripDelay, double dLocalClockOffset) = 0;
    virtual HRESULT SyncChecked(std::uint8_t byteLeapIndicator, std::uint8_t byteStratum, BSTR bstrOriginateTime,
                                BSTR bstrReceiveTime, BSTR bstrTransmitTime, BSTR bstrDestinationTime,
                                double dRoundTripDelay, double dLocalClockOffset) = 0;
    virtual HRESULT SyncFailed(SCODE hResult, BSTR bstrError) = 0;

protected:
    ~_ISynchEvents() = default;
};

class IConnectionPoint : public IUnknown {
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // Connects a sink (queried for the point's interface); the cookie names it
    // for Unadvise. CONNECT_E_CANNOTCONNECT when the sink lacks the interface.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that names no sink.
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};
