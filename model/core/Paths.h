#pragma once
// Where the program's files live.
//
// - Program folder: the executable's directory, '/'-separated, ending in '/';
//   shipped data is program folder + folder name + "/" + file name.
// - User data folder: $SKYVANE_DATA_HOME, else $XDG_DATA_HOME/Skyvane/, else
//   ~/.local/share/Skyvane/, ending in '/'.
// A user-data file is read from the user data folder, or from the program's
// "Data" folder while the user copy does not exist, and always written to the
// user data folder. Thread-safe.

#include <string>

std::string ProgramFolder();
std::string UserDataFolder();

// Tests and tools point the program folder elsewhere (empty restores the
// executable's directory).
void SetProgramFolder(const std::string& folder);

// program folder + folder + "/" + name
std::string ShippedFilePath(const std::string& folder, const std::string& name);
// The path to read a user-data file from.
std::string UserDataReadPath(const std::string& name);
// The path to write a user-data file to; creates the user data folder.
std::string UserDataWritePath(const std::string& name);

bool FileExists(const std::string& path);
// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
