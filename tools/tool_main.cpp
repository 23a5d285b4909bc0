#include <cstdio>
#include <vector>

#include "tools/tool_command.h"

namespace huepad::tool {
namespace {
std::vector<ToolCommand>& command_table() {
    static std::vector<ToolCommand> table;
    return table;
}

int print_usage() {
    std::fprintf(stderr, "usage: huepad-tool COMMAND ARGS...\n");
    for (const ToolCommand& c : command_table())
        std::fprintf(stderr, "  huepad-tool %.*s %.*s\n", int(c.name.size()), c.name.data(),
                     int(c.usage.size()), c.usage.data());
    return 2;
}
}  // namespace

ToolCommandRegistration::ToolCommandRegistration(ToolCommand command) {
    command_table().push_back(command);
}

}  // namespace huepad::tool

int main(int argc, char** argv) {
    using namespace huepad::tool;
    if (argc < 2) return print_usage();
    const std::string_view wanted = argv[1];
    for (const ToolCommand& c : command_table())
        if (c.name == wanted) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "huepad-tool: unknown command '%s'\n", argv[1]);
    return print_usage();
}
