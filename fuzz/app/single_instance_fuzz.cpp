// Fuzz target for what one copy of the program reads from another: the lock
// file's shared cell and the request a later copy sends the first. The first
// input byte picks which; the rest is what the other side wrote.
//   0  the lock file as a crashed copy left it: the next first copy must
//      take the lock and start with an empty cell, and a later copy must
//      reach it with the window it published;
//   1  the cell as a running first copy wrote it: a later copy that reads it
//      must give up and hand the first copy that very value;
//   2  bytes sent to the first copy's listener, the connection held open:
//      only a whole request is heard (and answered), and the first copy can
//      still stop listening, whatever the peer does (a hang is a find).
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "fuzz/common/scratch_files.h"

namespace {

constexpr const char* kName = "huepad-fuzz";
constexpr uint32_t kWindow = 0x2A00017u;

struct Heard {
    std::atomic<int> count{0};
    std::atomic<uint32_t> window{0};
    std::function<void(uint32_t)> callback() {
        return [this](uint32_t w) {
            window.store(w);
            count.fetch_add(1);
        };
    }
};

// A later copy waits only so long for the first copy's answer and then ends
// anyway; the first copy still hears the request, later on a loaded machine.
bool HeardOnce(const Heard& heard) {
    for (int i = 0; i < 5000 && heard.count.load() == 0; ++i) usleep(1000);
    return heard.count.load() == 1;
}

uint32_t Word(const uint8_t* p) {
    uint32_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A peer that is not a copy of the program: a raw connection to the first
// copy's listener (the abstract name the guard derives from its lock file).
int ConnectRaw(const std::string& lock_path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = huepad::SingleInstanceGuard::ListenName(lock_path);
    if (name.size() >= sizeof address.sun_path) std::abort();
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) std::abort();
    return fd;
}

void CellFromDeadCopy(const std::string& lock, const uint8_t* data, size_t size) {
    huepad::fuzz::WriteWholeFile(lock, data, size);
    huepad::SingleInstanceGuard first;
    if (!first.TryAcquire(kName) || first.SharedMainWindow() != 0) std::abort();
    {
        huepad::SingleInstanceGuard early;  // before the window exists: nobody to ask
        if (early.TryAcquire(kName)) std::abort();
    }
    Heard heard;
    first.PublishMainWindow(kWindow, heard.callback());
    huepad::SingleInstanceGuard later;
    if (later.TryAcquire(kName) || !HeardOnce(heard) || heard.window.load() != kWindow) std::abort();
}

void CellFromLiveCopy(const std::string& lock, const uint8_t* data, size_t size) {
    if (size < 4) return;
    huepad::SingleInstanceGuard first;
    if (!first.TryAcquire(kName)) std::abort();
    Heard heard;
    first.PublishMainWindow(kWindow, heard.callback());
    const int fd = open(lock.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || pwrite(fd, data, 4, 0) != 4) std::abort();
    close(fd);
    const uint32_t cell = Word(data);
    huepad::SingleInstanceGuard later;
    if (later.TryAcquire(kName)) std::abort();
    if (cell == 0 ? heard.count.load() != 0 : !HeardOnce(heard) || heard.window.load() != cell) std::abort();
}

void RequestBytes(const std::string& lock, const uint8_t* data, size_t size) {
    huepad::SingleInstanceGuard first;
    if (!first.TryAcquire(kName)) std::abort();
    Heard heard;
    first.PublishMainWindow(kWindow, heard.callback());
    const int fd = ConnectRaw(lock);
    if (size > 0 && send(fd, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) std::abort();
    const bool whole = size >= 5 && data[0] == 'A';
    if (whole) {
        // libFuzzer's own timer signal may cut the wait short: wait again.
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        do ready = poll(&p, 1, 5000);
        while (ready < 0 && errno == EINTR);
        char answer = 0;
        if (ready != 1 || recv(fd, &answer, 1, 0) != 1 || answer != 'k') std::abort();
        if (heard.count.load() != 1 || heard.window.load() != Word(data + 1)) std::abort();
    }
    // The peer still holds its end open. Once the listener has taken what
    // was sent (nothing left queued on the peer's side), stopping it must
    // not wait for the rest of a request that will never come.
    for (int i = 0; i < 2000; ++i) {
        int queued = 0;
        if (ioctl(fd, SIOCOUTQ, &queued) != 0 || queued == 0) break;
        if (i < 100)
            sched_yield();
        else
            usleep(1000);
    }
    first.WithdrawMainWindow();
    if (heard.count.load() != (whole ? 1 : 0)) std::abort();
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string lock = [] {
        const std::filesystem::path run = huepad::fuzz::ScratchFolder() / "run";
        std::filesystem::create_directories(run);
        chmod(run.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        return huepad::SingleInstanceGuard::LockPath(kName);
    }();
    if (size < 1) return 0;
    switch (data[0] % 3) {
        case 0:
            CellFromDeadCopy(lock, data + 1, size - 1);
            break;
        case 1:
            CellFromLiveCopy(lock, data + 1, size - 1);
            break;
        default:
            RequestBytes(lock, data + 1, size - 1);
            break;
    }
    return 0;
}
