#pragma once
// The list of known time servers, TimeSrvrs.xml: the document element
// "TimeServers" holds one "Server" element per server with the attribute
// "Address". It is read from the user data folder, or the program's shipped
// copy while the user has none, and written to the user data folder.
//
// Thread safety: plain functions; the files are the caller's.

#include <string>
#include <vector>

inline constexpr char kTimeServersFile[] = "TimeSrvrs.xml";

// The addresses of the children of the document element whose name is
// "Server" (compared without regard to case) and whose "Address" a valid
// server address (IsValidServerAddress), in file order. Empty for a missing
// or unreadable file.
std::vector<std::string> ReadTimeServers(const std::string& path);
// Reads from the user copy, else the shipped one.
std::vector<std::string> ReadTimeServers();

// Writes a new document with one Server per address, in order, without a
// declaration. False when it could not be written.
bool WriteTimeServers(const std::string& path, const std::vector<std::string>& servers);
bool WriteTimeServers(const std::vector<std::string>& servers);

// The server editor's list as the tool takes it: every text once (the first
// occurrence wins, compared exactly), without texts that are no server
// address (such as a new entry whose placeholder was never replaced).
std::vector<std::string> UniqueServerAddresses(const std::vector<std::string>& texts);
