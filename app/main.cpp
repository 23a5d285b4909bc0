// Huepad K's entry. The command line is read first: --help, --version and
// a mistake end the program before anything starts. The exit codes are
// those of app/command_line.h.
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
    huepad::CommandLine command_line;
    if (const auto answered = huepad::ParseCommandLine(argc, argv, stdout, stderr, command_line)) return *answered;
    return huepad::WinMain(command_line);
}
