#include "print/print_dialog.h"

#include <algorithm>

#include "platform/window/dialog.h"
#include "util/translation.h"

namespace huepad {

namespace {

// Colours of the program's cheerful style: a warm face, a blue title bar,
// the chosen entry in sunny yellow.
constexpr uint32_t kFace = 0xFFF6DC;
constexpr uint32_t kFrame = 0x2B5797;
constexpr uint32_t kTitleBar = 0x2B5797;
constexpr uint32_t kTitleText = 0xFFFFFF;
constexpr uint32_t kText = 0x202020;
constexpr uint32_t kEntryFace = 0xFFFFFF;
constexpr uint32_t kChosenFace = 0xFFD84A;
constexpr uint32_t kChosenFrame = 0xC08A00;

constexpr int32_t kWidth = 560;
constexpr int32_t kTitleHeight = 44;
constexpr int32_t kMargin = 20;
constexpr int32_t kLabelHeight = 30;
constexpr int32_t kRowHeight = 40;
constexpr int32_t kRowGap = 6;
constexpr int32_t kButtonWidth = 120;
constexpr int32_t kButtonHeight = 36;

const Font& title_font() {
    static const Font font("arial", -22, FW_BOLD);
    return font;
}
const Font& text_font() {
    static const Font font("arial", -17);
    return font;
}

struct DialogState {
    const std::vector<std::string>* entries = nullptr;
    size_t chosen = 0;
    size_t first_shown = 0;  // the entry in the first row
    size_t rows = 0;
};

void redraw_rows(Window& dialog, const DialogState& st) {
    for (size_t row = 0; row < st.rows; ++row)
        dialog.system().invalidate(dialog_item(dialog, kPrintDialogFirstEntry + static_cast<int32_t>(row)), nullptr,
                                   false);
}

void choose(Window& dialog, DialogState& st, size_t entry) {
    const size_t count = st.entries->size();
    if (count == 0) return;
    st.chosen = std::min(entry, count - 1);
    if (st.chosen < st.first_shown) st.first_shown = st.chosen;
    if (st.chosen >= st.first_shown + st.rows) st.first_shown = st.chosen + 1 - st.rows;
    redraw_rows(dialog, st);
}

void draw_entry(const DrawItem& item, const DialogState& st) {
    DeviceContext& dc = *item.dc;
    const size_t entry = st.first_shown + static_cast<size_t>(item.control_id - kPrintDialogFirstEntry);
    const bool chosen = entry == st.chosen;
    dc.fill_rect(item.rect, chosen ? kChosenFace : kEntryFace);
    dc.frame_rect(item.rect, chosen ? kChosenFrame : 0xC8C8C8);
    if (entry >= st.entries->size()) return;
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour(kText);
    const Font* old = dc.select_font(&text_font());
    Rect text = item.rect;
    text.left += 12;
    text.right -= 12;
    dc.draw_text_in(text, (*st.entries)[entry], DT_LEFT | DT_VCENTER);
    dc.select_font(old);
}

}  // namespace

std::optional<size_t> ShowPrintDialog(WindowHandle owner, const std::vector<std::string>& entries, size_t initial) {
    if (entries.empty() || !has_window_system()) return std::nullopt;
    DialogState st;
    st.entries = &entries;
    st.rows = std::min(entries.size(), kPrintDialogRows);
    const auto rows = static_cast<int32_t>(st.rows);
    const int32_t list_top = kTitleHeight + kMargin + kLabelHeight;
    const int32_t list_height = rows * kRowHeight + (rows - 1) * kRowGap;
    const int32_t height = list_top + list_height + kMargin + kButtonHeight + kMargin;

    DialogSpec spec;
    spec.owner = owner;
    spec.rect = Rect::from_size((kScreenWidth - kWidth) / 2, (kScreenHeight - height) / 2, kWidth, height);
    spec.background = kFace;
    spec.title = Tr("Print");
    for (int32_t row = 0; row < rows; ++row)
        spec.items.push_back(
            {kPrintDialogFirstEntry + row,
             Rect::from_size(kMargin, list_top + row * (kRowHeight + kRowGap), kWidth - 2 * kMargin, kRowHeight),
             ButtonStyle::OwnerDraw, ""});
    const int32_t buttons_top = height - kMargin - kButtonHeight;
    spec.items.push_back(
        {IDOK, Rect::from_size(kWidth - kMargin - 2 * kButtonWidth - 12, buttons_top, kButtonWidth, kButtonHeight),
         ButtonStyle::DefaultPush, Tr("Print")});
    spec.items.push_back({IDCANCEL,
                          Rect::from_size(kWidth - kMargin - kButtonWidth, buttons_top, kButtonWidth, kButtonHeight),
                          ButtonStyle::Push, Tr("Cancel")});

    auto proc = [&](Window& dlg, uint32_t message, WParam wparam, LParam lparam) -> LResult {
        switch (message) {
            case WM_INITDIALOG:
                choose(dlg, st, initial);
                return 0;  // the focus stays on the dialog, where the arrow keys go
            case WM_ERASEBKGND: {
                auto* dc = reinterpret_cast<DeviceContext*>(wparam);
                const Rect r = dlg.client_rect();
                dc->fill_rect(r, kFace);
                dc->fill_rect({0, 0, r.right, kTitleHeight}, kTitleBar);
                dc->frame_rect(r, kFrame);
                dc->set_background_mode(BackgroundMode::Transparent);
                const Font* old = dc->select_font(&title_font());
                dc->set_text_colour(kTitleText);
                dc->draw_text_in({kMargin, 0, r.right - kMargin, kTitleHeight}, Tr("Print"), DT_LEFT | DT_VCENTER);
                dc->select_font(&text_font());
                dc->set_text_colour(kText);
                dc->draw_text_in({kMargin, kTitleHeight + kMargin, r.right - kMargin, list_top},
                                 entries.size() == 1 ? Tr("The page goes to:") : Tr("Choose where the page goes:"),
                                 DT_LEFT | DT_VCENTER);
                dc->select_font(old);
                return 1;
            }
            case WM_DRAWITEM: {
                const DrawItem& item = draw_item_from(lparam);
                if (item.control_id < kPrintDialogFirstEntry || item.control_id >= kPrintDialogFirstEntry + rows)
                    return 0;
                draw_entry(item, st);
                return 1;
            }
            case WM_KEYDOWN:
                switch (wparam) {
                    case VK_UP:
                    case VK_LEFT:
                        choose(dlg, st, st.chosen == 0 ? 0 : st.chosen - 1);
                        return 1;
                    case VK_DOWN:
                    case VK_RIGHT:
                        choose(dlg, st, st.chosen + 1);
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
            case WM_COMMAND: {
                const auto id = static_cast<int32_t>(low_word(wparam));
                if (id == IDOK || id == IDCANCEL) {
                    end_dialog(dlg, id);
                    return 1;
                }
                if (id >= kPrintDialogFirstEntry && id < kPrintDialogFirstEntry + rows) {
                    choose(dlg, st, st.first_shown + static_cast<size_t>(id - kPrintDialogFirstEntry));
                    if (high_word(wparam) == BN_DOUBLECLICKED) end_dialog(dlg, IDOK);
                    // The keys keep going to the dialog, not to the entry clicked.
                    dlg.system().set_focus(dlg.handle());
                    return 1;
                }
                return 0;
            }
            default:
                return 0;
        }
    };
    const int result = run_modal_dialog(spec, proc);
    if (result != IDOK) return std::nullopt;
    return st.chosen;
}

}  // namespace huepad
