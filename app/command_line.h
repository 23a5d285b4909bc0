#pragma once
// The program's command line. --help and --version are answered without
// starting anything; the other options override the settings files for this
// run. Anything else is a mistake: it is said on stderr with a hint, and the
// program ends with kExitUsage, starting nothing.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/exit_codes.h"
#include "settings/settings.h"

namespace huepad {

struct CommandLine {
    std::vector<std::pair<SettingKey, std::string>> overrides;
    std::optional<std::string> config_file;  // --config FILE: the user's file instead of the usual one
    bool no_system_config = false;
};

// Parses the arguments. Returns the exit code when the program should not
// start (the answer to --help or --version written to `out`, a mistake to
// `err`), nothing when it should, with `parsed` filled in.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                                    CommandLine& parsed);

}  // namespace huepad
