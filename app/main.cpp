// Huepad K's entry. The command line is read first: --help, --version and
// a mistake end the program before anything starts. The exit codes are
// those of app/command_line.h.
#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    huepad::CommandLine command_line;
    if (const auto answered = huepad::ParseCommandLine(argc, argv, stdout, stderr, command_line)) return *answered;
    return huepad::WinMain(command_line);
}
