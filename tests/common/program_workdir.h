#pragma once
// A working folder of its own for a whole-program run: a fresh folder under
// /tmp holding the six pristine pages, made the current directory, with the
// build's resources found and the page counter (one value for the process)
// back on page index 0. The test target defines HUEPAD_PRISTINE_DIR and
// HUEPAD_RESOURCE_DIR.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/page_counter.h"
#include "resources/catalogue.h"

namespace huepad::test {

// Removes every page beyond the six from a page folder (the second book
// that ships beside them), so a test of the ring of six sees only the six.
inline void KeepOnlyTheSixPages(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> further;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() >= 6 && name[0] == 'p' && std::atoi(name.substr(1, 4).c_str()) >= kFirstFurtherPageNumber)
            further.push_back(e.path());
    }
    for (const auto& path : further) std::filesystem::remove(path);
}

class ProgramWorkdir {
public:
    // Call from SetUp; a folder that cannot be made fails the test.
    void Enter(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::copy(std::filesystem::path(HUEPAD_PRISTINE_DIR) / "SaveK001", m_dir / "SaveK001",
                              std::filesystem::copy_options::recursive);
        KeepOnlyTheSixPages(m_dir / "SaveK001");
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
    }

    // Call from TearDown, once the program has ended: the old directory back,
    // the folder removed.
    void Leave() {
        if (m_dir.empty()) return;
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
        m_dir.clear();
    }

    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_oldDir;
};

}  // namespace huepad::test
