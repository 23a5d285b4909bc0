#pragma once
// Reading files that may be anything: missing, a folder, a FIFO without a
// writer (whose open would wait for good), a device, or far larger than any
// file of ours. Only a regular file is opened, and the open never waits.
#include <cstdint>
#include <string>
#include <vector>

namespace huepad {

// Opens `path` with `flags` (O_RDONLY, O_RDWR | O_CREAT, ...) without ever
// waiting, and only when it is a regular file; -1 otherwise, with errno
// EINVAL when something else is there. `size` (optional) gets the file's
// size. The descriptor is the caller's and is in blocking mode again.
int OpenRegularFile(const std::string& path, int flags, uint64_t* size = nullptr);

inline int OpenRegularFileForReading(const std::string& path, uint64_t* size = nullptr) {
    return OpenRegularFile(path, 0 /* O_RDONLY */, size);
}

enum class FileReadResult { Ok, Missing, CannotOpen, NotARegularFile, TooLarge, ReadFailed };

// Reads the whole of a regular file of at most `max_bytes` into `bytes`
// (left empty on every failure).
FileReadResult ReadRegularFile(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes);

// "missing", "not a regular file", ... for log lines.
const char* DescribeFileRead(FileReadResult result);

}  // namespace huepad
