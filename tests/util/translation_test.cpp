/*
 * Tests the translation layer in three parts. It checks how the list of languages to try is built
 * from the environment and a chosen language, and how a compiled gettext catalogue is parsed and
 * searched. It also checks how LoadTranslations picks the first usable catalogue under a list of
 * folders. make_catalogue builds catalogues in memory, so each parse test controls every byte.
 * LoadTranslationsTest writes them as <language>/LC_MESSAGES/huepad-k.mo under a per-process
 * temporary tree, and resets the translations afterwards so later tests start in English.
 */
#include "util/translation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/hostile_files.h"
#include "util/diagnostics.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A compiled catalogue as msgfmt lays it out: header, the two tables, then
// the English texts and the translations, each with its terminator.
std::vector<uint8_t> make_catalogue(const Pairs& pairs, bool big_endian = false) {
    std::vector<uint8_t> out;
    // Writes v at byte offset at in the chosen byte order, growing the buffer when needed.
    auto put32 = [&](size_t at, uint32_t v) {
        if (out.size() < at + 4) out.resize(at + 4);
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (big_endian ? 24 - 8 * i : 8 * i));
    };
    const auto n = static_cast<uint32_t>(pairs.size());
    // The magic number, written in the chosen order, is what tells a reader which byte order the
    // file uses.
    put32(0, 0x950412deu);
    put32(4, 0);
    put32(8, n);
    // The English-text table starts right after the 28-byte header. The translation table follows
    // its 8-byte entries: for 4 pairs, 28 + 32 = 60.
    put32(12, 28);
    put32(16, 28 + 8 * n);
    // Size and offset 0: no hash table is written.
    put32(20, 0);
    put32(24, 0);
    // Reserves both tables, 8 bytes per entry each, before any text, so the first text starts at
    // 28 + 16n.
    out.resize(28 + 16 * n);
    // Appends the text and a zero terminator after everything so far. It then records the length,
    // without the terminator, and the start offset in the table entry at entry.
    auto add_text = [&](size_t entry, const std::string& text) {
        const auto at = static_cast<uint32_t>(out.size());
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        put32(entry, static_cast<uint32_t>(text.size()));
        put32(entry + 4, at);
    };
    // Texts are appended in pair order, English ones first, so each table entry points forward
    // into the text area.
    for (uint32_t i = 0; i < n; ++i) add_text(28 + 8 * i, pairs[i].first);
    for (uint32_t i = 0; i < n; ++i) add_text(28 + 8 * n + 8 * i, pairs[i].second);
    return out;
}

// The empty key carries the catalogue header, as msgfmt writes it.
const Pairs kGerman = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Cancel", "Abbrechen"},
    {"The file %s is missing.", "Die Datei %s fehlt."},
    {"Yes", "Ja"},
};

// The four fields are the values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG, and nullptr stands for
// an unset variable.
struct LanguageCase {
    const char* what;
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::vector<std::string> expected;
};

TEST(LanguagesToTry, FollowsTheEnvironmentsOrderOfPrecedence) {
    // LANGUAGE comes first, then LC_ALL, LC_MESSAGES and LANG, with empty values counting as
    // unset. Each locale is followed by its base, so de_DE.UTF-8 gives de_DE then de. C, POSIX or
    // any English entry ends the list. Duplicates and path-like entries are dropped.
    const LanguageCase cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, {}},
        {"LANG alone", nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de_DE", "de"}},
        {"LANGUAGE list wins", "pt_BR:fr", nullptr, nullptr, "de_DE.UTF-8", {"pt_BR", "pt", "fr"}},
        {"empty ones are unset", "", "", "nl_NL.UTF-8", "de", {"nl_NL", "nl"}},
        {"LC_ALL before LC_MESSAGES", nullptr, "fr_FR@euro", "it_IT", "de", {"fr_FR", "fr"}},
        {"modifier and codeset dropped", nullptr, nullptr, nullptr, "sr_RS.UTF-8@latin", {"sr_RS", "sr"}},
        {"C means English", nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {"POSIX means English", nullptr, "POSIX", nullptr, "de_DE", {}},
        {"English ends the list", "de:en_GB:fr", nullptr, nullptr, nullptr, {"de"}},
        {"no duplicates", "de_AT:de_CH:de", nullptr, nullptr, nullptr, {"de_AT", "de", "de_CH"}},
        {"no path gets in", "../../tmp/x:pl", nullptr, nullptr, nullptr, {"pl"}},
        {"empty list entries skipped", "::it", nullptr, nullptr, nullptr, {"it"}},
    };
    for (const LanguageCase& c : cases)
        EXPECT_EQ(LanguagesToTry(c.language, c.lc_all, c.lc_messages, c.lang), c.expected) << c.what;
}

TEST(LanguagesWithChoiceFirst, TheChosenLanguageComesBeforeTheEnvironments) {
    struct Case {
        const char* what;
        const char* chosen;
        std::vector<std::string> environment;
        std::vector<std::string> expected;
    };
    // The choice is normalized (pt-br to pt_BR, the codeset dropped) and put with its base before
    // the environment's list, and a duplicate keeps its first place. English gives an empty list.
    // A name that is no language code is ignored, leaving the environment's list.
    const Case cases[] = {
        {"nothing chosen: the environment's", "", {"de_DE", "de"}, {"de_DE", "de"}},
        {"chosen first, then its base, then the environment's",
         "pt_BR",
         {"de_DE", "de"},
         {"pt_BR", "pt", "de_DE", "de"}},
        {"no duplicates", "de", {"de_AT", "de", "fr"}, {"de", "de_AT", "fr"}},
        {"a choice without a catalogue still falls back", "xx", {"fr"}, {"xx", "fr"}},
        {"English chosen is English", "en", {"de_DE", "de"}, {}},
        {"British English too", "en_GB", {"de"}, {}},
        {"written as a parent may", "pt-br", {}, {"pt_BR", "pt"}},
        {"a locale name", "it_IT.UTF-8", {}, {"it_IT", "it"}},
        {"no path gets in", "../../tmp", {"pl"}, {"pl"}},
        {"nor any other nonsense", "Deutsch", {"pl"}, {"pl"}},
        {"a region of digits", "es_419", {}, {"es_419", "es"}},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguagesWithChoiceFirst(c.chosen, c.environment), c.expected) << c.what;
}

TEST(MessageCatalogue, FindsTranslationsInEitherByteOrder) {
    for (const bool big : {false, true}) {
        // The same pairs must parse and be found alike in both byte orders.
        const auto bytes = make_catalogue(kGerman, big);
        const auto catalogue = MessageCatalogue::Parse(bytes);
        ASSERT_TRUE(catalogue) << big;
        ASSERT_NE(catalogue->Find("Yes"), nullptr);
        EXPECT_EQ(*catalogue->Find("Yes"), "Ja");
        EXPECT_EQ(*catalogue->Find("The file %s is missing."), "Die Datei %s fehlt.");
        EXPECT_EQ(catalogue->Find("No"), nullptr);
        // The header is no text's translation.
        EXPECT_EQ(catalogue->Find(""), nullptr);
    }
}

TEST(MessageCatalogue, PassesOverATranslationWhoseFormatDirectivesDiffer) {
    // Each of the first three translations changes the directives: an added %s and %n, the same
    // directives in another order, and a %% turned into a lone %. Only the last, whose %s matches,
    // is kept.
    const auto catalogue = MessageCatalogue::Parse(make_catalogue({
        {"The file %s is missing.", "Die Datei %s%s%n fehlt."},
        {"Page %i of %s", "%s: Seite %i"},
        {"100%% sure", "100 % sicher"},
        {"No printer: %s", "Kein Drucker: %s"},
    }));
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Find("The file %s is missing."), nullptr);
    EXPECT_EQ(catalogue->Find("Page %i of %s"), nullptr);
    EXPECT_EQ(catalogue->Find("100%% sure"), nullptr);
    ASSERT_NE(catalogue->Find("No printer: %s"), nullptr);
}

TEST(MessageCatalogue, PluralEntryGivesItsFirstForm) {
    std::string english("One page");
    english.push_back('\0');
    english += "%i pages";
    std::string german("Eine Seite");
    german.push_back('\0');
    german += "%i Seiten";
    // The singular has no directive here; the plural's do not count.
    const auto catalogue = MessageCatalogue::Parse(make_catalogue({{english, german}}));
    ASSERT_TRUE(catalogue);
    ASSERT_NE(catalogue->Find("One page"), nullptr);
    // The key is the singular before the zero byte, and only the first form, before its own zero
    // byte, comes back.
    EXPECT_EQ(*catalogue->Find("One page"), "Eine Seite");
}

TEST(MessageCatalogue, EveryShortenedCatalogueIsRefused) {
    const auto bytes = make_catalogue(kGerman);
    // Every prefix, from zero bytes to one byte short of the whole, must be refused.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(MessageCatalogue::Parse(std::span(bytes.data(), size))) << size;
}

TEST(MessageCatalogue, LyingTablesAreRefused) {
    // Overwrites four bytes in host order. Since the good catalogue is little-endian, these cases
    // assume a little-endian host.
    auto at = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    const auto good = make_catalogue(kGerman);
    ASSERT_TRUE(MessageCatalogue::Parse(good));
    const size_t first_text = 28;  // length, then offset, of the first English text
    // The translation table follows the four 8-byte English entries: 28 + 32 = 60.
    const size_t first_translation = 28 + 8 * kGerman.size();
    // first_translation + 8 is the length of "Abbrechen", 9 bytes, so 12 runs past its terminator.
    // good.size() as an offset points just past the last byte.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"wrong magic", at(good, 0, 0x12345678u)},
        {"later major revision", at(good, 4, 0x00020000u)},
        {"count far past the end", at(good, 8, 0x7fffffffu)},
        {"table past the end", at(good, 12, 0xfffffff0u)},
        {"text offset wraps", at(good, first_text + 4, 0xfffffff8u)},
        {"text length wraps", at(good, first_text, 0xfffffff8u)},
        {"translation past the end", at(good, first_translation + 4, static_cast<uint32_t>(good.size()))},
        {"length runs over the terminator", at(good, first_translation + 8, 12)},
    };
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(MessageCatalogue::Parse(bytes)) << what;
}

class LoadTranslationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("huepad-tr-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        ResetTranslations();
        fs::remove_all(m_dir);
    }
    // Creates <language>/LC_MESSAGES and returns the catalogue path in it; the folder exists even
    // if nothing is written.
    fs::path place(const std::string& language) {
        const fs::path folder = m_dir / language / "LC_MESSAGES";
        fs::create_directories(folder);
        return folder / "huepad-k.mo";
    }
    void write(const std::string& language, const std::vector<uint8_t>& bytes) {
        std::ofstream(place(language), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path m_dir;
};

TEST_F(LoadTranslationsTest, NoCatalogueLeavesEnglish) {
    // The result names the loaded language, or "en" when no candidate has a catalogue.
    EXPECT_EQ(LoadTranslations({m_dir}, {"de_DE", "de"}), "en");
    EXPECT_EQ(CurrentLanguage(), "en");
    const char* english = "Yes";
    // Untranslated, Tr returns the very pointer it was given, which this pointer comparison
    // checks.
    EXPECT_EQ(Tr(english), english);
    EXPECT_EQ(TrFormat("The file %s is missing.", "a.hpk"), "The file a.hpk is missing.");
}

TEST_F(LoadTranslationsTest, FirstLanguageWithACatalogueWins) {
    write("de", make_catalogue(kGerman));
    write("fr", make_catalogue({{"Yes", "Oui"}}));
    // The missing folder is passed over, and pt_BR and pt have no catalogue, so de is found before
    // fr.
    EXPECT_EQ(LoadTranslations({m_dir / "nowhere", m_dir}, {"pt_BR", "pt", "de", "fr"}), "de");
    EXPECT_STREQ(Tr("Yes"), "Ja");
    EXPECT_STREQ(Tr("No"), "No");
    EXPECT_EQ(TrFormat("The file %s is missing.", "a.hpk"), "Die Datei a.hpk fehlt.");
    // The string table's texts come out in the chosen language.
    EXPECT_STREQ(LoadResString(9, 0), "All of the huepad pages are missing or damaged. The program is unusable.");
    // After a reset Tr is back to English.
    ResetTranslations();
    EXPECT_STREQ(Tr("Yes"), "Yes");
}

TEST_F(LoadTranslationsTest, DamagedOrStrangeCataloguesArePassedOver) {
    write("fr", make_catalogue({{"Yes", "Oui"}}));
    std::vector<uint8_t> garbage = make_catalogue(kGerman);
    // With three bytes cut the German catalogue no longer parses, so loading moves on to fr.
    garbage.resize(garbage.size() - 3);
    write("de", garbage);
    EXPECT_EQ(LoadTranslations({m_dir}, {"de", "fr"}), "fr");
    EXPECT_STREQ(Tr("Yes"), "Oui");
    // Puts each non-regular kind in nl's place and skips kinds that cannot be made here. Loading
    // must then settle on fr within finishes_within's limit.
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        const fs::path file = place("nl");
        fs::remove_all(file);
        if (!test::make_non_regular(file, c.kind)) continue;
        test::finishes_within(30, c.name, [&] { EXPECT_EQ(LoadTranslations({m_dir}, {"nl", "fr"}), "fr") << c.name; });
    }
}

TEST_F(LoadTranslationsTest, StringTableTextsAreTranslated) {
    write("de", make_catalogue(kGerman));
    LoadTranslations({m_dir}, {"de"});
    // Id 8's English text is a key in the German catalogue, so the string table gives its
    // translation.
    EXPECT_STREQ(LoadResString(8, 0), "Die Datei %s fehlt.");
    ResetTranslations();
    EXPECT_STREQ(LoadResString(8, 0), "The file %s is missing.");
}

}  // namespace
}  // namespace huepad
