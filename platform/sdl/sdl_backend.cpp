#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/headless/headless_backend.h"
#include "platform/sdl/text_ttf.h"
#include "platform/sdl/x11_connection.h"
#include "platform/sdl/x11_presenter.h"
#include "platform/window/messages.h"
#include "platform/window/screen_scaling.h"
#include "platform/window/window_system.h"
#include "util/clock.h"
#include "util/diagnostics.h"

namespace huepad {

namespace {

// Presenting costs milliseconds under X; while the program pumps, the display
// gets the latest screen at most this often (about once per 60 Hz refresh).
constexpr uint64_t kPresentIntervalMs = 16;
// Longest single wait of the UI thread, so a foreground request from another
// copy is seen soon.
constexpr uint32_t kMaxWaitMs = 50;

uint32_t virtual_key(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<uint32_t>('1' + (k - SDLK_KP_1));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(k - SDLK_F1);
    switch (k) {
        case SDLK_KP_0:
            return '0';
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_CAPSLOCK:
            return VK_CAPITAL;
        default:
            return 0;
    }
}

// Raises the window layer's wake flag when GetClock() reaches a time: the
// layer's next timer and the next paced frame. With it a look at an empty
// message queue reads only the flag, never the clock. The thread starts with
// the first time asked for and sleeps while nothing is asked.
class WakeAlarm {
public:
    enum Slot { kTimer, kFrame, kSlots };

    WakeAlarm() = default;
    ~WakeAlarm() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    WakeAlarm(const WakeAlarm&) = delete;
    WakeAlarm& operator=(const WakeAlarm&) = delete;

    void set_flag(WakeFlag* flag) { m_flag.store(flag, std::memory_order_release); }

    // Raise the flag once the clock reads `due_ms` (replacing the slot's
    // earlier time). Cheap when asked again for the same time.
    void arm(Slot slot, uint32_t due_ms) {
        if (m_asked[slot].load(std::memory_order_relaxed) == due_ms + 1) return;
        {
            std::lock_guard lock(m_mutex);
            m_due[slot] = due_ms;
            m_armed[slot] = true;
            m_asked[slot].store(due_ms + 1, std::memory_order_relaxed);
            if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        }
        m_cv.notify_all();
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "huepad-alarm");
        // Woken on the millisecond, not up to the default 50 us later.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            bool any = false;
            uint32_t first = 0;
            for (int k = 0; k < kSlots; ++k) {
                if (!m_armed[k]) continue;
                if (!any || static_cast<int32_t>(m_due[k] - first) < 0) first = m_due[k];
                any = true;
            }
            if (!any) {
                m_cv.wait(lock);
                continue;
            }
            const uint32_t now = GetClock().now_ms();
            const auto left = static_cast<int32_t>(first - now);
            if (left > 0) {
                // The start of millisecond `first` on the steady clock, which
                // is the system clock's own (CLOCK_MONOTONIC).
                const auto steady_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
                const auto at = std::chrono::steady_clock::time_point(
                    steady_ms +
                    std::chrono::milliseconds(static_cast<int32_t>(first - static_cast<uint32_t>(steady_ms.count()))));
                m_cv.wait_until(lock, at);
                continue;
            }
            for (int k = 0; k < kSlots; ++k) {
                if (m_armed[k] && static_cast<int32_t>(now - m_due[k]) >= 0) {
                    m_armed[k] = false;
                    m_asked[k].store(0, std::memory_order_relaxed);
                }
            }
            if (WakeFlag* flag = m_flag.load(std::memory_order_acquire)) flag->raise();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
    std::atomic<WakeFlag*> m_flag{nullptr};
    // Under m_mutex.
    uint32_t m_due[kSlots] = {};
    bool m_armed[kSlots] = {};
    bool m_stop = false;
    // The time last asked for per slot plus one (0: none), for the cheap
    // repeat; only a hint.
    std::atomic<uint32_t> m_asked[kSlots] = {};
};

// All SDL video work happens on one display thread: it owns the window, its
// framebuffer and the cursors, pumps SDL's events into a queue for the UI thread
// and presents the frames the UI thread hands over. The UI thread only copies
// its finished screen into a spare buffer (a fraction of a millisecond), so
// presenting, which costs milliseconds under X, never holds the program up.
class SdlBackend final : public Backend {
public:
    SdlBackend() { m_frame_damage.add_all(kScreenWidth, kScreenHeight); }
    ~SdlBackend() override {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        wake_display();
        m_thread.join();
    }
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Starts the display thread and SDL's video on it. false with the reason
    // in `error` when SDL's video cannot start.
    bool start(std::string& error) {
        std::promise<std::string> started;
        auto result = started.get_future();
        m_thread = std::thread([this, &started] { display_thread(started); });
        error = result.get();
        if (!error.empty()) {
            m_thread.join();
            return false;
        }
        return true;
    }

    bool open_display(const std::string& title) override {
        return run_sync([this, title] { return open_window(title); });
    }

    void set_title(const std::string& title) override {
        run_async([this, title] {
            if (m_window) SDL_SetWindowTitle(m_window, title.c_str());
        });
    }

    void show_display(bool visible) override {
        run_async([this, visible] {
            if (!m_window) return;
            if (visible) {
                SDL_ShowWindow(m_window);
                SDL_RaiseWindow(m_window);
            } else {
                SDL_HideWindow(m_window);
            }
        });
    }

    void set_icon(const IconImage& icon) override {
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.argb.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height)) {
            return;
        }
        run_async([this, icon] {
            if (!m_window) return;
            SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.argb.data()), icon.width, icon.height, 32,
                                                   icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (!s) return;
            SDL_SetWindowIcon(m_window, s);
            SDL_FreeSurface(s);
        });
    }

    void set_margin_art(const MarginArt& art) override {
        if (!art.usable()) return;
        run_async([this, art] {
            m_margin_art = art;
            m_margins_dirty = true;
            m_redraw = true;
        });
    }

    bool enter_fullscreen(std::string& failed_step) override {
        std::string step;
        const bool ok = run_sync([this, &step] {
            if (!m_window) {
                step = "SDL_CreateWindow";
                return false;
            }
            SDL_DisplayMode mode{};
            if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(m_window), &mode) != 0) {
                step = std::string("SDL_GetDesktopDisplayMode: ") + SDL_GetError();
                return false;
            }
            // Cover the display first as a borderless window: where no window
            // manager acts on the full-screen request, this is what makes the
            // window fill the screen (and what SDL scales for).
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &bounds) == 0) {
                SDL_SetWindowBordered(m_window, SDL_FALSE);
                SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
                SDL_SetWindowSize(m_window, bounds.w, bounds.h);
            }
            // The window manager's full-screen state comes once the first frame
            // shows: asked for on a mapped window, SDL waits up to 100 ms for
            // the window manager to act (the whole 100 ms where there is
            // none), and the covering window above already shows the screen.
            m_fullscreen_pending = true;
            if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) apply_fullscreen();
            // The framebuffer (shared memory with the X server) is made now,
            // at the size the window will show, rather than by the first frame.
            if (!m_renderer) SDL_GetWindowSurface(m_window);
            m_force_next = true;
            raise_wake();
            return true;
        });
        if (!ok) failed_step = step;
        return ok;
    }

    void leave_fullscreen() override {
        run_async([this] {
            if (!m_window) return;
            m_fullscreen_pending = false;
            // A window the size of the screen, or as large as fits with the
            // same shape where the display's usable area is smaller (scaled
            // like full screen). The user may resize it: every size shows
            // the screen scaled and centred, with the mouse mapped back. The
            // display keeps its own mode throughout.
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_SetWindowBordered(m_window, SDL_TRUE);
            SDL_SetWindowResizable(m_window, SDL_TRUE);
            int width = kScreenWidth, height = kScreenHeight;
            SDL_Rect usable{};
            if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(m_window), &usable) == 0 && usable.w > 0 &&
                usable.h > 0 && (usable.w < width || usable.h < height)) {
                const ScreenPlacement fit = place_screen(usable.w, usable.h);
                width = std::max<int>(fit.shown.width(), 1);
                height = std::max<int>(fit.shown.height(), 1);
            }
            SDL_SetWindowSize(m_window, width, height);
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            if (!m_renderer) SDL_GetWindowSurface(m_window);
            m_margins_dirty = true;
            m_force_next = true;
            raise_wake();
        });
    }

    void raise_display() override {
        run_async([this] {
            if (!m_window) return;
            SDL_RestoreWindow(m_window);
            SDL_ShowWindow(m_window);
            SDL_RaiseWindow(m_window);
        });
    }

    void poll_events(std::vector<InputEvent>& out) override {
        std::lock_guard lock(m_mutex);
        const uint32_t now = GetClock().now_ms();
        for (InputEvent& e : m_events) {
            e.time = now;
            out.push_back(e);
        }
        m_events.clear();
        m_events_waiting.store(false, std::memory_order_relaxed);
    }

    bool has_pending_events() const override { return m_events_waiting.load(std::memory_order_relaxed); }

    bool present_due(uint32_t now_ms) override {
        const uint32_t next = next_present_ms(now_ms);
        if (next == now_ms) return true;
        // While a frame is on its way the display thread raises the flag
        // when it is done; before the next paced frame's time, the alarm.
        if (!m_busy.load(std::memory_order_relaxed)) m_alarm.arm(WakeAlarm::kFrame, next);
        return false;
    }

    uint32_t next_present_ms(uint32_t now_ms) override {
        if (m_force_next.load(std::memory_order_relaxed)) return now_ms;
        // Busy showing a frame: a guess, and the display thread raises the
        // flag when it is free.
        if (m_busy.load(std::memory_order_relaxed)) return now_ms + static_cast<uint32_t>(kPresentIntervalMs);
        const uint32_t next = m_next_frame_ms.load(std::memory_order_relaxed);
        return static_cast<int32_t>(next - now_ms) > 0 ? next : now_ms;
    }

    bool set_wake_flag(WakeFlag* flag) override {
        m_wake.store(flag, std::memory_order_release);
        m_alarm.set_flag(flag);
        return true;
    }

    void wake_at(uint32_t due_ms) override { m_alarm.arm(WakeAlarm::kTimer, due_ms); }

    void wait_events(uint32_t timeout_ms) override {
        std::unique_lock lock(m_mutex);
        m_ui_cv.wait_for(lock, std::chrono::milliseconds(std::min(timeout_ms, kMaxWaitMs)),
                         [this] { return !m_events.empty() || m_present_done; });
        m_present_done = false;
    }

    void sleep_ms(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    bool present(const SurfaceView& screen, const ScreenDamage& changed, bool force) override {
        {
            std::unique_lock lock(m_mutex);
            // While the display thread shows the last frame, a paced frame
            // waits (the thread wakes the UI thread when it is done and the
            // layer presents again then). A forced one - the program goes idle
            // or sleeps, and what it drew must show meanwhile - waits the
            // fraction of a millisecond until the thread is free.
            if (force) m_ui_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return !m_presenting; });
            if (!m_window_ready || m_presenting) return false;
            const uint64_t now = SDL_GetTicks64();
            if (!force && !m_force_next && now - m_last_present < kPresentIntervalMs) return false;
            // The frame held for the display equals the screen as it was at the
            // last frame taken, so only the changed pixels travel, row by row.
            const Rect area = changed.area().intersect({0, 0, kScreenWidth, kScreenHeight});
            for (int32_t y = area.top; y < area.bottom; ++y) {
                const RowSpan* spans = changed.row(y);
                for (int k = 0; k < ScreenDamage::kSpansPerRow; ++k) {
                    const int32_t left = std::max(spans[k].left, 0);
                    const int32_t right = std::min(spans[k].right, kScreenWidth);
                    if (left >= right) continue;
                    std::memcpy(&m_frame[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(left)],
                                screen.row(y) + left, static_cast<size_t>(right - left) * sizeof(uint32_t));
                }
            }
            m_frame_damage.add_spans_of(changed);
            m_frame_pending = true;
            m_presenting = true;
            m_busy.store(true, std::memory_order_relaxed);
            m_force_next = false;
        }
        wake_display();
        return true;
    }

    void set_cursor(const Cursor& cursor) override {
        run_async([this, cursor] {
            if (!cursor) {
                SDL_ShowCursor(SDL_DISABLE);
                return;
            }
            SDL_Cursor* c = nullptr;
            if (auto it = m_cursors.find(cursor.id()); it != m_cursors.end()) {
                c = it->second;
            } else {
                c = make_cursor(cursor);
                if (!c) return;
                m_cursors[cursor.id()] = c;
            }
            SDL_SetCursor(c);
            SDL_ShowCursor(SDL_ENABLE);
        });
    }

private:
    // Tells the window layer something may be pending (any thread).
    void raise_wake() {
        if (WakeFlag* flag = m_wake.load(std::memory_order_acquire)) flag->raise();
    }

    // ---- UI thread side ----
    void wake_display() {
        if (!m_wake_type) return;
        SDL_Event e{};
        e.type = m_wake_type;
        SDL_PushEvent(&e);
    }

    void run_async(std::function<void()> fn) {
        {
            std::lock_guard lock(m_mutex);
            m_commands.push_back(std::move(fn));
        }
        wake_display();
    }

    bool run_sync(std::function<bool()> fn) {
        std::promise<bool> done;
        auto result = done.get_future();
        run_async([&] { done.set_value(fn()); });
        return result.get();
    }

    // ---- display thread side ----
    void display_thread(std::promise<std::string>& started) {
        // Named, so a profile or a look at the process tells its cost apart.
        pthread_setname_np(pthread_self(), "huepad-display");
        InstallX11ErrorHandlers();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            started.set_value(std::string("SDL video: ") + SDL_GetError());
            return;
        }
        // With no display SDL quietly picks its off-screen driver; a program
        // nobody can see would only hold the single-instance lock, so that
        // counts as no display unless someone asked for that driver by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* wanted = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
            !(wanted && std::strcmp(wanted, driver) == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            started.set_value(std::string("SDL video: no display (only the ") + driver + " driver)");
            return;
        }
        m_wake_type = SDL_RegisterEvents(1);
        if (m_wake_type == static_cast<uint32_t>(-1)) m_wake_type = 0;
        started.set_value({});

        std::vector<InputEvent> batch;
        for (;;) {
            SDL_Event ev;
            batch.clear();
            if (SDL_WaitEventTimeout(&ev, 100)) {
                translate(ev, batch);
                while (SDL_PollEvent(&ev)) translate(ev, batch);
            }
            std::deque<std::function<void()>> commands;
            bool frame = false;
            bool stop = false;
            {
                std::lock_guard lock(m_mutex);
                if (!batch.empty()) {
                    m_events.insert(m_events.end(), batch.begin(), batch.end());
                    m_events_waiting.store(true, std::memory_order_relaxed);
                    raise_wake();
                    m_ui_cv.notify_all();
                }
                commands.swap(m_commands);
                if (m_frame_pending) {
                    m_frame_pending = false;
                    m_shown_once = true;
                    frame = true;
                }
                stop = m_stop;
            }
            for (auto& c : commands) c();
            if (!frame && m_redraw) redraw_last_frame();
            m_redraw = false;
            if (frame) {
                render();  // m_frame is the display thread's until m_presenting drops
                std::lock_guard lock(m_mutex);
                m_presenting = false;
                m_present_done = true;
                m_last_present = SDL_GetTicks64();
                m_next_frame_ms.store(GetClock().now_ms() + static_cast<uint32_t>(kPresentIntervalMs),
                                      std::memory_order_relaxed);
                m_busy.store(false, std::memory_order_relaxed);
                raise_wake();
                m_ui_cv.notify_all();
            }
            if (m_shown_once) apply_fullscreen();
            if (stop && commands.empty()) break;
        }
        for (auto& [id, c] : m_cursors) SDL_FreeCursor(c);
        if (m_source) SDL_FreeSurface(m_source);
        if (m_stretched) SDL_FreeSurface(m_stretched);
        if (m_margin_texture) SDL_DestroyTexture(m_margin_texture);
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        m_presenter.reset();
        if (m_window) {
            // Leaving full screen first gives the display its own mode back.
            m_fullscreen_pending = false;
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_DestroyWindow(m_window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // Asks for the full-screen state that enter_fullscreen left for later.
    void apply_fullscreen() {
        if (!m_fullscreen_pending || !m_window) return;
        m_fullscreen_pending = false;
        // Where this fails the borderless window covering the display stays,
        // which shows the same.
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // Shows the last frame handed over again, unless one is on its way (which
    // shows anyway) or none came yet.
    void redraw_last_frame() {
        {
            std::lock_guard lock(m_mutex);
            if (m_presenting || !m_shown_once) return;
            m_presenting = true;
        }
        render();
        std::lock_guard lock(m_mutex);
        m_presenting = false;
        m_ui_cv.notify_all();
    }

    bool open_window(const std::string& title) {
        if (m_window) return true;
        // The frame as an SDL surface over the same pixels (0x00RRGGBB rows).
        if (!m_source) {
            m_source = SDL_CreateRGBSurfaceWithFormatFrom(m_frame, kScreenWidth, kScreenHeight, 32,
                                                          kScreenWidth * static_cast<int>(sizeof(uint32_t)),
                                                          SDL_PIXELFORMAT_RGB888);
            if (!m_source) return false;
        }
        const char* first = SDL_GetCurrentVideoDriver();
        const std::string driver = first ? first : "";
        if (make_window(title)) return ready();
        // Nothing of this driver shows a window: the other windowing system
        // of the desktop may (XWayland under a Wayland compositor, or the
        // other way round).
        const char* other = driver == "wayland" ? "x11" : driver == "x11" ? "wayland" : nullptr;
        if (!other) return false;
        Log("display: the %s driver shows no window; trying %s", driver.c_str(), other);
        SDL_VideoQuit();
        if (SDL_VideoInit(other) != 0) {
            Log("display: %s: %s", other, SDL_GetError());
            return false;
        }
        if (!make_window(title)) return false;
        return ready();
    }

    bool ready() {
        WatchX11Connection(m_window);
        std::lock_guard lock(m_mutex);
        m_window_ready = true;
        return true;
    }

    // Makes the window and the way frames reach it. Under X11 the window's
    // own framebuffer (shared memory with the server) comes first: no GL
    // stack to load, and only the changed part of the window travels. Other
    // systems (Wayland has no framebuffer of SDL's own) get SDL's renderer,
    // accelerated where the system has it and in software otherwise.
    bool make_window(const std::string& title) {
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                                    kScreenHeight, SDL_WINDOW_HIDDEN);
        if (!m_window) {
            Log("display: SDL_CreateWindow: %s", SDL_GetError());
            return false;
        }
        const char* name = SDL_GetCurrentVideoDriver();
        const bool x11 = name && std::strcmp(name, "x11") == 0;
        if (x11 && SDL_GetWindowSurface(m_window)) {
            share_frame_with_server();
            return true;
        }
        if (make_renderer(SDL_RENDERER_ACCELERATED, "accelerated")) return true;
        if (make_renderer(SDL_RENDERER_SOFTWARE, "software")) return true;
        if (!x11 && SDL_GetWindowSurface(m_window)) return true;
        Log("display: no way to draw into the window on the %s driver", name ? name : "?");
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return false;
    }

    // Under X11 the frame lives in memory shared with the server where it
    // can (HUEPAD_SERVER_SCALING=0 keeps it in the program, which then
    // copies and scales it into SDL's framebuffer).
    void share_frame_with_server() {
        const char* server = std::getenv("HUEPAD_SERVER_SCALING");
        if (server && std::strcmp(server, "0") == 0) {
            Log("display: frames go through SDL's window framebuffer and the program scales "
                "(HUEPAD_SERVER_SCALING=0)");
            return;
        }
        std::unique_ptr<X11Presenter> presenter = X11Presenter::create(m_window);
        if (!presenter) return;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(presenter->pixels(), kScreenWidth, kScreenHeight, 32,
                                                                 kScreenWidth * static_cast<int>(sizeof(uint32_t)),
                                                                 SDL_PIXELFORMAT_RGB888);
        if (!source) return;
        // Nothing was handed over yet (the window is not ready): the frame
        // starts out the same either way.
        std::memcpy(presenter->pixels(), m_frame, sizeof(uint32_t) * kScreenWidth * kScreenHeight);
        if (m_source) SDL_FreeSurface(m_source);
        m_source = source;
        m_frame = presenter->pixels();
        m_presenter = std::move(presenter);
    }

    bool make_renderer(uint32_t flags, const char* kind) {
        m_renderer = SDL_CreateRenderer(m_window, -1, flags);
        if (m_renderer) {
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                          kScreenHeight);
            if (m_texture) {
                SDL_RendererInfo info{};
                SDL_GetRendererInfo(m_renderer, &info);
                Log("display: %s renderer %s", kind, info.name ? info.name : "?");
                m_frame_damage.add_all(kScreenWidth, kScreenHeight);
                return true;
            }
            SDL_DestroyRenderer(m_renderer);
            m_renderer = nullptr;
        }
        Log("display: no %s renderer: %s", kind, SDL_GetError());
        return false;
    }

    void render() {
        if (m_renderer) {
            // Each texture update is a call into the renderer: few of them.
            m_frame_damage.to_rects(m_frame_rects, ScreenDamage::Bands::Loose);
            render_with_renderer(m_frame_rects);
        } else {
            render_framebuffer();
        }
        m_frame_damage.clear();
    }

    // Through SDL's renderer: the changed part of the frame goes into the
    // screen's texture, and the renderer scales it onto the window (sharp
    // for whole-number factors, smooth otherwise) over the margin art.
    void render_with_renderer(const std::vector<Rect>& changed) {
        for (const Rect& area : changed) {
            const SDL_Rect r{area.left, area.top, area.width(), area.height()};
            SDL_UpdateTexture(m_texture, &r,
                              &m_frame[static_cast<size_t>(area.top) * kScreenWidth + static_cast<size_t>(area.left)],
                              kScreenWidth * static_cast<int>(sizeof(uint32_t)));
        }
        int w = 0;
        int h = 0;
        if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
        const ScreenPlacement place = place_screen(w, h);
        const bool margins = place.shown.width() != w || place.shown.height() != h;
        if (margins && (m_margins_dirty || !m_margin_texture || w != m_last_w || h != m_last_h)) {
            if (m_margin_texture) SDL_DestroyTexture(m_margin_texture);
            m_margin_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (m_margin_texture) {
                std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
                paint_margins(place, m_margin_art, pixels.data(), w, h, w);
                SDL_UpdateTexture(m_margin_texture, nullptr, pixels.data(), w * static_cast<int>(sizeof(uint32_t)));
            }
            m_margins_dirty = false;
            m_last_w = w;
            m_last_h = h;
        }
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        if (margins && m_margin_texture) SDL_RenderCopy(m_renderer, m_margin_texture, nullptr, nullptr);
        SDL_SetTextureScaleMode(m_texture,
                                place.filter == ScaleFilter::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        const SDL_Rect dst{place.shown.left, place.shown.top, place.shown.width(), place.shown.height()};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &dst);
        SDL_RenderPresent(m_renderer);
    }

    // Copies the frame into the window's own framebuffer (shared memory under
    // X) and shows it: only the part that changed since the last frame, at
    // 1024 x 768 as it is, on any other window size scaled (sharp for
    // whole-number factors, smooth otherwise) and centred, with the margins
    // painted from the margin art. The margins change only with the window's
    // size, the art or an expose; then the whole window is drawn again.
    void render_framebuffer() {
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target || !m_source) return;
        const ScreenPlacement place = place_screen(target->w, target->h);
        const bool margins = place.shown.width() != target->w || place.shown.height() != target->h;
        bool whole_window = false;
        if (m_margins_dirty || target != m_last_target || target->w != m_last_w || target->h != m_last_h) {
            if (margins) paint_margins_into(target, place);
            m_margins_dirty = false;
            m_last_target = target;
            m_last_w = target->w;
            m_last_h = target->h;
            whole_window = true;
        }
        m_frame_damage.to_rects(m_update_rects, ScreenDamage::Bands::Loose);
        if (!m_scaler || m_scaler->placement().shown != place.shown || m_scaler->placement().filter != place.filter) {
            m_scaler.emplace(place);
        }
        if (m_presenter) {
            // The margins from the window's own pixels; the screen, shared
            // with the server, put there (and scaled) by the server.
            if (whole_window && margins) {
                const Rect& s = place.shown;
                const SDL_Rect around[] = {{0, 0, target->w, s.top},
                                           {0, s.bottom, target->w, target->h - s.bottom},
                                           {0, s.top, s.left, s.height()},
                                           {s.right, s.top, target->w - s.right, s.height()}};
                for (const SDL_Rect& r : around) {
                    if (r.w > 0 && r.h > 0) SDL_UpdateWindowSurfaceRects(m_window, &r, 1);
                }
            }
            m_presenter->show(m_update_rects, *m_scaler, whole_window);
            return;
        }
        // The window pixels that show each changed rectangle are copied or
        // scaled in (tight rectangles: the work goes by the pixel); then the
        // display is sent the window pixels of the loose ones (few requests;
        // what they hold beyond the change is already right).
        m_frame_damage.to_rects(m_frame_rects, ScreenDamage::Bands::Tight);
        const std::vector<Rect>& changed = m_frame_rects;
        m_shown_rects.clear();
        if (place.filter == ScaleFilter::Copy) {
            const Rect whole{0, 0, kScreenWidth, kScreenHeight};
            for (const Rect& part : whole_window ? std::vector<Rect>{whole} : changed) {
                SDL_Rect src{part.left, part.top, part.width(), part.height()};
                SDL_Rect dst{place.shown.left + part.left, place.shown.top + part.top, part.width(), part.height()};
                SDL_BlitSurface(m_source, &src, target, &dst);
            }
            for (const Rect& part : m_update_rects) {
                m_shown_rects.push_back(
                    {place.shown.left + part.left, place.shown.top + part.top, part.width(), part.height()});
            }
        } else {
            if (whole_window) {
                scale_into(target, place.shown);
            } else if (target->format->format == m_source->format->format) {
                // Exactly the window pixels that show a changed pixel, each once.
                if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
                m_scaler->scale_changed(m_frame, kScreenWidth, static_cast<uint32_t*>(target->pixels),
                                        target->pitch / 4, {0, 0}, m_frame_damage);
                if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
            } else {
                for (const Rect& area : changed) {
                    const Rect part = m_scaler->area_of(area);
                    if (!part.empty()) scale_into(target, part);
                }
            }
            for (const Rect& area : m_update_rects) {
                const Rect part = m_scaler->area_of(area);
                if (!part.empty()) m_shown_rects.push_back({part.left, part.top, part.width(), part.height()});
            }
        }
        if (whole_window) {
            SDL_UpdateWindowSurface(m_window);
        } else if (!m_shown_rects.empty()) {
            SDL_UpdateWindowSurfaceRects(m_window, m_shown_rects.data(), static_cast<int>(m_shown_rects.size()));
        }
    }

    // Scales the frame into `part` of the window surface (window pixels):
    // straight in when the window's pixels are the frame's, else through a
    // surface of the screen's shown size in the frame's format.
    void scale_into(SDL_Surface* target, const Rect& part) {
        const Rect& shown = m_scaler->placement().shown;
        if (target->format->format == m_source->format->format) {
            if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
            m_scaler->scale(m_frame, kScreenWidth, static_cast<uint32_t*>(target->pixels), target->pitch / 4, {0, 0},
                            part);
            if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
            return;
        }
        if (!m_stretched || m_stretched->w != shown.width() || m_stretched->h != shown.height()) {
            if (m_stretched) SDL_FreeSurface(m_stretched);
            m_stretched =
                SDL_CreateRGBSurfaceWithFormat(0, shown.width(), shown.height(), 32, m_source->format->format);
            if (!m_stretched) return;
        }
        m_scaler->scale(m_frame, kScreenWidth, static_cast<uint32_t*>(m_stretched->pixels), m_stretched->pitch / 4,
                        {shown.left, shown.top}, part);
        SDL_Rect src{part.left - shown.left, part.top - shown.top, part.width(), part.height()};
        SDL_Rect dst{part.left, part.top, part.width(), part.height()};
        SDL_BlitSurface(m_stretched, &src, target, &dst);
    }

    // The margin art at the screen's scale round `place`, through a surface
    // of the frame's own format (0x00RRGGBB rows) when the window's differs.
    void paint_margins_into(SDL_Surface* target, const ScreenPlacement& place) {
        if (target->format->format == m_source->format->format) {
            if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
            paint_margins(place, m_margin_art, static_cast<uint32_t*>(target->pixels), target->w, target->h,
                          target->pitch / 4);
            if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
            return;
        }
        SDL_Surface* margins = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, m_source->format->format);
        if (!margins) return;
        paint_margins(place, m_margin_art, static_cast<uint32_t*>(margins->pixels), margins->w, margins->h,
                      margins->pitch / 4);
        SDL_BlitSurface(margins, nullptr, target, nullptr);
        SDL_FreeSurface(margins);
    }

    // A window position back to the program's 1024 x 768 screen.
    Point to_screen(int x, int y) const {
        int w = kScreenWidth;
        int h = kScreenHeight;
        if (m_window) SDL_GetWindowSize(m_window, &w, &h);
        return display_to_screen(place_screen(w, h), x, y);
    }

    static SDL_Cursor* make_cursor(const Cursor& cursor) {
        if (cursor.is_system()) {
            return SDL_CreateSystemCursor(cursor.system_kind() == SystemCursor::Wait ? SDL_SYSTEM_CURSOR_WAIT
                                                                                     : SDL_SYSTEM_CURSOR_ARROW);
        }
        const CursorShape* shape = cursor.shape();
        if (!shape) return nullptr;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, shape->width, shape->height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        SDL_LockSurface(s);
        for (int32_t y = 0; y < shape->height; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
            for (int32_t x = 0; x < shape->width; ++x) {
                const size_t i = static_cast<size_t>(y) * shape->width + x;
                row[x] = shape->opaque[i] ? (0xFF000000u | (shape->colours[i] & 0xFFFFFFu)) : 0u;
            }
        }
        SDL_UnlockSurface(s);
        SDL_Cursor* c = SDL_CreateColorCursor(s, shape->hot_spot.x, shape->hot_spot.y);
        SDL_FreeSurface(s);
        return c;
    }

    void translate(const SDL_Event& ev, std::vector<InputEvent>& out) {
        InputEvent e;
        switch (ev.type) {
            case SDL_MOUSEMOTION:
                e.kind = InputEvent::Kind::MouseMove;
                e.position = to_screen(ev.motion.x, ev.motion.y);
                out.push_back(e);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
                e.position = to_screen(ev.button.x, ev.button.y);
                if (ev.button.button == SDL_BUTTON_LEFT) {
                    e.button = MouseButton::Left;
                } else if (ev.button.button == SDL_BUTTON_RIGHT) {
                    e.button = MouseButton::Right;
                } else if (ev.button.button == SDL_BUTTON_MIDDLE) {
                    e.button = MouseButton::Middle;
                } else {
                    break;
                }
                out.push_back(e);
                break;
            case SDL_MOUSEWHEEL: {
                int32_t notches = ev.wheel.y;
                if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
                if (notches == 0) break;
                e.kind = InputEvent::Kind::MouseWheel;
                e.wheel = notches;
                out.push_back(e);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const uint32_t vk = virtual_key(ev.key.keysym.sym);
                if (!vk) break;
                e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
                e.vk = vk;
                e.shift = (ev.key.keysym.mod & KMOD_SHIFT) != 0;
                e.caps_lock = (ev.key.keysym.mod & KMOD_CAPS) != 0;
                e.ctrl = (ev.key.keysym.mod & KMOD_CTRL) != 0;
                out.push_back(e);
                break;
            }
            case SDL_QUIT:
                e.kind = InputEvent::Kind::CloseRequest;
                out.push_back(e);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        e.kind = InputEvent::Kind::Activated;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        e.kind = InputEvent::Kind::Deactivated;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        e.kind = InputEvent::Kind::Minimized;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        e.kind = InputEvent::Kind::Restored;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_SHOWN:
                        // The display lost what it showed: the display thread
                        // shows its last frame again at once (the UI thread may
                        // be busy), and the layer presents again.
                        m_force_next = true;
                        m_margins_dirty = true;
                        m_redraw = true;
                        e.kind = InputEvent::Kind::Exposed;
                        break;
                    default:
                        return;
                }
                out.push_back(e);
                break;
            default:
                break;
        }
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ui_cv;
    // Shared, under m_mutex.
    std::vector<InputEvent> m_events;
    std::deque<std::function<void()>> m_commands;
    // The frame being shown: written by the UI thread only while
    // m_presenting is false, read by the display thread while it is true.
    std::vector<uint32_t> m_own_frame = std::vector<uint32_t>(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    // The frame the display shows: m_own_frame, or the memory shared with
    // the X server (m_presenter's).
    uint32_t* m_frame = m_own_frame.data();
    bool m_frame_pending = false;
    bool m_presenting = false;
    bool m_present_done = false;
    bool m_window_ready = false;
    bool m_shown_once = false;
    bool m_stop = false;
    uint64_t m_last_present = 0;
    std::atomic<bool> m_force_next{true};
    // For the UI thread's lock-free look before each pump: input waits in
    // m_events; a frame is on its way (m_presenting); when the next paced
    // frame may go (GetClock() milliseconds).
    std::atomic<bool> m_events_waiting{false};
    std::atomic<bool> m_busy{false};
    std::atomic<uint32_t> m_next_frame_ms{0};
    std::atomic<uint32_t> m_wake_type{0};
    std::atomic<WakeFlag*> m_wake{nullptr};  // the layer's wake flag
    WakeAlarm m_alarm;
    // Display thread only.
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_source = nullptr;
    SDL_Surface* m_stretched = nullptr;    // the scaled screen, where the window's format differs
    std::optional<ScreenScaler> m_scaler;  // for the window's current size
    // The X server's own way of showing the frame, where it has one.
    std::unique_ptr<X11Presenter> m_presenter;
    // SDL's renderer, where the window has no framebuffer of its own.
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;         // the screen, 1024 x 768
    SDL_Texture* m_margin_texture = nullptr;  // the margin art at the window's size
    // The part of m_frame not shown yet (owned like m_frame).
    ScreenDamage m_frame_damage{kScreenHeight};
    std::vector<Rect> m_frame_rects;      // scratch: m_frame_damage as rectangles
    std::vector<Rect> m_update_rects;     // scratch: the same, loosely banded
    std::vector<SDL_Rect> m_shown_rects;  // scratch: the window pixels they show
    MarginArt m_margin_art;
    bool m_margins_dirty = true;
    bool m_redraw = false;
    bool m_fullscreen_pending = false;
    SDL_Surface* m_last_target = nullptr;
    int m_last_w = 0;
    int m_last_h = 0;
    std::map<uint64_t, SDL_Cursor*> m_cursors;
};

}  // namespace

void set_sdl_hints() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Under X the window's own framebuffer shows the changed part of the
        // screen as fast as any renderer and keeps the GL stack (tens of
        // megabytes, tens of milliseconds to load) out of the process; SDL is
        // not to put a renderer of its own behind it. Drivers without a
        // framebuffer (Wayland) get SDL's renderer from the back end.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // SIGINT and SIGTERM are the program's own (they save the page before
        // the end); only the window's close becomes a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window's class (X11) and application id (Wayland) are the menu
        // entry's name, huepad-k, not the internal program's, so a dock
        // matches the running window to its launcher (the entry's
        // StartupWMClass). SDL reads these from the environment only, when
        // its video starts; a user's own choice stays.
        ::setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
    });
}

std::unique_ptr<Backend> create_sdl_backend(std::string& error) {
    set_sdl_hints();
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->start(error)) return nullptr;
    SetTextEngine(&ttf_text_engine());
    return backend;
}

std::unique_ptr<Backend> create_backend_from_environment(std::string& error) {
    const char* backend = std::getenv("HUEPAD_BACKEND");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Nobody drives such a run: it keeps real time and waits as usual.
    if ((backend && std::strcmp(backend, "headless") == 0) || (driver && std::strcmp(driver, "dummy") == 0)) {
        return std::make_unique<HeadlessBackend>(0, HeadlessTime::Real);
    }
    if (auto sdl = create_sdl_backend(error)) return sdl;
    return std::make_unique<HeadlessBackend>(0, HeadlessTime::Real);
}

}  // namespace huepad
