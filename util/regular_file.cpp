/*
 * Opens and reads files only when they are regular files. OpenRegularFile opens without blocking,
 * checks the opened descriptor with fstat, and then returns it to blocking mode. ReadRegularFile
 * builds on it to read a whole file up to a size cap. It maps each failure to a FileReadResult,
 * which DescribeFileRead turns into text for log lines.
 */
#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace huepad {

static_assert(O_RDONLY == 0);

int OpenRegularFile(const std::string& path, int flags, uint64_t* size) {
    // O_NONBLOCK stops the open from waiting on a FIFO that has no writer, and the check below
    // then rejects the FIFO.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    // Checking the opened descriptor, rather than the path beforehand, leaves no gap in which a
    // different file could take the path's place.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

FileReadResult ReadRegularFile(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint64_t size = 0;
    const int fd = OpenRegularFileForReading(path, &size);
    if (fd < 0) {
        if (errno == EINVAL) return FileReadResult::NotARegularFile;
        return errno == ENOENT || errno == ENOTDIR ? FileReadResult::Missing : FileReadResult::CannotOpen;
    }
    if (size > max_bytes) {
        ::close(fd);
        return FileReadResult::TooLarge;
    }
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 means end of file, so a file shorter than its stated size stops here and
        // fails below.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    // One byte more than the size said means the file grew while read: what
    // was read is not the file any more.
    uint8_t extra = 0;
    const bool grew = done == bytes.size() && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (done != bytes.size() || grew) {
        bytes.clear();
        return FileReadResult::ReadFailed;
    }
    return FileReadResult::Ok;
}

const char* DescribeFileRead(FileReadResult result) {
    switch (result) {
        case FileReadResult::Ok: return "read";
        case FileReadResult::Missing: return "missing";
        case FileReadResult::CannotOpen: return "cannot be opened";
        case FileReadResult::NotARegularFile: return "not a regular file";
        case FileReadResult::TooLarge: return "too large";
        case FileReadResult::ReadFailed: return "cannot be read";
    }
    return "cannot be read";
}

}  // namespace huepad
