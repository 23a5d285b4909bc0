#pragma once
// The two questions a terminal may ask the program, answered without
// starting it: --help (what it is and how it is run) and --version. Any
// other argument is ignored, as the program takes none.
#include <cstdio>
#include <optional>

namespace huepad {

// The exit code when the arguments asked one of the two questions (the
// answer written to `out`), nothing when the program should start.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out);

}  // namespace huepad
