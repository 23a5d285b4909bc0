// huepad-tool page-import, page-list, page-remove: a parent's own pictures
// as further pages in a page folder (the user's own unless --folder says).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "pages/page_counter.h"
#include "tools/import/page_import.h"
#include "tools/tool_command.h"

namespace huepad::tool {
namespace {

// $XDG_DATA_HOME/huepad-k/SaveK001, XDG_DATA_HOME defaulting to
// ~/.local/share: the folder the launcher runs the program in.
std::string user_page_folder() {
    // XDG_DATA_HOME counts only when it is an absolute path. Otherwise HOME is used, so
    // HOME=/home/u gives /home/u/.local/share/huepad-k/ followed by kPageFolder, and no usable
    // HOME gives an empty string.
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) return {};
        base = std::string(home) + "/.local/share";
    }
    return base + "/huepad-k/" + kPageFolder;
}

// The whole text must be a base-10 number within lo..hi. Overflow sets errno, and text such as
// "12x" leaves end short of the terminator, so both are refused.
bool parse_number(const char* text, int lo, int hi, int& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Takes "--folder DIR" out of the arguments wherever it stands.
bool take_folder(int& argc, char** args, std::string& folder) {
    // Only the first "--folder" is taken. Its pair is removed by shifting the later arguments two
    // places left, so {a, --folder, d, b} becomes {a, b} with argc 2. A trailing "--folder" with
    // no value fails.
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(args[i]) != "--folder") continue;
        if (i + 1 >= argc) return false;
        folder = args[i + 1];
        for (int j = i; j + 2 < argc; ++j) args[j] = args[j + 2];
        argc -= 2;
        return true;
    }
    // Without the flag, a folder already set by the caller is kept. Otherwise the user's folder is
    // used, and failure means no folder could be found.
    if (folder.empty()) folder = user_page_folder();
    return !folder.empty();
}

int run_page_import(int argc, char** args) {
    constexpr const char* kUsage =
        "usage: huepad-tool page-import PICTURE --title TEXT [--solution COLOURED] [--threshold N] [--folder DIR]\n";
    page_import::ImportRequest request;
    if (!take_folder(argc, args, request.folder)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    bool titled = false;
    // Each flag consumes the next argument as its value, and the first plain word is the picture.
    // A second plain word, an unknown flag or a flag with nothing after it is a usage error.
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = args[i];
        const bool has_value = i + 1 < argc;
        if (word == "--title" && has_value) {
            request.title = args[++i];
            titled = true;
        } else if (word == "--solution" && has_value) {
            request.solution = args[++i];
        } else if (word == "--threshold" && has_value) {
            if (!parse_number(args[++i], 1, 255, request.threshold)) {
                std::fprintf(stderr, "huepad-tool page-import: the threshold is a number from 1 to 255\n");
                return 2;
            }
        } else if (!word.starts_with("--") && request.picture.empty()) {
            request.picture = args[i];
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    // titled records that --title appeared, so an empty title text still counts as given.
    if (request.picture.empty() || !titled) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const page_import::ImportResult result = page_import::ImportPage(request);
    // A non-empty error means the import failed, and the message says no page was made.
    if (!result.error.empty()) {
        std::fprintf(stderr, "huepad-tool page-import: %s; no page was made\n", result.error.c_str());
        return 1;
    }
    std::printf("made page %d \"%s\" in %s: %d regions to colour, lines darker than %d\n", result.number,
                request.title.c_str(), request.folder.c_str(), result.regions, result.threshold);
    for (const std::string& f : result.files) std::printf("  %s\n", f.c_str());
    std::printf("it shows at the end of the ring of pages the next time the program starts\n");
    return 0;
}

// Page number -> the layer letters present, from a listing of the folder.
std::map<int, std::string> pages_in(const std::string& folder, bool& readable) {
    // Accepts only ten-character names: 'p', four digits, a layer letter out of a, b, c or t, then
    // ".hpk". "p0123a.hpk" adds 'a' to page 123; the number is built even from non-digits but is
    // dropped when digits is false.
    std::map<int, std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    // readable is reported separately so that an unreadable folder can be told apart from an empty
    // one; on failure errno is left as opendir set it for the caller's message.
    readable = dir != nullptr;
    if (!dir) return found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() != 10 || name[0] != 'p' || name.substr(6) != ".hpk") continue;
        int number = 0;
        bool digits = true;
        for (int i = 1; i <= 4; ++i) {
            digits = digits && name[static_cast<size_t>(i)] >= '0' && name[static_cast<size_t>(i)] <= '9';
            number = number * 10 + (name[static_cast<size_t>(i)] - '0');
        }
        const char layer = name[5];
        if (digits && (layer == 'a' || layer == 'b' || layer == 'c' || layer == 't')) found[number] += layer;
    }
    ::closedir(dir);
    return found;
}

int run_page_list(int argc, char** args) {
    std::string folder;
    if (!take_folder(argc, args, folder) || argc != 0) {
        std::fprintf(stderr, "usage: huepad-tool page-list [--folder DIR]\n");
        return 2;
    }
    bool readable = false;
    const std::map<int, std::string> pages = pages_in(folder, readable);
    if (!readable) {
        std::fprintf(stderr, "huepad-tool page-list: %s: cannot read the page folder (%s)\n", folder.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::printf("pages in %s:\n", folder.c_str());
    for (const auto& [number, layers] : pages) {
        bool table_page = false;
        // A page is listed if it is in the pageNumbers table or is numbered at or above
        // kFirstFurtherPageNumber; any other number is skipped.
        for (int n : pageNumbers) table_page = table_page || n == number;
        if (!table_page && number < kFirstFurtherPageNumber) continue;
        std::string missing;
        // Layers a, b and c are needed for a page to be shown, while t only marks the page as
        // titled.
        for (char layer : {'a', 'b', 'c'})
            if (layers.find(layer) == std::string::npos) missing += layer;
        std::printf("%5d  %s%s%s\n", number, table_page ? "one of the six" : "further page",
                    layers.find('t') != std::string::npos ? ", titled" : "",
                    missing.empty() ? "" : (", not shown: no " + missing + " file").c_str());
    }
    return 0;
}

int run_page_remove(int argc, char** args) {
    std::string folder;
    int number = 0;
    // N is range-checked up to kLastPageNumber before the further-page rule below is applied.
    if (!take_folder(argc, args, folder) || argc != 1 || !parse_number(args[0], 0, kLastPageNumber, number)) {
        std::fprintf(stderr, "usage: huepad-tool page-remove N [--folder DIR]\n");
        return 2;
    }
    if (number < kFirstFurtherPageNumber) {
        std::fprintf(stderr, "huepad-tool page-remove: only further pages (%d and up) can be removed\n",
                     kFirstFurtherPageNumber);
        return 1;
    }
    int removed = 0;
    // lstat removes a link itself rather than its target. Absent layers are skipped, and a
    // directory or a failed unlink stops the loop, leaving any earlier layers already removed.
    for (char layer : {'b', 'a', 'c', 't'}) {
        const std::string name = PageFileName(folder, number, layer);
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) || ::unlink(name.c_str()) != 0) {
            std::fprintf(stderr, "huepad-tool page-remove: %s: cannot remove\n", name.c_str());
            return 1;
        }
        ++removed;
    }
    // Zero removals means no layer file of that page existed, which is reported as an error.
    if (removed == 0) {
        std::fprintf(stderr, "huepad-tool page-remove: no page %d in %s\n", number, folder.c_str());
        return 1;
    }
    std::printf("removed page %d from %s\n", number, folder.c_str());
    return 0;
}

// Each registration adds a command name, its argument summary and its handler.
const ToolCommandRegistration import_reg{
    {"page-import", "PICTURE --title TEXT [--solution COLOURED] [--threshold N] [--folder DIR]", &run_page_import}};
const ToolCommandRegistration list_reg{{"page-list", "[--folder DIR]", &run_page_list}};
const ToolCommandRegistration remove_reg{{"page-remove", "N [--folder DIR]", &run_page_remove}};

}  // namespace
}  // namespace huepad::tool
