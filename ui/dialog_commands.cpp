#include "util/diagnostics.h"
#include "dialogs/dialog_screens.h"
#include "dialogs/dialog_template.h"
#include "music/midi_manager.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/window/window_system.h"
#include "ui/commands.h"
#include "ui/parent_settings.h"
#include "ui/ui_state.h"

namespace huepad {

namespace {

// The page shown, written back; nothing before the first page is shown.
void SaveCurrentPage() {
    if (appState == StatePlaying) GetLoadPages().SaveBMP(RingFileName(GetPageCounter().GetPageNumber(), 'b'));
}

}  // namespace

void OnClose(WindowHandle window) {
    WindowSystem& ws = window_system();
    // One closing screen at a time; and none while the program is ending.
    if (closingScreenUp || endSessionPending) return;
    // In a classroom the window's close is refused; a parent ends the
    // program from the settings screen, the system with a signal.
    if (!QuitAllowed()) {
        Log("OnClose : refused, quitting is off");
        return;
    }
    // A fill keeps the page store to itself: the close waits for its end.
    if (GetLoadPages().fill_running()) {
        closePending = true;
        return;
    }
    // Kept before the closing screen: whatever ends the program from here,
    // the child's colouring of this page is on disk.
    SaveCurrentPage();
    closingScreenUp = true;
    ShowTemplateDialog(window, DialogEnding, &EndingDlgProc);
    closingScreenUp = false;
    ws.destroy_window(window);
}

void OnEndSession(WindowHandle window) {
    endSessionPending = true;
    // A fill stops at its next look at the queue and the request comes back
    // once it has returned, so the page is never saved half-written.
    if (GetLoadPages().fill_running()) return;
    music::GetMidiManager().StopMusic();
    SaveCurrentPage();
    // The window's end posts the quit message, which also ends any dialog or
    // message box that is up.
    window_system().destroy_window(window);
}

bool ExitRequested() { return endSessionPending; }

LResult OnSettings(WindowHandle window) {
    if (ShowSettingsScreen(window)) {
        // "Quit now": the page is kept and the program ends at once, as at
        // the end of a session.
        music::GetMidiManager().StopMusic();
        SaveCurrentPage();
        window_system().destroy_window(window);
        return 0;
    }
    window_system().set_focus(window);
    return 0;
}

void AfterFill(WindowHandle window) {
    WindowSystem& ws = window_system();
    if (endSessionPending) {
        ws.post_message(window, WM_ENDSESSION, 1, 0);
    } else if (closePending) {
        closePending = false;
        ws.post_message(window, WM_CLOSE, 0, 0);
    }
}

LResult OnInfo(WindowHandle window) {
    ShowTemplateDialog(window, DialogAbout, &AboutDlgProc);
    window_system().set_focus(window);
    return 1;
}

LResult OnSolve(WindowHandle window) {
    if (ShowTemplateDialog(window, DialogSolutionAsk, &SolutionAskDlgProc) == IDYES)
        ShowTemplateDialog(window, DialogSolution, &SolutionDlgProc);
    window_system().set_focus(window);
    return 0;
}

}  // namespace huepad
