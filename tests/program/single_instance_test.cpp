// The single-instance guard across real processes: a lock that the kernel
// drops on death, a cell that every copy sees, and the request a later copy
// sends to the first copy's window.
#include "app/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace huepad {
namespace {

// Each test gets its own runtime folder, so tests running side by side (and a
// real copy of the program) never share a lock.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/huepad-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        BuildMutexName(m_name);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Runs TryAcquire in a child process and returns its answer (0 or 1).
    int AcquireInChild() {
        const pid_t pid = fork();
        if (pid == 0) {
            SingleInstanceGuard guard;
            _exit(guard.TryAcquire(m_name) ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_dir;
    char m_name[64];
};

TEST_F(SingleInstanceTest, NameIsTheThreePiecesJoined) {
    EXPECT_STREQ(m_name, "HUEPAD0KS-7d41c2e8-5a3b-11d9-8e6f-0050c2a4b91d");
}

TEST_F(SingleInstanceTest, LockLivesInTheRuntimeFolderKeyedByUser) {
    EXPECT_EQ(SingleInstanceGuard::LockPath(m_name), m_dir + "/" + m_name + "-" + std::to_string(getuid()) + ".lock");
    setenv("XDG_RUNTIME_DIR", "/nonexistent-folder", 1);
    EXPECT_EQ(SingleInstanceGuard::LockPath(m_name).rfind("/tmp/", 0), 0u);
}

TEST_F(SingleInstanceTest, SecondCopyIsRefusedWhileTheFirstRunsAndAcceptedAfter) {
    {
        SingleInstanceGuard first;
        ASSERT_TRUE(first.TryAcquire(m_name));
        EXPECT_EQ(AcquireInChild(), 0) << "another process while the first holds the lock";
        SingleInstanceGuard same_process;
        EXPECT_FALSE(same_process.TryAcquire(m_name)) << "a second guard in the same process";
    }
    EXPECT_EQ(AcquireInChild(), 1) << "after the first copy ended";
}

TEST_F(SingleInstanceTest, CrashedCopyDoesNotBlockTheNextStart) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        SingleInstanceGuard guard;
        const bool first = guard.TryAcquire(m_name);
        guard.PublishMainWindow(77, [](uint32_t) {});
        (void)!write(ready[1], first ? "1" : "0", 1);
        pause();  // killed below without any clean-up
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, '1');
    EXPECT_EQ(AcquireInChild(), 0) << "while the crashing copy still lives";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    SingleInstanceGuard next;
    EXPECT_TRUE(next.TryAcquire(m_name));
    EXPECT_EQ(next.SharedMainWindow(), 0u) << "the dead copy's window handle is cleared";
    close(ready[0]);
    close(ready[1]);
}

TEST_F(SingleInstanceTest, LaterCopyAsksTheFirstCopysWindowToComeToTheFront) {
    SingleInstanceGuard first;
    ASSERT_TRUE(first.TryAcquire(m_name));
    EXPECT_EQ(AcquireInChild(), 0) << "before the window exists the later copy just ends";

    std::promise<uint32_t> asked;
    first.PublishMainWindow(4242, [&asked](uint32_t window) { asked.set_value(window); });
    EXPECT_EQ(first.SharedMainWindow(), 4242u);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AcquireInChild(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    auto request = asked.get_future();
    ASSERT_EQ(request.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(request.get(), 4242u) << "the handle the later copy read from the shared cell";
}

// A peer that sends part of a request and then holds its connection open
// (a stalled or hostile program of the same user) must neither keep a later
// copy from being heard nor keep the first copy from stopping at its exit.
TEST_F(SingleInstanceTest, PeerHoldingHalfARequestBlocksNeitherLaterCopiesNorTheExit) {
    SingleInstanceGuard first;
    ASSERT_TRUE(first.TryAcquire(m_name));
    std::promise<uint32_t> asked;
    std::atomic<int> heard{0};
    first.PublishMainWindow(4242, [&](uint32_t window) {
        if (heard.fetch_add(1) == 0) asked.set_value(window);
    });

    const auto half_request = [this] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = SingleInstanceGuard::ListenName(SingleInstanceGuard::LockPath(m_name));
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
        EXPECT_EQ(send(fd, "A\x01", 2, MSG_NOSIGNAL), 2);
        return fd;
    };

    const int stalled = half_request();
    EXPECT_EQ(AcquireInChild(), 0);
    auto request = asked.get_future();
    ASSERT_EQ(request.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the later copy's request was heard after the stalled one";
    EXPECT_EQ(request.get(), 4242u);

    // Another stalled peer, whose two bytes the listener has already taken:
    // stopping must not wait for the rest (a hang here fails by the suite's timeout).
    const int second = half_request();
    for (int queued = 1; ioctl(second, SIOCOUTQ, &queued) == 0 && queued > 0;) usleep(1000);
    first.WithdrawMainWindow();
    EXPECT_EQ(heard.load(), 1) << "half a request is never taken for one";
    close(stalled);
    close(second);
}

TEST_F(SingleInstanceTest, ForeignFileInPlaceOfTheLockIsNotTrusted) {
    // A symbolic link where the lock file belongs is not followed.
    const std::string target = m_dir + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), SingleInstanceGuard::LockPath(m_name).c_str()), 0);
    SingleInstanceGuard guard;
    EXPECT_TRUE(guard.TryAcquire(m_name));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// A runtime folder with no room left (it is a small memory file system,
// and a full one is a real state): a lock file that is new, empty or one
// large hole has no room for the shared cell, and writing the cell through
// its mapping would kill the program with SIGBUS. The copy runs, holds the
// lock, and a later copy is still refused.
TEST_F(SingleInstanceTest, FullRuntimeFolderNeitherKillsTheProgramNorLosesTheLock) {
    struct Case {
        const char* name;
        off_t lock_size;  // -1: no lock file before the start
    };
    const Case cases[] = {{"no lock file yet", -1}, {"empty lock file", 0}, {"lock file of one 2 GB hole", 2l << 30}};
    for (const Case& c : cases) {
        const pid_t child = fork();
        if (child == 0) {
            // A mount of its own, seen by this child alone.
            if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
            if (mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0) _exit(77);
            const std::string lock = SingleInstanceGuard::LockPath(m_name);
            if (c.lock_size >= 0) {
                const int fd = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
                if (fd < 0 || ftruncate(fd, c.lock_size) != 0) _exit(3);
                close(fd);
            }
            const int filler = open((m_dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::vector<char> block(4096, 'x');
            while (write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
            SingleInstanceGuard first;
            if (!first.TryAcquire(m_name)) _exit(4);
            first.PublishMainWindow(99, [](uint32_t) {});
            SingleInstanceGuard later;
            if (later.TryAcquire(m_name)) _exit(5);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFSIGNALED(status)) << c.name << ": killed by signal " << WTERMSIG(status);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount of a small file system here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    }
}

}  // namespace
}  // namespace huepad
