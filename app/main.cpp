// Huepad K ends with 0 on every path. Of its arguments it answers only
// --help and --version (and then starts nothing); others are ignored.
#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    if (const auto answered = huepad::AnswerCommandLine(argc, argv, stdout)) return *answered;
    return huepad::WinMain();
}
