// Fuzz target for the desktop's user-dirs.dirs: the input is the file in a
// configuration folder of its own and the program asks where the pictures
// folder is, as it does before saving a page as a PDF file. The answer must
// be a folder that exists (the home folder when the file names none).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/common/scratch_files.h"
#include "print/pdf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    static const std::filesystem::path home = [] {
        const std::filesystem::path h = fuzz::ScratchFolder() / "home";
        std::filesystem::create_directories(h / "Pictures");
        std::filesystem::create_directories(h / ".config");
        setenv("HOME", h.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (h / ".config").c_str(), 1);
        return h;
    }();
    fuzz::WriteWholeFile(home / ".config" / "user-dirs.dirs", data, size);
    const std::string folder = PicturesFolder();
    struct stat st {};
    if (folder.empty() || folder.front() != '/' || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) std::abort();
    return 0;
}
