/*
 * Runs the print dialog as a modal window and returns the index of the chosen entry, or nothing
 * when the user cancels. The dialog is a cream card with one owner-drawn row per destination, a
 * scroll bar when there are more entries than rows, and two candy-style buttons. ShowPrintDialog
 * works out the layout from the entry count and then hands a window procedure to run_modal_dialog.
 * Every handler in that procedure shares one DialogState. Keys, the wheel, bar clicks and drags
 * change the choice or the first row shown through choose and scroll_to, which invalidate the rows
 * and the bar so that WM_DRAWITEM and WM_ERASEBKGND repaint them. ElideMiddle shortens names that
 * are too wide for a row by cutting out their middle.
 */
#include "print/print_dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/window/dialog.h"
#include "util/translation.h"

namespace huepad {

namespace {

// The colours of the program's art: a cream card with a purple rim and a
// sunny yellow line inside it, dark purple ink, candy buttons.
constexpr uint32_t kRim = 0x8863DD;
constexpr uint32_t kRimLine = 0xFFD90F;
constexpr uint32_t kCream = 0xFFF6DC;
constexpr uint32_t kInk = 0x3B2A6B;
constexpr uint32_t kRowFace = 0xFFFFFF;
constexpr uint32_t kRowEdge = 0xC9B8EE;
constexpr uint32_t kChosenFace = 0xFFE46B;
constexpr uint32_t kFocusRing = 0x1E6FD9;
constexpr uint32_t kPrintFace = 0x4CC34C;
constexpr uint32_t kCancelFace = 0xF2574A;
constexpr uint32_t kTrack = 0xEDE5FA;
constexpr uint32_t kThumb = 0xA88BE6;

// The dialog's client width in pixels; the margins, rows and buttons are all placed from it.
constexpr int32_t kWidth = 600;
constexpr int32_t kRimWidth = 6;
constexpr int32_t kRimLineWidth = 4;
constexpr int32_t kMargin = 26;
constexpr int32_t kTitleTop = 18;
constexpr int32_t kTitleHeight = 40;
constexpr int32_t kLabelHeight = 30;
// A row's item is its face plus room round it for the focus ring.
constexpr int32_t kRing = 4;
// Every row is one dialog item this tall, so the list is rows * 46 pixels high.
constexpr int32_t kRowHeight = 46;
constexpr int32_t kRowRadius = 10;
constexpr int32_t kBarWidth = 26;
constexpr int32_t kBarGap = 8;
constexpr int32_t kButtonWidth = 150;
constexpr int32_t kButtonHeight = 56;
constexpr int32_t kButtonRadius = 16;
// Rows the wheel moves per notch.
constexpr int32_t kWheelRows = 3;

// A function-local static, built on the first call and shared by every later paint.
const Font& title_font() {
    static const Font font("arial", -28, FW_BOLD);
    return font;
}
const Font& text_font() {
    static const Font font("arial", -18);
    return font;
}
const Font& button_font() {
    static const Font font("arial", -22, FW_BOLD);
    return font;
}

// Half the width of a rounded rectangle's row `y` (0 at its top), for
// corners of `radius`.
int32_t corner_inset(int32_t y, int32_t height, int32_t radius) {
    // Worked example with radius 10 and height 46: at y=0, dy=9.5 and sqrt(100-90.25) rounds to 3,
    // so the inset is 7; at y=9, dy=0.5 and the root rounds to 10, so the inset is 0.
    const int32_t from_edge = std::min(y, height - 1 - y);
    if (from_edge >= radius) return 0;
    const double dy = radius - from_edge - 0.5;
    return radius - static_cast<int32_t>(std::lround(std::sqrt(std::max(0.0, double(radius) * radius - dy * dy))));
}

void fill_round_rect(DeviceContext& dc, const Rect& r, int32_t radius, uint32_t colour) {
    const int32_t h = r.bottom - r.top;
    // The radius is capped at half the height and half the width so the top and bottom corners
    // never meet; a rectangle 20 high with radius 16 uses 10.
    radius = std::min({radius, h / 2, (r.right - r.left) / 2});
    // Paints one pixel row at a time, each row narrowed on both sides by that row's corner inset.
    for (int32_t y = 0; y < h; ++y) {
        const int32_t in = corner_inset(y, h, radius);
        dc.fill_rect({r.left + in, r.top + y, r.right - in, r.top + y + 1}, colour);
    }
}

// A rounded face with an edge `edge` pixels wide.
void framed_round_rect(DeviceContext& dc, const Rect& r, int32_t radius, int32_t edge, uint32_t edge_colour,
                       uint32_t face) {
    fill_round_rect(dc, r, radius, edge_colour);
    // The face is painted over the edge colour, and its radius shrinks by `edge` so the band keeps
    // an even width round the corners.
    fill_round_rect(dc, {r.left + edge, r.top + edge, r.right - edge, r.bottom - edge}, radius - edge, face);
}

uint32_t darker(uint32_t c) {
    // Each channel is scaled to three quarters, rounding down; a channel of 255 becomes 191.
    const auto part = [c](int shift) { return ((c >> shift) & 0xFFu) * 3 / 4; };
    return (part(16) << 16) | (part(8) << 8) | part(0);
}

// Text in white with an ink outline, as the words on the art's buttons.
void outlined_text(DeviceContext& dc, const Rect& r, std::string_view text) {
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour(kInk);
    // Draws the ink copy at each of the 20 offsets within distance sqrt(5), leaving out the centre
    // and the four corner offsets, then draws the white text on top.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 5 && (dx || dy)) dc.draw_text_in(r.offset(dx, dy), text, DT_CENTER | DT_VCENTER);
    dc.set_text_colour(0xFFFFFF);
    dc.draw_text_in(r, text, DT_CENTER | DT_VCENTER);
}

// One instance lives in ShowPrintDialog and is reached by every handler through the procedure's
// reference capture. `entries` points at the caller's vector, which lives through the modal loop.
struct DialogState {
    const std::vector<std::string>* entries = nullptr;
    size_t chosen = 0;
    size_t first_shown = 0;  // the entry in the first row
    size_t rows = 0;
    Rect list;  // the rows (and the scroll bar beside them), dialog client coordinates
    bool has_bar = false;
    bool dragging = false;
    int32_t grab = 0;  // where on the thumb the drag took hold
};

// The largest first_shown that still fills every row. It relies on entries->size() >= rows, which
// ShowPrintDialog guarantees by making rows the smaller of the two; otherwise the unsigned
// subtraction would wrap.
size_t last_first(const DialogState& st) { return st.entries->size() - st.rows; }

// The scroll bar's parts: the two arrow buttons, the track between them and the thumb on it.
struct BarParts {
    Rect up, down, track, thumb;
};

BarParts bar_parts(const DialogState& st) {
    BarParts p;
    const Rect bar{st.list.right - kBarWidth, st.list.top, st.list.right, st.list.bottom};
    p.up = {bar.left, bar.top, bar.right, bar.top + kBarWidth};
    p.down = {bar.left, bar.bottom - kBarWidth, bar.right, bar.bottom};
    p.track = {bar.left, p.up.bottom + 2, bar.right, p.down.top - 2};
    const int32_t track_len = p.track.bottom - p.track.top;
    const size_t count = st.entries->size();
    // The thumb length is proportional to rows shown over entries, but never shorter than
    // kBarWidth; a 200-pixel track with 5 of 20 entries shown gives 50.
    const int32_t thumb_len =
        std::max<int32_t>(kBarWidth, static_cast<int32_t>(int64_t{track_len} * static_cast<int64_t>(st.rows) /
                                                          static_cast<int64_t>(std::max<size_t>(count, 1))));
    const size_t span = count > st.rows ? last_first(st) : 0;
    const int32_t travel = track_len - thumb_len;
    // The thumb moves linearly from the track top at first_shown 0 down to the end of its travel
    // at last_first; with travel 150, span 15 and first_shown 5, its top sits 50 below the track
    // top.
    const int32_t top =
        span ? p.track.top + static_cast<int32_t>(int64_t{travel} * static_cast<int64_t>(st.first_shown) /
                                                  static_cast<int64_t>(span))
             : p.track.top;
    p.thumb = {bar.left, top, bar.right, top + thumb_len};
    return p;
}

void draw_arrow(DeviceContext& dc, const Rect& r, bool up) {
    const int32_t cx = (r.left + r.right) / 2;
    const int32_t cy = (r.top + r.bottom) / 2;
    // Six pixel rows, widening from 2 to 12 pixels, with the narrow tip on the side the arrow
    // points to.
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t y = up ? cy - 3 + i : cy + 2 - i;
        dc.fill_rect({cx - i - 1, y, cx + i + 1, y + 1}, kInk);
    }
}

void draw_bar(DeviceContext& dc, const DialogState& st) {
    if (!st.has_bar) return;
    const BarParts p = bar_parts(st);
    const Rect bar{p.up.left, p.up.top, p.down.right, p.down.bottom};
    // The bar is painted only here, during the dialog's background erase, so its area is cleared
    // before the parts are drawn over it.
    dc.fill_rect(bar, kCream);
    fill_round_rect(dc, {p.track.left + 5, p.track.top, p.track.right - 5, p.track.bottom}, 8, kTrack);
    framed_round_rect(dc, {p.thumb.left + 3, p.thumb.top, p.thumb.right - 3, p.thumb.bottom}, 10, 2, kInk, kThumb);
    framed_round_rect(dc, p.up, 8, 2, kInk, kRowFace);
    framed_round_rect(dc, p.down, 8, 2, kInk, kRowFace);
    draw_arrow(dc, p.up, true);
    draw_arrow(dc, p.down, false);
}

// Rows are invalidated without erasing, because draw_entry fills its whole rectangle. The bar area
// is invalidated with erasing, because only WM_ERASEBKGND draws it.
void redraw(Window& dialog, const DialogState& st) {
    WindowSystem& s = dialog.system();
    for (size_t row = 0; row < st.rows; ++row)
        s.invalidate(dialog_item(dialog, kPrintDialogFirstEntry + static_cast<int32_t>(row)), nullptr, false);
    if (st.has_bar) {
        const BarParts p = bar_parts(st);
        const Rect bar{p.up.left, p.up.top, p.down.right, p.down.bottom};
        s.invalidate(dialog.handle(), &bar, true);
    }
}

void choose(Window& dialog, DialogState& st, size_t entry) {
    const size_t count = st.entries->size();
    if (count == 0) return;
    // Clamps to the last entry, then scrolls as little as needed to keep the choice in view; with
    // 5 rows and first_shown 0, choosing entry 7 sets first_shown to 3.
    st.chosen = std::min(entry, count - 1);
    if (st.chosen < st.first_shown) st.first_shown = st.chosen;
    if (st.chosen >= st.first_shown + st.rows) st.first_shown = st.chosen + 1 - st.rows;
    redraw(dialog, st);
}

// Moves the rows shown without changing the choice.
void scroll_to(Window& dialog, DialogState& st, int64_t first) {
    // The target is clamped to 0..last_first, so the list cannot show rows past either end.
    const auto clamped = static_cast<size_t>(std::clamp<int64_t>(first, 0, static_cast<int64_t>(last_first(st))));
    // When the rows shown do not change, nothing is invalidated.
    if (clamped == st.first_shown) return;
    st.first_shown = clamped;
    redraw(dialog, st);
}

// Whether the keyboard is on the list (the dialog or a row) rather than on
// Print or Cancel: the chosen row wears the focus ring then.
bool list_has_focus(Window& dialog) {
    WindowSystem& s = dialog.system();
    const WindowHandle f = s.focus();
    // Focus on the dialog itself or on any row counts as focus on the list.
    return f != dialog_item(dialog, IDOK) && f != dialog_item(dialog, IDCANCEL);
}

void draw_entry(Window& dialog, const DrawItem& item, const DialogState& st) {
    DeviceContext& dc = *item.dc;
    // The row's offset from the first row id, added to first_shown, gives the entry that row
    // shows.
    const size_t entry = st.first_shown + static_cast<size_t>(item.control_id - kPrintDialogFirstEntry);
    const Rect r = item.rect;
    dc.fill_rect(r, kCream);
    // A row with no entry behind it is left as plain cream.
    if (entry >= st.entries->size()) return;
    const bool chosen = entry == st.chosen;
    const Rect face{r.left + kRing, r.top + kRing, r.right - kRing, r.bottom - kRing};
    // The focus ring fills the kRing margin around the face of the chosen row.
    if (chosen && list_has_focus(dialog)) framed_round_rect(dc, r, kRowRadius + kRing, 3, kFocusRing, kCream);
    framed_round_rect(dc, face, kRowRadius, 2, chosen ? kInk : kRowEdge, chosen ? kChosenFace : kRowFace);
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour(kInk);
    const Font* old = dc.select_font(&text_font());
    Rect text = face;
    text.left += 14;
    text.right -= 14;
    // The width is measured with the row font already selected, so the shortened name matches what
    // draw_text_in renders.
    const std::string shown = ElideMiddle((*st.entries)[entry], text.right - text.left,
                                          [&dc](std::string_view s) { return dc.measure_text(s).width; });
    dc.draw_text_in(text, shown, DT_LEFT | DT_VCENTER);
    dc.select_font(old);
}

void draw_button(const DrawItem& item, const char* label, uint32_t colour) {
    DeviceContext& dc = *item.dc;
    const Rect r = item.rect;
    dc.fill_rect(r, kCream);
    const bool pushed = item.item_state & ODS_SELECTED;
    if (item.item_state & ODS_FOCUS) framed_round_rect(dc, r, kButtonRadius + kRing, 3, kFocusRing, kCream);
    const Rect face{r.left + kRing, r.top + kRing, r.right - kRing, r.bottom - kRing};
    // The candy's darker base shows below it; pushed, the face sinks onto it.
    fill_round_rect(dc, face, kButtonRadius, kInk);
    // When pushed, the face starts 3 pixels lower so it looks sunk.
    const Rect top{face.left + 2, face.top + 2 + (pushed ? 3 : 0), face.right - 2, face.bottom - 2};
    fill_round_rect(dc, {top.left, top.top, top.right, top.bottom}, kButtonRadius - 2, darker(colour));
    // The full face is painted in the darker colour first. The top part then stops 5 pixels short,
    // or 2 when pushed, so a darker lip shows at the bottom; when pushed, the top part is darker
    // too.
    fill_round_rect(dc, {top.left, top.top, top.right, top.bottom - (pushed ? 2 : 5)}, kButtonRadius - 2,
                    pushed ? darker(colour) : colour);
    const Font* old = dc.select_font(&button_font());
    outlined_text(dc, {top.left, top.top, top.right, top.bottom - (pushed ? 2 : 5)}, label);
    dc.select_font(old);
}

}  // namespace

std::string ElideMiddle(const std::string& whole, int32_t max_width,
                        const std::function<int32_t(std::string_view)>& measure) {
    static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"
    // The starts of the characters, so a cut never splits one.
    std::vector<size_t> starts;
    // A UTF-8 character starts at every byte whose top two bits are not 10; continuation bytes are
    // skipped.
    for (size_t i = 0; i < whole.size(); ++i)
        if ((static_cast<uint8_t>(whole[i]) & 0xC0) != 0x80) starts.push_back(i);
    // A name far longer than any row (a printer's description is anyone's
    // to write) is cut first, so measuring it stays cheap.
    constexpr size_t kMostKept = 200;
    std::string text = whole;
    // Only names of more than 400 characters are cut here, keeping the first and last 200
    // characters; the character starts are then rebuilt for the shortened text.
    if (starts.size() > 2 * kMostKept) {
        text = whole.substr(0, starts[kMostKept]) + std::string(kEllipsis) +
               whole.substr(starts[starts.size() - kMostKept]);
        starts.clear();
        for (size_t i = 0; i < text.size(); ++i)
            if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    // A text that already fits is returned unchanged.
    if (measure(text) <= max_width) return text;
    // Adds an end offset so that starts[chars] is the end of the text.
    starts.push_back(text.size());
    const size_t chars = starts.size() - 1;
    const auto make = [&](size_t keep) {
        // A little more of the end than of the start: the end names the place.
        const size_t tail = (keep + 1) / 2 + keep / 6;
        const size_t head = keep - std::min(keep, tail);
        return text.substr(0, starts[head]) + std::string(kEllipsis) +
               text.substr(starts[chars - std::min(tail, chars)]);
    };
    // The most characters that fit round the ellipsis.
    size_t lo = 0, hi = chars;
    // Binary search for the largest keep whose result fits. If even keep 0 does not fit, the bare
    // ellipsis is returned anyway.
    while (lo < hi) {
        // Rounding mid up makes `lo = mid` always move forward, so the loop ends.
        const size_t mid = (lo + hi + 1) / 2;
        if (measure(make(mid)) <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return make(lo);
}

std::optional<size_t> ShowPrintDialog(WindowHandle owner, const std::vector<std::string>& entries, size_t initial) {
    // With no entries, or no window system, no dialog is shown and the result is the same as a
    // cancel.
    if (entries.empty() || !has_window_system()) return std::nullopt;
    DialogState st;
    st.entries = &entries;
    // The list shows at most kPrintDialogRows rows; the scroll bar appears only when there are
    // more entries than that.
    st.rows = std::min(entries.size(), kPrintDialogRows);
    st.has_bar = entries.size() > st.rows;
    const auto rows = static_cast<int32_t>(st.rows);
    // With 3 rows, list_top is 18+40+30+8=96, the list is 138 high, buttons_top is 250, and the
    // dialog height is 250+56+26-4=328.
    const int32_t list_top = kTitleTop + kTitleHeight + kLabelHeight + 8;
    const int32_t list_height = rows * kRowHeight;
    const int32_t buttons_top = list_top + list_height + 16;
    const int32_t height = buttons_top + kButtonHeight + kMargin - kRing;
    // The list is widened by kRing on each side, so the focus rings fall inside the margin.
    st.list = {kMargin - kRing, list_top, kWidth - kMargin + kRing, list_top + list_height};
    const int32_t row_right = st.has_bar ? st.list.right - kBarWidth - kBarGap : st.list.right;

    DialogSpec spec;
    spec.owner = owner;
    // Centred on the screen.
    spec.rect = Rect::from_size((kScreenWidth - kWidth) / 2, (kScreenHeight - height) / 2, kWidth, height);
    spec.background = kCream;
    spec.title = Tr("Print");
    // Row controls get consecutive ids from kPrintDialogFirstEntry. Their labels stay empty
    // because draw_entry takes the text from the state.
    for (int32_t row = 0; row < rows; ++row)
        spec.items.push_back({kPrintDialogFirstEntry + row,
                              {st.list.left, list_top + row * kRowHeight, row_right, list_top + (row + 1) * kRowHeight},
                              ButtonStyle::OwnerDraw,
                              ""});
    const int32_t right = kWidth - kMargin + kRing;
    // The right edge is 600-26+4=578, so Print starts at 270 and Cancel at 428.
    spec.items.push_back({IDOK, Rect::from_size(right - 2 * kButtonWidth - 8, buttons_top, kButtonWidth, kButtonHeight),
                          ButtonStyle::OwnerDraw, Tr("Print")});
    spec.items.push_back({IDCANCEL, Rect::from_size(right - kButtonWidth, buttons_top, kButtonWidth, kButtonHeight),
                          ButtonStyle::OwnerDraw, Tr("Cancel")});

    // Captures st, entries, initial and rows by reference; all of them outlive run_modal_dialog,
    // which returns before ShowPrintDialog does.
    auto proc = [&](Window& dlg, uint32_t message, WParam wparam, LParam lparam) -> LResult {
        WindowSystem& s = dlg.system();
        switch (message) {
            case WM_INITDIALOG:
                // choose clamps the index, so an `initial` past the end selects the last entry.
                choose(dlg, st, initial);
                return 0;  // the focus stays on the dialog, where the arrow keys go
            case WM_ERASEBKGND: {
                // For this message the code reads the device context from wparam.
                auto* dc = reinterpret_cast<DeviceContext*>(wparam);
                const Rect r = dlg.client_rect();
                dc->fill_rect(r, kRim);
                fill_round_rect(*dc, {kRimWidth, kRimWidth, r.right - kRimWidth, r.bottom - kRimWidth}, 18, kRimLine);
                const int32_t in = kRimWidth + kRimLineWidth;
                fill_round_rect(*dc, {in, in, r.right - in, r.bottom - in}, 15, kCream);
                dc->set_background_mode(BackgroundMode::Transparent);
                const Font* old = dc->select_font(&title_font());
                dc->set_text_colour(kInk);
                dc->draw_text_in({kMargin, kTitleTop, r.right - kMargin, kTitleTop + kTitleHeight}, Tr("Print"),
                                 DT_LEFT | DT_VCENTER);
                dc->select_font(&text_font());
                dc->draw_text_in(
                    {kMargin, kTitleTop + kTitleHeight, r.right - kMargin, kTitleTop + kTitleHeight + kLabelHeight},
                    entries.size() == 1 ? Tr("The page goes to:") : Tr("Choose where the page goes:"), DT_LEFT | DT_VCENTER);
                dc->select_font(old);
                draw_bar(*dc, st);
                // Returning 1 reports the background as erased.
                return 1;
            }
            case WM_DRAWITEM: {
                const DrawItem& item = draw_item_from(lparam);
                if (item.control_id == IDOK || item.control_id == IDCANCEL) {
                    draw_button(item, item.control_id == IDOK ? Tr("Print") : Tr("Cancel"),
                                item.control_id == IDOK ? kPrintFace : kCancelFace);
                    // The ring leaves the list while a button has the keyboard, and comes back.
                    if (item.item_action == ODA_FOCUS) redraw(dlg, st);
                    return 1;
                }
                // Ids that are neither a button nor a row get 0, which leaves them to default
                // handling.
                if (item.control_id < kPrintDialogFirstEntry || item.control_id >= kPrintDialogFirstEntry + rows)
                    return 0;
                draw_entry(dlg, item, st);
                return 1;
            }
            case WM_KEYDOWN:
                switch (wparam) {
                    case VK_UP:
                    case VK_LEFT:
                        // At entry 0 the choice stays 0 rather than wrapping the unsigned index;
                        // moving down needs no check because choose clamps.
                        choose(dlg, st, st.chosen == 0 ? 0 : st.chosen - 1);
                        return 1;
                    case VK_DOWN:
                    case VK_RIGHT:
                        choose(dlg, st, st.chosen + 1);
                        return 1;
                    case VK_PRIOR:
                        // The comparison keeps the unsigned subtraction from wrapping near the top
                        // of the list.
                        choose(dlg, st, st.chosen > st.rows ? st.chosen - st.rows : 0);
                        return 1;
                    case VK_NEXT:
                        choose(dlg, st, st.chosen + st.rows);
                        return 1;
                    case VK_HOME:
                        choose(dlg, st, 0);
                        return 1;
                    case VK_END:
                        choose(dlg, st, entries.size() - 1);
                        return 1;
                    default:
                        return 0;
                }
            case WM_MOUSEWHEEL: {
                // Without a bar every entry is already shown, so the wheel is consumed and does
                // nothing.
                if (!st.has_bar) return 1;
                const int32_t notches = wheel_delta(wparam) / kWheelDelta;
                // Each notch moves the list by 3 rows; a positive notch count lowers first_shown,
                // bringing earlier entries into view.
                scroll_to(dlg, st, static_cast<int64_t>(st.first_shown) - int64_t{notches} * kWheelRows);
                return 1;
            }
            case WM_LBUTTONDOWN: {
                // Without a bar, clicks on the dialog are left to default handling.
                if (!st.has_bar) return 0;
                const Point p{x_from_lparam(lparam), y_from_lparam(lparam)};
                const BarParts b = bar_parts(st);
                const auto at = static_cast<int64_t>(st.first_shown);
                if (b.up.contains(p)) {
                    scroll_to(dlg, st, at - 1);
                } else if (b.down.contains(p)) {
                    scroll_to(dlg, st, at + 1);
                } else if (b.thumb.contains(p)) {
                    st.dragging = true;
                    // Remembers where on the thumb the pointer took hold, so the thumb keeps that
                    // spot under the pointer during the drag.
                    st.grab = p.y - b.thumb.top;
                    s.set_capture(dlg.handle());
                } else if (b.track.contains(p)) {
                    // A click on the track above the thumb pages up by one screen of rows, and a
                    // click below it pages down.
                    scroll_to(dlg, st, p.y < b.thumb.top ? at - rows : at + rows);
                }
                return 1;
            }
            case WM_MOUSEMOVE: {
                if (!st.dragging) return 0;
                // A move with the left button no longer held ends the drag and gives the mouse
                // capture back.
                if (!(wparam & MK_LBUTTON)) {
                    st.dragging = false;
                    if (s.capture() == dlg.handle()) s.release_capture();
                    return 1;
                }
                const BarParts b = bar_parts(st);
                const int32_t travel = (b.track.bottom - b.track.top) - (b.thumb.bottom - b.thumb.top);
                // When the thumb fills the whole track there is no travel to map a position from.
                if (travel <= 0) return 1;
                const int64_t offset = int64_t{y_from_lparam(lparam)} - st.grab - b.track.top;
                const auto span = static_cast<int64_t>(last_first(st));
                // Maps the thumb offset back to first_shown, rounding to the nearest row; travel
                // 150, span 15 and offset 52 give (780+75)/150=5.
                scroll_to(dlg, st, (offset * span + travel / 2) / travel);
                return 1;
            }
            case WM_LBUTTONUP:
                if (st.dragging) {
                    st.dragging = false;
                    if (s.capture() == dlg.handle()) s.release_capture();
                }
                // The button release is consumed whenever a bar exists.
                return st.has_bar ? 1 : 0;
            case WM_COMMAND: {
                auto id = static_cast<int32_t>(low_word(wparam));
                // Enter with the keyboard on Cancel means Cancel.
                if (id == IDOK && s.focus() == dialog_item(dlg, IDCANCEL)) id = IDCANCEL;
                if (id == IDOK || id == IDCANCEL) {
                    end_dialog(dlg, id);
                    return 1;
                }
                if (id >= kPrintDialogFirstEntry && id < kPrintDialogFirstEntry + rows) {
                    // A click on a row chooses that row's entry; a double click also closes the
                    // dialog as Print.
                    choose(dlg, st, st.first_shown + static_cast<size_t>(id - kPrintDialogFirstEntry));
                    if (high_word(wparam) == BN_DOUBLECLICKED) end_dialog(dlg, IDOK);
                    // The keys keep going to the dialog, not to the entry clicked.
                    s.set_focus(dlg.handle());
                    // Repaints after the focus moves back to the dialog, so the chosen row wears
                    // the focus ring again.
                    redraw(dlg, st);
                    return 1;
                }
                return 0;
            }
            default:
                return 0;
        }
    };
    const int result = run_modal_dialog(spec, proc);
    // Any result other than IDOK, such as Cancel or a closed dialog, means no destination was
    // chosen.
    if (result != IDOK) return std::nullopt;
    return st.chosen;
}

}  // namespace huepad
