// Command-line switches and the document argument.

#include "app/application/CommandLineInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row is parsed on its own. A switch takes the next argument as its value unless that one
// starts with '-', and then reads TRUE. In the row -a -b v w.skv, a gets TRUE, b gets v, and v is
// also the document, being the first argument without a dash; w.skv is passed over. A repeated
// switch keeps its last value, and names are case-sensitive.
TEST(CommandLine, SwitchesValuesAndTheDocument)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> switches; // name, value
        std::vector<std::string> absent;
        std::string file;
    } cases[] = {
        {{}, {}, {"nosplash"}, ""},
        {{"doc.skv"}, {}, {"nosplash"}, "doc.skv"},
        {{"-nosplash"}, {{"nosplash", "TRUE"}}, {}, ""},
        // The path becomes the switch's value and still the document.
        {{"-nosplash", "doc.skv"}, {{"nosplash", "doc.skv"}}, {}, "doc.skv"},
        {{"-NOSPLASH"}, {{"NOSPLASH", "TRUE"}}, {"nosplash"}, ""},
        // A leading '/' is a path here, not a switch.
        {{"/home/user/work.skv"}, {}, {"home/user/work.skv"}, "/home/user/work.skv"},
        {{"-regserver"}, {{"regserver", "TRUE"}}, {"unregserver"}, ""},
        {{"a.skv", "-x", "1", "-x", "2"}, {{"x", "2"}}, {}, "a.skv"},
        {{"-a", "-b", "v", "w.skv"}, {{"a", "TRUE"}, {"b", "v"}}, {}, "v"},
        {{"-unknown", "-nosplash"}, {{"unknown", "TRUE"}, {"nosplash", "TRUE"}}, {}, ""},
        {{"-"}, {{"", "TRUE"}}, {}, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        // Brackets keep the argument boundaries visible in a failure message, as in [-x][1].
        for (const std::string& a : c.args)
            label += "[" + a + "]";
        const CommandLineInfo info = CommandLineInfo::Parse(c.args);
        for (const auto& [name, value] : c.switches) {
            EXPECT_TRUE(info.HasSwitch(name)) << label << " switch " << name;
            EXPECT_EQ(info.SwitchValue(name), value) << label << " switch " << name;
        }
        for (const std::string& name : c.absent)
            EXPECT_FALSE(info.HasSwitch(name)) << label << " switch " << name;
        EXPECT_EQ(info.FileName(), c.file) << label;
    }
}

TEST(CommandLine, ReadsArgvAfterTheProgramName)
{
    // Arrays rather than literals, because argv holds pointers to non-const char.
    char program[] = "skyvane";
    char flag[] = "-nosplash";
    char path[] = "x.skv";
    char* argv[] = {program, flag, path, nullptr};
    const CommandLineInfo info = CommandLineInfo::Parse(3, argv);
    EXPECT_TRUE(info.HasSwitch("nosplash"));
    // Were argv[0] parsed too, "skyvane" would be the first argument without a dash and so the
    // document.
    EXPECT_EQ(info.FileName(), "x.skv");
    EXPECT_FALSE(info.HasSwitch("skyvane"));
}

} // namespace
