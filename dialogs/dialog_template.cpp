/*
 * Turns one row of the dialog tables into a byte template and reads that template back into a
 * pixel layout for the window layer. BuildDialogTemplate writes the header and then each item
 * through BlockWriter, which records an overflow instead of writing past the block.
 * ReadDialogTemplate parses the bytes with TemplateReader, which fails the same way on a short
 * image. RunTemplateDialog chains the two and hands the layout to the modal run. Sizes make a
 * round trip: the table's 180 at bx 8 becomes 180 * 8 / 8 = 180 dialog units, then 180 * 8 / 4 =
 * 360 pixels.
 */
#include "dialogs/dialog_template.h"

#include <cstring>
#include <new>

#include "util/diagnostics.h"

namespace huepad {

namespace {
// WS_CHILD is not part of this style because the builder adds it to every item.
constexpr uint32_t kButtonStyle = WS_VISIBLE | BS_OWNERDRAW;

// Every list ends with a row whose class is null.
constexpr DialogItemRow kEndRow = {0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, {}};

// Coordinates are in the table's two-pixel unit, so the OK button at (57, 148) lands at pixel
// (114, 296) with base units 8 x 16.
const DialogItemRow aboutItems[] = {
    {57, 148, 64, 25, IDOK, kButtonStyle, u"BUTTON", u"&OK", 0, {}},
    kEndRow,
};
// Both buttons carry the same text and are told apart only by their ids, IDYES and IDNO.
const DialogItemRow solutionAskItems[] = {
    {10, 113, 64, 25, IDYES, kButtonStyle, u"BUTTON", u"&OK", 0, {}},
    {82, 113, 64, 25, IDNO, kButtonStyle, u"BUTTON", u"&OK", 0, {}},
    kEndRow,
};
const DialogItemRow solutionItems[] = {
    {45, 113, 64, 25, IDOK, kButtonStyle, u"BUTTON", u"&OK", 0, {}},
    kEndRow,
};
const DialogItemRow endingItems[] = {
    {225, 348, 62, 26, IDOK, kButtonStyle, u"BUTTON", u"&OK", 0, {}},
    kEndRow,
};
}  // namespace

// Sizes in units of two pixels: the pictures behind them are 360 x 360,
// 312 x 290, 312 x 290 and 1024 x 768.
const DialogHeaderRow dialogHeaders[kDialogKindCount] = {
    {WS_POPUP, 0, 0, 0, 180, 180, u"", u"", u"", 0, u""},
    {WS_POPUP, 0, 0, 0, 156, 145, u"", u"", u"", 0, u""},
    {WS_POPUP, 0, 0, 0, 156, 145, u"", u"", u"", 0, u""},
    {WS_POPUP, 0, 0, 0, 512, 384, u"", u"", u"", 0, u""},
};

// Indexed by DialogKind, and each list is walked until its kEndRow.
const DialogItemRow* const dialogItems[kDialogKindCount] = {aboutItems, solutionAskItems, solutionItems, endingItems};

namespace {

// Little-endian writes into the fixed block; any write past its end marks the
// whole build as failed instead of touching memory beyond it.
class BlockWriter {
public:
    // The writer keeps a reference, so the block must outlive it and must not be resized while it
    // is in use.
    explicit BlockWriter(std::vector<uint8_t>& block) : m_block(block) {}

    size_t position() const { return m_pos; }
    bool ok() const { return m_ok; }

    void u16(uint16_t v) {
        if (!room(2)) return;
        m_block[m_pos++] = static_cast<uint8_t>(v);
        m_block[m_pos++] = static_cast<uint8_t>(v >> 8);
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // Overwrites a field written earlier, which is how the item count is patched once all items
    // are known.
    void put_u16_at(size_t at, uint16_t v) {
        m_block[at] = static_cast<uint8_t>(v);
        m_block[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    // A wide string with its terminating zero; a null pointer writes just the zero.
    void wide(const char16_t* s) {
        if (s)
            for (; *s; ++s) u16(static_cast<uint16_t>(*s));
        u16(0);
    }
    void align4() {
        // Rounds up to a multiple of 4, so position 22 becomes 24 and 24 stays 24.
        const size_t aligned = (m_pos + 3) & ~size_t{3};
        if (aligned > m_block.size()) {
            m_ok = false;
            return;
        }
        m_pos = aligned;  // the block is zero-filled, so the gap is zeros
    }

private:
    bool room(size_t n) {
        // After the first failure every later write is a no-op, so one ok() check at the end
        // covers the whole build.
        if (!m_ok || m_block.size() - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }

    std::vector<uint8_t>& m_block;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace

std::optional<DialogTemplate> BuildDialogTemplate(int kind, DialogBaseUnits units) {
    // Bad arguments are rejected before the 4096-byte block is allocated.
    if (kind < 0 || kind >= kDialogKindCount || units.bx <= 0 || units.by <= 0) return std::nullopt;
    const DialogHeaderRow& row = dialogHeaders[kind];
    const int bx = units.bx;
    const int by = units.by;

    DialogTemplate result;
    try {
        result.block.assign(kDialogTemplateBlockSize, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    BlockWriter out(result.block);

    // Header: style, extended style, item count (filled in below), x, y, cx, cy.
    out.u32(row.style);
    out.u32(0);
    // The item count is unknown until the list has been walked, so its offset is kept and a zero
    // stands in its place.
    const size_t count_at = out.position();
    out.u16(0);
    out.u16(static_cast<uint16_t>(row.x));
    out.u16(static_cast<uint16_t>(row.y));
    out.u16(static_cast<uint16_t>(row.cx * 8 / bx));
    out.u16(static_cast<uint16_t>(row.cy * 16 / by));
    out.wide(row.menu);
    out.wide(row.windowClass);
    out.wide(row.caption);
    // Every shown header row is a plain WS_POPUP, so this font branch never runs for them.
    if (row.style & DS_SETFONT) {
        out.u16(row.pointSize);
        out.wide(row.typeFace);
    }

    uint16_t count = 0;
    for (const DialogItemRow* item = dialogItems[kind]; item && item->windowClass; ++item) {
        out.align4();
        out.u32(item->style | WS_CHILD);
        out.u32(0);
        out.u16(static_cast<uint16_t>(item->x * 8 / bx));
        out.u16(static_cast<uint16_t>(item->y * 16 / by));
        out.u16(static_cast<uint16_t>(item->cx * 8 / bx));
        out.u16(static_cast<uint16_t>(item->cy * 16 / by));
        out.u16(static_cast<uint16_t>(item->id));
        out.wide(item->windowClass);
        out.wide(item->text);
        out.u16(0);  // no creation data
        ++count;
    }
    // A failed build returns no template, and the count is patched only into a block that was
    // written whole.
    if (!out.ok()) return std::nullopt;
    out.put_u16_at(count_at, count);
    // The size counts only the bytes written, not the whole 4096-byte block.
    result.size = out.position();
    return result;
}

namespace {

class TemplateReader {
public:
    // A null image reads as empty, so the first read fails.
    TemplateReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(bytes ? size : 0) {}

    bool ok() const { return m_ok; }

    uint16_t u16() {
        if (!m_ok || m_size - m_pos < 2) {
            m_ok = false;
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        // The low half is read in its own statement so that it is read first; inside one
        // expression the order of the two calls would be unspecified.
        return lo | (uint32_t{u16()} << 16);
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }

    // A string field: 0 (empty), 0xFFFF followed by an ordinal, or a wide
    // string up to its zero.
    std::u16string sz_or_ordinal() {
        const uint16_t first = u16();
        // An ordinal comes back as "#" followed by its number in decimal.
        if (first == 0xFFFF) return u"#" + to_u16(std::to_string(u16()));
        std::u16string s;
        // A string that is cut short ends with the characters read so far, and the reader stays
        // failed.
        for (uint16_t c = first; m_ok && c != 0; c = u16()) s.push_back(static_cast<char16_t>(c));
        return s;
    }
    void skip(size_t n) {
        if (!m_ok || m_size - m_pos < n) {
            m_ok = false;
            return;
        }
        m_pos += n;
    }
    void align4() {
        const size_t aligned = (m_pos + 3) & ~size_t{3};
        if (aligned > m_size) {
            m_ok = false;
            return;
        }
        m_pos = aligned;
    }

private:
    static std::u16string to_u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// For example, scale(57, 8, 4) gives (456 + 2) / 4 = 114, and scale(5, 3, 4) gives 17 / 4 = 4, so
// 3.75 rounds to 4.
int scale(int value, int numerator, int denominator) {
    // Rounded to nearest, halves away from zero.
    const int64_t product = int64_t{value} * numerator;
    const int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

std::optional<DialogLayout> ReadDialogTemplate(const uint8_t* bytes, size_t size, DialogBaseUnits units) {
    if (units.bx <= 0 || units.by <= 0) return std::nullopt;
    TemplateReader in(bytes, size);
    DialogLayout layout;
    layout.style = in.u32();
    in.u32();  // extended style
    const uint16_t count = in.u16();
    // Coordinates are read as signed 16-bit values, so a negative position stays negative.
    layout.x = scale(in.s16(), units.bx, 4);
    layout.y = scale(in.s16(), units.by, 8);
    layout.width = scale(in.s16(), units.bx, 4);
    layout.height = scale(in.s16(), units.by, 8);
    in.sz_or_ordinal();  // menu
    in.sz_or_ordinal();  // class
    layout.caption = in.sz_or_ordinal();
    if (layout.style & DS_SETFONT) {
        in.u16();
        in.sz_or_ordinal();
    }
    // The loop stops as soon as a read fails, so a bad count cannot run past the image.
    for (uint16_t i = 0; i < count && in.ok(); ++i) {
        in.align4();
        DialogItemLayout item;
        item.style = in.u32();
        in.u32();  // extended style
        item.x = scale(in.s16(), units.bx, 4);
        item.y = scale(in.s16(), units.by, 8);
        item.width = scale(in.s16(), units.bx, 4);
        item.height = scale(in.s16(), units.by, 8);
        item.id = in.u16();
        item.windowClass = in.sz_or_ordinal();
        item.text = in.sz_or_ordinal();
        // The creation data is skipped according to its stated length; the builder always writes
        // 0.
        const uint16_t extra = in.u16();
        in.skip(extra);
        layout.items.push_back(std::move(item));
    }
    if (!in.ok()) return std::nullopt;
    return layout;
}

int RunTemplateDialog(int kind, const DialogRun& run, DialogBaseUnits units) {
    std::optional<DialogTemplate> built = BuildDialogTemplate(kind, units);
    std::optional<DialogLayout> layout;
    if (built) layout = ReadDialogTemplate(built->block.data(), built->size, units);
    // A failed build and a failed read give the same message.
    if (!layout) {
        ShowMessageBox("Insufficient memory.", LoadResString(5, 1), MB_OK);
        return 0;
    }
    ClearLastError();
    // An empty run counts as a run that could not go through.
    const int result = run ? run(*layout) : -1;
    // A run that went through has pumped messages meanwhile: what their
    // calls left in errno is theirs, not a failure of the dialog.
    if (result != -1) ClearLastError();
    // After a run that went through, the error was just cleared, so only what a failed run left
    // behind reaches the log.
    LogLastError();
    return result;  // the template is freed with `built`
}

}  // namespace huepad
