// Closed standard descriptors are filled before the program opens anything,
// so its own files never take their numbers.
#include "app/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace huepad {
namespace {

// Runs `child` in a fork with the descriptors of `closed` (a bit for each of
// 0, 1, 2) closed; the child's exit code says what it found.
int RunWithClosed(unsigned closed, int (*child)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if (closed & (1u << fd)) close(fd);
        _exit(child());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

bool IsDevNull(int fd, int access) {
    struct stat shown {
    }, null{};
    if (fstat(fd, &shown) != 0 || stat("/dev/null", &null) != 0) return false;
    return S_ISCHR(shown.st_mode) && shown.st_rdev == null.st_rdev && (fcntl(fd, F_GETFL) & O_ACCMODE) == access;
}

// 0: every standard descriptor open on what it should be, and a file
// opened afterwards lands above them. Otherwise which check failed.
int FillThenOpen() {
    const int opened = OpenMissingStandardDescriptors();
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1) return 10 + fd;
    const int file = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (file <= 2) return 20;
    return 30 + opened;  // how many it opened, for the caller
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndOpenOnesAreLeftAlone) {
    struct Case {
        const char* name;
        unsigned closed;
        int opened;
    };
    const Case cases[] = {
        {"none closed", 0, 0},  {"error closed", 4, 1},           {"output and error closed", 6, 2},
        {"input closed", 1, 1}, {"input and error closed", 5, 2}, {"all three closed", 7, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(RunWithClosed(c.closed, &FillThenOpen), 30 + c.opened) << c.name;
}

int ErrorIsDevNullForWriting() {
    OpenMissingStandardDescriptors();
    return IsDevNull(0, O_RDONLY) && IsDevNull(1, O_WRONLY) && IsDevNull(2, O_WRONLY) ? 0 : 1;
}

TEST(StandardDescriptors, InputReadsAndOutputWritesDevNull) {
    EXPECT_EQ(RunWithClosed(7, &ErrorIsDevNullForWriting), 0);
}

// Output that was open stays where it was: a pipe given as stdout is not
// replaced.
int OutputPipeKept() {
    struct stat before {};
    if (fstat(1, &before) != 0) return 1;
    OpenMissingStandardDescriptors();
    struct stat after {};
    if (fstat(1, &after) != 0) return 2;
    if (before.st_ino != after.st_ino || !S_ISFIFO(after.st_mode)) return 3;
    return IsDevNull(2, O_WRONLY) ? 0 : 4;
}

TEST(StandardDescriptors, AnOpenDescriptorIsNotReplaced) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        close(2);
        _exit(OutputPipeKept());
    }
    close(fds[0]);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace huepad
