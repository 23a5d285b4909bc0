#include "print/pdf_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "util/regular_file.h"

namespace huepad {

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell-style line
// XDG_PICTURES_DIR="$HOME/Pictures", either "$HOME/..." or an absolute path.
std::string PicturesFromUserDirs(const std::string& file, const std::string& home) {
    // The file is a few lines; a long one (or a FIFO, a folder) is not the
    // desktop's.
    constexpr uint64_t kMaxUserDirsBytes = 64 * 1024;
    std::vector<uint8_t> bytes;
    if (ReadRegularFile(file, kMaxUserDirsBytes, bytes) != FileReadResult::Ok) return {};
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::string found;
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"' || value.find('"', 1) == std::string::npos) continue;
        value = value.substr(1, value.find('"', 1) - 1);
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        found = value;
    }
    return found;
}

}  // namespace

std::string PicturesFolder() {
    const std::string home = HomeFolder();
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') {
        config = c;
    } else if (!home.empty()) {
        config = home + "/.config";
    }
    if (!config.empty()) {
        const std::string pictures = PicturesFromUserDirs(config + "/user-dirs.dirs", home);
        // A pictures folder equal to the home folder is the desktop's way of
        // saying "none": the home folder is where the file goes then anyway.
        if (IsFolder(pictures)) return pictures;
    }
    if (IsFolder(home)) return home;
    return ".";
}

std::string PdfFileStem(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M", &local) == 0) stamp[0] = '\0';
    return std::string("Huepad page ") + stamp;
}

std::string PlaceWithoutOverwriting(const std::string& temp_path, const std::string& folder, const std::string& stem) {
    // A thousand pages printed in the same minute is not a real use; the
    // bound keeps a folder that answers EEXIST to everything from looping.
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = folder + "/" + stem + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
        // A hard link never replaces an existing name; where the file system
        // has none, a rename that refuses to replace does the same.
        // Through a link's target: `temp_path` may be the /proc path of a
        // file that has no name yet.
        if (linkat(AT_FDCWD, temp_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            unlink(temp_path.c_str());
            return name;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV) return {};
        if (renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno == EEXIST) continue;
        return {};
    }
    errno = EEXIST;
    return {};
}

}  // namespace huepad
