// The generator refuses pages a child could not colour, and words that do
// not fit their place in a picture: it fails the build and names the fault
// and its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Holds the exit status as returned by pclose, and the output with stderr merged into stdout.
struct GenRun {
    int status;
    std::string output;
};

// Runs command through the shell with stderr redirected into the pipe, collecting all output
// through 512-byte reads. If popen fails, status stays -1 and output stays empty. Otherwise a
// nonzero status means the command failed or did not exit normally.
GenRun run(const std::string& command) {
    GenRun r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    r.status = pclose(p);
    return r;
}

// A page drawing: the whole page one region, plus `shapes`.
std::string page(const std::string& shapes) {
    // The background rect is inset by 3 with a 6-pixel stroke, so the border's outer edge lies on
    // the page edge: 3 − 3 = 0 and 3 + 838 + 3 = 844.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"844\" height=\"540\" viewBox=\"0 0 844 540\">"
           "<g id=\"all\" stroke=\"#000\" stroke-width=\"6\" stroke-linejoin=\"round\">"
           "<rect class=\"bg\" x=\"3\" y=\"3\" width=\"838\" height=\"534\" stroke-linejoin=\"miter\"/>" +
           shapes + "</g></svg>";
}

// Each case replaces page 6's drawing and key in a fresh copy of the resource sources. The
// generator must then exit nonzero, with output naming p0006. and containing the case's message.
TEST(GeneratorChecks, RefusesPagesAChildCannotColour) {
    struct Case {
        const char* fault;
        std::string svg;
        std::string key;
        const char* message;
    };
    // Each key line pairs a class with a fill code; bg, a and b get codes here, and the last line
    // reads "strip all".
    const std::string key = "bg 152\na 117\nb 38\nstrip all\n";
    // The first case places two squares side by side. An unstroked class-a strip covers their
    // shared edge from y 150 to 190, so the stroke between them has an opening.
    const Case cases[] = {
        {"a gap between two shapes",
         page("<rect class=\"a\" x=\"100\" y=\"100\" width=\"200\" height=\"200\"/>"
              "<rect class=\"b\" x=\"300\" y=\"100\" width=\"200\" height=\"200\"/>"
              "<rect class=\"a\" x=\"296\" y=\"150\" width=\"8\" height=\"40\" stroke=\"none\"/>"),
         key, "are not closed"},
        {"a region too small to hit", page("<circle class=\"a\" cx=\"400\" cy=\"270\" r=\"9\"/>"), key,
         "too small for a child to hit"},
        {"a thin line", page("<path fill=\"none\" stroke-width=\"1.5\" d=\"M100 100 L700 400\"/>"), key,
         "thinner than 3 pixels"},
        {"a shape without a key colour", page("<circle fill=\"#FEDCBA\" cx=\"400\" cy=\"270\" r=\"80\"/>"), key,
         "has no colour in the key"},
        {"a class missing from the key", page("<circle class=\"c\" cx=\"400\" cy=\"270\" r=\"80\"/>"), key,
         "class 'c' has no fill code in the key"},
        {"a key without a code", page(""), "bg\nstrip all\n", "expected a class and a fill code"},
    };
    // The process id keeps concurrent runs of this test apart in the shared temporary folder.
    const fs::path root = fs::path(::testing::TempDir()) / ("huepad-gen-checks-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // Clearing and recopying for each case stops one case's files from affecting the next.
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(HUEPAD_SOURCE_DIR) / "resources", root / "src", fs::copy_options::recursive);
        // Only page 6's drawing and key differ from the real sources.
        std::ofstream(root / "src" / "pages" / "p0006.svg") << c.svg;
        std::ofstream(root / "src" / "pages" / "p0006.key") << c.key;
        const GenRun r = run(std::string("\"") + HUEPAD_GEN + "\" \"" + (root / "src").string() + "\" \"" +
                             (root / "out").string() + "\"");
        EXPECT_NE(r.status, 0) << c.fault;
        EXPECT_NE(r.output.find("p0006."), std::string::npos) << c.fault << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.fault << ": " << r.output;
    }
    fs::remove_all(root);
}

// A compiled catalogue of language "xx" in root/locale holding `entries`
// (po text: msgctxt, msgid and msgstr lines); false when msgfmt refuses it.
bool make_catalogue(const fs::path& root, const std::string& entries) {
    // Writes xx.po with a header entry declaring UTF-8 ahead of the entries. It then compiles the
    // file with msgfmt --check into locale/xx/LC_MESSAGES/huepad-k.mo.
    const fs::path folder = root / "locale" / "xx" / "LC_MESSAGES";
    fs::create_directories(folder);
    std::ofstream(root / "xx.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" << entries;
    return run("msgfmt --check -o \"" + (folder / "huepad-k.mo").string() + "\" \"" + (root / "xx.po").string() + "\"")
               .status == 0;
}

// With --art-only, the generator takes a locale folder and the language xx. Each case must fail,
// and its output must name the language, the text and the box with its size.
TEST(GeneratorChecks, WordsThatCannotFitTheirBoxFailNamingLanguageTextAndBox) {
    struct Case {
        const char* fault;
        std::string entries;
        std::string message;
    };
    // A msgctxt line sets the context of a text, and a msgid or msgstr split over quoted lines is
    // joined. The third case's question is therefore two lines long.
    const Case cases[] = {
        {"a long word on a button", "msgctxt \"button\"\nmsgid \"Quit\"\nmsgstr \"Programmende\"\n",
         "language xx: \"Programmende\" does not fit the QuitBtn box 74 x 39"},
        {"a title too long for its card", "msgid \"Kitty Cat\"\nmsgstr \"Die allerliebste kleine Katze\"\n",
         "language xx: \"Die allerliebste kleine Katze\" does not fit the Titles box 176 x 30"},
        {"a question longer than two lines",
         "msgctxt \"question\"\nmsgid \"\"\n\"Show the finished\\n\"\n\"picture?\"\nmsgstr \"\"\n"
         "\"Willst du jetzt das fertige und bunte\\n\"\n\"Bild mit allen seinen Farben sehen?\"\n",
         "does not fit the SolutionAreYouSureFrame box 272 x 76"},
    };
    const fs::path root = fs::path(::testing::TempDir()) / ("huepad-gen-words-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        fs::remove_all(root);
        ASSERT_TRUE(make_catalogue(root, c.entries)) << c.fault;
        const GenRun r =
            run(std::string("\"") + HUEPAD_GEN + "\" --art-only \"" + HUEPAD_SOURCE_DIR + "/resources\" \"" +
                (root / "out").string() + "\" \"" + (root / "locale").string() + "\" xx");
        EXPECT_NE(r.status, 0) << c.fault;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.fault << ": " << r.output;
    }
    fs::remove_all(root);
}

// A greeting too long for one line goes on two; a long title shrinks, but
// not below three quarters of its size; a word spelt as in English keeps the
// English picture, which is not copied.
TEST(GeneratorChecks, WordsShrinkOrWrapWithinTheirBoxAndOnlyChangedPicturesAreWritten) {
    const fs::path root = fs::path(::testing::TempDir()) / ("huepad-gen-fit-" + std::to_string(::getpid()));
    fs::remove_all(root);
    ASSERT_TRUE(make_catalogue(root,
                               "msgctxt \"intro\"\nmsgid \"Let's colour!\"\nmsgstr \"Jetzt malen wir alle "
                               "zusammen bunt!\"\n\nmsgid \"Kitty Cat\"\nmsgstr \"Kleines Kätzchen\"\n\n"
                               "msgctxt \"button\"\nmsgid \"OK\"\nmsgstr \"OK\"\n"));
    const GenRun r = run(std::string("\"") + HUEPAD_GEN + "\" --art-only \"" + HUEPAD_SOURCE_DIR + "/resources\" \"" +
                         (root / "out").string() + "\" \"" + (root / "locale").string() + "\" xx");
    // The run must succeed and report how each text was fitted; the greeting must wrap onto two
    // lines at full size.
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("xx: \"Jetzt malen wir alle\" at 30 px of 30 on 2 line(s) in the IntroScr box"),
              std::string::npos)
        << r.output;
    const size_t title = r.output.find("xx: \"Kleines Kätzchen\" at ");
    ASSERT_NE(title, std::string::npos) << r.output;
    // The title's size is the number after "at ". stoi stops at the first non-digit, so "22 px"
    // gives 22, which must lie from 19 to 24.
    const int px = std::stoi(r.output.substr(title + std::string("xx: \"Kleines Kätzchen\" at ").size()));
    EXPECT_LT(px, 25);
    EXPECT_GE(px, 19);
    const fs::path own = root / "out" / "resources" / "lang" / "xx" / "bitmaps";
    EXPECT_TRUE(fs::is_regular_file(own / "IntroScr.bmp"));
    EXPECT_TRUE(fs::is_regular_file(own / "Titles.bmp"));
    // An OK spelt as in English, and pictures the catalogue gives no text for, must get no file of
    // their own.
    for (const char* same : {"OKButtonUp", "EndingScrn", "DotPattern", "101"})
        EXPECT_FALSE(fs::exists(own / (std::string(same) + ".bmp"))) << same;
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "contact-sheet-xx.png"));
    fs::remove_all(root);
}

}  // namespace
