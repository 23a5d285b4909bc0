#pragma once
// The words a user reads, in the user's language. English is the source:
// every text is written in English in the code, and a compiled message
// catalogue ("huepad-k.mo", made from po/<language>.po) maps it to the
// chosen language. A text the catalogue lacks stays English.
//
// Threads: LoadTranslations runs once at start-up, before any other thread;
// after that the catalogue is only read.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Marks a text for the catalogue where it cannot be translated on the spot
// (a constant table); Tr translates it where it is used.
#define TR_NOOP(text) text

namespace huepad {

// The catalogue's name: <locale folder>/<language>/LC_MESSAGES/huepad-k.mo.
inline constexpr const char* kTextDomain = "huepad-k";

// The languages to try, best first, from the values of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG (null or empty when unset). LANGUAGE is a colon-
// separated list and wins when set; otherwise the first set one of LC_ALL,
// LC_MESSAGES, LANG names the locale. "pt_BR.UTF-8@latin" gives "pt_BR",
// then "pt". "C" and "POSIX" mean English and end the list.
std::vector<std::string> LanguagesToTry(const char* language, const char* lc_all, const char* lc_messages,
                                        const char* lang);
// The same, read from the environment.
std::vector<std::string> LanguagesFromEnvironment();

// A language code as a parent may write it ("de", "pt_BR", "pt-br",
// "de_DE.UTF-8@euro") in the form the catalogues' folders are named ("de",
// "pt_BR"): two or three letters, then a region of two letters or three
// digits. Nothing when it is not such a code; what comes out holds only
// letters, digits and '_', so it can never reach outside a locale folder.
std::optional<std::string> NormalizeLanguageCode(std::string_view code);

// The languages to try when a language was chosen (the `language` setting or
// --lang; empty for none) before the environment's list: the chosen one and
// its base language first ("pt_BR", "pt"), then the environment's. English
// chosen is English, whatever the environment says. A choice that is not a
// language code is passed over.
std::vector<std::string> LanguagesWithChoiceFirst(std::string_view chosen, const std::vector<std::string>& environment);

// A compiled message catalogue (the GNU .mo format, either byte order).
class MessageCatalogue {
public:
    // Empty when the bytes are not a well-formed catalogue: nothing outside
    // the bytes is ever read, however the offsets and lengths lie.
    static std::optional<MessageCatalogue> Parse(std::span<const uint8_t> bytes);

    // The translation of `english`, or null when there is none. The
    // catalogue's header entry (the empty text) is never a translation.
    const std::string* Find(std::string_view english) const;
    size_t size() const { return m_texts.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_texts;
};

// The locale folders to look in, best first: "locale" beside the program
// (the build tree), then ../share/locale (an installed program).
std::vector<std::filesystem::path> LocaleFolders(const std::filesystem::path& exe_dir);

// Loads the first of `languages` that has a readable, well-formed catalogue
// in one of `folders` and makes it the one Tr uses; returns that language,
// or "en" when none has (Tr then gives the English texts). A damaged or
// hostile catalogue costs a log line and is passed over.
std::string LoadTranslations(const std::vector<std::filesystem::path>& folders,
                             const std::vector<std::string>& languages);

// Forgets the loaded catalogue: every text is English again.
void ResetTranslations();

// The language whose catalogue is loaded ("en" when none).
const std::string& CurrentLanguage();

// The text in the chosen language; `english` itself when untranslated.
// The pointer stays valid for the run.
const char* Tr(const char* english);
// The translation of `english` with its one "%s" replaced by `argument`
// (appended when a translation lost it, so the argument is never dropped).
std::string TrFormat(const char* english, std::string_view argument);

}  // namespace huepad
