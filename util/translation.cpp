/*
 * Picks the user's languages from the environment or an explicit choice, loads the first gettext
 * .mo catalogue found for them, and looks up translated texts. LanguagesToTry and
 * LanguagesWithChoiceFirst build an ordered list of folder-safe language names that ends where
 * English is reached. LoadTranslations walks that list over the given folders and keeps one parsed
 * MessageCatalogue in this file's shared state, replacing whatever was loaded before. Tr and
 * TrFormat read that state and fall back to the English text when nothing is loaded or the key is
 * absent.
 */
#include "util/translation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "util/diagnostics.h"
#include "util/regular_file.h"

namespace huepad {

namespace {

bool is_set(const char* value) { return value && *value; }

// "de_DE.UTF-8@euro" -> "de_DE", then "de"; "C" and "POSIX" -> nothing.
void add_candidates(std::string_view name, std::vector<std::string>& out, bool& english_reached) {
    const size_t cut = name.find_first_of(".@");
    if (cut != std::string_view::npos) name = name.substr(0, cut);
    if (name.empty()) return;
    // Reaching English stops the search, because the untranslated texts already serve English and
    // later names are never tried.
    if (name == "C" || name == "POSIX" || name == "en" || name.starts_with("en_")) {
        english_reached = true;
        return;
    }
    // Only names like "de", "pt_BR" or "es_419" make folder names: no path
    // can come in.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return;
    // Duplicates are dropped, so "de_DE:de" tries "de" only once.
    auto add = [&out](std::string_view candidate) {
        for (const std::string& have : out)
            if (have == candidate) return;
        out.emplace_back(candidate);
    };
    add(name);
    const size_t underscore = name.find('_');
    // A regional name is followed by its bare language, so "pt_BR" adds "pt_BR" and then "pt". A
    // leading underscore such as "_BR" would otherwise add an empty name.
    if (underscore != std::string_view::npos && underscore > 0) add(name.substr(0, underscore));
}

uint32_t read32(std::span<const uint8_t> bytes, size_t at, bool swapped) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    // The magic read reversed means the catalogue was written with the other byte order, so every
    // number in it is reversed too.
    if (swapped) v = __builtin_bswap32(v);
    return v;
}

// With no catalogue the language stays "en" and Tr returns its input unchanged.
struct Loaded {
    std::optional<MessageCatalogue> catalogue;
    std::string language = "en";
};
Loaded g_loaded;

// The printf directives of a text in order ("%s", "%i", "%%"): a
// translation is used only when they match the English ones, so a damaged
// or hostile catalogue can never hand a format call an argument it lacks.
std::string directives(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        out.push_back('%');
        // Flags, width, precision and length up to the conversion letter.
        size_t j = i + 1;
        while (j < text.size() && std::strchr("#0- +'123456789.*$hlLqjzt", text[j])) out.push_back(text[j++]);
        // Flags and width count too, so "%5s" does not match "%s". For "%%", both characters are
        // recorded and the second '%' is skipped.
        if (j < text.size()) out.push_back(text[j]);
        i = j;
    }
    return out;
}

}  // namespace

std::vector<std::string> LanguagesToTry(const char* language, const char* lc_all, const char* lc_messages,
                                        const char* lang) {
    std::vector<std::string> out;
    bool english = false;
    // LANGUAGE is a colon-separated list and overrides the locale variables entirely.
    if (is_set(language)) {
        std::string_view list(language);
        while (!english) {
            const size_t colon = list.find(':');
            add_candidates(list.substr(0, colon), out, english);
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
        return out;
    }
    // Otherwise only the first of LC_ALL, LC_MESSAGES and LANG that is set is used.
    for (const char* locale : {lc_all, lc_messages, lang}) {
        if (!is_set(locale)) continue;
        add_candidates(locale, out, english);
        break;
    }
    return out;
}

std::vector<std::string> LanguagesFromEnvironment() {
    return LanguagesToTry(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                          std::getenv("LANG"));
}

std::optional<std::string> NormalizeLanguageCode(std::string_view code) {
    // The codeset and modifier of a locale name say nothing about the words.
    code = code.substr(0, code.find_first_of(".@"));
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t separator = code.find_first_of("_-");
    const std::string_view language = code.substr(0, separator);
    // The language must be two or three letters and is lower-cased. A region must be two letters,
    // which are upper-cased, or three digits, which are kept. So "PT-br.UTF-8" gives "pt_BR" and
    // "es-419" gives "es_419".
    if (language.size() < 2 || language.size() > 3) return std::nullopt;
    std::string out;
    for (const char c : language) {
        if (!letter(c)) return std::nullopt;
        out.push_back(static_cast<char>(c | 0x20));
    }
    if (separator == std::string_view::npos) return out;
    const std::string_view region = code.substr(separator + 1);
    const bool letters = region.size() == 2 && letter(region[0]) && letter(region[1]);
    const bool digits = region.size() == 3 && digit(region[0]) && digit(region[1]) && digit(region[2]);
    if (!letters && !digits) return std::nullopt;
    out.push_back('_');
    for (const char c : region) out.push_back(letter(c) ? static_cast<char>(c & ~0x20) : c);
    return out;
}

std::vector<std::string> LanguagesWithChoiceFirst(std::string_view chosen,
                                                  const std::vector<std::string>& environment) {
    const auto code = NormalizeLanguageCode(chosen);
    if (!code) return environment;
    std::vector<std::string> out;
    bool english = false;
    add_candidates(*code, out, english);
    // Choosing English means no catalogue is loaded, whatever the environment lists.
    if (english) return {};
    for (const std::string& language : environment)
        if (std::find(out.begin(), out.end(), language) == out.end()) out.push_back(language);
    return out;
}

std::optional<MessageCatalogue> MessageCatalogue::Parse(std::span<const uint8_t> bytes) {
    // This is the 28-byte header, of which the magic, revision, count and both table offsets are
    // read.
    if (bytes.size() < 28) return std::nullopt;
    bool swapped = false;
    const uint32_t magic = read32(bytes, 0, false);
    if (magic == 0xde120495u)
        swapped = true;
    else if (magic != 0x950412deu)
        return std::nullopt;
    // Major revision 0 or 1: both keep the tables read here.
    if ((read32(bytes, 4, swapped) >> 16) > 1) return std::nullopt;
    // The values are widened to 64 bits so that an offset plus count * 8 cannot wrap around and
    // slip past the bounds check.
    const uint64_t count = read32(bytes, 8, swapped);
    const uint64_t originals = read32(bytes, 12, swapped);
    const uint64_t translations = read32(bytes, 16, swapped);
    const uint64_t size = bytes.size();
    if (originals + count * 8 > size || translations + count * 8 > size) return std::nullopt;
    // A string is `length` bytes followed by its terminator, all inside.
    auto text_at = [&](uint64_t table, uint64_t index) -> std::optional<std::string_view> {
        const uint64_t length = read32(bytes, static_cast<size_t>(table + index * 8), swapped);
        const uint64_t offset = read32(bytes, static_cast<size_t>(table + index * 8 + 4), swapped);
        // The >= test also keeps the terminator inside the data: a string of length 5 at offset 10
        // needs a size of at least 16.
        if (offset + length >= size || bytes[static_cast<size_t>(offset + length)] != 0) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), static_cast<size_t>(length));
    };
    MessageCatalogue out;
    for (uint64_t i = 0; i < count; ++i) {
        const auto english = text_at(originals, i);
        const auto translated = text_at(translations, i);
        // A malformed entry rejects the whole file, whereas a mismatched entry below is only
        // skipped.
        if (!english || !translated) return std::nullopt;
        // A plural entry holds "one\0many": the singular is the key and the
        // first form its translation.
        std::string_view key = english->substr(0, english->find('\0'));
        std::string_view value = translated->substr(0, translated->find('\0'));
        // An entry with an empty key, such as the header entry, is skipped.
        if (key.empty() || value.empty() || directives(key) != directives(value)) continue;
        out.m_texts.emplace(std::string(key), std::string(value));
    }
    return out;
}

const std::string* MessageCatalogue::Find(std::string_view english) const {
    const auto it = m_texts.find(english);
    return it == m_texts.end() ? nullptr : &it->second;
}

std::vector<std::filesystem::path> LocaleFolders(const std::filesystem::path& exe_dir) {
    // The folder beside the executable comes first, then share/locale under its parent: /usr/bin
    // gives /usr/bin/locale, then /usr/share/locale.
    return {exe_dir / "locale", exe_dir.parent_path() / "share" / "locale"};
}

std::string LoadTranslations(const std::vector<std::filesystem::path>& folders,
                             const std::vector<std::string>& languages) {
    // Resetting first means a call that finds nothing leaves English rather than an earlier
    // catalogue.
    ResetTranslations();
    // Far larger than any catalogue of ours.
    constexpr uint64_t kMaxCatalogueBytes = 4u << 20;
    // Language order outranks folder order: a catalogue for the first language in any folder beats
    // the second language anywhere.
    for (const std::string& language : languages) {
        for (const std::filesystem::path& folder : folders) {
            const std::filesystem::path file = folder / language / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
            std::vector<uint8_t> bytes;
            const FileReadResult read = ReadRegularFile(file, kMaxCatalogueBytes, bytes);
            // A missing file is the normal case and is not logged.
            if (read == FileReadResult::Missing) continue;
            if (read != FileReadResult::Ok) {
                Log("translations: %s: %s", file.c_str(), DescribeFileRead(read));
                continue;
            }
            auto catalogue = MessageCatalogue::Parse(bytes);
            if (!catalogue) {
                Log("translations: %s: not a message catalogue", file.c_str());
                continue;
            }
            g_loaded.catalogue = std::move(catalogue);
            g_loaded.language = language;
            return language;
        }
    }
    return g_loaded.language;
}

void ResetTranslations() { g_loaded = Loaded{}; }

const std::string& CurrentLanguage() { return g_loaded.language; }

const char* Tr(const char* english) {
    if (!english || !g_loaded.catalogue) return english;
    const std::string* found = g_loaded.catalogue->Find(english);
    return found ? found->c_str() : english;
}

std::string TrFormat(const char* english, std::string_view argument) {
    std::string text = Tr(english);
    const size_t at = text.find("%s");
    // Only the first "%s" is replaced. A text without one gets the argument appended after a
    // space.
    if (at == std::string::npos)
        text.append(" ").append(argument);
    else
        text.replace(at, 2, argument);
    return text;
}

}  // namespace huepad
