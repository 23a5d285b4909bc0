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

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "resources/catalogue.h"
#include "tests/common/hostile_files.h"
#include "tests/program/expected_screen.h"
#include "tests/program/program_fixture.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"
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
    EXPECT_EQ(Compare(0, 0, german, 0, 0, 1024, 768).count, 0) << "the German intro screen";
    ResetTranslations();
    const Bitmap english = testing::ExpectedIntroScreen();
    EXPECT_GT(Compare(0, 0, english, 0, 0, 1024, 768).count, 500) << "the greeting is not in German";
}

// The colour of pixel (x, y) of a title page file's picture, and its size.
struct TitlePicture {
    int width = 0, height = 0;
    std::vector<uint8_t> dib;
    int stride = 0;
    uint32_t at(int x, int y) const {
        const uint8_t* p = dib.data() + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
};
TitlePicture ReadTitle(const fs::path& file) {
    LoadPages layer;
    TitlePicture t;
    if (!layer.LoadTopBMP(file.c_str())) return t;
    t.width = layer.top_info().biWidth;
    t.height = layer.top_info().biHeight;
    t.stride = dib_stride(t.width, layer.top_info().biBitCount);
    t.dib = layer.top_pixels();
    return t;
}

// Pixels of the title card that differ from `title` centred on it.
int CardDiffers(WindowSystem& ws, const TitlePicture& title) {
    const int x0 = 414 + (196 - title.width) / 2, y0 = 705 + (40 - title.height) / 2;
    int differ = 0;
    for (int y = 0; y < title.height; ++y)
        for (int x = 0; x < title.width; ++x) differ += (ws.screen_pixel(x0 + x, y0 + y) & 0xFFFFFF) != title.at(x, y);
    return differ;
}

// A second-book page still holding its title as shipped shows the title in
// the chosen language.
TEST_F(LanguagePicturesTest, TheSecondBooksShippedTitleComesInTheChosenLanguage) {
    const fs::path shipped = kResources / "titles" / "p0100t.hpk";
    const TitlePicture english_title = ReadTitle(shipped);
    const TitlePicture german_title = ReadTitle(kResources / "lang" / "de" / "titles" / "p0100t.hpk");
    ASSERT_GT(german_title.width, 0);
    ASSERT_GT(english_title.width, 0);
    for (char layer : {'a', 'b', 'c'}) fs::copy_file(RingFileName(1, layer), PageFileName(kPageFolder, 100, layer));
    fs::copy_file(shipped, PageFileName(kPageFolder, 100, 't'));
    ASSERT_EQ(LoadTranslations({kLocale}, {"de"}), "de");
    StartToFirstPage();
    Key(VK_UP);
    ASSERT_EQ(GetPageCounter().GetPageFileNumber(), 100);
    EXPECT_EQ(CardDiffers(screen(), german_title), 0) << "the German title";
    EXPECT_GT(CardDiffers(screen(), english_title), 100) << "still the English title";
}

// A title picture a parent made for that number stays theirs in every language.
TEST_F(LanguagePicturesTest, AParentsOwnTitleStaysInEveryLanguage) {
    for (char layer : {'a', 'b', 'c'}) fs::copy_file(RingFileName(1, layer), PageFileName(kPageFolder, 100, layer));
    const std::vector<uint32_t> own(160 * 28, 0x2080C0);
    ASSERT_TRUE(WriteFileAtomically(PageFileName(kPageFolder, 100, 't'), EncodeTrueColourFile(160, 28, 24, own)));
    ASSERT_EQ(LoadTranslations({kLocale}, {"de"}), "de");
    StartToFirstPage();
    Key(VK_UP);
    ASSERT_EQ(GetPageCounter().GetPageFileNumber(), 100);
    EXPECT_EQ(screen().screen_pixel(414 + 98, 705 + 20) & 0xFFFFFF, 0x2080C0u) << "the parent's own title";
}

// Which title file is shown, case by case.
TEST_F(LanguagePicturesTest, TitleFileToShowIsTheLanguagesOnlyForTheShippedTitle) {
    const fs::path shipped = kResources / "titles" / "p0101t.hpk";
    const std::string page_file = PageFileName(kPageFolder, 101, 't');
    const std::string german = (kResources / "lang" / "de" / "titles" / "p0101t.hpk").string();
    fs::copy_file(shipped, page_file);
    EXPECT_EQ(resources::title_file_to_show(101, page_file), page_file) << "English";
    ASSERT_EQ(LoadTranslations({kLocale}, {"de"}), "de");
    EXPECT_EQ(resources::title_file_to_show(101, page_file), german) << "as shipped";
    EXPECT_EQ(resources::title_file_to_show(102, page_file), page_file) << "another page's title";
    EXPECT_EQ(resources::title_file_to_show(5000, page_file), page_file) << "no shipped page";
    std::ofstream(page_file, std::ios::app) << 'x';
    EXPECT_EQ(resources::title_file_to_show(101, page_file), page_file) << "changed";
    fs::remove(page_file);
    EXPECT_EQ(resources::title_file_to_show(101, page_file), page_file) << "missing";
    ASSERT_TRUE(test::make_non_regular(page_file, test::NonRegular::Fifo));
    std::string shown;
    test::finishes_within(10, "FIFO", [&] { shown = resources::title_file_to_show(101, page_file); });
    EXPECT_EQ(shown, page_file) << "a FIFO";
}

}  // namespace
}  // namespace huepad
