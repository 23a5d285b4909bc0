/*
 * Tests that build a dialog template for each dialog kind and read it back into pixel sizes. The
 * helpers decode little-endian words and UTF-16 strings from the built block, so the tests can
 * check the byte image field by field. Further tests cover other base units, kinds or units that
 * cannot be built, and reading images that are cut short, altered byte by byte, or hand-made with
 * ordinals, a font and creation data. A fixture swaps the message box handler, so the last tests
 * can check what RunTemplateDialog shows, returns and logs around the callback it is given.
 */
#include "dialogs/dialog_template.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/diagnostics.h"

namespace huepad {
namespace {

// Reads a little-endian 16-bit word; block.at throws on an offset past the block instead of
// reading beyond it.
uint16_t u16_at(const DialogTemplate& t, size_t at) {
    return static_cast<uint16_t>(t.block.at(at) | (t.block.at(at + 1) << 8));
}
// The low word comes first: bytes 00 00 00 80 give 0x80000000.
uint32_t u32_at(const DialogTemplate& t, size_t at) { return u16_at(t, at) | (uint32_t{u16_at(t, at + 2)} << 16); }
// Collects UTF-16 units up to the terminating zero, which itself is not included.
std::u16string wide_at(const DialogTemplate& t, size_t at) {
    std::u16string s;
    for (uint16_t c; (c = u16_at(t, at)) != 0; at += 2) s.push_back(static_cast<char16_t>(c));
    return s;
}

// The template holds dialog units. Read back at the default base of 8 x 16, x and width become
// units x 8 / 4 and y and height units x 16 / 8: an item at 57, 148 of 64 x 25 becomes 114, 296 of
// 128 x 50 pixels.
struct ItemExpect {
    uint16_t id;
    int16_t x, y, cx, cy;  // dialog units in the template
    int px, py, pw, ph;    // pixels after reading it back at 8 x 16
};
// The size is the 24-byte header plus 42 bytes for each item, with each item starting on a 4-byte
// boundary: one item gives 66, two give 24 + 42 = 66, rounded up to 68, plus 42 = 110.
struct KindCase {
    int kind;
    const char* name;
    int16_t cx, cy;
    int width, height;  // pixels
    size_t size;        // bytes written
    std::vector<ItemExpect> items;
};
const KindCase kind_cases[] = {
    {DialogAbout, "about", 180, 180, 360, 360, 66, {{1, 57, 148, 64, 25, 114, 296, 128, 50}}},
    {DialogSolutionAsk,
     "solution question",
     156,
     145,
     312,
     290,
     110,
     {{6, 10, 113, 64, 25, 20, 226, 128, 50}, {7, 82, 113, 64, 25, 164, 226, 128, 50}}},
    {DialogSolution, "solution", 156, 145, 312, 290, 66, {{1, 45, 113, 64, 25, 90, 226, 128, 50}}},
    {DialogEnding, "ending", 512, 384, 1024, 768, 66, {{1, 225, 348, 62, 26, 450, 696, 124, 52}}},
};

TEST(DialogTemplate, ByteImageOfEachKind) {
    for (const KindCase& c : kind_cases) {
        const std::optional<DialogTemplate> t = BuildDialogTemplate(c.kind);
        ASSERT_TRUE(t) << c.name;
        // The block has a fixed size whatever the kind; only its first `size` bytes are the
        // template.
        ASSERT_EQ(t->block.size(), 4096u) << c.name;
        EXPECT_EQ(t->size, c.size) << c.name;

        // Header: style, extended style, count, x, y, cx, cy, then three empty strings.
        EXPECT_EQ(u32_at(*t, 0), 0x80000000u) << c.name;
        // The header bytes follow: the extended style, then at 8 the item count, at 10 to 16 x, y,
        // cx and cy, and at 18 to 22 the empty menu, class and title.
        EXPECT_EQ(u32_at(*t, 4), 0u) << c.name;
        // The count must match the expected buttons, so a missing or extra item shows up here
        // before the item loop.
        EXPECT_EQ(u16_at(*t, 8), c.items.size()) << c.name;
        EXPECT_EQ(u16_at(*t, 10), 0) << c.name;
        EXPECT_EQ(u16_at(*t, 12), 0) << c.name;
        EXPECT_EQ(u16_at(*t, 14), c.cx) << c.name;
        EXPECT_EQ(u16_at(*t, 16), c.cy) << c.name;
        // Each of the three empty strings is a single zero word, which is why items can start at
        // 24.
        for (size_t at : {18u, 20u, 22u}) EXPECT_EQ(u16_at(*t, at), 0) << c.name << " string at " << at;

        // Items at 24 and then at the next 4-byte boundary after each.
        size_t at = 24;
        // Where each item began, kept for the two-button kind to check the second start.
        std::vector<size_t> starts;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const ItemExpect& e = c.items[i];
            const std::string where = std::string(c.name) + " item " + std::to_string(i);
            ASSERT_EQ(at % 4, 0u) << where;
            starts.push_back(at);
            // The usual style bits for a visible, owner-drawn child button, the same for every
            // button of every kind.
            EXPECT_EQ(u32_at(*t, at), 0x5000000Bu) << where;
            EXPECT_EQ(u32_at(*t, at + 4), 0u) << where;
            EXPECT_EQ(static_cast<int16_t>(u16_at(*t, at + 8)), e.x) << where;
            EXPECT_EQ(static_cast<int16_t>(u16_at(*t, at + 10)), e.y) << where;
            EXPECT_EQ(static_cast<int16_t>(u16_at(*t, at + 12)), e.cx) << where;
            EXPECT_EQ(static_cast<int16_t>(u16_at(*t, at + 14)), e.cy) << where;
            EXPECT_EQ(u16_at(*t, at + 16), e.id) << where;
            // "BUTTON" takes 7 units, or 14 bytes, from 18, so the text starts at 32; "&OK" takes
            // 8 bytes, so the creation-data size sits at 40 and the item ends at 42.
            EXPECT_EQ(wide_at(*t, at + 18), u"BUTTON") << where;
            EXPECT_EQ(wide_at(*t, at + 32), u"&OK") << where;
            EXPECT_EQ(u16_at(*t, at + 40), 0) << where << ": creation data size";
            // Rounds up to the next multiple of 4: 24 + 42 = 66 becomes 68.
            at = (at + 42 + 3) & ~size_t{3};
        }
        if (c.kind == DialogSolutionAsk) {
            EXPECT_EQ(starts, (std::vector<size_t>{24, 68})) << c.name;
        }

        // Everything after the template proper must still be zero, so nothing is written past
        // `size`.
        for (size_t i = t->size; i < t->block.size(); ++i)
            ASSERT_EQ(t->block[i], 0) << c.name << ": byte " << i << " beyond the template";
    }
}

TEST(DialogTemplate, ReadBackGivesThePixelSizesOfThePictures) {
    for (const KindCase& c : kind_cases) {
        const std::optional<DialogTemplate> t = BuildDialogTemplate(c.kind);
        ASSERT_TRUE(t) << c.name;
        // Reads back with the default base units, which turn the template's units into the pixel
        // sizes listed in the table.
        const std::optional<DialogLayout> layout = ReadDialogTemplate(t->block.data(), t->size);
        ASSERT_TRUE(layout) << c.name;
        EXPECT_EQ(layout->style, 0x80000000u) << c.name;
        EXPECT_EQ(layout->x, 0) << c.name;
        EXPECT_EQ(layout->y, 0) << c.name;
        EXPECT_EQ(layout->width, c.width) << c.name;
        EXPECT_EQ(layout->height, c.height) << c.name;
        EXPECT_TRUE(layout->caption.empty()) << c.name;
        ASSERT_EQ(layout->items.size(), c.items.size()) << c.name;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const DialogItemLayout& item = layout->items[i];
            const ItemExpect& e = c.items[i];
            const std::string where = std::string(c.name) + " item " + std::to_string(i);
            EXPECT_EQ(item.id, e.id) << where;
            EXPECT_EQ(item.style, 0x5000000Bu) << where;
            EXPECT_EQ(item.windowClass, u"BUTTON") << where;
            EXPECT_EQ(item.text, u"&OK") << where;
            EXPECT_EQ(item.x, e.px) << where;
            EXPECT_EQ(item.y, e.py) << where;
            EXPECT_EQ(item.width, e.pw) << where;
            EXPECT_EQ(item.height, e.ph) << where;
        }
    }
}

TEST(DialogTemplate, OtherBaseUnitsScaleWithTruncation) {
    const DialogBaseUnits units{7, 15};
    const std::optional<DialogTemplate> t = BuildDialogTemplate(DialogAbout, units);
    ASSERT_TRUE(t);
    // The builder divides pixels by the base units and drops the remainder, so 1440 / 7 = 205.7 is
    // stored as 205.
    EXPECT_EQ(u16_at(*t, 14), 205);       // 180 x 8 / 7
    EXPECT_EQ(u16_at(*t, 16), 192);       // 180 x 16 / 15
    EXPECT_EQ(u16_at(*t, 24 + 8), 65);    // 57 x 8 / 7
    EXPECT_EQ(u16_at(*t, 24 + 10), 157);  // 148 x 16 / 15
    EXPECT_EQ(u16_at(*t, 24 + 12), 73);   // 64 x 8 / 7
    EXPECT_EQ(u16_at(*t, 24 + 14), 26);   // 25 x 16 / 15

    // Read back with the same units, the size lands within a pixel of 360.
    const std::optional<DialogLayout> layout = ReadDialogTemplate(t->block.data(), t->size, units);
    ASSERT_TRUE(layout);
    // 358.75 comes back as 359, so the reader does not simply truncate as the builder does.
    EXPECT_EQ(layout->width, 359);   // 205 x 7 / 4 = 358.75
    EXPECT_EQ(layout->height, 360);  // 192 x 15 / 8
}

// Kinds outside those handled are refused, and so are base units that are zero or negative and
// would make the division meaningless.
TEST(DialogTemplate, RefusesWhatItCannotBuild) {
    const struct {
        const char* name;
        int kind;
        DialogBaseUnits units;
    } cases[] = {
        {"kind -1", -1, {}},
        {"kind 4", 4, {}},
        {"zero horizontal unit", DialogAbout, {0, 16}},
        {"negative vertical unit", DialogAbout, {8, -16}},
    };
    for (const auto& c : cases) EXPECT_FALSE(BuildDialogTemplate(c.kind, c.units)) << c.name;
}

TEST(DialogTemplate, ReaderRefusesEveryCutShortImage) {
    const std::optional<DialogTemplate> t = BuildDialogTemplate(DialogSolutionAsk);
    ASSERT_TRUE(t);
    // Every prefix of a valid image must be refused, from the empty one up to one byte short.
    for (size_t size = 0; size < t->size; ++size)
        EXPECT_FALSE(ReadDialogTemplate(t->block.data(), size)) << "cut at " << size;
    EXPECT_TRUE(ReadDialogTemplate(t->block.data(), t->size));
    // A null pointer is refused even when a size is given.
    EXPECT_FALSE(ReadDialogTemplate(nullptr, 100));

    // An item count far beyond what the image holds.
    std::vector<uint8_t> bad(t->block.begin(), t->block.begin() + static_cast<long>(t->size));
    // An item count of 65535 in a 110-byte image must be refused rather than read past the end.
    bad[8] = 0xFF;
    bad[9] = 0xFF;
    EXPECT_FALSE(ReadDialogTemplate(bad.data(), bad.size()));
    // A string that never ends.
    std::vector<uint8_t> unterminated(t->block.begin(), t->block.begin() + 56);
    // 56 bytes end right after the first item's class name, so the item's text has no terminator
    // inside the image.
    EXPECT_FALSE(ReadDialogTemplate(unterminated.data(), unterminated.size()));
}

// Five values are tried at each byte, and the reader must neither crash nor accept more items than
// the bytes could hold.
TEST(DialogTemplate, ReaderSurvivesEveryByteChanged) {
    const std::optional<DialogTemplate> t = BuildDialogTemplate(DialogSolutionAsk);
    ASSERT_TRUE(t);
    for (size_t at = 0; at < t->size; ++at) {
        for (uint8_t v : {0x00, 0x01, 0x40, 0x7F, 0xFF}) {
            // Exactly the template's bytes, so a read past them is caught by tools like ASan.
            std::vector<uint8_t> b(t->block.begin(), t->block.begin() + static_cast<long>(t->size));
            // Only one byte differs from a valid image in each trial.
            b[at] = v;
            const std::optional<DialogLayout> layout = ReadDialogTemplate(b.data(), b.size());
            // Each item takes at least 24 bytes of the image.
            if (layout) {
                // A layout the reader accepts despite the change must still be consistent with the
                // image size.
                EXPECT_LE(layout->items.size() * 24, b.size()) << "byte " << at << " = " << int(v);
            }
        }
    }
}

TEST(DialogTemplate, ReaderTakesOrdinalsAndCreationData) {
    // One item with the predefined button class as an ordinal and two bytes
    // of creation data, a caption and a font.
    std::vector<uint8_t> b;
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    };
    // DS_SETFONT makes the header carry a point size and a face name after the caption, which the
    // reader must skip.
    u32(WS_POPUP | DS_SETFONT);
    u32(0);
    u16(1);
    // The dialog is at 4, 8 with size 100 x 50 in units, which is 8, 16 and 200 x 100 pixels at
    // the default base.
    for (uint16_t v : {4, 8, 100, 50}) u16(v);
    u16(0);                      // menu
    // The class is given as 0xFFFF followed by a number instead of a string.
    u16(0xFFFF), u16(0x8002);    // class by ordinal
    u16('H'), u16('i'), u16(0);  // caption
    u16(9), u16('A'), u16(0);    // point size and face
    while (b.size() % 4) b.push_back(0);
    // The item header also starts on a 4-byte boundary, which the padding loop just above
    // provides.
    u32(WS_CHILD | WS_VISIBLE);
    u32(0);
    // An item of 20 dialog units across reads back as 40 pixels.
    for (uint16_t v : {2, 4, 20, 10}) u16(v);
    u16(42);
    // The item's class as an ordinal; the reader turns 0x0080 into the text "#128".
    u16(0xFFFF), u16(0x0080);
    u16('G'), u16('o'), u16(0);
    // A creation-data size of 2 followed by exactly two bytes.
    u16(2), u16(0xABCD);

    const std::optional<DialogLayout> layout = ReadDialogTemplate(b.data(), b.size());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->caption, u"Hi");
    EXPECT_EQ(layout->x, 8);
    EXPECT_EQ(layout->y, 16);
    EXPECT_EQ(layout->width, 200);
    EXPECT_EQ(layout->height, 100);
    ASSERT_EQ(layout->items.size(), 1u);
    EXPECT_EQ(layout->items[0].id, 42);
    EXPECT_EQ(layout->items[0].windowClass, u"#128");
    EXPECT_EQ(layout->items[0].text, u"Go");
    EXPECT_EQ(layout->items[0].width, 40);
    // Creation data claimed longer than what is there.
    b[b.size() - 4] = 3;
    EXPECT_FALSE(ReadDialogTemplate(b.data(), b.size()));
}

// Records every message box instead of showing it and answers IDOK; TearDown puts back an empty
// handler so later tests are not caught by it.
class RunTemplateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned flags) {
            m_boxes.push_back({text, caption, flags});
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler({}); }
    struct Box {
        std::string text, caption;
        unsigned flags;
    };
    std::vector<Box> m_boxes;
};

// The result must be whatever the callback returns, with the callback called exactly once and no
// message box shown.
TEST_F(RunTemplateDialogTest, HandsTheLayoutToTheRunAndReturnsItsResult) {
    const struct {
        int kind;
        int answer;
        int width;
        size_t buttons;
    } cases[] = {{DialogAbout, 1, 360, 1},
                 {DialogSolutionAsk, 6, 312, 2},
                 {DialogSolutionAsk, 2, 312, 2},
                 {DialogEnding, 1, 1024, 1}};
    for (const auto& c : cases) {
        int calls = 0;
        const int result = RunTemplateDialog(c.kind, [&](const DialogLayout& layout) {
            ++calls;
            EXPECT_EQ(layout.width, c.width) << "kind " << c.kind;
            EXPECT_EQ(layout.items.size(), c.buttons) << "kind " << c.kind;
            return c.answer;
        });
        EXPECT_EQ(result, c.answer) << "kind " << c.kind;
        EXPECT_EQ(calls, 1) << "kind " << c.kind;
    }
    EXPECT_TRUE(m_boxes.empty());
}

// Kind 7 cannot be built, so the callback never runs, the user gets one message box and the result
// is 0.
TEST_F(RunTemplateDialogTest, ATemplateThatCannotBeBuiltShowsTheMessageAndGivesZero) {
    bool ran = false;
    const int result = RunTemplateDialog(7, [&](const DialogLayout&) {
        ran = true;
        return 6;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Insufficient memory.");
    EXPECT_EQ(m_boxes[0].caption, "Huepad");
    EXPECT_EQ(m_boxes[0].flags, MB_OK);
}

// The log after a dialog names an error only when the dialog could not run:
// what other calls left behind, before the dialog or while it pumped
// messages, is no failure of it.
TEST_F(RunTemplateDialogTest, LogsTheLastErrorOnlyWhenTheRunFailed) {
    namespace fs = std::filesystem;
    // The log file is log.txt in the current directory, so the test works in a folder of its own
    // and goes back to the old one at the end.
    const fs::path old_dir = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("huepad-dialog-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    // Turns logging on for this test only; it is switched off again at the end.
    logEnabled = 1;
    const struct {
        const char* name;
        int before;  // errno when the dialog is asked for
        int during;  // errno the run leaves
        int result;
        const char* logged;  // expected LogLastError line, or "" for none
    } cases[] = {
        {"left over before", ENOENT, -2, 1, ""},
        {"left by the messages pumped", 0, EAGAIN, 1, ""},
        {"both, answer No", ENOENT, EAGAIN, IDNO, ""},
        {"the run failed", ENOENT, ENOMEM, -1, "LogLastError: 12: Cannot allocate memory"},
    };
    for (const auto& c : cases) {
        fs::remove("log.txt");
        errno = c.before;
        const int result = RunTemplateDialog(DialogAbout, [&](const DialogLayout&) {
            // -2 leaves errno as it was, so the first case checks that an error left over before
            // the call is not logged.
            if (c.during != -2) errno = c.during;
            return c.result;
        });
        EXPECT_EQ(result, c.result) << c.name;
        std::ifstream in("log.txt");
        std::stringstream text;
        text << in.rdbuf();
        const std::string log = text.str();
        // Only a result of -1 counts as a failed run, and the line must give ENOMEM's number 12
        // and its text.
        if (*c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ":\n" << log;
        } else {
            EXPECT_EQ(log.find("LogLastError"), std::string::npos) << c.name << ":\n" << log;
        }
    }
    // Restores the logging state and the working directory so later tests are not affected.
    logEnabled = 0;
    fs::current_path(old_dir);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace huepad
