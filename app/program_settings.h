#pragma once
// The settings of this run: the files the environment names and the command
// line, read once at start-up into CurrentSettings() (settings/settings.h).
#include "app/command_line.h"

namespace huepad {

// Reads the files (with --config and --no-system-config applied) and the
// command line's overrides into CurrentSettings(), its locks and the file
// changes are saved to. Each problem is one line on stderr and in the log.
void LoadProgramSettings(const CommandLine& command_line);

}  // namespace huepad
