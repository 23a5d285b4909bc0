// The real text engine: characters the asked-for face lacks are drawn from a
// face that has them (not as the empty boxes every missing glyph shares),
// and with no usable fontconfig the package's own faces are opened by path.
//
// The second suite runs as its own process with FONTCONFIG_FILE pointing at
// an empty configuration (see CMakeLists.txt): fontconfig reads its
// configuration once per process.
#include "platform/sdl/text_ttf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "util/diagnostics.h"

namespace huepad {
namespace {

// `text` drawn black on white, cropped to its cell.
std::vector<uint32_t> Render(const FontFace& face, const std::string& text) {
    const Size size = face.measure(text);
    EXPECT_GT(size.width, 0) << text;
    std::vector<uint32_t> pixels(static_cast<size_t>(std::max(size.width, 1) * std::max(size.height, 1)), 0xFFFFFF);
    const SurfaceView view{pixels.data(), std::max(size.width, 1), std::max(size.height, 1), std::max(size.width, 1)};
    face.draw(view, 0, 0, text, 0x000000);
    return pixels;
}

int Ink(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += p != 0xFFFFFF;
    return n;
}

TEST(TextFallback, CharactersTheFaceLacksAreDrawnFromAFaceThatHasThem) {
    const auto face = ttf_text_engine().open({"arial", -18, FW_NORMAL, false});
    ASSERT_NE(face, nullptr);
    // Each pair: two different characters of a script the asked-for face
    // lacks. Drawn as the missing-glyph box they would look the same.
    struct Case {
        const char* script;
        const char* a;
        const char* b;
    };
    const Case cases[] = {
        {"Chinese", "\xE6\x89\x93", "\xE5\x8D\xB0"},        // 打 印
        {"Japanese kana", "\xE3\x83\x97", "\xE3\x83\xAA"},  // プ リ
        {"Arabic", "\xD8\xA8", "\xD8\xB3"},                 // ب س
        {"symbols", "\xE2\x9A\x99", "\xE2\x9A\x91"},        // ⚙ ⚑
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::vector<uint32_t> a = Render(*face, c.a);
        const std::vector<uint32_t> b = Render(*face, c.b);
        EXPECT_GT(Ink(a), 10);
        EXPECT_GT(Ink(b), 10);
        EXPECT_NE(a, b) << "both drawn as the same box";
    }
}

TEST(TextFallback, MixedTextKeepsItsLatinPartAndWidensForTheRest) {
    const auto face = ttf_text_engine().open({"arial", -18, FW_NORMAL, false});
    ASSERT_NE(face, nullptr);
    const std::string latin = "Office ";
    const std::string mixed = latin + "\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA";  // "Office 打印机"
    const Size l = face->measure(latin);
    const Size m = face->measure(mixed);
    EXPECT_GT(m.width, l.width + 3 * 10);
    // The Latin part is drawn where it would be alone.
    const std::vector<uint32_t> alone = Render(*face, latin);
    const std::vector<uint32_t> within = Render(*face, mixed);
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width - 4; ++x)
            ASSERT_EQ(within[static_cast<size_t>(y * m.width + x)], alone[static_cast<size_t>(y * l.width + x)])
                << x << "," << y;
}

// Run only with FONTCONFIG_FILE naming an empty configuration.
TEST(TextWithoutFontconfig, ThePackagesFacesAreOpenedByPathAndThatIsLogged) {
    const char* config = std::getenv("FONTCONFIG_FILE");
    if (!config) GTEST_SKIP() << "needs FONTCONFIG_FILE (run through ctest)";
    char dir[] = "/tmp/huepad-text-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    logEnabled = 1;
    const auto regular = ttf_text_engine().open({"arial", -18, FW_NORMAL, false});
    const auto bold = ttf_text_engine().open({"arial", -18, FW_BOLD, false});
    logEnabled = 0;
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_GT(Ink(Render(*regular, "Print")), 20);
    const std::vector<uint32_t> r = Render(*regular, "Print");
    const std::vector<uint32_t> b = Render(*bold, "Print");
    EXPECT_GT(Ink(b), Ink(r)) << "the bold face is bolder";
    std::ifstream in(std::filesystem::path(dir) / "log.txt");
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(log.find("LiberationSans-Regular.ttf"), std::string::npos) << log;
    EXPECT_NE(log.find("LiberationSans-Bold.ttf"), std::string::npos) << log;
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace huepad
