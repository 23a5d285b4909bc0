#pragma once
// Modal runs: dialogs made of a top-level window with buttons, run in their
// own message loop until end_dialog, and the program's message boxes drawn in
// the program itself.
//
// Threads: UI thread only. Each run nests its own loop; WM_QUIT arriving in a
// run ends the run (result 0 unless ended) and is put back for the outer loop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_system.h"
#include "util/diagnostics.h"  // MB_* flags and ID* results

namespace huepad {

struct DialogItem {
    int32_t id = 0;
    Rect rect;  // dialog client coordinates
    ButtonStyle style = ButtonStyle::OwnerDraw;
    std::string text;  // the label of a Push button
};

struct DialogSpec {
    WindowHandle owner;  // disabled while the dialog runs, focus back to it afterwards
    Rect rect;           // screen coordinates; the procedure may move it on WM_INITDIALOG
    std::vector<DialogItem> items;
    std::optional<uint32_t> background;  // erased with this unless WM_ERASEBKGND is handled
    std::string title;                   // shown nowhere; names the display if there is none yet
};

// The dialog procedure: returns nonzero when it handled the message (for
// WM_CTLCOLORDLG the brush, as in the classic model); on 0 the layer's
// default dialog handling runs: WM_ERASEBKGND asks WM_CTLCOLORDLG for a brush
// and fills with it (none: the background colour), WM_CLOSE sends
// WM_COMMAND IDCANCEL, WM_ENDSESSION (a termination request, which reaches a
// dialog only while it is the display, before the program has a window)
// posts the quit message with 0. Keys for the dialog: Enter sends WM_COMMAND with the
// id of the focused Push button, else IDOK; Escape sends IDCANCEL; Tab moves
// the focus to the next item; Space clicks the focused button; the arrows,
// Home, End, Page Up and Page Down reach the procedure as WM_KEYDOWN
// wherever the focus is inside the dialog. The procedure
// never sees WM_CREATE; WM_INITDIALOG is its first message.
using DialogProc = std::function<LResult(Window& dialog, uint32_t message, WParam wparam, LParam lparam)>;

// Makes the dialog hidden, its items as buttons, sends WM_INITDIALOG (wparam:
// the first item; focus goes to it when the procedure returns nonzero), shows
// it, disables the owner and runs the loop until end_dialog. Enables the
// owner, destroys the dialog and returns the value given to end_dialog; -1
// when the dialog could not be made. The arrow cursor shows while the dialog
// is up; when it is gone the window under the mouse picks its own again (the
// mouse position is sent anew).
int run_modal_dialog(const DialogSpec& spec, DialogProc proc, LParam param = 0);
// How many modal runs (dialogs and message boxes) are up now, nested.
int modal_dialog_depth();
inline void end_dialog(Window& dialog, int result) { dialog.system().end_dialog(dialog.handle(), result); }
inline WindowHandle dialog_item(Window& dialog, int32_t id) { return dialog.system().child_by_id(dialog.handle(), id); }

// The program's message box: caption bar, icon (MB_ICONHAND stop,
// MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK information), the text
// wrapped, and the buttons of MB_OK, MB_OKCANCEL or MB_YESNO; centred on the
// screen, modal to `owner` (null: the display window). Enter picks the first
// button, Escape Cancel (or OK when OK is the only button). Returns IDOK,
// IDCANCEL, IDYES or IDNO.
int show_message_box(WindowHandle owner, const std::string& text, const std::string& caption, unsigned flags);

// Routes ShowMessageBox (app/diagnostics.h) to show_message_box while the
// window system exists; uninstall_message_box restores the default.
void install_message_box();
void uninstall_message_box();

}  // namespace huepad
