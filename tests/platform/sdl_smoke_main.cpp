// A tiny program on the real SDL back end, driven from outside by
// sdl_smoke.sh under Xvfb: it shows known colours, an owner-drawn button and,
// after the button is clicked, a message box; Enter answers the box and the
// program ends with 0. Progress goes to files in the folder it is given.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/window/dialog.h"
#include "platform/window/window_system.h"

using namespace huepad;

namespace {
// Folder named by the first argument; every marker file goes into it.
std::string g_dir;
// Creates or truncates one file named after the step and writes the name into it, so the file's
// existence marks the step; marking the same step again rewrites the same file.
void mark(const char* name) { std::ofstream(g_dir + "/" + name) << name << "\n"; }
}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for no folder, 3 for no back end, 4 for no main window, 5 when the box was not
    // answered with IDOK, and 0 otherwise.
    if (argc < 2) return 2;
    g_dir = argv[1];
    std::string error;
    // When no back end comes back, `error` holds the reason, which goes to stderr.
    auto backend = create_sdl_backend(error);
    if (!backend) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    WindowSystem ws(std::move(backend));
    bool painted = false;
    bool ready = false;
    int box_result = 0;
    WindowSpec spec;
    spec.title = "Huepad K";
    spec.rect = {0, 0, kScreenWidth, kScreenHeight};
    spec.display = true;
    // The procedure captures ws and the three flags by reference, so the loop below and the exit
    // code see what it changes.
    spec.proc = [&](Window& w, uint32_t m, WParam wp, LParam lp) -> LResult {
        switch (m) {
            case WM_PAINT: {
                PaintInfo p = ws.begin_paint(w.handle());
                // Two fills that meet at x = 512 give an outside check two known colours at fixed
                // places.
                p.dc.fill_rect({0, 0, 512, 768}, 0xFF0000);
                p.dc.fill_rect({512, 0, 1024, 768}, 0x0000FF);
                ws.end_paint(w.handle(), p);
                painted = true;
                return 0;
            }
            case WM_DRAWITEM: {
                const DrawItem& item = draw_item_from(lp);
                // The selected state gets a colour of its own, so a press can be seen on the
                // screen.
                item.dc->fill_rect(item.rect, (item.item_state & ODS_SELECTED) ? 0xFFFF00u : 0x00FF00u);
                return 1;
            }
            case WM_TIMER:
                // The first tick after the first paint presents the screen and writes "ready"; the
                // flag keeps later ticks from repeating it.
                if (painted && !ready) {
                    ws.present(true);
                    ready = true;
                    mark("ready");
                }
                return 0;
            case WM_SETCURSOR:
                ws.set_cursor(Cursor::system(SystemCursor::Arrow));
                return 0;
            case WM_COMMAND:
                // 1008 is the id given to the button made below.
                if (low_word(wp) == 1008) {
                    mark("clicked");
                    // The box runs modally until it is answered; its result decides the exit code,
                    // and "answered" is written only after it returns.
                    box_result = show_message_box(w.handle(), "Could not start timer.", "Start Up", MB_ICONEXCLAMATION);
                    mark("answered");
                    // Destroying the main window brings WM_DESTROY, which posts the quit that ends
                    // the loop.
                    ws.destroy_window(w.handle());
                }
                return 0;
            case WM_CHAR:
                // The way the program shows a shortcut's button: pushed in,
                // a pause on the UI thread, released.
                if (wp == 'p') {
                    const WindowHandle button = ws.child_by_id(w.handle(), 1008);
                    ws.send_message(button, BM_SETSTATE, 1, 0);
                    // The UI thread sleeps here, so the pushed look stays on screen for the whole
                    // 3000 ms before the release.
                    ws.sleep(3000);
                    ws.send_message(button, BM_SETSTATE, 0, 0);
                    mark("released");
                }
                return 0;
            case WM_ACTIVATEAPP:
                // A nonzero wparam means the program became active.
                mark(wp ? "activated" : "deactivated");
                return 0;
            case WM_DESTROY:
                ws.post_quit_message(0);
                return 0;
            default:
                return default_window_proc(w, m, wp, lp);
        }
    };
    // A falsy handle means the window was not made.
    const WindowHandle main = ws.create_window(std::move(spec));
    if (!main) return 4;
    IconImage icon{32, 32, std::vector<uint32_t>(32 * 32, 0xFF2080FFu)};
    ws.set_icon(icon);
    std::string step;
    // Not getting full screen is reported but does not stop the run; `step` names what failed.
    if (!ws.enter_fullscreen(step)) std::fprintf(stderr, "full screen: %s\n", step.c_str());
    // Timer 1 fires every 50 ms and drives the "ready" check.
    ws.set_timer(main, 1, 50);
    WindowSpec b;
    b.kind = WindowKind::Button;
    b.parent = main;
    b.id = 1008;
    // Left 450, top 538, 128 wide and 50 high, so the button covers x 450 to 577 and y 538 to 587.
    b.rect = Rect::from_size(450, 538, 128, 50);
    b.visible = true;
    ws.create_window(std::move(b));
    // The main window is shown only after its button exists, so the first paint includes the
    // button.
    ws.show_window(main, SW_SHOWNORMAL);
    Message m;
    // get_message returns false once WM_QUIT arrives, which ends the loop.
    while (ws.get_message(m)) {
        ws.translate_message(m);
        ws.dispatch_message(m);
    }
    return box_result == IDOK ? 0 : 5;
}
