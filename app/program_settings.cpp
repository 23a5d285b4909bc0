/*
 * Builds the settings sources from the environment, applies the command line to them, loads them
 * once and stores the settings, their locks and the user's file in the process-wide state.
 */
#include "app/program_settings.h"

#include <cstdio>
#include <cstdlib>

#include "util/diagnostics.h"

namespace huepad {

void LoadProgramSettings(const CommandLine& command_line) {
    SettingsSources sources =
        SettingsSourcesFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
    if (command_line.no_system_config) sources.system_files.clear();
    if (command_line.config_file) sources.user_file = *command_line.config_file;
    // Assigned, not appended: this replaces whatever overrides the sources held.
    sources.overrides = command_line.overrides;
    const LoadedSettings loaded = LoadSettings(sources);
    for (const std::string& problem : loaded.problems) {
        std::fprintf(stderr, "huepad-k: %s\n", problem.c_str());
        Log("Settings : %s", problem.c_str());
    }
    CurrentSettings() = loaded.settings;
    CurrentSettingLocks() = loaded.locks;
    CurrentSettingsFile() = sources.user_file;
}

}  // namespace huepad
