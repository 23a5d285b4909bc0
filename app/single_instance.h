#pragma once
// The single-instance guard: only one copy of the program runs per user. A
// later copy hands the first copy's window a request to come to the front and
// exits.
//
// The "mutex" is an exclusive flock on a lock file in $XDG_RUNTIME_DIR (or
// /tmp), keyed by name and user id. The kernel drops the lock when its holder
// dies, so a crashed copy never blocks the next start. The first four bytes
// of the same file, mapped shared once the file system has given them room
// (a full one gives none: then there is no cell, and the lock alone holds),
// are the cell `sharedMainWindow` that every copy sees: 0 until the first copy has its main window, then that window's
// handle. The first copy also listens on a UNIX socket (abstract name derived
// from the lock file's path); a later copy connects there to ask for the
// window to be restored, raised and enabled. Only peers of the same user id
// are heard.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace huepad {

// "HUEPAD0K" + "S" + "-7d41c2e8-5a3b-11d9-8e6f-0050c2a4b91d" in a 64-character buffer.
void BuildMutexName(char (&buffer)[64]);

class SingleInstanceGuard {
public:
    SingleInstanceGuard() = default;
    virtual ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when this is the first running copy. Otherwise, when the first
    // copy has published its window, asks it to come to the front (waiting at
    // most half a second for its answer) and returns false. The lock, once
    // taken, is held until destruction.
    bool TryAcquire(const char* name);

    // Called by the first copy once its main window exists: writes the handle
    // into the shared cell and starts hearing requests. `on_request` runs on
    // the guard's listener thread with the handle a later copy read from the
    // cell; it must hand the work to the UI thread (thread-safe post).
    void PublishMainWindow(uint32_t window, std::function<void(uint32_t window)> on_request);

    // Stops hearing later copies (before the window goes away). The cell
    // keeps the handle; a later copy that reads it finds nobody to ask.
    void WithdrawMainWindow() { StopListening(); }

    // The shared cell as seen now (0 when the guard holds no cell).
    uint32_t SharedMainWindow() const;

    // Where the lock file lives for `name` under the current environment.
    static std::string LockPath(const char* name);
    // The abstract socket name (without its leading 0 byte) the first copy
    // listens on for the lock file `lock_path`.
    static std::string ListenName(const std::string& lock_path);

private:
    void StopListening();
    void Listen();

    int m_mutex = -1;                         // the lock file, flock-ed while first copy
    std::atomic<uint32_t>* m_cell = nullptr;  // sharedMainWindow, mapped from the lock file
    std::string m_lockPath;
    int m_listenFd = -1;
    int m_wakeFd[2] = {-1, -1};  // writing to [1] ends the listener
    std::thread m_listener;
    std::function<void(uint32_t)> m_onRequest;
};

}  // namespace huepad
