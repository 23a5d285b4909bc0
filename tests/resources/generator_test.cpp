// The generator refuses pages a child could not colour: it fails the build
// and names the fault and its place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct GenRun {
    int status;
    std::string output;
};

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
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"844\" height=\"540\" viewBox=\"0 0 844 540\">"
           "<g id=\"all\" stroke=\"#000\" stroke-width=\"6\" stroke-linejoin=\"round\">"
           "<rect class=\"bg\" x=\"3\" y=\"3\" width=\"838\" height=\"534\" stroke-linejoin=\"miter\"/>" +
           shapes + "</g></svg>";
}

TEST(GeneratorChecks, RefusesPagesAChildCannotColour) {
    struct Case {
        const char* fault;
        std::string svg;
        std::string key;
        const char* message;
    };
    const std::string key = "bg 152\na 117\nb 38\nstrip all\n";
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
    const fs::path root = fs::path(::testing::TempDir()) / ("huepad-gen-checks-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(fs::path(HUEPAD_SOURCE_DIR) / "resources", root / "src", fs::copy_options::recursive);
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

}  // namespace
