/*
 * Runs the program's picture dialogs (about, the solution question, the solution itself and the
 * closing screen), each drawn from named bitmaps rather than system controls. A modal dialog is
 * built from a template layout, and then each screen's procedure gets its messages. The procedures
 * first pass messages to a shared handler for centring, background and text colours, then handle
 * their own owner-drawn buttons and commands. The solution screen loads its picture on init and
 * draws it during erase. The ending screen sets the global inputBlocked flag for as long as it is
 * up.
 */
#include "dialogs/dialog_screens.h"

#include "dialogs/dialog_template.h"
#include "dialogs/font_set.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/window/window_system.h"
#include "ui/buttons.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"
#include "util/diagnostics.h"

namespace huepad {

namespace {

// The size index of the closing screen's font: 10 points.
constexpr int kEndingFontSize = 1;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// A screen's pictures, looked up by name each time they are drawn: its
// background at (0, 0) and its buttons' faces (the question's Yes button has
// faces of its own).
struct Screen {
    const char* background;
    const char* up_face;
    const char* down_face;
};

// The messages every screen answers alike: its first message, its background
// and its colours. `handled` says whether `message` was one of them.
LResult CommonMessage(Window& dialog, const Screen& screen, uint32_t message, WParam wparam, bool& handled) {
    // Set first, so only the default branch has to clear it.
    handled = true;
    switch (message) {
        case WM_INITDIALOG:
            CenterDialog(dialog, -1, 0);
            return 1;
        case WM_ERASEBKGND:
            // wparam carries a DeviceContext pointer here; DrawDialogBitmap returns 1 even when
            // the picture is missing, so the background always counts as erased.
            return DrawDialogBitmap(*reinterpret_cast<DeviceContext*>(wparam), screen.background, 0, 0);
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            // The hollow brush goes back as the message result, so no fill is painted behind the
            // dialog or its text.
            return reinterpret_cast<LResult>(SetDialogColors(*reinterpret_cast<DeviceContext*>(wparam)));
        default:
            handled = false;
            return 0;
    }
}

// Each screen's background and button faces, looked up by name at draw time.
constexpr Screen kAbout{"AboutTextFrame", "OKButtonUp", "OKButtonDown"};
constexpr Screen kSolutionAsk{"SolutionAreYouSureFrame", "NoButtonUp", "NoButtonDown"};
constexpr Screen kSolution{"SolutionFrame", "OKButtonUp", "OKButtonDown"};
constexpr Screen kEnding{"EndingScrn", "QuitBtnUpEnd", "QuitBtnDnEnd"};

// About and the solution: OK (or Enter) ends with 1, Escape with 2.
LResult OkScreenProc(Window& dialog, const Screen& screen, uint32_t message, WParam wparam, LParam lparam) {
    bool handled = false;
    const LResult common = CommonMessage(dialog, screen, message, wparam, handled);
    if (handled) return common;
    switch (message) {
        case WM_DRAWITEM:
            // The down face comes before the up face, the same order DrawButtonFace gets
            // everywhere in this file.
            return DrawButtonFace(draw_item_from(lparam), screen.down_face, screen.up_face);
        case WM_COMMAND:
            if (wparam == IDOK || wparam == IDCANCEL) {
                end_dialog(dialog, static_cast<int>(wparam));
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// The layout is only known inside RunTemplateDialog's callback, so the spec is built there; the
// modal result comes back through it.
int ShowTemplateDialog(WindowHandle owner, int kind, DialogProc proc, LParam param) {
    return RunTemplateDialog(kind, [&](const DialogLayout& layout) {
        DialogSpec spec;
        spec.owner = owner;
        spec.rect = Rect::from_size(layout.x, layout.y, layout.width, layout.height);
        for (const DialogItemLayout& item : layout.items) {
            // The low four bits of a template style hold the button type; any type other than
            // owner-draw becomes a push button.
            const bool owner_draw = (item.style & 0x0Fu) == BS_OWNERDRAW;
            spec.items.push_back({item.id, Rect::from_size(item.x, item.y, item.width, item.height),
                                  owner_draw ? ButtonStyle::OwnerDraw : ButtonStyle::Push, Narrow(item.text)});
        }
        return run_modal_dialog(spec, proc, param);
    });
}

LResult AboutDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam) {
    return OkScreenProc(dialog, kAbout, message, wparam, lparam);
}

LResult SolutionAskDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam) {
    bool handled = false;
    const LResult common = CommonMessage(dialog, kSolutionAsk, message, wparam, handled);
    if (handled) return common;
    switch (message) {
        case WM_DRAWITEM: {
            const DrawItem& item = draw_item_from(lparam);
            // Only the Yes button has faces of its own; every other item is drawn with the No
            // faces.
            if (item.control_id == IDYES) return DrawButtonFace(item, "YesButtonDown", "YesButtonUp");
            return DrawButtonFace(item, kSolutionAsk.down_face, kSolutionAsk.up_face);
        }
        case WM_COMMAND:
            // Enter's IDOK is not an answer: only Yes, No and Escape are.
            if (wparam == IDYES) {
                end_dialog(dialog, IDYES);
                return 1;
            }
            if (wparam == IDNO || wparam == IDCANCEL) {
                // No and Escape both end with IDCANCEL, so the caller cannot tell them apart.
                end_dialog(dialog, IDCANCEL);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

LResult SolutionDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            CenterDialog(dialog, -1, 0);
            // Read once per showing, before the screen shows: a file that is
            // missing or damaged gives its message once, and the screen then
            // shows without a picture rather than another page's.
            const int index = GetPageCounter().GetPageNumber();
            // The erase handler tests this stored result, and it draws the solution picture only
            // when the value is nonzero.
            dialog.set_user_data(LoadSolution(RingFileName(index, 'c')));
            return 1;
        }
        case WM_ERASEBKGND: {
            auto& dc = *reinterpret_cast<DeviceContext*>(wparam);
            DrawDialogBitmap(dc, kSolution.background, 0, 0);
            if (dialog.user_data()) DrawSolution(dc, kSolutionPictureX, kSolutionPictureY);
            return 1;
        }
        default:
            return OkScreenProc(dialog, kSolution, message, wparam, lparam);
    }
}

LResult EndingDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam) {
    switch (message) {
        case WM_INITDIALOG:
            CenterDialog(dialog, DialogEnding, 0);
            // Stays set until Quit is pressed, which is the only place here that clears it.
            inputBlocked = 1;
            return 1;
        case WM_DRAWITEM:
            return DrawButtonFace(draw_item_from(lparam), kEnding.down_face, kEnding.up_face);
        case WM_COMMAND:
            // Only the Quit button ends it; Escape's IDCANCEL leaves it up.
            if (wparam == IDOK) {
                end_dialog(dialog, IDOK);
                inputBlocked = 0;
                return 1;
            }
            return 0;
        // This screen handles WM_INITDIALOG itself, so the shared handler only sees the background
        // and colour messages.
        default: {
            bool handled = false;
            const LResult common = CommonMessage(dialog, kEnding, message, wparam, handled);
            return handled ? common : 0;
        }
    }
}

int DrawDialogBitmap(DeviceContext& dc, const char* name, int32_t x, int32_t y) {
    const Bitmap picture = LoadBitmapResource(name);
    // A missing picture draws nothing.
    if (!picture.empty()) dc.copy_from(x, y, picture, 0, 0, picture.width(), picture.height());
    return 1;
}

int LoadSolution(const std::string& solve_file) { return GetLoadPages().LoadSolveBMP(solve_file); }

int DrawSolution(DeviceContext& dc, int32_t x, int32_t y) {
    LoadPages& pages = GetLoadPages();
    // The solution is drawn at (x, y) relative to the origin that draw_with reports for the device
    // context.
    dc.draw_with([&](const SurfaceView& view, Point origin) { pages.PaintSolveDib(view, origin.x + x, origin.y + y); });
    return 1;
}

const Brush* SetDialogColors(DeviceContext& dc) {
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour(0);
    // Text colour 0 with a transparent background mode puts text directly on the bitmap
    // background.
    return hollowBrush;
}

void CenterDialog(Window& dialog, int kind, int32_t offset) {
    WindowSystem& ws = dialog.system();
    const Rect r = dialog.rect();
    const int32_t w = r.width();
    const int32_t h = r.height();
    ClearLastError();  // the report below is the move's alone
    // Integer division rounds down: on a screen 1024 wide, a dialog 401 wide gets x 311. The
    // offset only moves the dialog vertically.
    ws.move_window(dialog.handle(), Rect::from_size((kScreenWidth - w) / 2, (kScreenHeight - h) / 2 + offset, w, h),
                   false);
    LogLastError();
    // The screens that pass kind -1 are only moved; they get no font.
    if (kind < 0 || kind >= kDialogKindCount) return;
    const Font* font = ArialBoldFonts().GetFont(kEndingFontSize);
    // Walks the item rows until a null windowClass and sends each item the bold 10-point font.
    for (const DialogItemRow* item = dialogItems[kind]; item && item->windowClass; ++item) {
        ws.send_message(dialog_item(dialog, static_cast<int32_t>(item->id)), WM_SETFONT, reinterpret_cast<WParam>(font),
                        0);
    }
}

}  // namespace huepad
