#pragma once
// The seam between the window layer and what shows the screen and gives the
// input. Two back ends implement it: SDL2 (platform/sdl, what users run) and
// headless (platform/headless, what tests run). A port starts here.
//
// Caller: the WindowSystem only, on the UI thread. The WindowSystem owns the
// back end. Nothing here calls back into the layer.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/cursor.h"
#include "platform/window/geometry.h"
#include "platform/window/screen_damage.h"
#include "platform/window/screen_scaling.h"
#include "util/surface.h"
#include "util/wake_flag.h"

namespace huepad {

enum class MouseButton { Left, Right, Middle };

struct InputEvent {
    enum class Kind {
        MouseMove,    // position
        MouseDown,    // position, button
        MouseUp,      // position, button
        MouseWheel,   // wheel: notches, positive away from the user (at the last mouse position)
        KeyDown,      // vk, shift/caps/ctrl for the character and the key chords
        KeyUp,        // vk
        Activated,    // the program became the foreground one
        Deactivated,  // it lost the foreground
        Minimized,
        Restored,
        CloseRequest,  // the user or the system asked the program's window to close
        Exposed,       // the display lost its contents and needs a full present
    };
    Kind kind = Kind::MouseMove;
    Point position;  // screen pixels (0..1023, 0..767), already mapped through any scaling
    MouseButton button = MouseButton::Left;
    int32_t wheel = 0;
    uint32_t vk = 0;
    bool shift = false;
    bool ctrl = false;
    bool caps_lock = false;
    uint32_t time = 0;     // GetClock() when it happened (double clicks are timed with it)
    uint32_t buttons = 0;  // set by the layer: the MK_* mouse buttons held after it
};

// The 32 x 32 (or other size) window icon, 0xAARRGGBB, top row first.
struct IconImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The display: one native window showing the screen surface.
    // open_display is called once, when the first display window is made;
    // it may fail (returns false) and the layer then runs without showing.
    virtual bool open_display(const std::string& title) = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void show_display(bool visible) = 0;
    virtual void set_icon(const IconImage& icon) = 0;
    // Takes the whole screen at 1024 x 768 (scaled and centred on other
    // sizes). On failure returns false and names the step that failed in
    // `failed_step`; the display stays a plain 1024 x 768 window.
    virtual bool enter_fullscreen(std::string& failed_step) = 0;
    // A window again (also the way into window mode at start-up): the
    // screen's size, or as large as fits on a smaller display, resizable,
    // the screen scaled into it as in full screen.
    virtual void leave_fullscreen() = 0;
    // Restores a minimised display and brings it to the front.
    virtual void raise_display() = 0;
    // What the margins show when the display is not 1024 x 768 (black until
    // given). A back end that never scales ignores it.
    virtual void set_margin_art(const MarginArt& art) { (void)art; }

    // Input. poll_events appends what has arrived, never blocking.
    virtual void poll_events(std::vector<InputEvent>& out) = 0;
    // Whether poll_events may have something. Asked before every pump, so it
    // takes no lock; true when unsure.
    virtual bool has_pending_events() const { return true; }
    // Blocks until input may have arrived or `timeout_ms` passed (UINT32_MAX:
    // no limit). The headless back end lets virtual time pass here.
    virtual void wait_events(uint32_t timeout_ms) = 0;
    // Sleeps the UI thread; the display shows the latest screen meanwhile.
    virtual void sleep_ms(uint32_t ms) = 0;

    // Presentation. `screen` is the 1024 x 768 surface; `changed` holds every
    // pixel that changed since the last frame the back end took (the whole
    // screen for the first), row by row. present() is called
    // by the layer when it pumps and the surface changed; the back end decides
    // whether now is the moment (at most once per refresh) and returns whether
    // it took the frame (the layer offers it again later if not). `force` asks
    // for it now (the program goes idle or sleeps), waiting briefly if needed.
    virtual bool present(const SurfaceView& screen, const ScreenDamage& changed, bool force) = 0;
    // Whether a paced present() at `now_ms` (GetClock()) could take a frame.
    // Asked before a pump while the screen has changed, so it takes no lock;
    // true when unsure. A back end that raises the wake flag raises it when it
    // answered false and a frame could now be taken.
    virtual bool present_due(uint32_t now_ms) {
        (void)now_ms;
        return true;
    }
    // The earliest clock time from which a paced present() could take a
    // frame, as far as is known at `now_ms`: `now_ms` when it could now or
    // the back end cannot tell. While the display is busy with a frame, a
    // guess; a back end that raises the wake flag raises it when it is free.
    virtual uint32_t next_present_ms(uint32_t now_ms) { return now_ms; }

    // The layer's wake flag (WindowSystem::pending_flag()): the back end
    // stores true into it, from any of its threads, whenever poll_events may
    // have something new, a present_due that answered false would now answer
    // true, or the time given to wake_at has come. Returns false when it
    // cannot; the layer then looks at the clock every time it checks the
    // queue. The flag outlives the back end.
    virtual bool set_wake_flag(WakeFlag* flag) {
        (void)flag;
        return false;
    }
    // Raise the flag once GetClock() reads `due_ms` or later (replacing the
    // time asked for before). Called on the UI thread, only after
    // set_wake_flag returned true.
    virtual void wake_at(uint32_t due_ms) { (void)due_ms; }

    virtual void set_cursor(const Cursor& cursor) = 0;
};

}  // namespace huepad
