// The pictures with words in the chosen language: each from that language's
// own set where it has one, else the English picture; a language picture
// that cannot be used gives way to the English one with a log line; and the
// program's screens show them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "resources/catalogue.h"
#include "tests/common/hostile_files.h"
#include "tests/program/expected_screen.h"
#include "tests/program/program_fixture.h"
#include "ui/resource_images.h"
#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = HUEPAD_RESOURCE_DIR;
// The build's compiled catalogues lie beside its resource folder.
const fs::path kLocale = kResources.parent_path() / "locale";

// The picture in a BMP file as LoadBitmapResource gives it; empty when unreadable.
Bitmap PictureOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto decoded = resources::decode_bmp(bytes);
    if (!decoded) return {};
    Bitmap bitmap(decoded->width, decoded->height);
    for (int y = 0; y < decoded->height; ++y)
        for (int x = 0; x < decoded->width; ++x)
            bitmap.view().row(y)[x] = decoded->pixels[static_cast<size_t>(y) * decoded->width + x] & 0xFFFFFF;
    return bitmap;
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.empty()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

class LanguagePicturesTest : public testing::ProgramTest {
protected:
    void TearDown() override {
        ResetTranslations();
        resources::set_resource_folder(kResources);
        testing::ProgramTest::TearDown();
    }
    static std::string ReadLog() {
        std::ifstream in("log.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(LanguagePicturesTest, PicturesWithWordsComeInTheChosenLanguageEachFallingBackToEnglish) {
    resources::set_resource_folder(kResources);
    ASSERT_EQ(LoadTranslations({kLocale}, {"de"}), "de");
    struct Case {
        const char* name;
        bool german;  // German has a picture of its own
    };
    const Case cases[] = {
        {"IntroScr", true},    {"Titles", true},           {"EndingScrn", true}, {"YesButtonUp", true},
        {"QuitBtnDn", true},   {"OKButtonUp", false},  // "OK" in German too: the English face
        {"DotPattern", false}, {"TopBottomBorder", false},
    };
    for (const Case& c : cases) {
        const resources::CatalogueEntry* entry = resources::find_bitmap(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        const Bitmap shown = LoadBitmapResource(c.name);
        const fs::path german = kResources / "lang" / "de" / entry->file;
        EXPECT_EQ(fs::exists(german), c.german) << c.name;
        EXPECT_TRUE(SamePixels(shown, PictureOf(c.german ? german : kResources / entry->file))) << c.name;
    }
    const Bitmap swatch = LoadBitmapResource(101);
    EXPECT_TRUE(SamePixels(swatch, PictureOf(kResources / "bitmaps" / "101.bmp"))) << "a numbered picture";

    ResetTranslations();
    EXPECT_TRUE(SamePixels(LoadBitmapResource("IntroScr"), PictureOf(kResources / "bitmaps" / "IntroScr.bmp")))
        << "English again";
    // A language without a catalogue is English, pictures and all.
    ASSERT_EQ(LoadTranslations({kLocale}, {"xx"}), "en");
    EXPECT_TRUE(SamePixels(LoadBitmapResource("IntroScr"), PictureOf(kResources / "bitmaps" / "IntroScr.bmp")));
}

// A language's picture that cannot be had, cannot be read as a picture or
// has another size gives way to the English one, and the log says which
// file and why; one that is simply not there gives way without a word.
TEST_F(LanguagePicturesTest, ALanguagePictureThatCannotBeUsedGivesWayToTheEnglishOne) {
    const resources::CatalogueEntry* entry = resources::find_bitmap("YesButtonUp");
    ASSERT_NE(entry, nullptr);
    const fs::path folder = fs::current_path() / "res";
    const fs::path english = folder / entry->file;
    const fs::path own = folder / "lang" / "de" / entry->file;
    struct Case {
        const char* name;
        std::function<bool()> make;
        std::string log;  // empty: no line
    };
    const Case cases[] = {
        {"missing", [] { return true; }, ""},
        {"FIFO", [&] { return test::make_non_regular(own, test::NonRegular::Fifo); }, "not a regular file"},
        {"folder", [&] { return test::make_non_regular(own, test::NonRegular::Folder); }, "not a regular file"},
        {"not a picture",
         [&] {
             std::ofstream(own) << "hello";
             return true;
         },
         "is not a picture that can be read"},
        {"another size",
         [&] {
             // A face of the control buttons: 64 x 60.
             fs::copy_file(kResources / "bitmaps" / "InfoBtn.bmp", own);
             return true;
         },
         "is 64 x 60, not 128 x 50"},
    };
    resources::set_resource_folder(folder);
    ASSERT_EQ(LoadTranslations({kLocale}, {"de"}), "de");
    const Bitmap wanted = PictureOf(kResources / entry->file);
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(english.parent_path());
        fs::create_directories(own.parent_path());
        fs::copy_file(kResources / entry->file, english);
        ASSERT_TRUE(c.make()) << c.name;
        fs::remove("log.txt");
        logEnabled = 1;
        Bitmap picture;
        test::finishes_within(10, c.name, [&] { picture = LoadBitmapResource("YesButtonUp"); });
        logEnabled = 0;
        EXPECT_TRUE(SamePixels(picture, wanted)) << c.name << ": not the English picture";
        const std::string log = ReadLog();
        if (c.log.empty()) {
            EXPECT_EQ(log.find("LoadResource"), std::string::npos) << c.name << "\n" << log;
        } else {
            EXPECT_NE(log.find("LoadResource : lang/de/" + entry->file), std::string::npos) << c.name << "\n" << log;
            EXPECT_NE(log.find(c.log), std::string::npos) << c.name << "\n" << log;
            EXPECT_NE(log.find("the English picture instead"), std::string::npos) << c.name << "\n" << log;
        }
    }
}

// The program itself, started in German: its intro screen is the German
// picture with the (shared) OK face and dots, and not the English one.
TEST_F(LanguagePicturesTest, TheProgramGreetsInTheChosenLanguage) {
    ASSERT_EQ(LoadTranslations({kLocale}, {"de"}), "de");
    Start();
    const Bitmap german = testing::ExpectedIntroScreen();
    int differ = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) differ += screen().screen_pixel(x, y) != german.pixel(x, y);
    EXPECT_EQ(differ, 0) << "the German intro screen";
    ResetTranslations();
    const Bitmap english = testing::ExpectedIntroScreen();
    int from_english = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) from_english += screen().screen_pixel(x, y) != english.pixel(x, y);
    EXPECT_GT(from_english, 500) << "the greeting is not in German";
}

}  // namespace
}  // namespace huepad
