/*
 * Runs modal dialogs and the program's message boxes on the window system. run_modal_dialog builds
 * a top-level window whose procedure wraps the caller's DialogProc, falling back to dialog_default
 * when it returns 0. It then makes one button per item, sends WM_INITDIALOG, disables the owner
 * and pumps its own get_message loop, where dialog_key gets the first look at each message, until
 * the dialog is ended or gone. show_message_box measures text, icon and buttons, then runs such a
 * dialog with a procedure that paints the whole face itself and turns WM_COMMAND ids into results.
 * A file-level counter records how deeply modal runs are nested.
 */
#include "platform/window/dialog.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace huepad {

namespace {

// The wrapper in run_modal_dialog hands a colour query's result back as is, 0 included, so these
// messages never reach dialog_default.
bool is_ctlcolor(uint32_t m) { return m >= WM_CTLCOLORBTN && m <= WM_CTLCOLORSTATIC; }

// The layer's default handling of a dialog's messages after its procedure
// returned 0.
LResult dialog_default(Window& w, const DialogProc& proc, const std::optional<uint32_t>& background, uint32_t message,
                       WParam wparam, LParam lparam) {
    WindowSystem& s = w.system();
    switch (message) {
        case WM_ERASEBKGND: {
            // wparam carries the device context; without one there is nothing to paint, and 0
            // reports the erase as not done.
            auto* dc = reinterpret_cast<DeviceContext*>(wparam);
            if (!dc) return 0;
            // The procedure is asked for a brush with the dialog's own handle as lparam; a nonzero
            // answer is read as a Brush pointer and wins over the spec's background. The message
            // is reported erased (1) even when neither fills.
            const auto brush =
                reinterpret_cast<const Brush*>(proc(w, WM_CTLCOLORDLG, wparam, static_cast<LParam>(w.handle().value)));
            if (brush) {
                dc->fill_rect(w.client_rect(), *brush);
            } else if (background) {
                dc->fill_rect(w.client_rect(), *background);
            }
            return 1;
        }
        case WM_CLOSE:
            // Closing becomes a Cancel click, so the procedure's WM_COMMAND handling decides; the
            // window is not destroyed here.
            s.send_message(w.handle(), WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED), 0);
            return 0;
        case WM_ENDSESSION:
            // A termination request reaches a dialog only when it is the
            // display itself: a box shown before the program has a window
            // of its own, so nothing is there to keep. The program ends with
            // 0; the quit message ends this run and every one around it.
            if (wparam) s.post_quit_message(0);
            return 0;
        default:
            return default_window_proc(w, message, wparam, lparam);
    }
}

// Keys a dialog takes for itself: Enter (the focused push button, else IDOK),
// Escape (IDCANCEL), Tab (the focus to the next button); the arrows, Home,
// End, Page Up and Page Down pressed on an item go to the dialog.
bool dialog_key(WindowSystem& s, WindowHandle dialog, const Message& m) {
    Window* d = s.find(dialog);
    Window* target = s.find(m.window);
    if (!d || !target) return false;
    bool inside = false;
    // The target counts as inside when the dialog is the target itself or one of its ancestors;
    // keys for any other window pass through untouched.
    for (Window* x = target; x; x = x->parent()) inside = inside || x == d;
    if (!inside) return false;
    // Only these three characters are swallowed, so an item never receives Enter, Escape or Tab as
    // typed text; their key-downs are handled below.
    if (m.message == WM_CHAR) return m.wparam == '\r' || m.wparam == 27 || m.wparam == '\t';
    if (m.message != WM_KEYDOWN) return false;
    switch (m.wparam) {
        case VK_RETURN: {
            int32_t id = IDOK;
            // Owner-drawn buttons are passed over, so Enter while one has the focus sends IDOK.
            // The lparam carries the handle child_by_id finds for the chosen id.
            Window* f = s.find(s.focus());
            // A focused push button acts on Enter itself.
            if (f && f->parent() == d && f->kind() == WindowKind::Button &&
                f->button_style() != ButtonStyle::OwnerDraw) {
                id = f->id();
            }
            s.send_message(dialog, WM_COMMAND, make_wparam(static_cast<uint32_t>(id), BN_CLICKED),
                           static_cast<LParam>(s.child_by_id(dialog, id).value));
            return true;
        }
        case VK_ESCAPE:
            s.send_message(dialog, WM_COMMAND, make_wparam(IDCANCEL, BN_CLICKED),
                           static_cast<LParam>(s.child_by_id(dialog, IDCANCEL).value));
            return true;
        case VK_TAB: {
            const auto& kids = d->children();
            if (kids.empty()) return true;
            // next stays 0 when the focus is on no direct child, such as the dialog itself, so Tab
            // then goes to the first child. With 3 children and the focus on index 2, (2 + 1) % 3
            // = 0 wraps back to the first.
            size_t next = 0;
            for (size_t i = 0; i < kids.size(); ++i) {
                if (kids[i]->handle() == s.focus()) next = (i + 1) % kids.size();
            }
            s.set_focus(kids[next]->handle());
            return true;
        }
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            // Items have no use for these: wherever the focus is inside the
            // dialog, its procedure gets them (a list's choice moves).
            if (target == d) return false;
            s.send_message(dialog, WM_KEYDOWN, m.wparam, m.lparam);
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {
int g_modal_depth = 0;

// Increments the depth on construction and decrements it on destruction, so every return from
// run_modal_dialog after the counter is taken restores it, and nested runs stack.
struct ModalRun {
    ModalRun() { ++g_modal_depth; }
    ~ModalRun() { --g_modal_depth; }
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;
};
}  // namespace

int modal_dialog_depth() { return g_modal_depth; }

int run_modal_dialog(const DialogSpec& spec, DialogProc proc, LParam param) {
    // Fails with -1 before the run is counted.
    if (!has_window_system() || !proc) return -1;
    WindowSystem& s = window_system();
    const ModalRun counted;

    WindowSpec ws;
    ws.kind = WindowKind::TopLevel;
    ws.rect = spec.rect;
    ws.owner = spec.owner;
    ws.title = spec.title;
    ws.background = spec.background;
    // The arrow over every dialog and box, whatever the window beneath shows.
    ws.cursor = Cursor::system(SystemCursor::Arrow);
    // The window procedure lambda is copyable; the shared pointer lets every copy call the one
    // moved-in dialog procedure.
    const auto shared_proc = std::make_shared<DialogProc>(std::move(proc));
    const std::optional<uint32_t> background = spec.background;
    ws.proc = [shared_proc, background](Window& w, uint32_t message, WParam wparam, LParam lparam) -> LResult {
        // A dialog procedure starts with WM_INITDIALOG; creation is the layer's.
        if (message == WM_CREATE) return 0;
        const LResult r = (*shared_proc)(w, message, wparam, lparam);
        // WM_INITDIALOG's result decides the focus, and colour queries return brushes, so both go
        // back unchanged; only a 0 from any other message reaches the default handling.
        if (message == WM_INITDIALOG || is_ctlcolor(message) || r != 0) return r;
        return dialog_default(w, *shared_proc, background, message, wparam, lparam);
    };
    // With no display yet (a box before the program's window exists), the
    // dialog itself becomes the display so it can be seen.
    ws.display = true;
    const WindowHandle dialog = s.create_window(std::move(ws));
    if (!dialog) return -1;

    WindowHandle first;
    for (const DialogItem& item : spec.items) {
        WindowSpec b;
        b.kind = WindowKind::Button;
        b.button = item.style;
        b.rect = item.rect;
        b.parent = dialog;
        b.id = item.id;
        b.title = item.text;
        b.visible = true;
        const WindowHandle bh = s.create_window(std::move(b));
        // first is the first button actually created: when a creation fails and returns a null
        // handle, the next item's handle takes its place.
        if (!first) first = bh;
    }

    // The caller's param arrives as lparam; a nonzero result asks for the focus on the first item.
    const LResult focus_first = s.send_message(dialog, WM_INITDIALOG, first.value, param);
    const WindowHandle owner = spec.owner;
    // The owner is disabled only when it exists and is enabled, and re-enabled only then, so an
    // owner that was already disabled stays disabled afterwards. It is disabled after
    // WM_INITDIALOG has run.
    const bool owner_was_enabled = s.find(owner) && s.find(owner)->is_enabled();
    if (owner_was_enabled) s.enable_window(owner, false);

    Window* d = s.find(dialog);
    int result = 0;
    // A procedure may end the dialog during WM_INITDIALOG: it is then never shown and the loop is
    // skipped, but its result is still read below.
    if (d && !d->dialog_ended()) {
        s.show_window(dialog, SW_SHOW);
        // The focus goes to the dialog itself when the procedure returned 0 or the first button no
        // longer exists.
        s.set_focus(focus_first && s.find(first) ? first : dialog);
        // The owner is disabled now and hears no mouse input that could
        // change the cursor: the arrow shows wherever the mouse is while
        // the dialog is up.
        s.set_cursor(Cursor::system(SystemCursor::Arrow));
        Message m;
        for (;;) {
            // Looked up again on every turn because a handler may destroy the dialog; the loop
            // then ends and the result stays 0.
            d = s.find(dialog);
            if (!d || d->dialog_ended()) break;
            if (!s.get_message(m)) {
                // The run ends with result 0 unless end_dialog was called earlier.
                s.post_quit_message(static_cast<int>(m.wparam));  // for the loop outside
                break;
            }
            // Keys the dialog takes are never translated, so they produce no WM_CHAR.
            if (dialog_key(s, dialog, m)) continue;
            s.translate_message(m);
            s.dispatch_message(m);
        }
    }
    // The result is read before the window is destroyed; a dialog that is already gone yields 0.
    if ((d = s.find(dialog))) result = d->dialog_result();
    if (owner_was_enabled) s.enable_window(owner, true);
    s.destroy_window(dialog);
    if (s.find(owner)) s.set_focus(owner);
    // The window the dialog uncovered picks its cursor again.
    s.resend_mouse_position();
    return result;
}

// ---------------------------------------------------------------------------
// Message boxes.

namespace {

constexpr uint32_t kBoxFace = 0xF0F0F0;
constexpr uint32_t kBoxFrame = 0x3C3C3C;
constexpr uint32_t kCaptionFace = 0x2B5797;
constexpr uint32_t kCaptionText = 0xFFFFFF;
constexpr uint32_t kBodyText = 0x000000;
// Pixel sizes shared by lay_out and by the button placement and painting in show_message_box.
constexpr int32_t kCaptionHeight = 28;
constexpr int32_t kMargin = 16;
constexpr int32_t kIconSize = 32;
constexpr int32_t kButtonWidth = 88;
constexpr int32_t kButtonHeight = 26;
constexpr int32_t kButtonGap = 8;
constexpr int32_t kMaxTextWidth = 520;

const Font& body_font() {
    // Function-local statics are built on first use; the negative height is an em height of 13
    // pixels, and the face itself opens lazily from the text engine.
    static const Font font("arial", -13);
    return font;
}
const Font& caption_font() {
    static const Font font("arial", -13, FW_BOLD);
    return font;
}
const Font& icon_font() {
    static const Font font("arial", -22, FW_BOLD);
    return font;
}

enum class BoxIcon { None, Stop, Question, Exclamation, Information };

BoxIcon icon_of(unsigned flags) {
    // Only the icon bits are looked at; a value matching none of the four icons gives no icon.
    switch (flags & 0xF0u) {
        case MB_ICONHAND:
            return BoxIcon::Stop;
        case MB_ICONQUESTION:
            return BoxIcon::Question;
        case MB_ICONEXCLAMATION:
            return BoxIcon::Exclamation;
        case MB_ICONASTERISK:
            return BoxIcon::Information;
        default:
            return BoxIcon::None;
    }
}

// Each row's centre sits at dy + 0.5, and half grows while the pixel centre (half + 0.5, yy) lies
// within r. For r = 16 on the top row, yy = -15.5 and half stops at 4, because 4.5² + 15.5² =
// 260.5 > 256, giving an 8-pixel span. Rows where half is 0 are skipped.
void fill_disc(DeviceContext& dc, int32_t cx, int32_t cy, int32_t r, uint32_t colour) {
    for (int32_t dy = -r; dy < r; ++dy) {
        const double yy = dy + 0.5;
        int32_t half = 0;
        while ((half + 0.5) * (half + 0.5) + yy * yy <= static_cast<double>(r) * r) ++half;
        if (half > 0) dc.fill_rect({cx - half, cy + dy, cx + half, cy + dy + 1}, colour);
    }
}

void draw_icon(DeviceContext& dc, BoxIcon icon, int32_t x, int32_t y) {
    const Rect box = Rect::from_size(x, y, kIconSize, kIconSize);
    const char* glyph = "";
    uint32_t glyph_colour = 0xFFFFFF;
    switch (icon) {
        case BoxIcon::None:
            return;
        case BoxIcon::Stop:
            fill_disc(dc, x + 16, y + 16, 16, 0xD32F2F);
            glyph = "X";
            break;
        case BoxIcon::Question:
            fill_disc(dc, x + 16, y + 16, 16, 0x1E6FD9);
            glyph = "?";
            break;
        case BoxIcon::Information:
            fill_disc(dc, x + 16, y + 16, 16, 0x1E6FD9);
            glyph = "i";
            break;
        case BoxIcon::Exclamation:
            // A yellow triangle, point up.
            for (int32_t row = 0; row < kIconSize; ++row) {
                // Row 0 gives half 1, a 2-pixel point; row 31 gives half 16, the full 32-pixel
                // base.
                const int32_t half = (row + 2) / 2;
                dc.fill_rect({x + 16 - half, y + row, x + 16 + half, y + row + 1}, 0xF2C200);
            }
            glyph = "!";
            glyph_colour = 0x000000;
            break;
    }
    const Font* old = dc.select_font(&icon_font());
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour(glyph_colour);
    Rect g = box;
    // Moves the glyph down toward the triangle's wider lower part.
    if (icon == BoxIcon::Exclamation) g.top += 5;
    dc.draw_text_in(g, glyph, DT_CENTER | DT_VCENTER);
    dc.select_font(old);
}

struct BoxLayout {
    Size size;
    BoxIcon icon = BoxIcon::None;
    Rect text;
    std::vector<std::string> lines;
    int32_t line_height = 16;
};

// Text is measured on a 1x1 scratch bitmap. Width is the widest of the icon plus text, the button
// row, the caption, and at least 240. With two buttons the row is 2·88 + 8 = 184, plus margins
// 216, so 240 wins. Height is 102 + body. One 16-pixel line beside a 32-pixel icon gives text_top
// 28 + 16 + (32 − 16) / 2 = 52.
BoxLayout lay_out(const std::string& text, const std::string& caption, unsigned flags, int button_count) {
    BoxLayout l;
    l.icon = icon_of(flags);
    Bitmap scratch(1, 1);
    DeviceContext measure(scratch);
    measure.select_font(&body_font());
    l.lines = measure.wrap_text(text, kMaxTextWidth);
    // line_height keeps its 16 when no face is open; with no engine the caption then measures as 0
    // wide plus margins.
    if (const FontFace* f = body_font().face()) l.line_height = f->line_height();
    int32_t text_width = 0;
    for (const std::string& line : l.lines) text_width = std::max(text_width, measure.measure_text(line).width);
    const auto text_height = static_cast<int32_t>(l.lines.size()) * l.line_height;
    const int32_t icon_space = l.icon == BoxIcon::None ? 0 : kIconSize + 12;
    const int32_t buttons_width = button_count * kButtonWidth + (button_count - 1) * kButtonGap;
    const int32_t caption_width = caption_font().measure(caption).width + 2 * kMargin;
    const int32_t width =
        std::max({2 * kMargin + icon_space + text_width, 2 * kMargin + buttons_width, caption_width, 240});
    const int32_t body = std::max(text_height, l.icon == BoxIcon::None ? 0 : kIconSize);
    const int32_t height = kCaptionHeight + kMargin + body + kMargin + kButtonHeight + kMargin;
    l.size = {width, height};
    const int32_t text_top = kCaptionHeight + kMargin + (body - text_height) / 2;
    l.text = Rect::from_size(kMargin + icon_space, text_top, text_width, text_height);
    return l;
}

}  // namespace

int show_message_box(WindowHandle owner, const std::string& text, const std::string& caption, unsigned flags) {
    if (!has_window_system()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    WindowSystem& s = window_system();
    struct Choice {
        int id;
        const char* label;
    };
    std::vector<Choice> buttons;
    // The low four bits choose the buttons; any value other than MB_OKCANCEL or MB_YESNO gets a
    // single OK.
    switch (flags & 0x0Fu) {
        case MB_OKCANCEL:
            buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
            break;
        case MB_YESNO:
            buttons = {{IDYES, "Yes"}, {IDNO, "No"}};
            break;
        default:
            buttons = {{IDOK, "OK"}};
            break;
    }
    const BoxLayout layout = lay_out(text, caption, flags, static_cast<int>(buttons.size()));

    DialogSpec spec;
    spec.owner = owner;
    // With a null or vanished owner, the window at the screen centre is climbed to its top-level
    // ancestor, and that becomes the owner.
    if (!s.find(spec.owner)) {
        // No owner given: the program's window, when it has one.
        for (Point p : {Point{kScreenWidth / 2, kScreenHeight / 2}}) {
            WindowHandle h = s.window_at(p);
            while (Window* w = s.find(h)) {
                if (!w->parent()) break;
                h = w->parent()->handle();
            }
            spec.owner = h;
        }
    }
    spec.rect = Rect::from_size((kScreenWidth - layout.size.width) / 2, (kScreenHeight - layout.size.height) / 2,
                                layout.size.width, layout.size.height);
    spec.background = kBoxFace;
    spec.title = caption;
    const auto n = static_cast<int32_t>(buttons.size());
    const int32_t total = n * kButtonWidth + (n - 1) * kButtonGap;
    // The button row is centred: a width of 240 with two buttons (184) starts at x = 28, and the
    // second button at 28 + 96 = 124.
    int32_t x = (layout.size.width - total) / 2;
    const int32_t y = layout.size.height - kMargin - kButtonHeight;
    for (const Choice& c : buttons) {
        spec.items.push_back({c.id, Rect::from_size(x, y, kButtonWidth, kButtonHeight), ButtonStyle::Push, c.label});
        x += kButtonWidth + kButtonGap;
    }
    const bool has_cancel = (flags & 0x0Fu) == MB_OKCANCEL;
    const bool ok_only = buttons.size() == 1;

    // Captures the layout, buttons, caption and flags by reference; they outlive the run because
    // run_modal_dialog returns before this function does.
    auto proc = [&](Window& dlg, uint32_t message, WParam wparam, LParam) -> LResult {
        switch (message) {
            case WM_INITDIALOG:
                // Nonzero puts the focus on the first button, so Enter picks it.
                return 1;
            // Paints face, caption bar, frame, icon and text lines itself; returning 1 keeps
            // dialog_default from erasing over them.
            case WM_ERASEBKGND: {
                auto* dc = reinterpret_cast<DeviceContext*>(wparam);
                const Rect r = dlg.client_rect();
                dc->fill_rect(r, kBoxFace);
                dc->fill_rect({0, 0, r.right, kCaptionHeight}, kCaptionFace);
                dc->frame_rect(r, kBoxFrame);
                dc->set_background_mode(BackgroundMode::Transparent);
                const Font* old = dc->select_font(&caption_font());
                dc->set_text_colour(kCaptionText);
                dc->draw_text_in({kMargin / 2, 0, r.right - kMargin / 2, kCaptionHeight}, caption,
                                 DT_LEFT | DT_VCENTER);
                draw_icon(*dc, layout.icon, kMargin, kCaptionHeight + kMargin);
                dc->select_font(&body_font());
                dc->set_text_colour(kBodyText);
                int32_t ty = layout.text.top;
                for (const std::string& line : layout.lines) {
                    dc->draw_text(layout.text.left, ty, line);
                    ty += layout.line_height;
                }
                dc->select_font(old);
                return 1;
            }
            case WM_COMMAND: {
                const int id = static_cast<int>(low_word(wparam));
                // Cancel from Escape or closing ends an OK-only box with IDOK and is ignored in a
                // Yes/No box.
                if (id == IDCANCEL && !has_cancel) {
                    if (ok_only) end_dialog(dlg, IDOK);
                    return 1;
                }
                for (const Choice& c : buttons) {
                    if (c.id == id) end_dialog(dlg, id);
                }
                // IDOK, sent by Enter when no push button has the focus, picks the first button
                // (Yes) in a Yes/No box.
                if (id == IDOK && !ok_only && !has_cancel) end_dialog(dlg, buttons.front().id);
                return 1;
            }
            default:
                return 0;
        }
    };
    const int r = run_modal_dialog(spec, proc);
    // A failed or unended run (-1 or 0) maps to the box's negative answer: IDOK for OK alone,
    // IDCANCEL for OK/Cancel, IDNO for Yes/No.
    return r <= 0 ? (ok_only ? IDOK : (has_cancel ? IDCANCEL : IDNO)) : r;
}

void install_message_box() {
    SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned flags) {
        // A null owner lets show_message_box find the program's window itself.
        return show_message_box({}, text, caption, flags);
    });
}

void uninstall_message_box() { SetMessageBoxHandler({}); }

}  // namespace huepad
