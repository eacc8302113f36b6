#pragma once
// The program's command line: named switches and the document to open.
//
// A switch is an argument that begins with '-' (a leading '/' is a path on
// this system); its name is the rest, compared case-sensitively. A switch
// stores "TRUE" under its name and waits for a value: the next plain argument
// becomes that value. The first plain argument is also the document to open,
// even when a switch took it as its value. A switch given twice keeps the last
// value; unknown switches are kept and ignored. Plain value type; any thread.

#include <map>
#include <string>
#include <vector>

class CommandLineInfo {
public:
    static constexpr const char* kNoSplash = "nosplash";
    static constexpr const char* kRegServer = "regserver";
    static constexpr const char* kUnregServer = "unregserver";

    // The arguments after the program name.
    static CommandLineInfo Parse(const std::vector<std::string>& arguments);
    static CommandLineInfo Parse(int argc, char** argv);

    // One argument (without the leading '-' when it is a switch).
    void ParseParam(const std::string& parameter, bool isSwitch, bool isLast);

    bool HasSwitch(const std::string& name) const { return switches_.count(name) != 0; }
    // The value of a switch ("TRUE" when none followed), or empty.
    std::string SwitchValue(const std::string& name) const;
    // The document to open, or empty.
    const std::string& FileName() const { return fileName_; }

private:
    std::map<std::string, std::string> switches_;
    std::string pendingSwitch_;
    bool hasPendingSwitch_ = false;
    std::string fileName_;
};
