#pragma once
// The window layer: windows, the message queue, painting, timers, focus,
// cursors and the screen surface. One WindowSystem per process, made by the
// program's start-up (or a test) with a back end, and reachable from anywhere
// on the UI thread through window_system().
//
// Message order, as the program's control flow expects it: get_message and
// peek_message take posted messages first (in posting order), then input
// (mouse and keys, in arrival order), then WM_PAINT for a window with an
// invalid area (parents before children), then WM_TIMER for a due timer. When
// nothing is there, get_message presents the screen and waits on the back
// end. Input is turned into messages when the queue is pumped: mouse messages
// go to the deepest visible window under the mouse (or the button holding the
// mouse), keys to the focus window, each decided when the message is taken;
// input for a window that is disabled, or whose ancestor is disabled, is
// dropped then.
//
// Threads: everything here is UI-thread only, except request_foreground(),
// which may be called from any thread or a signal handler. A termination
// request (termination.h) is taken at the next pump and posted to the
// display window as WM_ENDSESSION; the system's close request as WM_CLOSE,
// whether the window is enabled or not.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/cursor.h"
#include "platform/window/device_context.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace huepad {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

struct Message {
    WindowHandle window;  // null for thread messages (WM_QUIT)
    uint32_t message = 0;
    WParam wparam = 0;
    LParam lparam = 0;
    uint32_t time = 0;  // GetClock() when queued
    Point point;        // mouse position (screen) when queued
};

enum class PeekRemove { Keep, Remove };

// The result of begin_paint: a context clipped to the invalid area.
struct PaintInfo {
    DeviceContext dc;
    Rect area;  // the invalid area's bounds, client coordinates
};

class WindowSystem {
public:
    // Installs itself as the process's window system (window_system()) and
    // takes the back end. Only one may exist at a time.
    explicit WindowSystem(std::unique_ptr<Backend> backend);
    ~WindowSystem();  // destroys remaining windows (without sending messages) and the back end
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    Backend& backend() { return *m_backend; }
    // Whether the back end's display opened (false: nothing shows).
    bool display_open() const { return m_display_open; }

    // ---- windows ----
    // Makes a window; WM_CREATE is sent inside this call. Returns the null
    // handle when the spec is unusable (a child without a live parent, no
    // procedure) or WM_CREATE returned -1. A visible window is invalidated
    // (with erase). The first TopLevel window with `display` opens the back
    // end's display with its title (hidden until the window is shown).
    WindowHandle create_window(WindowSpec spec);
    // Sends WM_DESTROY to the window and then to its children, removes them,
    // drops their timers, focus and capture, and invalidates what they
    // covered. Safe from inside the window's own procedure (the object lives
    // until the outermost dispatch returns). false for a dead handle.
    bool destroy_window(WindowHandle h);
    Window* find(WindowHandle h);  // nullptr when gone
    bool is_window(WindowHandle h) { return find(h) != nullptr; }
    WindowHandle child_by_id(WindowHandle parent, int32_t id);  // direct child with that id
    // The deepest visible window at a screen point (null when none).
    WindowHandle window_at(Point screen);

    // Shows, hides, minimises or restores (SW_*). Showing the display window
    // the first time shows the back end's display, makes the program the
    // foreground one (WM_ACTIVATEAPP 1 sent at once) and gives it the focus.
    // Returns whether it was visible before.
    bool show_window(WindowHandle h, int command);
    bool is_minimized(WindowHandle h);
    // Enables or disables (WM_ENABLE sent on a change). Disabling the focus
    // window or an ancestor of it takes the focus away; a disabled button held
    // down is released. Returns whether it was disabled before.
    bool enable_window(WindowHandle h, bool enable);
    bool is_enabled(WindowHandle h);  // its own flag and every ancestor's
    // Moves and resizes (parent's client coordinates). Exposes what it left.
    void move_window(WindowHandle h, const Rect& r, bool repaint);
    void set_font(WindowHandle h, const Font* font);  // what WM_SETFONT does by default

    // ---- focus and activation ----
    // Gives the keyboard focus (WM_KILLFOCUS to the old, WM_SETFOCUS to the
    // new, buttons redraw). Returns the previous focus window.
    WindowHandle set_focus(WindowHandle h);
    WindowHandle focus() const { return m_focus; }
    bool is_active() const { return m_active; }
    // From any thread or a signal handler: at the next pump the display is
    // restored if minimised, brought to the front and the display window
    // enabled. Used when a second copy of the program starts.
    void request_foreground();

    // ---- messages ----
    bool post_message(WindowHandle h, uint32_t message, WParam wparam, LParam lparam);
    LResult send_message(WindowHandle h, uint32_t message, WParam wparam, LParam lparam);  // 0 for a dead handle
    void post_quit_message(int exit_code);
    // Blocks until a message is there. false when it is WM_QUIT (its wparam
    // is the exit code), true otherwise.
    bool get_message(Message& out);
    // Looks without waiting. `filter`: only messages of that window or its
    // descendants (null: any). [first, last]: message range (0, 0: any).
    // WM_QUIT is returned (and then ends get_message loops) when no filter is
    // set. Returns false when nothing matched.
    bool peek_message(Message& out, WindowHandle filter, uint32_t first, uint32_t last, PeekRemove remove);
    // A flag that reads false only while a look at the queue would find
    // nothing (nothing posted, no input, no paint, no timer or frame due);
    // whoever makes something pending raises it, the back end from its own
    // threads when input comes or a deadline passes. A loop that pumps after
    // every small step (a fill) may skip the look while it stays false.
    // nullptr when the back end cannot raise it (the layer then reads the
    // clock at each look).
    const WakeFlag* pending_flag() const { return m_wake_supported ? &m_wake : nullptr; }
    // Posts WM_CHAR for a WM_KEYDOWN of a key that types a character.
    bool translate_message(const Message& msg);
    LResult dispatch_message(const Message& msg);
    // Dispatches everything there is (posted, input, paint, due timers) and
    // returns when the queue is empty. For tests and for start-up work.
    // Returns false when WM_QUIT came (it is put back for the loop).
    bool dispatch_pending();

    // ---- painting ----
    // Adds `r` (client coordinates; nullptr: all) to the window's invalid area.
    void invalidate(WindowHandle h, const Rect* r, bool erase);
    void validate(WindowHandle h);
    // Starts painting the invalid area: sends WM_ERASEBKGND when due, and
    // returns a context clipped to the area (and to what is visible). The
    // area is valid again from here on.
    PaintInfo begin_paint(WindowHandle h);
    void end_paint(WindowHandle h, PaintInfo& paint);
    // Draws at once ("draw now"): a context over the window's visible part.
    DeviceContext get_dc(WindowHandle h);
    // Sends WM_PAINT to the window (and its children) now if it has an
    // invalid area, instead of when the queue is empty.
    void update_window(WindowHandle h);

    // The one 1024 x 768 screen surface (0x00RRGGBB). Tests read pixels here.
    SurfaceView screen();
    uint32_t screen_pixel(int32_t x, int32_t y) const { return m_screen[static_cast<size_t>(y) * kScreenWidth + x]; }
    // Hands the back end the latest screen if it changed (`force`: now, else
    // when the back end's pace allows), with the area that changed since the
    // last frame it took.
    void present(bool force);
    // Whether the back end would take a frame drawn now at the next pump
    // (true without a display). Reads the clock once; a drawer that redraws
    // at every tick asks it to skip the ticks nobody would see.
    bool frame_due();
    // For a drawer that paces itself on the clock (a fill's frames): sleeps
    // until GetClock() reads `earliest_ms`, and on from there until a frame
    // drawn would reach the display, no later than `latest_ms` and no later
    // than the next timer, ending as soon as anything is pending (input, a
    // paint, a posted message, a termination request, the display free
    // again). Without a wake flag from the back end, or while anything is
    // pending already, only until `earliest_ms`. Returns the clock's reading.
    uint32_t wait_for_frame(uint32_t earliest_ms, uint32_t latest_ms);
    // Grows with every drawing on the screen: a drawer that compares it with
    // the value after its own last drawing learns whether anyone drew since.
    uint64_t screen_changes() const { return m_damage.changes(); }

    // ---- timers ----
    // Starts (or restarts) timer `id` of the window: WM_TIMER (wparam id)
    // every `period_ms` on GetClock(), at most one pending at a time. false
    // for a dead window or a zero period.
    bool set_timer(WindowHandle h, uintptr_t id, uint32_t period_ms);
    bool kill_timer(WindowHandle h, uintptr_t id);

    // ---- cursor and mouse ----
    Cursor set_cursor(const Cursor& cursor);  // returns the previous one
    const Cursor& cursor() const { return m_cursor; }
    Point cursor_position() const { return m_mouse; }  // screen = client of the full-screen window
    void set_capture(WindowHandle h);
    void release_capture();
    // As if the mouse had moved where it is, ahead of any input already
    // queued: the window under it now (one just shown, or the one a closed
    // window uncovered) sets the cursor and gets the move.
    void resend_mouse_position();
    WindowHandle capture() const { return m_capture; }

    // ---- display ----
    void set_icon(const IconImage& icon);
    void set_margin_art(const MarginArt& art);
    bool enter_fullscreen(std::string& failed_step);
    void leave_fullscreen();
    // Sleeps the UI thread (virtual time on the headless back end); the screen
    // is presented first so what was drawn shows meanwhile.
    void sleep(uint32_t ms);

    // ---- modal dialogs (see dialog.h) ----
    void end_dialog(WindowHandle dialog, int result);

private:
    friend class WindowSystemImpl;
    std::unique_ptr<Backend> m_backend;
    std::vector<uint32_t> m_screen;
    ScreenDamage m_damage{kScreenHeight};  // what changed since the back end last took a frame
    // Set whenever a window may have come to need a paint; cleared when a
    // look found none (so an empty queue is not a walk of every window).
    bool m_paint_check = true;
    void note_paint_check() {
        m_paint_check = true;
        note_pending();
    }
    // Cleared by a look that found the queue quiet; raised by anything that
    // may end that (see pending_flag()). With a back end that raises it, a
    // look while it is down and nothing was drawn since reads no clock.
    WakeFlag m_wake{true};
    bool m_wake_supported = false;
    uint64_t m_quiet_changes = 0;  // m_damage.changes() at the last quiet look
    uint32_t m_alarm_ms = 0;       // the timer deadline the back end was last asked to wake at
    bool m_alarm_set = false;
    void note_pending() { m_wake.raise(); }
    std::vector<std::unique_ptr<Window>> m_top;        // bottom to top
    std::map<uint32_t, Window*> m_windows;             // live windows by handle
    std::vector<std::unique_ptr<Window>> m_graveyard;  // destroyed, freed at dispatch depth 0
    uint32_t m_next_handle = 0x100;
    int m_depth = 0;
    std::deque<Message> m_posted;
    // Mouse and key input, turned into messages when taken: the window it
    // goes to is the one under the mouse, holding the mouse, or with the
    // focus at that moment.
    std::deque<InputEvent> m_input;
    bool m_quit = false;
    int m_quit_code = 0;
    struct Timer {
        WindowHandle window;
        uintptr_t id = 0;
        uint32_t period = 0;
        uint32_t next = 0;
    };
    std::vector<Timer> m_timers;
    WindowHandle m_focus;
    WindowHandle m_saved_focus;  // focus to give back on reactivation
    WindowHandle m_capture;
    WindowHandle m_display;
    bool m_display_open = false;
    bool m_display_shown = false;
    bool m_active = false;
    Cursor m_cursor;
    Point m_mouse;
    uint32_t m_mouse_buttons = 0;
    // Double clicks.
    WindowHandle m_last_click_window;
    MouseButton m_last_click_button = MouseButton::Left;
    uint32_t m_last_click_time = 0;
    Point m_last_click_point;
    bool m_last_click_valid = false;
    std::atomic<bool> m_foreground_request{false};
    std::vector<InputEvent> m_events;  // scratch for polling
};

// The process's window system; only valid while one exists (UI thread).
WindowSystem& window_system();
bool has_window_system();

// What a window procedure calls for messages it does not handle: WM_CLOSE
// destroys the window, WM_PAINT validates, WM_ERASEBKGND fills the window's
// background colour (if any), WM_SETCURSOR asks the parent first and then
// shows the window's cursor (if any), WM_SETFONT stores the font; the rest
// return 0.
LResult default_window_proc(Window& window, uint32_t message, WParam wparam, LParam lparam);

}  // namespace huepad
