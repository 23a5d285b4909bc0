// The program's cost with music playing and nothing else happening: the
// audio stream (SDL; the dummy driver where there is no sound card), the
// built-in synthesizer, the sequencer's timer thread, driven through the
// manager as the program drives it. Prints the process CPU time as a share of
// one core, and each thread's. Usage: music_idle_cpu [SECONDS] [FILE.mid]
// (default: 20 s of a 16-track song).
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bench/music/dense_song.h"
#include "music/midi_manager.h"
#include "platform/audio/sdl_audio_stream.h"
#include "platform/midi/system_music.h"

namespace {

// CPU seconds per thread name from /proc.
std::map<std::string, double> thread_cpu() {
    // Keys are "name/tid", so threads that share a name stay apart; the name is taken between the
    // first '(' and the last ')', since a thread name may itself contain ')'.
    std::map<std::string, double> out;
    const long hz = sysconf(_SC_CLK_TCK);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        // An empty or unreadable stat line has no parentheses and is skipped.
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string name = line.substr(open + 1, close - open - 1) + "/" + entry.path().filename().string();
        // Skipping ") " starts the stream at field 3, which is why the loop counts from 3. Fields
        // 14 and 15 are user and system time in clock ticks, turned into seconds by dividing by
        // _SC_CLK_TCK.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::atof(field.c_str());
            if (i == 15) stime = std::atof(field.c_str());
        }
        out[name] = (utime + stime) / hz;
    }
    return out;
}

// User plus system time of the whole process in seconds, covering every thread including the audio
// callback and the timer thread.
double process_cpu() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    // The folder name carries the process id, so runs started at the same time do not share a
    // folder.
    const auto dir = std::filesystem::temp_directory_path() / ("huepad_idle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    if (argc > 2) {
        // A given file is copied under the name HPDK.mid, the same name the generated song gets
        // below.
        std::filesystem::copy_file(argv[2], dir / "HPDK.mid");
    } else {
        // The generated song is 30 s long, which covers the default 20 s measurement plus the 1 s
        // settle.
        huepad::music::testing::write_file((dir / "HPDK.mid").string(),
                                           huepad::music::bench::make_dense_song(30.0).bytes);
    }
    // The manager is started from this folder, with HPDK.mid beside it.
    std::filesystem::current_path(dir);

    huepad::audio::SdlAudioStream audio;
    std::printf("audio driver: %s, %d frames per block\n", audio.driver().empty() ? "(none)" : audio.driver().c_str(),
                audio.block_frames());
    {
        huepad::midi::SystemMusic music(audio.mixer(), audio.block_frames());
        std::printf("MIDI ports API: %s, %u ports; synthesizer ready: %d\n",
                    music.ports().api_name().empty() ? "(none)" : music.ports().api_name().c_str(),
                    music.ports().count(), music.synth().ready() ? 1 : 0);
        auto& manager = huepad::music::GetMidiManager();
        manager.ActivateApp(1, nullptr);
        manager.InitializeFileNames(huepad::music::kMusicFileNames, nullptr);
        manager.InitializedMIDI();
        // Startup work such as loading and opening the device falls in this second, so it stays
        // out of the measurement.
        std::this_thread::sleep_for(std::chrono::seconds(1));  // settle
        // Snapshots are taken on both sides of the window. A thread that starts inside the window
        // has no earlier entry and counts from zero (see below).
        const auto threads0 = thread_cpu();
        const double cpu0 = process_cpu();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = process_cpu() - cpu0;
        const auto threads1 = thread_cpu();
        // For example, 0.4 s of CPU over 20 s of wall time prints 2.00%.
        std::printf("music playing %.1f s: process CPU %.2f%% of one core\n", wall, 100.0 * cpu / wall);
        // Only threads still alive at the end are listed.
        for (const auto& [name, t] : threads1) {
            const auto before = threads0.find(name);
            const double used = t - (before == threads0.end() ? 0.0 : before->second);
            std::printf("  thread %-24s %6.2f%%\n", name.c_str(), 100.0 * used / wall);
        }
        std::printf("synth messages dropped: %llu\n", static_cast<unsigned long long>(music.synth().dropped_messages()));
        manager.StopMusic();
    }
    // The process leaves the folder before removing it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
