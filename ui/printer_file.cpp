/*
 * Makes sure the printer file exists and reads its first 32-bit word. A missing file is created
 * holding 0, and a non-regular or unopenable one gives 0.
 */
#include "ui/printer_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/diagnostics.h"
#include "util/regular_file.h"

namespace huepad {

int32_t EnsurePrinterFile(const char* name) {
    int fd = OpenRegularFile(name, O_RDWR);
    // EINVAL marks a path that is there but is not a regular file, so creation is tried only for
    // other failures; O_EXCL stops the create from touching a file that appears meanwhile.
    const bool made = fd < 0 && errno != EINVAL;
    if (made) fd = OpenRegularFile(name, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0) {
        if (errno == EINVAL)
            Log("OnStart : %s is not a regular file", name);
        else  // a folder in its place, a file that cannot be opened or made
            Log("OnStart : %s cannot be opened or made", name);
        return 0;
    }
    if (made) {
        const int32_t zero = 0;
        (void)!write(fd, &zero, sizeof zero);
    }
    int32_t word = 0;
    // A failed seek or a short read, such as a file under 4 bytes, yields 0.
    if (lseek(fd, 0, SEEK_SET) != 0 || read(fd, &word, sizeof word) != static_cast<ssize_t>(sizeof word)) word = 0;
    close(fd);
    return word;
}

}  // namespace huepad
