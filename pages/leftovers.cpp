/*
 * Picks out the temporaries a save leaves behind by their exact name pattern and deletes them from
 * one folder. The folder is opened once as a descriptor, and both the type check and the removal
 * go through that descriptor.
 */
#include "pages/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

#include "util/diagnostics.h"

namespace huepad {

bool IsPageTempFileName(const std::string& name) {
    constexpr std::string_view kTail = ".hpk.tmp";
    // 14 characters: "p", four digits, the layer letter and the 8-byte tail.
    constexpr size_t kLength = 1 + 4 + 1 + kTail.size();
    // "p" + 4 digits + letter + tail, and maybe "." + 6 letters or digits
    // (the name a save takes when the usual one is held by a folder).
    if (name.size() == kLength + 7) {
        if (name[kLength] != '.') return false;
        for (size_t i = kLength + 1; i < name.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
        return IsPageTempFileName(name.substr(0, kLength));
    }
    if (name.size() != kLength || name[0] != 'p') return false;
    for (size_t i = 1; i <= 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    if (name[5] != 'a' && name[5] != 'b' && name[5] != 'c') return false;
    return std::string_view(name).substr(6) == kTail;
}

int RemoveLeftoverPageTempFiles(const std::string& folder) {
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    DIR* dir = ::fdopendir(dir_fd);
    if (!dir) {
        ::close(dir_fd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsPageTempFileName(name)) continue;
        struct stat st {};
        // Without following links, so a matching symlink or folder is skipped.
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Only successful removals are counted; a failure is passed over silently.
        if (::unlinkat(dir_fd, name.c_str(), 0) == 0) {
            Log("RemoveLeftoverPageTempFiles : removed %s/%s", folder.c_str(), name.c_str());
            ++removed;
        }
    }
    ::closedir(dir);  // closes dir_fd too
    return removed;
}

}  // namespace huepad
