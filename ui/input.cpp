#include "ui/input.h"

#include "pages/load_pages.h"
#include "platform/window/window_system.h"
#include "sound/sound_effects.h"
#include "ui/buttons.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/ui_state.h"
#include "util/clock.h"
#include "util/random.h"

namespace huepad {

namespace {

// How long a shortcut shows its button pushed in.
constexpr uint32_t kPressMs = 125;

class WindowPagePainter final : public PagePainter {
public:
    explicit WindowPagePainter(WindowHandle window) : m_window(window) {}
    void PaintPage() override { huepad::PaintPage(m_window); }
    void PaintFrame() override {
        if (window_system().frame_due()) huepad::PaintPage(m_window);
    }

private:
    WindowHandle m_window;
};

// Takes one message of the thread, as the program's own loop would. The
// quit message is left for that loop.
class WindowMessagePump final : public MessagePump {
public:
    bool PumpOne() override {
        WindowSystem& ws = window_system();
        Message msg;
        if (!ws.peek_message(msg, {}, 0, 0, PeekRemove::Keep) || msg.message == WM_QUIT) return false;
        if (!ws.peek_message(msg, {}, 0, 0, PeekRemove::Remove)) return false;
        ws.translate_message(msg);
        ws.dispatch_message(msg);
        return true;
    }
    bool StopRequested() override { return ExitRequested(); }
    const WakeFlag* PendingFlag() override { return window_system().pending_flag(); }
    uint32_t WaitForFrame(Clock& clock, uint32_t earliest_ms, uint32_t latest_ms) override {
        // The window layer keeps time on the program's clock, which the
        // fills are given too.
        (void)clock;
        return window_system().wait_for_frame(earliest_ms, latest_ms);
    }
};

class EffectPlayer final : public FillSoundPlayer {
public:
    void PlayWave(int index) override { huepad::PlayWave(index); }
    void LoopWave(int index) override { huepad::LoopWave(index); }
    void StopWave() override { huepad::StopWave(); }
};

// The hooks a fill or a clear runs with: it paints into the window, pumps the
// thread's messages and plays the effects.
class WindowFillHooks {
public:
    explicit WindowFillHooks(WindowHandle window) : m_painter(window) {
        hooks.clock = &GetClock();
        hooks.painter = &m_painter;
        hooks.pump = &m_pump;
        hooks.sound = &m_sound;
    }
    WindowFillHooks(const WindowFillHooks&) = delete;
    WindowFillHooks& operator=(const WindowFillHooks&) = delete;

    FillHooks hooks;  // points into this object

private:
    WindowPagePainter m_painter;
    WindowMessagePump m_pump;
    EffectPlayer m_sound;
};

// After a fill or a clear: input is taken again, and what was typed or
// clicked meanwhile is thrown away.
void EnableAndDrain(WindowHandle window) {
    window_system().enable_window(window, true);
    DrainInput(window);
}

// After a fill: the cursor that fits where the mouse is now comes back
// through a mouse move of its own.
void RefreshCursor(WindowHandle window) {
    WindowSystem& ws = window_system();
    const Point p = ws.cursor_position();
    lastCursorPos = p;
    ws.post_message(window, WM_MOUSEMOVE, 0, make_lparam(p.x, p.y));
    ws.set_focus(window);
}

void ShowWaitAndDisable(WindowHandle window) {
    WindowSystem& ws = window_system();
    currentCursor = waitCursor;
    ws.set_cursor(currentCursor);
    ws.enable_window(window, false);
}

}  // namespace

void PressButton(WindowHandle window, WindowHandle button, int32_t command, ExtraPause extra) {
    WindowSystem& ws = window_system();
    ws.send_message(button, BM_SETSTATE, 1, 0);
    ws.sleep(kPressMs);
    ws.send_message(button, BM_SETSTATE, 0, 0);
    if (extra == ExtraPause::Yes) ws.sleep(kPressMs);
    ws.post_message(window, WM_COMMAND, make_wparam(static_cast<uint32_t>(command), 0), 0);
}

LResult OnChar(WindowHandle window, uint32_t character) {
    // The letter shortcuts while playing: either case presses the control
    // button in that slot.
    struct Shortcut {
        uint32_t upper, lower;
        int slot;
        int32_t command;
        ExtraPause extra;
    };
    static constexpr Shortcut kShortcuts[] = {
        {'C', 'c', 2, ID_CLEAR, ExtraPause::No}, {'I', 'i', 4, ID_INFO, ExtraPause::No},
        {'P', 'p', 1, ID_PRINT, ExtraPause::No}, {'Q', 'q', 0, ID_QUIT, ExtraPause::Yes},
        {'S', 's', 3, ID_SOLVE, ExtraPause::No},
    };
    if (appState == StatePlaying) {
        for (const Shortcut& s : kShortcuts) {
            if (character != s.upper && character != s.lower) continue;
            PressButton(window, controlButtons[s.slot].hWnd, s.command, s.extra);
            break;
        }
    }
    window_system().set_focus(window);
    return 0;
}

LResult OnKeyDown(WindowHandle window, uint32_t virtual_key) {
    switch (virtual_key) {
        case VK_RETURN:
        case VK_SPACE:
            if (appState != StatePlaying) PressButton(window, startButton.hWnd, ID_START, ExtraPause::No);
            break;
        case VK_PRIOR:
        case VK_UP:
            if (appState == StatePlaying) PressButton(window, controlButtons[5].hWnd, ID_UP, ExtraPause::No);
            break;
        case VK_NEXT:
        case VK_DOWN:
            if (appState == StatePlaying) PressButton(window, controlButtons[6].hWnd, ID_DOWN, ExtraPause::No);
            break;
        default:
            break;
    }
    return 0;
}

LResult OnMouseMove(WindowHandle /*window*/, LParam position) {
    if (appState != StatePlaying) return 0;
    // The words are unsigned: a position left of or above the window reads
    // as a large value and so lies off the page.
    const int32_t x = static_cast<int32_t>(low_word(static_cast<uintptr_t>(position)));
    const int32_t y = static_cast<int32_t>(high_word(static_cast<uintptr_t>(position)));
    lastCursorPos = {x, y};
    const bool on_page = x >= kPageLeft && x < kPageRight && y >= kPageTop && y < kPageBottom;
    currentCursor = on_page ? editCursor : arrowCursor;
    window_system().set_cursor(currentCursor);
    return 0;
}

LResult OnLeftClick(WindowHandle window, LParam position) {
    const int32_t px = x_from_lparam(position) - kPageLeft;
    const int32_t py = y_from_lparam(position) - kPageTop;
    LoadPages& pages = GetLoadPages();
    if (!pages.IsPointOnDIBFillLocation(px, py, fillCode)) return 0;
    ShowWaitAndDisable(window);
    WindowFillHooks window_hooks(window);
    window_hooks.hooks.random_no_repeat = [](int lo, int hi) { return RandomNoRepeat(lo, hi); };
    pages.FillAt(window_hooks.hooks, px, py, fillCode);
    EnableAndDrain(window);
    pages.MarkPainted();
    RefreshCursor(window);
    AfterFill(window);
    return 0;
}

LResult OnClear(WindowHandle window) {
    LoadPages& pages = GetLoadPages();
    if (pages.IsBlank()) return 0;
    ShowWaitAndDisable(window);
    WindowFillHooks window_hooks(window);
    const FillStats cleared = pages.ClearPage(window_hooks.hooks);
    EnableAndDrain(window);
    // A clear cut short leaves colour on the page: it is not blank.
    if (!cleared.stopped) pages.MarkBlank();
    RefreshCursor(window);
    AfterFill(window);
    return 0;
}

}  // namespace huepad
