// What the program answers on the terminal before it starts: --help and
// --version answer (and the program does not start), anything else is ignored.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/version.h"

namespace huepad {
namespace {

TEST(CommandLine, HelpAndVersionAnswerAndOtherArgumentsStartTheProgram) {
    struct Case {
        std::vector<const char*> argv;
        bool answered;
        const char* starts_with;
    };
    const std::string version = std::string("Huepad K ") + kHuepadVersion + "\n";
    const Case cases[] = {
        {{"huepad"}, false, ""},
        {{"huepad", "--help"}, true, "Usage: huepad-k [--help | --version]\n"},
        {{"huepad", "-h"}, true, "Usage: huepad-k"},
        {{"huepad", "--version"}, true, version.c_str()},
        {{"huepad", "page.hpk", "--version"}, true, version.c_str()},
        {{"huepad", "--fullscreen"}, false, ""},
        {{"huepad", "-v", "help"}, false, ""},
    };
    for (const Case& c : cases) {
        char buffer[2048] = {};
        std::FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
        ASSERT_NE(out, nullptr);
        const auto code = AnswerCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), out);
        std::fclose(out);
        const std::string said = buffer;
        const std::string what = c.argv.size() > 1 ? c.argv[1] : "(none)";
        EXPECT_EQ(code.value_or(-1), c.answered ? 0 : -1) << what;
        EXPECT_EQ(said.rfind(c.starts_with, 0), 0u) << what << " said: " << said;
        EXPECT_EQ(said.empty(), !c.answered) << what;
    }
}

}  // namespace
}  // namespace huepad
