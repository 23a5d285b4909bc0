// The catalogues the build compiled, read by the program's own reader from
// where the program looks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {
namespace {

// Reads the language codes from po/LINGUAS in the source tree, one per line, skipping empty lines
// and lines starting with '#'. A missing file gives an empty list, which the size check in the
// first test then fails.
std::vector<std::string> listed_languages() {
    std::vector<std::string> out;
    std::ifstream in(HUEPAD_SOURCE_DIR "/po/LINGUAS");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

class BuiltCatalogues : public ::testing::Test {
protected:
    // Resets the loaded translations so the next test starts in English.
    void TearDown() override { ResetTranslations(); }
    // The program runs from the top of the build tree.
    const std::vector<std::filesystem::path> m_folders = LocaleFolders(HUEPAD_BINARY_DIR);
};

TEST_F(BuiltCatalogues, EveryListedLanguageLoadsAndTranslatesTheMessages) {
    const std::vector<std::string> languages = listed_languages();
    // Keeps an empty or unreadable LINGUAS from passing the loop with no languages checked.
    ASSERT_GE(languages.size(), 7u);
    for (const std::string& language : languages) {
        ASSERT_EQ(LoadTranslations(m_folders, {language}), language);
        // Each listed string-table id must come out non-empty in every language.
        for (const uint16_t id : {2, 3, 6, 7, 8, 9}) EXPECT_STRNE(LoadResString(id, 0), "") << language << " " << id;
        EXPECT_STRNE(Tr("Choose where the page goes:"), "Choose where the page goes:") << language;
        // Id 9 must differ from its English text, which shows that the string table really went
        // through the catalogue.
        EXPECT_STRNE(LoadResString(9, 0), "All of the huepad pages are missing or damaged. The program is unusable.")
            << language;
        // The translation of id 8 must keep its %s directive.
        EXPECT_NE(std::string(LoadResString(8, 0)).find("%s"), std::string::npos) << language;
    }
}

TEST_F(BuiltCatalogues, GermanDesktopGetsGermanUnknownLanguageGetsEnglish) {
    EXPECT_EQ(LoadTranslations(m_folders, LanguagesToTry(nullptr, nullptr, nullptr, "de_DE.UTF-8")), "de");
    EXPECT_STREQ(Tr("Yes"), "Ja");
    EXPECT_STREQ(Tr("No"), "Nein");
    EXPECT_EQ(LoadTranslations(m_folders, LanguagesToTry(nullptr, nullptr, nullptr, "pt_BR.UTF-8")), "pt_BR");
    EXPECT_STREQ(Tr("No"), "Não");
    // Neither xx_YY nor zz has a catalogue, so English is loaded and Tr gives back its argument.
    EXPECT_EQ(LoadTranslations(m_folders, LanguagesToTry("xx_YY", nullptr, nullptr, "zz")), "en");
    EXPECT_STREQ(Tr("Yes"), "Yes");
    EXPECT_STREQ(LoadResString(7, 0), "This is not a huepad page.");
}

TEST_F(BuiltCatalogues, AChosenLanguageWinsOverTheDesktopsAndFallsBackToIt) {
    const std::vector<std::string> german_desktop = LanguagesToTry(nullptr, nullptr, nullptr, "de_DE.UTF-8");
    struct Case {
        const char* chosen;
        const char* loaded;
        const char* yes;
    };
    // An empty or unknown choice falls back to the German desktop. "pt-br" becomes pt_BR.
    // "../../de" is dropped as a path, and German still comes from the desktop. nl_BE falls back
    // to its base nl, whose "Yes" is also "Ja".
    const Case cases[] = {
        {"", "de", "Ja"},    {"fr", "fr", "Oui"},      {"pt-br", "pt_BR", "Sim"}, {"xx", "de", "Ja"},
        {"en", "en", "Yes"}, {"../../de", "de", "Ja"}, {"nl_BE", "nl", "Ja"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadTranslations(m_folders, LanguagesWithChoiceFirst(c.chosen, german_desktop)), c.loaded)
            << c.chosen;
        EXPECT_STREQ(Tr("Yes"), c.yes) << c.chosen;
    }
}

}  // namespace
}  // namespace huepad
