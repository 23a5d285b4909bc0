#pragma once
// huepad-tool subcommands. Each cmd_*.cpp registers its commands with a
// static ToolCommandRegistration; tool_main.cpp dispatches on argv[1].
#include <string_view>

namespace huepad::tool {

// args are the words after the subcommand name. Returns the exit code.
using ToolCommandFn = int (*)(int argc, char** args);

struct ToolCommand {
    std::string_view name;
    std::string_view usage;  // shown by `huepad-tool` with no arguments
    ToolCommandFn run;
};

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(ToolCommand command);
};

}  // namespace huepad::tool
