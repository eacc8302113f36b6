/*
 * Feeds the arguments in order through ParseParam, which remembers a switch still waiting for its
 * value from one call to the next.
 */
#include "app/application/CommandLineInfo.h"

CommandLineInfo CommandLineInfo::Parse(const std::vector<std::string>& arguments)
{
    CommandLineInfo info;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isSwitch = !argument.empty() && argument.front() == '-';
        info.ParseParam(isSwitch ? argument.substr(1) : argument, isSwitch, i + 1 == arguments.size());
    }
    return info;
}

CommandLineInfo CommandLineInfo::Parse(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return Parse(arguments);
}

void CommandLineInfo::ParseParam(const std::string& parameter, bool isSwitch, bool /*isLast*/)
{
    if (isSwitch) {
        switches_[parameter] = "TRUE";
        pendingSwitch_ = parameter;
        // A lone "-" gives a switch with an empty name, so this flag, not an empty pendingSwitch_,
        // tells that one is waiting.
        hasPendingSwitch_ = true;
        return;
    }
    if (hasPendingSwitch_) {
        switches_[pendingSwitch_] = parameter;
        hasPendingSwitch_ = false;
    }
    if (fileName_.empty())
        fileName_ = parameter;
}

// An unknown switch and one given an empty value both return an empty string; HasSwitch tells them
// apart.
std::string CommandLineInfo::SwitchValue(const std::string& name) const
{
    const auto it = switches_.find(name);
    return it == switches_.end() ? std::string() : it->second;
}
