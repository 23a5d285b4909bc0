#pragma once
// Things that can stand where the program expects a file: a FIFO nobody
// writes to, a folder, a character device that never ends. Used by the
// tests of every reader of outside files, with a watchdog, since the fault
// they look for is a read that never returns.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace huepad::test {

enum class NonRegular { Fifo, Folder, EndlessDevice };

struct NonRegularCase {
    NonRegular kind;
    const char* name;
};
inline constexpr NonRegularCase kNonRegularFiles[] = {
    {NonRegular::Fifo, "FIFO without a writer"},
    {NonRegular::Folder, "folder"},
    {NonRegular::EndlessDevice, "link to /dev/zero"},
};

// Puts a thing of `kind` at `path` (which must not exist). False if the
// machine does not allow it.
inline bool make_non_regular(const std::string& path, NonRegular kind) {
    switch (kind) {
        case NonRegular::Fifo:
            return ::mkfifo(path.c_str(), 0644) == 0;
        case NonRegular::Folder:
            return std::filesystem::create_directory(path);
        case NonRegular::EndlessDevice:
            return ::symlink("/dev/zero", path.c_str()) == 0;
    }
    return false;
}

// Runs `work` and returns once it has; if it has not after `seconds`, the
// test process ends with a message (a hung read cannot be cancelled).
inline void finishes_within(double seconds, const char* what, const std::function<void()>& work) {
    auto task = std::make_shared<std::packaged_task<void()>>(work);
    std::future<void> done = task->get_future();
    std::thread runner([task] { (*task)(); });
    if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not return within %.0f s (blocked on a file?)\n", what, seconds);
        std::fflush(stderr);
        ::_exit(1);
    }
    runner.join();
    done.get();
}

}  // namespace huepad::test
