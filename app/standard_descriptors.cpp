#include "app/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace huepad {

int OpenMissingStandardDescriptors() {
    int opened = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Not close-on-exec: these are what a child would inherit as its own
        // standard descriptors.
        int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got < 0) got = open("/", O_RDONLY | O_DIRECTORY);
        if (got < 0) continue;
        // The lower numbers are taken by now, so open gives this one unless
        // something else took it meanwhile, which then keeps it.
        if (got != fd) {
            close(got);
            continue;
        }
        ++opened;
    }
    return opened;
}

}  // namespace huepad
