#include "app/command_line.h"

#include <string_view>

#include "app/version.h"

namespace huepad {

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            std::fprintf(out,
                         "Usage: huepad-k [--help | --version]\n"
                         "\n"
                         "Huepad K, a colouring program for young children: pick a colour, click a\n"
                         "part of the picture and watch it fill, with music and sounds.\n"
                         "\n"
                         "Runs full screen. The pages are kept in $XDG_DATA_HOME/huepad-k\n"
                         "(~/.local/share/huepad-k), copied there on first start.\n"
                         "\n"
                         "  -h, --help     show this help and start nothing\n"
                         "      --version  show the version and start nothing\n");
            return 0;
        }
        if (arg == "--version") {
            std::fprintf(out, "Huepad K %s\n", kHuepadVersion);
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace huepad
