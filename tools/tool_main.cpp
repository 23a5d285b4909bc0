/*
 * Keeps a table of subcommands that each registration object adds to, and dispatches on the first
 * argument to the entry whose name matches it exactly. --help, -h and --version are answered
 * before the table is searched. Any other unmatched word prints an error and the usage list.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "tools/tool_command.h"

namespace huepad::tool {
namespace {
// A function-local static is built on its first call, so registrations made by static objects in
// other files can add to it whatever order those files are initialised in.
std::vector<ToolCommand>& command_table() {
    static std::vector<ToolCommand> table;
    return table;
}

// The list of commands: on stderr with exit code 2 after a wrong call, on
// stdout with 0 when asked for with --help.
int print_usage(std::FILE* out = stderr, int code = 2) {
    std::fprintf(out, "usage: huepad-tool COMMAND ARGS...\n");
    // Commands are listed in the order they registered.
    for (const ToolCommand& c : command_table())
        std::fprintf(out, "  huepad-tool %.*s %.*s\n", int(c.name.size()), c.name.data(), int(c.usage.size()),
                     c.usage.data());
    std::fprintf(out, "  huepad-tool --help | --version\n");
    return code;
}
}  // namespace

ToolCommandRegistration::ToolCommandRegistration(ToolCommand command) { command_table().push_back(command); }

}  // namespace huepad::tool

int main(int argc, char** argv) {
    using namespace huepad::tool;
    // With no command at all, the usage list goes to stderr and the exit code is 2.
    if (argc < 2) return print_usage();
    const std::string_view wanted = argv[1];
    if (wanted == "--help" || wanted == "-h") return print_usage(stdout, 0);
    if (wanted == "--version") {
        std::printf("huepad-tool (Huepad K) %s\n", huepad::kHuepadVersion);
        return 0;
    }
    // The command sees argc - 2 words starting at argv + 2, so args[0] is the first word after its
    // name.
    for (const ToolCommand& c : command_table())
        if (c.name == wanted) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "huepad-tool: unknown command '%s'\n", argv[1]);
    return print_usage();
}
