// Huepad K ends with 0 on every path. Of its arguments it answers only
// --help and --version (and then starts nothing); others are ignored.
#include <cstdio>

#include "app/command_line.h"
#include "app/standard_descriptors.h"
#include "app/startup.h"

// Standard descriptors closed by whoever started the program are filled
// before any initialiser of the program's own runs (priority 101 comes before
// every default one), so not even a process-wide object can open a file in
// their place.
__attribute__((constructor(101))) static void FillClosedStandardDescriptors() {
    huepad::OpenMissingStandardDescriptors();
}

int main(int argc, char** argv) {
    if (const auto answered = huepad::AnswerCommandLine(argc, argv, stdout)) return *answered;
    return huepad::WinMain();
}
