// The temporaries a killed save leaves beside the pages are removed at start;
// nothing else in the page folder is.
#include "pages/leftovers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "page_fixtures.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

// The only names removed are p, four digits, a layer letter a, b or c (d is kept), then .hpk.tmp,
// optionally followed by a dot and six letters or digits, and only when the entry is a regular
// file. The function returns how many it removed: four of these entries.
TEST(Leftovers, OnlyOurOwnTemporariesOfRegularFilesGo) {
    struct Entry {
        const char* name;
        enum { File, Folder, Fifo, Link } kind;
        bool removed;
    };
    const Entry entries[] = {
        {"p0006b.hpk.tmp", Entry::File, true},   {"p0049a.hpk.tmp", Entry::File, true},
        {"p0000c.hpk.tmp", Entry::File, true},   {"p0006b.hpk", Entry::File, false},  // the page itself
        {"p0006d.hpk.tmp", Entry::File, false},                                       // no such layer
        {"p006b.hpk.tmp", Entry::File, false},                                        // three digits
        {"p00061b.hpk.tmp", Entry::File, false},                                      // five digits
        {"P0006b.hpk.tmp", Entry::File, false},                                       // capital
        {"p0006b.hpk.tmp~", Entry::File, false}, {"xp0006b.hpk.tmp", Entry::File, false},
        {"notes.tmp", Entry::File, false},       {"p0011b.hpk.tmp", Entry::Folder, false},  // not a file
        {"p0014b.hpk.tmp", Entry::Fifo, false},  {"p0022b.hpk.tmp", Entry::Link, false},    // a link, even to a file
        {"p0011b.hpk.tmp.Ab12Yz", Entry::File, true},                                 // the name beside a folder
        {"p0011b.hpk.tmp.Ab12Y", Entry::File, false},  {"p0011b.hpk.tmp.Ab-2Yz", Entry::File, false},
        {"p0011b.hpk.tmpXAb12Yz", Entry::File, false},
    };
    test::TempDir dir;
    fs::create_directory("SaveK001");
    // The link target sits outside the page folder and must survive, so a link with a matching
    // name is never followed to delete what it points at.
    test::write_file("outside.txt", {1, 2, 3});
    for (const Entry& e : entries) {
        const std::string path = std::string("SaveK001/") + e.name;
        switch (e.kind) {
            case Entry::File:
                test::write_file(path, {1, 2, 3});
                break;
            case Entry::Folder:
                fs::create_directory(path);
                break;
            case Entry::Fifo:
                // A FIFO carrying a matching name must be left where it is, like the folder.
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
                break;
            case Entry::Link:
                fs::create_symlink("../outside.txt", path);
                break;
        }
    }
    test::LogOn log;
    // Exactly the four entries marked removed count toward the result.
    EXPECT_EQ(RemoveLeftoverPageTempFiles("SaveK001"), 4);
    for (const Entry& e : entries)
        EXPECT_EQ(fs::exists(fs::symlink_status(std::string("SaveK001/") + e.name)), !e.removed) << e.name;
    EXPECT_TRUE(fs::exists("outside.txt"));
    // Each removal is logged with its folder and file name.
    EXPECT_NE(test::read_text("log.txt").find("RemoveLeftoverPageTempFiles : removed SaveK001/p0006b.hpk.tmp"),
              std::string::npos);
    // A missing folder counts as nothing removed rather than as a failure.
    EXPECT_EQ(RemoveLeftoverPageTempFiles("no-such-folder"), 0);
}

}  // namespace
}  // namespace huepad
