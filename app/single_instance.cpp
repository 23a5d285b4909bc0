#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/diagnostics.h"

namespace huepad {

void BuildMutexName(char (&buffer)[64]) {
    std::snprintf(buffer, sizeof buffer, "%s%s%s", "HUEPAD0K", "S", "-7d41c2e8-5a3b-11d9-8e6f-0050c2a4b91d");
}

namespace {

constexpr char kRequest = 'A';
constexpr char kAnswer = 'k';
constexpr int kAnswerWaitMs = 500;
// A later copy sends its request at once; a peer that takes longer holds up
// the copies behind it, which wait kAnswerWaitMs each.
constexpr int kRequestWaitMs = 250;

std::string ToHex(size_t v) {
    char text[2 * sizeof v + 1];
    std::snprintf(text, sizeof text, "%zx", v);
    return text;
}

bool IsOwnDirectory(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// The listener's address: an abstract socket (nothing on disk to go stale),
// named after the lock file so separate runtime folders never meet.
sockaddr_un ListenAddress(const std::string& lock_path, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = SingleInstanceGuard::ListenName(lock_path);
    const size_t n = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// Asks the first copy to bring `window` to the front. Gives up quietly when
// nobody listens (the first copy is still starting, or its cell is stale).
void RequestFront(const std::string& lock_path, uint32_t window) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    socklen_t length = 0;
    const sockaddr_un address = ListenAddress(lock_path, length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        char message[1 + sizeof window];
        message[0] = kRequest;
        std::memcpy(message + 1, &window, sizeof window);
        if (send(fd, message, sizeof message, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof message)) {
            pollfd p{fd, POLLIN, 0};
            char answer = 0;
            if (poll(&p, 1, kAnswerWaitMs) > 0) (void)!recv(fd, &answer, 1, 0);
        }
    }
    close(fd);
}

// Reads a whole request from a peer into `message`. A peer that sends part
// of one and then nothing is given up on after kRequestWaitMs, so it keeps
// later copies waiting only that long; and the wait ends at once when
// `wake` says the listener is to stop. What has already arrived is always
// taken before the clock is looked at: on a loaded machine this thread may
// run only after the wait is over, and a request that came in time must
// still be heard.
bool ReadRequest(int fd, int wake, char (&message)[1 + sizeof(uint32_t)]) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(kRequestWaitMs);
    size_t got = 0;
    while (got < sizeof message) {
        const ssize_t n = recv(fd, message + got, sizeof message - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        // Once the wait is over, one last look that does not block: the
        // thread may have been kept from running since the read above.
        const auto left = std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(p, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && p[1].revents) return false;
        if (ready == 0 && left == 0) return false;
    }
    return true;
}

}  // namespace

std::string SingleInstanceGuard::ListenName(const std::string& lock_path) {
    return "huepad-k-" + std::to_string(getuid()) + "-" + ToHex(std::hash<std::string>{}(lock_path));
}

std::string SingleInstanceGuard::LockPath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = IsOwnDirectory(runtime) ? runtime : "/tmp";
    return dir + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

bool SingleInstanceGuard::TryAcquire(const char* name) {
    m_lockPath = LockPath(name);
    // O_NOFOLLOW and the owner check keep another user's planted file or link
    // in /tmp from standing in for ours.
    m_mutex = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_mutex < 0) {
        Log("SingleInstanceGuard::TryAcquire : open %s failed", m_lockPath.c_str());
        LogLastError();
        // Without a lock file there is no telling; run rather than refuse.
        return true;
    }
    struct stat st {};
    if (fstat(m_mutex, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        Log("SingleInstanceGuard::TryAcquire : %s is not ours", m_lockPath.c_str());
        close(m_mutex);
        m_mutex = -1;
        return true;
    }
    // The cell's bytes are given room on the disk before they are mapped: a
    // store through the mapping into a hole (a new or sparse file) that a
    // full file system has no room for kills the process with SIGBUS. Without
    // room there is no cell; the lock still holds.
    if (const int error = posix_fallocate(m_mutex, 0, sizeof(uint32_t)); error != 0) {
        errno = error;
        Log("SingleInstanceGuard::TryAcquire : no room for the shared cell in %s", m_lockPath.c_str());
        LogLastError();
    } else {
        void* cell = mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, m_mutex, 0);
        if (cell != MAP_FAILED) m_cell = static_cast<std::atomic<uint32_t>*>(cell);
    }

    if (flock(m_mutex, LOCK_EX | LOCK_NB) == 0) {
        // First copy. Whatever a crashed copy left in the cell is stale.
        if (m_cell) m_cell->store(0);
        return true;
    }
    const uint32_t window = m_cell ? m_cell->load() : 0;
    if (window != 0) RequestFront(m_lockPath, window);
    return false;
}

void SingleInstanceGuard::PublishMainWindow(uint32_t window, std::function<void(uint32_t)> on_request) {
    if (m_mutex < 0) return;
    StopListening();
    m_onRequest = std::move(on_request);
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    const sockaddr_un address = ListenAddress(m_lockPath, length);
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(m_listenFd, 4) != 0 || pipe2(m_wakeFd, O_CLOEXEC) != 0) {
        Log("SingleInstanceGuard::PublishMainWindow : cannot listen");
        LogLastError();
        StopListening();
    } else {
        m_listener = std::thread([this] { Listen(); });
    }
    // Published after the listener is up, so a copy that reads the handle
    // finds someone to ask.
    if (m_cell) m_cell->store(window);
}

void SingleInstanceGuard::Listen() {
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        char message[1 + sizeof(uint32_t)] = {};
        if (PeerIsSameUser(fd) && ReadRequest(fd, m_wakeFd[0], message) && message[0] == kRequest) {
            uint32_t window = 0;
            std::memcpy(&window, message + 1, sizeof window);
            if (m_onRequest) m_onRequest(window);
            (void)!send(fd, &kAnswer, 1, MSG_NOSIGNAL);
        }
        close(fd);
    }
}

void SingleInstanceGuard::StopListening() {
    if (m_listener.joinable()) {
        (void)!write(m_wakeFd[1], "x", 1);
        m_listener.join();
    }
    for (int* fd : {&m_listenFd, &m_wakeFd[0], &m_wakeFd[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

uint32_t SingleInstanceGuard::SharedMainWindow() const { return m_cell ? m_cell->load() : 0; }

SingleInstanceGuard::~SingleInstanceGuard() {
    StopListening();
    if (m_cell) munmap(m_cell, sizeof(uint32_t));
    // Closing the file gives up the lock; the file itself stays for the next copy.
    if (m_mutex >= 0) close(m_mutex);
}

}  // namespace huepad
