/*
 * Splits a flag string into tokens, tests them against the remote debugging names, and either
 * rebuilds the string from the rest or closes up an argument array in place. Both removers rely on
 * IsRemoteDebuggingSwitch, so the environment and the command line are held to the same names. No
 * state is kept between calls.
 */
#include "views/graphics/webmap/WebEngineSwitches.h"

#include <cctype>

namespace webengine_switches {

std::vector<std::string> SplitFlags(std::string_view flags)
{
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false, inToken = false;
    for (const char c : flags) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a token even if nothing follows, so a bare pair of quotes gives an
            // empty token. Quotes inside a word just vanish: a"b c"d is the one token ab cd.
            inToken = true;
        } else if (c == ' ' && !quoted) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += c;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

bool IsRemoteDebuggingSwitch(std::string_view token)
{
    if (token.empty() || token.front() != '-')
        return false;
    token.remove_prefix(token.size() > 1 && token[1] == '-' ? 2 : 1);
    // With the dashes gone, the value is cut off too: --Remote-Debugging-Port=9222 is compared as
    // remote-debugging-port.
    std::string name(token.substr(0, token.find('=')));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.starts_with("remote-debugging") || name == "remote-allow-origins" ||
           name == "auto-open-devtools-for-tabs";
}

std::string WithoutRemoteDebugging(std::string_view flags, std::vector<std::string>* refused)
{
    std::string kept;
    for (const std::string& token : SplitFlags(flags)) {
        if (IsRemoteDebuggingSwitch(token)) {
            if (refused)
                refused->push_back(token);
            continue;
        }
        if (!kept.empty())
            kept += ' ';
        // An empty token or one with a blank gets quotes again, or the next split would lose it or
        // break it up.
        kept += token.find(' ') == std::string::npos && !token.empty() ? token : '"' + token + '"';
    }
    return kept;
}

void TakeRemoteDebuggingOutOfArguments(int& argc, char** argv, std::vector<std::string>* refused)
{
    // The program's name in argv[0] is kept untested.
    int kept = argc > 0 ? 1 : 0;
    for (int i = kept; i < argc; ++i) {
        if (IsRemoteDebuggingSwitch(argv[i])) {
            if (refused)
                refused->push_back(argv[i]);
            continue;
        }
        argv[kept++] = argv[i];
    }
    // A slot is free for the closing null only if something was removed.
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
}

} // namespace webengine_switches
