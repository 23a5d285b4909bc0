// The window layer on the headless back end: message order, painting and
// clipping, buttons, timers, keys, activation, modal message boxes and the
// session that drives a whole program.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_session.h"
#include "platform/window/dialog.h"
#include "platform/window/termination.h"
#include "platform/window/window_system.h"
#include "util/bitmap_blit.h"
#include "util/clock.h"

namespace huepad {
namespace {

// One message as a recording procedure received it, together with the window it went to.
struct Seen {
    WindowHandle window;
    uint32_t message;
    WParam wparam;
    LParam lparam;
};

// A window system on a fresh headless back end, with helpers to make windows
// that record what they receive.
class LayerTest : public ::testing::Test {
protected:
    // The fixture keeps a raw pointer to the back end, which it uses to drive input and the clock,
    // while the window system owns it.
    LayerTest() {
        auto b = std::make_unique<HeadlessBackend>(1000);
        backend = b.get();
        system = std::make_unique<WindowSystem>(std::move(b));
    }
    // Resetting here runs before any member is destroyed, so messages sent while the windows are
    // torn down can still be appended to `log`.
    ~LayerTest() override { system.reset(); }

    // A procedure that records every message and paints its window `colour`.
    WindowProc recorder(uint32_t colour) {
        // The procedure captures `this`, so every window made with it appends to the same log.
        return [this, colour](Window& w, uint32_t m, WParam wp, LParam lp) -> LResult {
            log.push_back({w.handle(), m, wp, lp});
            if (m == WM_PAINT) {
                PaintInfo p = w.system().begin_paint(w.handle());
                p.dc.fill_rect(w.client_rect(), colour);
                w.system().end_paint(w.handle(), p);
                return 0;
            }
            if (m == WM_DRAWITEM) {
                const DrawItem& item = draw_item_from(lp);
                // The owner draw paints 0xFF0000 while selected and 0x00FF00 otherwise; the tests
                // below read these colours to tell a pressed button from a released one.
                item.dc->fill_rect(item.rect, (item.item_state & ODS_SELECTED) ? 0xFF0000u : 0x00FF00u);
                return 1;
            }
            return default_window_proc(w, m, wp, lp);
        };
    }

    WindowHandle make_main(uint32_t colour = 0x123456) {
        WindowSpec s;
        s.title = "Test";
        s.rect = {0, 0, kScreenWidth, kScreenHeight};
        s.display = true;
        s.proc = recorder(colour);
        WindowHandle h = system->create_window(std::move(s));
        // The window is shown at once; its first paint only waits in the queue until the next
        // pump.
        system->show_window(h, SW_SHOW);
        return h;
    }

    WindowHandle make_button(WindowHandle parent, int32_t id, Rect r) {
        WindowSpec s;
        s.kind = WindowKind::Button;
        s.parent = parent;
        s.id = id;
        s.rect = r;
        s.visible = true;
        return system->create_window(std::move(s));
    }

    // Returns the logged messages of one kind in the order they came; the log itself is left as it
    // is.
    std::vector<Seen> take(uint32_t message) {
        std::vector<Seen> out;
        for (const Seen& s : log) {
            if (s.message == message) out.push_back(s);
        }
        return out;
    }

    HeadlessBackend* backend = nullptr;
    std::unique_ptr<WindowSystem> system;
    std::vector<Seen> log;
};

// Whatever order they were caused in, messages come out as posted ones first, in posting order,
// then the quit, then input, then paint, then the due timer.
TEST_F(LayerTest, MessagesComePostedThenQuitThenInputThenPaintThenTimer) {
    const WindowHandle main = make_main();
    // The first paint is pumped away and the log cleared, so only the messages caused below are
    // counted.
    system->dispatch_pending();
    log.clear();
    system->set_timer(main, 1, 50);
    // At 60 ms past setting, the 50 ms timer is due.
    backend->clock().advance_ms(60);
    system->invalidate(main, nullptr, false);
    backend->mouse_move(10, 10);
    system->post_message(main, 2024, 0, 0);
    system->post_message(main, 2026, 0, 0);
    system->post_quit_message(7);

    std::vector<uint32_t> order;
    Message m;
    // An empty handle and a range of 0 to 0 take any message; Remove takes each one off the queue.
    while (system->peek_message(m, {}, 0, 0, PeekRemove::Remove)) {
        order.push_back(m.message);
        // WM_QUIT is only recorded, not dispatched; its wparam carries the code 7 given to
        // post_quit_message.
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wparam, 7u);
            continue;
        }
        system->dispatch_message(m);
    }
    const std::vector<uint32_t> expected{2024, 2026, WM_QUIT, WM_MOUSEMOVE, WM_PAINT, WM_TIMER};
    EXPECT_EQ(order, expected);
}

// get_message returns false on WM_QUIT and leaves that message in `m`.
TEST_F(LayerTest, GetMessageEndsOnQuitWithItsCode) {
    const WindowHandle main = make_main();
    system->post_message(main, WM_USER + 1, 3, 4);
    system->post_quit_message(0);
    Message m;
    int handled = 0;
    while (system->get_message(m)) {
        system->dispatch_message(m);
        ++handled;
    }
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wparam, 0u);
    EXPECT_GE(handled, 1);  // the posted message and the first paint
    ASSERT_FALSE(take(WM_USER + 1).empty());
    // The posted wparam 3 arrives unchanged.
    EXPECT_EQ(take(WM_USER + 1)[0].wparam, 3u);
}

TEST_F(LayerTest, ShowingTheDisplayWindowActivatesAtOnceAndPaintsLater) {
    WindowSpec s;
    s.title = "Huepad K";
    s.rect = {0, 0, kScreenWidth, kScreenHeight};
    s.display = true;
    s.proc = recorder(0x00AA00);
    const WindowHandle main = system->create_window(std::move(s));
    ASSERT_TRUE(main);
    // WM_CREATE is sent from inside create_window, so it is already in the log before the call
    // returns.
    EXPECT_EQ(log.at(0).message, static_cast<uint32_t>(WM_CREATE));
    // Creating a display window opens the back end's display under the window's title, but the
    // display stays hidden until the window is shown.
    EXPECT_TRUE(backend->display_open());
    EXPECT_EQ(backend->display_title(), "Huepad K");
    EXPECT_FALSE(backend->display_visible());

    system->show_window(main, SW_SHOWNORMAL);
    EXPECT_TRUE(backend->display_visible());
    // Activation is sent during show_window itself, with wparam 1, and gives the window the focus.
    ASSERT_EQ(take(WM_ACTIVATEAPP).size(), 1u);
    EXPECT_EQ(take(WM_ACTIVATEAPP)[0].wparam, 1u);
    EXPECT_EQ(system->focus(), main);
    EXPECT_TRUE(take(WM_PAINT).empty()) << "the first paint waits for the queue";

    system->dispatch_pending();
    EXPECT_EQ(take(WM_PAINT).size(), 1u);
    // (500, 400) lies inside the window, so after the first paint it shows the window's colour.
    EXPECT_EQ(system->screen_pixel(500, 400), 0x00AA00u);

    // A back end losing activation gives WM_ACTIVATEAPP with wparam 0 at the next pump and takes
    // the focus away.
    backend->set_active(false);
    system->dispatch_pending();
    ASSERT_EQ(take(WM_ACTIVATEAPP).size(), 2u);
    EXPECT_EQ(take(WM_ACTIVATEAPP)[1].wparam, 0u);
    EXPECT_FALSE(system->focus());
    backend->set_active(true);
    system->dispatch_pending();
    ASSERT_EQ(take(WM_ACTIVATEAPP).size(), 3u);
    EXPECT_EQ(system->focus(), main) << "focus comes back with the activation";
}

TEST_F(LayerTest, CreateRefusedByWmCreateGivesNoWindow) {
    WindowSpec s;
    s.rect = {0, 0, 10, 10};
    // Returning -1 from WM_CREATE refuses the window.
    s.proc = [](Window&, uint32_t m, WParam, LParam) -> LResult { return m == WM_CREATE ? -1 : 0; };
    EXPECT_FALSE(system->create_window(std::move(s)));
    WindowSpec orphan;
    orphan.kind = WindowKind::Button;
    // A button whose parent handle names no window is refused as well.
    orphan.parent = WindowHandle{12345};
    EXPECT_FALSE(system->create_window(std::move(orphan)));
    // Sending to a handle with no window returns 0, and posting to an empty handle fails.
    EXPECT_EQ(system->send_message(WindowHandle{12345}, WM_USER, 0, 0), 0);
    EXPECT_FALSE(system->post_message(WindowHandle{}, WM_USER, 0, 0));
}

TEST_F(LayerTest, PaintIsClippedToTheInvalidArea) {
    const WindowHandle main = make_main(0x111111);
    system->dispatch_pending();
    // Change the colour the window paints with, then invalidate one corner.
    Window* w = system->find(main);
    ASSERT_NE(w, nullptr);
    const Rect corner{100, 100, 200, 150};
    // Only the corner {100, 100, 200, 150} is marked invalid.
    system->invalidate(main, &corner, false);
    // Paint by hand with a colour of its own, over the whole client area.
    Message m;
    // Keep leaves the WM_PAINT in the queue, so the test paints by hand instead of dispatching it.
    ASSERT_TRUE(system->peek_message(m, {}, 0, 0, PeekRemove::Keep));
    ASSERT_EQ(m.message, static_cast<uint32_t>(WM_PAINT));
    PaintInfo p = system->begin_paint(main);
    // The paint area is the invalid rectangle itself.
    EXPECT_EQ(p.area, (Rect{100, 100, 200, 150}));
    // The fill covers the whole client area, but the paint's clip lets only the corner change.
    p.dc.fill_rect(w->client_rect(), 0xABCDEF);
    system->end_paint(main, p);
    EXPECT_EQ(system->screen_pixel(150, 120), 0xABCDEFu);
    // Right and bottom edges are exclusive: x 200 and y 150 lie outside the corner, just as x 99
    // does on the left.
    EXPECT_EQ(system->screen_pixel(99, 120), 0x111111u);
    EXPECT_EQ(system->screen_pixel(200, 120), 0x111111u);
    EXPECT_EQ(system->screen_pixel(150, 150), 0x111111u);
    // end_paint validated the corner, so no WM_PAINT is left.
    EXPECT_FALSE(system->peek_message(m, {}, WM_PAINT, WM_PAINT, PeekRemove::Keep)) << "painting validated it";
}

TEST_F(LayerTest, ChildrenStayAboveTheirParent) {
    const WindowHandle main = make_main(0x000080);
    const WindowHandle button = make_button(main, 2000, Rect::from_size(100, 50, 60, 40));
    system->dispatch_pending();
    // The button has no procedure of its own; its parent's recorder draws it through WM_DRAWITEM,
    // in the released colour.
    EXPECT_EQ(system->screen_pixel(120, 60), 0x00FF00u) << "the button's owner draw";
    EXPECT_EQ(system->screen_pixel(99, 60), 0x000080u);

    // Drawing now through the parent's context leaves the child alone.
    DeviceContext dc = system->get_dc(main);
    dc.fill_rect({0, 0, kScreenWidth, kScreenHeight}, 0x777777);
    EXPECT_EQ(system->screen_pixel(120, 60), 0x00FF00u);
    EXPECT_EQ(system->screen_pixel(99, 60), 0x777777u);

    // So does the parent's own repaint, and the child is painted after it.
    log.clear();
    system->invalidate(main, nullptr, false);
    system->invalidate(button, nullptr, false);
    system->dispatch_pending();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<uint32_t>(WM_PAINT));
    EXPECT_EQ(log[0].window, main);
    EXPECT_EQ(log[1].message, static_cast<uint32_t>(WM_DRAWITEM));
    EXPECT_EQ(system->screen_pixel(120, 60), 0x00FF00u);

    // Destroying the child gives its area back to the parent.
    system->destroy_window(button);
    // is_window turns false at once, and the parent repaints the freed area at the next pump.
    EXPECT_FALSE(system->is_window(button));
    system->dispatch_pending();
    EXPECT_EQ(system->screen_pixel(120, 60), 0x000080u);
}

TEST_F(LayerTest, AWindowAboveClipsTheOneBelow) {
    const WindowHandle main = make_main(0x000080);
    WindowSpec s;
    s.rect = Rect::from_size(300, 200, 100, 100);
    // An owned window is made rather than a child, so it is a separate window lying above main;
    // its background colour fills it.
    s.owner = main;
    s.background = 0xEEEEEE;
    s.visible = true;
    s.proc = default_window_proc;
    const WindowHandle top = system->create_window(std::move(s));
    system->dispatch_pending();
    EXPECT_EQ(system->screen_pixel(350, 250), 0xEEEEEEu);
    system->invalidate(main, nullptr, false);
    system->dispatch_pending();
    // Repainting the lower window leaves the area under the upper window alone, while one pixel to
    // its left takes the repaint.
    EXPECT_EQ(system->screen_pixel(350, 250), 0xEEEEEEu) << "the lower window's paint is cut";
    EXPECT_EQ(system->screen_pixel(299, 250), 0x000080u);
    system->destroy_window(top);
    system->dispatch_pending();
    // Once the upper window is destroyed, the lower window's repaint reaches that area.
    EXPECT_EQ(system->screen_pixel(350, 250), 0x000080u);
}

TEST_F(LayerTest, ButtonShowsPressedWhileHeldAndClicksOnReleaseInside) {
    const WindowHandle main = make_main();
    const WindowHandle button = make_button(main, 1001, Rect::from_size(13, 20, 128, 50));
    system->dispatch_pending();
    log.clear();

    // (50, 40) lies inside the button, which covers x 13 to 140 and y 20 to 69.
    backend->mouse_move(50, 40);
    backend->mouse_down(50, 40);
    system->dispatch_pending();
    // While held, the button is drawn selected and takes the focus, but no command is sent yet.
    EXPECT_EQ(system->screen_pixel(50, 40), 0xFF0000u) << "pressed while held";
    EXPECT_TRUE(take(WM_COMMAND).empty());
    EXPECT_EQ(system->focus(), button);
    auto draws = take(WM_DRAWITEM);
    ASSERT_FALSE(draws.empty());
    // WM_DRAWITEM's wparam carries the control id.
    EXPECT_EQ(draws.back().wparam, 1001u);

    backend->mouse_up(50, 40);
    system->dispatch_pending();
    EXPECT_EQ(system->screen_pixel(50, 40), 0x00FF00u);
    auto commands = take(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].window, main);
    // The command goes to the parent; the control id sits in the low word and BN_CLICKED in the
    // high word, and lparam carries the button's handle value.
    EXPECT_EQ(commands[0].wparam, make_wparam(1001, BN_CLICKED));
    EXPECT_EQ(static_cast<uint32_t>(commands[0].lparam), button.value);
}

TEST_F(LayerTest, ButtonReleasedOutsideDoesNotClick) {
    const WindowHandle main = make_main();
    make_button(main, 1001, Rect::from_size(13, 20, 128, 50));
    system->dispatch_pending();
    log.clear();
    backend->mouse_move(50, 40);
    backend->mouse_down(50, 40);
    // The press captures the mouse, so moves outside the button still go to it.
    backend->mouse_move(500, 400);  // the held button keeps the mouse
    system->dispatch_pending();
    // Leaving draws the button released and coming back draws it pressed again; releasing outside
    // sends no command and ends the capture.
    EXPECT_EQ(system->screen_pixel(50, 40), 0x00FF00u) << "drawn released when the mouse leaves";
    backend->mouse_move(60, 45);
    system->dispatch_pending();
    EXPECT_EQ(system->screen_pixel(50, 40), 0xFF0000u) << "pressed again when it comes back";
    backend->mouse_move(500, 400);
    backend->mouse_up(500, 400);
    system->dispatch_pending();
    EXPECT_TRUE(take(WM_COMMAND).empty());
    EXPECT_EQ(system->screen_pixel(50, 40), 0x00FF00u);
    EXPECT_FALSE(system->capture());
}

TEST_F(LayerTest, DoubleClickOnAnOwnerDrawnButtonNotifiesClickedThenDoubleClicked) {
    const WindowHandle main = make_main();
    make_button(main, 1006, Rect::from_size(350, 694, 64, 60));
    system->dispatch_pending();
    log.clear();
    // Two clicks 200 ms and one pixel apart give BN_CLICKED and then BN_DOUBLECLICKED.
    backend->click(370, 700);
    backend->clock().advance_ms(200);
    backend->click(371, 701);
    system->dispatch_pending();
    auto commands = take(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wparam, make_wparam(1006, BN_CLICKED));
    EXPECT_EQ(commands[1].wparam, make_wparam(1006, BN_DOUBLECLICKED));

    // Too slow for a double click: two clicks.
    log.clear();
    // The 1000 ms pause keeps the clicks below from pairing with the clicks above; at 600 ms apart
    // each click gives its own BN_CLICKED.
    backend->clock().advance_ms(1000);
    backend->click(370, 700);
    backend->clock().advance_ms(600);
    backend->click(370, 700);
    system->dispatch_pending();
    commands = take(WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].wparam, make_wparam(1006, BN_CLICKED));
}

TEST_F(LayerTest, SetStateRedrawsAtOnceOnEachChange) {
    const WindowHandle main = make_main();
    const WindowHandle button = make_button(main, 2010, Rect::from_size(15, 239, 64, 64));
    system->dispatch_pending();
    log.clear();
    // BM_SETSTATE draws the button at once, inside the send, without waiting for a pump.
    system->send_message(button, BM_SETSTATE, 1, 0);
    ASSERT_EQ(take(WM_DRAWITEM).size(), 1u);
    EXPECT_EQ(system->screen_pixel(20, 250), 0xFF0000u);
    // BM_GETSTATE reports the pushed state through BST_PUSHED.
    EXPECT_EQ(system->send_message(button, BM_GETSTATE, 0, 0) & BST_PUSHED, LResult{BST_PUSHED});
    system->send_message(button, BM_SETSTATE, 1, 0);
    // Setting a state the button already has does not draw it again.
    EXPECT_EQ(take(WM_DRAWITEM).size(), 1u) << "no change, no drawing";
    system->send_message(button, BM_SETSTATE, 0, 0);
    // The count is 2 because the log keeps the first drawing; releasing added one more.
    // BM_SETSTATE never sends a command.
    EXPECT_EQ(take(WM_DRAWITEM).size(), 2u);
    EXPECT_EQ(system->screen_pixel(20, 250), 0x00FF00u);
    EXPECT_TRUE(take(WM_COMMAND).empty());
}

TEST_F(LayerTest, OwnerDrawRecordCarriesStateAndTheButtonsOwnContext) {
    const WindowHandle main = make_main();
    const WindowHandle button = make_button(main, 2003, Rect::from_size(376, 9, 60, 65));
    std::vector<DrawItem> items;
    std::vector<Rect> clip_boxes;
    // Record the items through a second window that owns a button.
    WindowSpec s;
    s.rect = {0, 0, kScreenWidth, kScreenHeight};
    // This owner records the draw records and the clip box of each record's context, so the record
    // can be checked apart from main's recorder.
    s.proc = [&](Window& w, uint32_t m, WParam wp, LParam lp) -> LResult {
        if (m == WM_DRAWITEM) {
            items.push_back(draw_item_from(lp));
            clip_boxes.push_back(draw_item_from(lp).dc->clip_box());
            return 1;
        }
        return default_window_proc(w, m, wp, lp);
    };
    s.visible = true;
    const WindowHandle owner = system->create_window(std::move(s));
    const WindowHandle b2 = make_button(owner, 2004, Rect::from_size(589, 9, 60, 65));
    system->dispatch_pending();
    ASSERT_FALSE(items.empty());
    // The first record this owner gets belongs to its own button, 2004, drawn whole.
    EXPECT_EQ(items[0].control_id, 2004);
    EXPECT_EQ(items[0].item_action, static_cast<uint32_t>(ODA_DRAWENTIRE));
    // Both the rectangle and the clip box are in the button's own coordinates, starting at (0, 0),
    // even though the button sits at (589, 9) on the screen.
    EXPECT_EQ(items[0].rect, (Rect{0, 0, 60, 65}));
    EXPECT_EQ(clip_boxes[0], (Rect{0, 0, 60, 65}));
    items.clear();
    // A disabled button whose state is changed gets a selection-only record that carries both the
    // selected and the disabled flags.
    system->enable_window(b2, false);
    system->send_message(b2, BM_SETSTATE, 1, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item_action, static_cast<uint32_t>(ODA_SELECT));
    EXPECT_EQ(items[0].item_state & (ODS_SELECTED | ODS_DISABLED), static_cast<uint32_t>(ODS_SELECTED | ODS_DISABLED));
    (void)button;
}

TEST_F(LayerTest, FocusChangesRedrawTheButtonWithAndWithoutTheFocusFlag) {
    std::vector<uint32_t> states;
    WindowSpec s;
    s.rect = {0, 0, kScreenWidth, kScreenHeight};
    s.display = true;
    s.proc = [&](Window& w, uint32_t m, WParam wp, LParam lp) -> LResult {
        if (m == WM_DRAWITEM) {
            states.push_back(draw_item_from(lp).item_state);
            return 1;
        }
        // Like the program: the mouse over any window gives the main window the focus.
        if (m == WM_SETCURSOR) {
            // Setting the focus here means that any mouse movement over the window sends the focus
            // back to main.
            w.system().set_focus(w.handle());
            return 0;
        }
        return default_window_proc(w, m, wp, lp);
    };
    const WindowHandle main = system->create_window(std::move(s));
    system->show_window(main, SW_SHOW);
    make_button(main, 2001, Rect::from_size(228, 9, 60, 65));
    system->dispatch_pending();
    states.clear();
    backend->mouse_move(240, 20);
    backend->mouse_down(240, 20);
    system->dispatch_pending();
    ASSERT_FALSE(states.empty());
    // A held button is drawn with both the focus and the selected flag.
    EXPECT_TRUE(states.back() & ODS_FOCUS) << "a pressed button has the focus";
    EXPECT_TRUE(states.back() & ODS_SELECTED);
    states.clear();
    // Letting the mouse go hands the focus back to the window under it, with
    // no mouse move: the next key goes to the main window.
    backend->mouse_up(240, 20);
    system->dispatch_pending();
    // The focus is back on main, and the button is redrawn without either flag.
    EXPECT_EQ(system->focus(), main);
    ASSERT_FALSE(states.empty());
    EXPECT_FALSE(states.back() & ODS_FOCUS) << "redrawn without the focus when it leaves";
    EXPECT_FALSE(states.back() & ODS_SELECTED);
}

TEST_F(LayerTest, HiddenWindowsGetNoPaintUntilShown) {
    WindowSpec s;
    s.rect = {0, 0, 100, 100};
    s.proc = recorder(0x445566);
    // No visible flag: the window is made hidden.
    const WindowHandle h = system->create_window(std::move(s));
    system->invalidate(h, nullptr, false);
    system->dispatch_pending();
    // A hidden window gets no WM_PAINT and puts nothing on the screen, even though it was
    // invalidated.
    EXPECT_TRUE(take(WM_PAINT).empty());
    EXPECT_EQ(system->screen_pixel(50, 50), 0u);
    system->show_window(h, SW_SHOW);
    system->dispatch_pending();
    // Showing it brings exactly one paint.
    EXPECT_EQ(take(WM_PAINT).size(), 1u);
    EXPECT_EQ(system->screen_pixel(50, 50), 0x445566u);
}

TEST_F(LayerTest, ABoxBeforeTheProgramsWindowOpensTheDisplayWhichThenTakesTheProgramsTitle) {
    // The idle handler runs while the box waits for input, checks that the display can be seen and
    // answers with Enter.
    backend->set_idle_handler([&](uint32_t) {
        EXPECT_TRUE(backend->display_visible()) << "the box can be seen";
        backend->key(VK_RETURN);
        return true;
    });
    EXPECT_EQ(show_message_box({}, "Could not start timer.", "Start Up", MB_ICONEXCLAMATION), IDOK);
    backend->set_idle_handler({});
    // With no program window yet, the box opened the display under the box's caption; making the
    // main window retitles the display.
    EXPECT_EQ(backend->display_title(), "Start Up");
    make_main();
    EXPECT_EQ(backend->display_title(), "Test");
    ASSERT_EQ(take(WM_ACTIVATEAPP).size(), 1u) << "showing the program's window activates it";
    EXPECT_EQ(take(WM_ACTIVATEAPP)[0].wparam, 1u);
}

// A termination signal while a box is the only window (before the program's
// window exists) ends the box and leaves the quit message, code 0, for the
// program's loop.
TEST_F(LayerTest, ATerminationRequestDuringABoxBeforeTheProgramsWindowEndsTheProgramWith0) {
    // The request is kept outside the window system, so one left from an earlier test is cleared
    // first.
    clear_termination_request();
    int idles = 0;
    backend->set_idle_handler([&](uint32_t) {
        if (++idles == 1) {
            // The first wait asks for termination; a second wait means the box ignored it, so the
            // failure is recorded and Enter closes the box.
            request_termination();
        } else {
            ADD_FAILURE() << "the box is still up after the termination request";
            backend->key(VK_RETURN);
        }
        return true;
    });
    // The box ends as if answered with IDOK.
    EXPECT_EQ(show_message_box({}, "Could not start timer.", "Start Up", MB_ICONEXCLAMATION), IDOK);
    backend->set_idle_handler({});
    EXPECT_FALSE(termination_requested()) << "the request was taken";
    Message m;
    // The box left WM_QUIT with code 0 in the queue, so the program's own get_message ends at
    // once.
    EXPECT_FALSE(system->get_message(m)) << "the quit message waits for the program's loop";
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_QUIT));
    EXPECT_EQ(m.wparam, 0u);
}

TEST_F(LayerTest, InputToADisabledWindowIsDropped) {
    const WindowHandle main = make_main();
    make_button(main, 1003, Rect::from_size(447, 15, 64, 60));
    system->dispatch_pending();
    // Disabling the window that has the focus takes the focus away.
    system->enable_window(main, false);
    EXPECT_FALSE(system->focus()) << "disabling the focus window takes the focus";
    log.clear();
    // A click on the button, a click on the page and a key are all dropped while main is disabled,
    // so none of them produces a message.
    backend->click(460, 30);
    backend->click(500, 400);
    backend->key(VK_RETURN);
    system->dispatch_pending();
    EXPECT_TRUE(take(WM_COMMAND).empty());
    EXPECT_TRUE(take(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(take(WM_KEYDOWN).empty());
    system->enable_window(main, true);
    // The focus is given back by hand before the click that must get through.
    system->set_focus(main);
    backend->click(500, 400);
    system->dispatch_pending();
    EXPECT_EQ(take(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(LayerTest, MouseMessagesCarryClientCoordinatesAndSetTheCursorFirst) {
    const WindowHandle main = make_main();
    make_button(main, 2008, Rect::from_size(15, 109, 64, 64));
    system->dispatch_pending();
    log.clear();
    // The first move lies over the button, which covers x 15 to 78 and y 109 to 172; the second
    // lies over the page.
    backend->mouse_move(20, 120);
    backend->mouse_move(500, 300);
    system->dispatch_pending();
    // Over the button the parent hears WM_SETCURSOR (asked by the button),
    // then the move goes to the button; over the page it goes to the parent.
    std::vector<uint32_t> main_messages;
    for (const Seen& s : log) {
        if (s.window == main) main_messages.push_back(s.message);
    }
    const std::vector<uint32_t> expected{WM_SETCURSOR, WM_SETCURSOR, WM_MOUSEMOVE};
    // The button's own messages are not logged, because only main runs a recorder; so main shows
    // WM_SETCURSOR twice and only the page move.
    EXPECT_EQ(main_messages, expected);
    auto moves = take(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The page move's lparam carries (500, 300), which is also the screen point because main's
    // client area starts at the screen's origin.
    EXPECT_EQ(x_from_lparam(moves[0].lparam), 500);
    EXPECT_EQ(y_from_lparam(moves[0].lparam), 300);
    EXPECT_EQ(system->cursor_position(), (Point{500, 300}));
}

// The wheel goes to the top-level window under the mouse (also over one of
// its buttons) with its notches and the screen position; a disabled window
// hears nothing, and dropping the mouse messages drops it too.
TEST_F(LayerTest, TheWheelGoesToTheTopLevelWindowUnderTheMouse) {
    const WindowHandle main = make_main();
    make_button(main, 1003, Rect::from_size(447, 15, 64, 60));
    system->dispatch_pending();
    struct Case {
        const char* name;
        Point at;
        int32_t notches;
    };
    const Case cases[] = {{"over the window, away from the user", {500, 400}, 1},
                          {"over a button, towards the user", {460, 30}, -2}};
    for (const Case& c : cases) {
        log.clear();
        // The wheel goes to main even over the button, and its delta is notches times kWheelDelta,
        // so 1 notch gives kWheelDelta and -2 gives -2 times kWheelDelta.
        backend->wheel(c.at.x, c.at.y, c.notches);
        system->dispatch_pending();
        auto wheels = take(WM_MOUSEWHEEL);
        ASSERT_EQ(wheels.size(), 1u) << c.name;
        EXPECT_EQ(wheels[0].window, main) << c.name;
        EXPECT_EQ(wheel_delta(wheels[0].wparam), c.notches * kWheelDelta) << c.name;
        // The lparam carries the screen position given to the back end.
        EXPECT_EQ(x_from_lparam(wheels[0].lparam), c.at.x) << c.name;
        EXPECT_EQ(y_from_lparam(wheels[0].lparam), c.at.y) << c.name;
    }

    system->enable_window(main, false);
    log.clear();
    backend->wheel(500, 400, 1);
    system->dispatch_pending();
    EXPECT_TRUE(take(WM_MOUSEWHEEL).empty()) << "a disabled window";
    system->enable_window(main, true);

    backend->wheel(500, 400, -1);
    Message m;
    int dropped = 0;
    while (system->peek_message(m, main, WM_MOUSEFIRST, WM_MOUSELAST, PeekRemove::Remove)) ++dropped;
    EXPECT_EQ(dropped, 2);  // the move and the wheel
    log.clear();
    system->dispatch_pending();
    EXPECT_TRUE(take(WM_MOUSEWHEEL).empty());
}

TEST_F(LayerTest, PeekWithAFilterAndRangeDropsOnlyMatchingInput) {
    const WindowHandle main = make_main();
    system->dispatch_pending();
    log.clear();
    // A click queues a move, a button down and a button up, and a key queues a down and an up.
    backend->click(500, 400);
    backend->key(VK_DOWN);
    system->post_message(main, WM_USER + 5, 0, 0);
    Message m;
    int dropped = 0;
    while (system->peek_message(m, main, WM_KEYFIRST, WM_KEYLAST, PeekRemove::Remove)) ++dropped;
    while (system->peek_message(m, main, WM_MOUSEFIRST, WM_MOUSELAST, PeekRemove::Remove)) ++dropped;
    EXPECT_EQ(dropped, 5);  // key down, key up, move, button down, button up
    system->dispatch_pending();
    // The posted WM_USER + 5 lies outside both ranges, so it is still there to be dispatched.
    EXPECT_EQ(take(WM_USER + 5).size(), 1u) << "other messages stay";
    EXPECT_TRUE(take(WM_LBUTTONDOWN).empty());
}

TEST_F(LayerTest, KeysGoToTheFocusAndTranslateToCharacters) {
    struct Case {
        const char* name;
        uint32_t vk;
        bool shift;
        uint32_t ch;  // 0: no WM_CHAR
    };
    const Case cases[] = {
        {"c", 'C', false, 'c'},      {"C", 'C', true, 'C'},           {"q", 'Q', false, 'q'},
        {"digit", '5', false, '5'},  {"space", VK_SPACE, false, ' '}, {"enter", VK_RETURN, false, '\r'},
        {"down", VK_DOWN, false, 0}, {"page up", VK_PRIOR, false, 0},
    };
    const WindowHandle main = make_main();
    // Every key goes to main, which has the focus after being shown.
    system->dispatch_pending();
    for (const Case& c : cases) {
        log.clear();
        // dispatch_pending also turns key downs into WM_CHAR: a shifted 'C' gives 'C', Enter gives
        // '\r', and arrow and page keys give no character.
        backend->key(c.vk, c.shift);
        system->dispatch_pending();
        auto downs = take(WM_KEYDOWN);
        ASSERT_EQ(downs.size(), 1u) << c.name;
        EXPECT_EQ(downs[0].window, main) << c.name;
        EXPECT_EQ(downs[0].wparam, c.vk) << c.name;
        auto chars = take(WM_CHAR);
        if (c.ch) {
            ASSERT_EQ(chars.size(), 1u) << c.name;
            EXPECT_EQ(chars[0].wparam, c.ch) << c.name;
        } else {
            EXPECT_TRUE(chars.empty()) << c.name;
        }
    }
}

TEST_F(LayerTest, TimerFiresOnTheVirtualClockAtItsPeriod) {
    const WindowHandle main = make_main();
    system->dispatch_pending();
    ASSERT_TRUE(system->set_timer(main, 1, 50));
    log.clear();
    // At 49 ms the 50 ms timer has not fired; one more millisecond makes it due.
    backend->clock().advance_ms(49);
    system->dispatch_pending();
    EXPECT_TRUE(take(WM_TIMER).empty());
    backend->clock().advance_ms(1);
    system->dispatch_pending();
    ASSERT_EQ(take(WM_TIMER).size(), 1u);
    // WM_TIMER's wparam carries the timer id.
    EXPECT_EQ(take(WM_TIMER)[0].wparam, 1u);
    // A late pump gets one WM_TIMER, not a backlog.
    backend->clock().advance_ms(500);
    system->dispatch_pending();
    EXPECT_EQ(take(WM_TIMER).size(), 2u);
    // get_message waits for it: the virtual clock moves by exactly the wait.
    backend->set_auto_advance(true);
    const uint32_t before = GetClock().now_ms();
    Message m;
    ASSERT_TRUE(system->get_message(m));
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_TIMER));
    EXPECT_EQ(GetClock().now_ms() - before, 50u);
    // A timer is killed once; killing it again, or setting one on a handle with no window, fails.
    EXPECT_TRUE(system->kill_timer(main, 1));
    EXPECT_FALSE(system->kill_timer(main, 1));
    EXPECT_FALSE(system->set_timer(WindowHandle{999999}, 1, 50));
}

TEST_F(LayerTest, AfterAnEmptyLookEachKindOfWorkIsTakenByTheNextLook) {
    struct Case {
        const char* what;
        std::function<void(WindowHandle main)> cause;
        uint32_t message;
    };
    const std::vector<Case> cases = {
        {"a posted message", [&](WindowHandle main) { system->post_message(main, WM_USER + 5, 0, 0); }, WM_USER + 5},
        {"a repaint", [&](WindowHandle main) { system->invalidate(main, nullptr, false); }, WM_PAINT},
        {"a due timer",
         [&](WindowHandle main) {
             system->set_timer(main, 7, 20);
             backend->clock().advance_ms(20);
         },
         WM_TIMER},
        {"input", [&](WindowHandle) { backend->key(VK_SPACE); }, WM_KEYDOWN},
        {"the system's close request", [&](WindowHandle) { backend->request_close(); }, WM_CLOSE},
        {"a window shown",
         [&](WindowHandle main) {
             WindowSpec spec;
             spec.kind = WindowKind::Child;
             spec.parent = main;
             spec.rect = {10, 10, 50, 50};
             spec.proc = recorder(0xABCDEF);
             const WindowHandle child = system->create_window(std::move(spec));
             system->show_window(child, SW_SHOW);
         },
         WM_PAINT},
    };
    for (const Case& c : cases) {
        // The old system is destroyed before a fresh back end is made, so each case starts with no
        // windows, no timers and nothing queued.
        system = nullptr;
        auto b = std::make_unique<HeadlessBackend>(1000);
        backend = b.get();
        system = std::make_unique<WindowSystem>(std::move(b));
        const WindowHandle main = make_main();
        system->dispatch_pending();
        Message m;
        // The first empty look and the second one both find nothing, so whatever shows up next was
        // caused by the case.
        ASSERT_FALSE(system->peek_message(m, {}, 0, 0, PeekRemove::Remove)) << c.what;
        ASSERT_FALSE(system->peek_message(m, {}, 0, 0, PeekRemove::Remove)) << c.what;
        c.cause(main);
        // Keep only looks, leaving the message in the queue.
        ASSERT_TRUE(system->peek_message(m, {}, 0, 0, PeekRemove::Keep)) << c.what;
        EXPECT_EQ(m.message, c.message) << c.what;
    }
}

TEST_F(LayerTest, AFrameCarriesTheAreaDrawnSinceTheFrameBefore) {
    const WindowHandle main = make_main();
    system->dispatch_pending();
    std::vector<Rect> frames;
    // The observer gets the changed area of each presented frame.
    backend->set_frame_observer(
        [&](const SurfaceView&, const ScreenDamage& changed) { frames.push_back(changed.area()); });
    Message m;
    // A look presents what was drawn since the last frame, and presents nothing when nothing was
    // drawn.
    system->peek_message(m, {}, 0, 0, PeekRemove::Remove);
    EXPECT_TRUE(frames.empty()) << "nothing drawn, nothing presented";

    DeviceContext dc = system->get_dc(main);
    dc.fill_rect({100, 200, 110, 205}, 0xFF0000);
    dc.set_pixel(300, 10, 0x00FF00);
    system->peek_message(m, {}, 0, 0, PeekRemove::Remove);
    ASSERT_EQ(frames.size(), 1u);
    // The fill and the single pixel join into one area: the pixel at (300, 10) counts as x 300 to
    // 300 and y 10 to 10, so the area is {100, 10, 301, 205}.
    EXPECT_EQ(frames[0], (Rect{100, 10, 301, 205}));

    // A drawer that names its bounds: only they count, clipped to the window.
    dc.draw_with({500, 600, 520, 900}, [](const SurfaceView& view, Point) {
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) view.row(y)[x] = 0x0000FF;
    });
    system->peek_message(m, {}, 0, 0, PeekRemove::Remove);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], (Rect{500, 600, 520, kScreenHeight}));
    EXPECT_EQ(system->screen_pixel(519, 767), 0x0000FFu);
    // Nothing was drawn at x 520, so that pixel still shows main's colour.
    EXPECT_EQ(system->screen_pixel(520, 767), 0x123456u) << "nothing drawn beyond the bounds";
}

TEST_F(LayerTest, WaitingForInputNobodyGivesFailsInsteadOfHanging) {
    make_main();
    system->dispatch_pending();
    Message m;
    // Waiting with nothing queued and no input to come throws instead of blocking forever.
    EXPECT_THROW(system->get_message(m), std::runtime_error);
}

TEST_F(LayerTest, WindowDestroyedInsideItsOwnProcedure) {
    bool destroyed = false;
    WindowSpec s;
    s.rect = {0, 0, 100, 100};
    s.visible = true;
    s.proc = [&](Window& w, uint32_t m, WParam wp, LParam lp) -> LResult {
        if (m == WM_DESTROY) destroyed = true;
        if (m == WM_USER) {
            w.system().destroy_window(w.handle());
            // The window object is still usable until the procedure returns.
            return w.id() + 5;
        }
        return default_window_proc(w, m, wp, lp);
    };
    const WindowHandle h = system->create_window(std::move(s));
    EXPECT_EQ(system->send_message(h, WM_USER, 0, 0), 5);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(system->is_window(h));
    // Once the window is destroyed, a send to its handle returns 0.
    EXPECT_EQ(system->send_message(h, WM_USER, 0, 0), 0);
    // WM_CLOSE's default destroys as well.
    const WindowHandle main = make_main();
    // main's recorder passes WM_CLOSE on to default_window_proc, which destroys the window.
    system->post_message(main, WM_CLOSE, 0, 0);
    system->dispatch_pending();
    EXPECT_FALSE(system->is_window(main));
    EXPECT_EQ(take(WM_DESTROY).size(), 1u);
}

TEST_F(LayerTest, CloseRequestReachesTheDisplayWindowEnabledOrNot) {
    const WindowHandle main = make_main();
    system->dispatch_pending();
    log.clear();
    // Disabled (a modal screen or a fill is up): the program decides what
    // to do with it.
    system->enable_window(main, false);
    backend->request_close();
    system->dispatch_pending();
    EXPECT_EQ(take(WM_CLOSE).size(), 1u);
}

TEST_F(LayerTest, TerminationSignalsBecomeOneEndSessionForTheDisplayWindowAtTheNextPump) {
    struct sigaction old_actions[3];
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    // The current handlers are saved here and put back at the end, so later tests keep the
    // process's own handling of these signals.
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &old_actions[i]);
    ASSERT_TRUE(install_termination_signals());
    clear_termination_request();

    // Before there is a window to end, the request waits.
    raise(SIGTERM);
    system->dispatch_pending();
    const WindowHandle main = make_main();
    system->enable_window(main, false);  // a fill or a modal screen is up
    log.clear();
    system->dispatch_pending();
    auto ends = take(WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 1u) << "the early SIGTERM";
    // WM_ENDSESSION goes to the display window with wparam 1.
    EXPECT_EQ(ends[0].wparam, 1u);

    for (const int signal_number : signals) {
        log.clear();
        raise(signal_number);
        // Raising a signal twice before a pump still gives a single WM_ENDSESSION, and a pump
        // after that gives none.
        raise(signal_number);  // twice before a pump: still one request
        system->dispatch_pending();
        EXPECT_EQ(take(WM_ENDSESSION).size(), 1u) << "signal " << signal_number;
    }
    log.clear();
    system->dispatch_pending();
    EXPECT_TRUE(take(WM_ENDSESSION).empty()) << "taken once";
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &old_actions[i], nullptr);
}

// The same layer on a back end that raises the wake flag, as the SDL one does.
class WakeLayerTest : public LayerTest {
protected:
    WakeLayerTest() {
        // The fixture's first system is destroyed first; its replacement gets a back end that can
        // raise the wake flag.
        system.reset();
        auto b = std::make_unique<HeadlessBackend>(1000);
        b->set_wake_support(true);
        backend = b.get();
        system = std::make_unique<WindowSystem>(std::move(b));
    }

    // Dispatches all there is, then looks until a look finds nothing.
    void settle() {
        system->dispatch_pending();
        Message m;
        ASSERT_FALSE(system->peek_message(m, {}, 0, 0, PeekRemove::Keep));
    }
};

TEST_F(WakeLayerTest, LooksAtAQuietQueueReadNoClockAndEveryWayOfMakingAMessageRaisesTheFlag) {
    const WindowHandle main = make_main();
    ASSERT_NE(system->pending_flag(), nullptr);
    ASSERT_TRUE(system->set_timer(main, 7, 50));
    clear_termination_request();
    // The timer's start time is kept so the timer case can jump to its next due time.
    const uint32_t timer_started = backend->clock().now_ms();
    settle();

    // Quiet: a look is the flag alone, however many there are.
    const uint64_t reads = backend->clock().reads();
    Message m;
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(system->peek_message(m, {}, 0, 0, PeekRemove::Remove));
    EXPECT_EQ(backend->clock().reads(), reads);
    EXPECT_FALSE(system->pending_flag()->up());

    struct Case {
        const char* name;
        std::function<void()> make;
        uint32_t message;
    };
    const Case cases[] = {
        {"posted", [&] { system->post_message(main, WM_USER + 5, 0, 0); }, WM_USER + 5},
        {"a key", [&] { backend->key_down('A'); }, WM_KEYDOWN},
        {"a click", [&] { backend->mouse_down(10, 10); }, WM_LBUTTONDOWN},
        {"an invalid area", [&] { system->invalidate(main, nullptr, false); }, WM_PAINT},
        {"a termination request", [] { request_termination(); }, WM_ENDSESSION},
        {"the timer's time",
         [&] { backend->clock().set_ms(timer_started + 50 * ((backend->clock().now_ms() - timer_started) / 50 + 1)); },
         WM_TIMER},
        {"a sooner timer",
         [&] {
             system->set_timer(main, 8, 1);
             backend->clock().advance_ms(1);
         },
         WM_TIMER},
        {"the close button (last: it ends the window)", [&] { backend->request_close(); }, WM_CLOSE},
    };
    for (const Case& c : cases) {
        settle();
        c.make();
        // Each way of making a message raises the flag before any look.
        EXPECT_TRUE(system->pending_flag()->up()) << c.name;
        bool seen = false;
        // Everything is translated and dispatched, so the queue is empty for the next case.
        while (system->peek_message(m, {}, 0, 0, PeekRemove::Remove)) {
            seen = seen || m.message == c.message;
            system->translate_message(m);
            system->dispatch_message(m);
        }
        EXPECT_TRUE(seen) << c.name;
        // Timer 8 and main's enabled state are put back before the next case.
        system->kill_timer(main, 8);
        system->enable_window(main, true);
    }
}

// A fill's wait for its next tick sleeps on while a frame drawn would not
// reach the display yet, but never past what it was given, past a timer's
// time or while anything is pending; without the wake flag, or with no
// display, only to the tick.
TEST_F(WakeLayerTest, WaitForAFrameSleepsToTheDisplaysNextFrameUnlessSomethingComesFirst) {
    const WindowHandle main = make_main();
    // The display takes a frame every 16 ms.
    backend->set_frame_interval(16);
    clear_termination_request();
    struct Case {
        const char* name;
        std::function<void()> before;  // after the frame was taken
        uint32_t latest;               // ms after the wait begins
        uint32_t woke;                 // likewise
    };
    // Times are ms after the wait begins: with nothing pending the wait lasts up to the next frame
    // at 16, is cut to the latest time of 5 when asked, and ends at a timer's 9; anything pending
    // ends it at the tick, 1 ms.
    const Case cases[] = {
        {"nothing pending: the display's next frame", [] {}, 40, 16},
        {"no later than asked", [] {}, 5, 5},
        {"a timer's time first", [&] { system->set_timer(main, 3, 9); }, 40, 9},
        {"a message posted: only to the tick", [&] { system->post_message(main, WM_USER + 1, 0, 0); }, 40, 1},
        {"input waiting: only to the tick", [&] { backend->key_down('A'); }, 40, 1},
        {"a drawing the display could take now: only to the tick",
         [&] {
             // 16 ms on, the display could take a frame now, and main has just drawn one.
             backend->clock().advance_ms(16);
             system->invalidate(main, nullptr, false);
             system->update_window(main);
         },
         40, 1},
    };
    for (const Case& c : cases) {
        system->invalidate(main, nullptr, false);
        settle();
        system->present(true);  // a frame taken now: the next one 16 ms on
        c.before();
        const uint32_t start = backend->clock().now_ms();
        // wait_for_frame takes the tick time and the latest time, and returns the time the wait
        // ended.
        EXPECT_EQ(system->wait_for_frame(start + 1, start + c.latest) - start, c.woke) << c.name;
        // Timer 3 is removed, so it cannot shorten the next case's wait.
        system->kill_timer(main, 3);
    }

    // The back end cannot raise the flag: nothing would end a longer sleep.
    auto plain = std::make_unique<HeadlessBackend>(1000);
    plain->set_frame_interval(16);
    HeadlessBackend* plain_backend = plain.get();
    system.reset();
    system = std::make_unique<WindowSystem>(std::move(plain));
    backend = plain_backend;
    make_main();
    system->dispatch_pending();
    system->present(true);
    const uint32_t start = backend->clock().now_ms();
    // Without the wake flag the wait ends at the tick, start + 1, though the latest time allowed
    // is 40 ms on.
    EXPECT_EQ(system->wait_for_frame(start + 1, start + 40), start + 1) << "without the wake flag";
}

TEST_F(LayerTest, ForegroundRequestRaisesRestoresAndEnables) {
    const WindowHandle main = make_main();
    system->show_window(main, SW_MINIMIZE);
    system->enable_window(main, false);
    // At the next pump the request raises the display once, restores the minimized window and
    // enables it.
    system->request_foreground();
    system->dispatch_pending();
    EXPECT_EQ(backend->raises(), 1);
    EXPECT_FALSE(system->is_minimized(main));
    EXPECT_TRUE(system->is_enabled(main));
}

TEST_F(LayerTest, CursorsGoToTheBackEnd) {
    make_main();
    CursorShape shape;
    shape.width = 32;
    shape.height = 32;
    // Colours and opacity each hold one entry per pixel, width times height.
    shape.colours.assign(32 * 32, 0);
    shape.opaque.assign(32 * 32, 1);
    const Cursor edit = Cursor::from_shape(shape);
    ASSERT_TRUE(edit);
    EXPECT_NE(edit.shape(), nullptr);
    shape.opaque.pop_back();
    // With one opacity entry short, from_shape gives an empty cursor.
    EXPECT_FALSE(Cursor::from_shape(shape)) << "sizes that do not match the data";
    system->set_cursor(Cursor::system(SystemCursor::Wait));
    EXPECT_TRUE(backend->shown_cursor() == Cursor::system(SystemCursor::Wait));
    // set_cursor hands the back end the new cursor and returns the one shown before.
    const Cursor previous = system->set_cursor(edit);
    EXPECT_TRUE(previous == Cursor::system(SystemCursor::Wait));
    EXPECT_TRUE(backend->shown_cursor() == edit);
}

TEST_F(LayerTest, DibBlitThroughAContextHonoursItsClip) {
    const WindowHandle main = make_main(0x000000);
    const WindowHandle button = make_button(main, 2022, Rect::from_size(100, 100, 20, 20));
    system->dispatch_pending();
    // A 200 x 100 indexed image of colour 1, drawn at (50, 60) of the window.
    const int w = 200;
    const int h = 100;
    // dib_stride gives the bytes per row; every byte is index 1, which the table maps to 0xC0FFEE.
    std::vector<uint8_t> bits(static_cast<size_t>(dib_stride(w, 8)) * h, 1);
    uint32_t table[256] = {};
    table[1] = 0xC0FFEE;
    DeviceContext dc = system->get_dc(main);
    const DibImage image{bits.data(), w, h, dib_stride(w, 8)};
    dc.blit_indexed8(50, 60, image, table);
    EXPECT_EQ(system->screen_pixel(50, 60), 0xC0FFEEu);
    // The 200 by 100 image at (50, 60) covers x 50 to 249 and y 60 to 159, and stops at x 250.
    EXPECT_EQ(system->screen_pixel(249, 159), 0xC0FFEEu);
    EXPECT_EQ(system->screen_pixel(250, 159), 0x000000u);
    // The image passes under the button at (100, 100), which stays on top in its owner-draw
    // colour.
    EXPECT_EQ(system->screen_pixel(110, 110), 0x00FF00u) << "the button stays above";
    // A 2 x 2 24-bit image, bottom row first: blue, green / red, white.
    const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    const DibImage small{rgb, 2, 2, dib_stride(2, 24)};
    EXPECT_TRUE(dc.blit_true_colour(300, 300, small, 24));
    EXPECT_EQ(system->screen_pixel(300, 300), 0xFF0000u);
    EXPECT_EQ(system->screen_pixel(301, 300), 0xFFFFFFu);
    EXPECT_EQ(system->screen_pixel(300, 301), 0x0000FFu);
    EXPECT_EQ(system->screen_pixel(301, 301), 0x00FF00u);
    // An 8 bit depth is refused by blit_true_colour.
    EXPECT_FALSE(dc.blit_true_colour(300, 300, small, 8));
    (void)button;
}

TEST(DeviceContextTest, CopiesBetweenBitmapsAndClipsToThem) {
    Bitmap face(64, 60);
    DeviceContext fdc(face);
    // The 64 by 60 source has 0x0000FF in its top 30 rows and 0x00FF00 in its bottom 30.
    fdc.fill_rect({0, 0, 64, 30}, 0x0000FF);
    fdc.fill_rect({0, 30, 64, 60}, 0x00FF00);
    Bitmap screen(1024, 768);
    DeviceContext sdc(screen);
    // Copy the lower half (source y 30) to (10, 10), partly outside the source.
    sdc.copy_from(10, 10, face, 0, 30, 64, 60);
    EXPECT_EQ(screen.pixel(10, 10), 0x00FF00u);
    EXPECT_EQ(screen.pixel(73, 39), 0x00FF00u);
    EXPECT_EQ(screen.pixel(10, 40), 0x000000u) << "rows beyond the source are skipped";
    // Overlapping copy inside one surface.
    sdc.fill_rect({0, 100, 10, 101}, 0xFFFFFF);
    // This form takes the width and height before the source; it copies x 0 to 9 of row 100 onto x
    // 5 to 14 of the same row.
    sdc.copy_from(5, 100, 10, 1, sdc, 0, 100);
    EXPECT_EQ(screen.pixel(14, 100), 0xFFFFFFu);
    EXPECT_EQ(screen.pixel(15, 100), 0x000000u);
    // frame_rect sets only the outline: x 200 and 209 and y 200 and 204, leaving the inside alone.
    sdc.frame_rect({200, 200, 210, 205}, 0x123456);
    EXPECT_EQ(screen.pixel(200, 200), 0x123456u);
    EXPECT_EQ(screen.pixel(209, 204), 0x123456u);
    EXPECT_EQ(screen.pixel(205, 202), 0x000000u);
    sdc.fill_rect({-10, -10, 5, 5}, 0xAAAAAA);  // cut at the edge, no crash
    EXPECT_EQ(screen.pixel(0, 0), 0xAAAAAAu);
}

// ---- fonts and message boxes (the real text engine) ----

TEST_F(LayerTest, FontsResolveByFaceNameAndBoldIsWider) {
    const Font regular("arial", -13);
    // "arial bold" as a face name and FW_BOLD as a weight give the same measurements.
    const Font bold("arial bold", -13);
    const Font weighted("arial", -13, FW_BOLD);
    ASSERT_NE(regular.face(), nullptr) << "no font found for arial";
    ASSERT_NE(bold.face(), nullptr);
    const Size r = regular.measure("Huepad Huepad");
    const Size b = bold.measure("Huepad Huepad");
    EXPECT_GT(r.width, 40);
    EXPECT_GT(b.width, r.width);
    EXPECT_EQ(weighted.measure("Huepad Huepad"), b);
    // A height of -13 gives lines between 13 and 18 pixels high.
    EXPECT_GE(r.height, 13);
    EXPECT_LE(r.height, 18);
    // Drawing puts dark pixels where the text is, nothing outside its box.
    Bitmap bmp(120, 30);
    DeviceContext dc(bmp);
    dc.fill_rect({0, 0, 120, 30}, 0xFFFFFF);
    dc.select_font(&regular);
    dc.set_text_colour(0x000000);
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.draw_text(2, 2, "Huepad");
    int dark = 0;
    for (int y = 0; y < 30; ++y) {
        // Pixels below 0x404040 count as ink.
        for (int x = 0; x < 120; ++x) dark += bmp.pixel(x, y) < 0x404040 ? 1 : 0;
    }
    EXPECT_GT(dark, 20);
    // The far corner stays white, outside the drawn text.
    EXPECT_EQ(bmp.pixel(119, 29), 0xFFFFFFu);
}

// One message box run: its flags, the input that answers it given the box's screen rectangle, and
// the result expected.
struct BoxCase {
    const char* name;
    unsigned flags;
    std::function<void(HeadlessBackend&, const Rect& box)> answer;
    int expected;
};

TEST_F(LayerTest, MessageBoxIsModalAndAnswersKeysAndClicks) {
    const WindowHandle main = make_main(0x204060);
    system->dispatch_pending();
    // Buttons sit at the bottom, centred: 88 wide, 8 apart, 16 above the edge.
    auto button_centre = [](const Rect& box, int index, int count) {
        // With two buttons the row is 2 × 88 + 8 = 184 wide; in a 400 wide box it starts 108 in,
        // so button 1's centre is left + 108 + 96 + 44 = left + 248, and y is 29 above the box's
        // bottom.
        const int total = count * 88 + (count - 1) * 8;
        const int x = box.left + (box.width() - total) / 2 + index * 96 + 44;
        const int y = box.bottom - 16 - 13;
        return Point{x, y};
    };
    const BoxCase cases[] = {
        {"ok by enter", MB_OK, [](HeadlessBackend& b, const Rect&) { b.key(VK_RETURN); }, IDOK},
        {"ok by escape", MB_OK | MB_ICONEXCLAMATION, [](HeadlessBackend& b, const Rect&) { b.key(VK_ESCAPE); }, IDOK},
        {"cancel by escape", MB_OKCANCEL | MB_ICONHAND, [](HeadlessBackend& b, const Rect&) { b.key(VK_ESCAPE); },
         IDCANCEL},
        {"yes by enter", MB_YESNO | MB_ICONQUESTION, [](HeadlessBackend& b, const Rect&) { b.key(VK_RETURN); }, IDYES},
        {"no by click", MB_YESNO | MB_ICONQUESTION,
         [&](HeadlessBackend& b, const Rect& box) {
             const Point p = button_centre(box, 1, 2);
             b.click(p.x, p.y);
         },
         IDNO},
        {"cancel by click", MB_OKCANCEL | MB_ICONASTERISK,
         [&](HeadlessBackend& b, const Rect& box) {
             const Point p = button_centre(box, 1, 2);
             b.click(p.x, p.y);
         },
         IDCANCEL},
        {"yes-no ignores escape, then tab and space", MB_YESNO,
         [](HeadlessBackend& b, const Rect&) {
             // A yes/no box ignores Escape; Tab moves to No and Space presses it, so the result is
             // IDNO.
             b.key(VK_ESCAPE);
             b.key(VK_TAB);
             b.key(VK_SPACE);
         },
         IDNO},
    };
    for (const BoxCase& c : cases) {
        log.clear();
        bool answered = false;
        bool main_disabled_meanwhile = false;
        backend->set_idle_handler([&](uint32_t) {
            // The handler acts on the first wait only; later waits return false.
            if (answered) return false;
            answered = true;
            main_disabled_meanwhile = !system->is_enabled(main);
            // The box is the topmost window in the middle of the screen.
            const WindowHandle box = system->window_at({kScreenWidth / 2, kScreenHeight / 2});
            Window* w = system->find(box);
            while (w && w->parent()) w = w->parent();
            EXPECT_NE(w, nullptr) << c.name;
            if (!w) return false;
            const Rect r = w->screen_rect();
            // The pixel 3 in from the box's corner must show the caption colour 0x2B5797.
            EXPECT_EQ(system->screen_pixel(r.left + 3, r.top + 3), 0x2B5797u) << c.name << ": caption bar";
            // The main window's clicks do not get through meanwhile.
            backend->click(5, 5);
            c.answer(*backend, r);
            return true;
        });
        const int result = show_message_box(main, "The file p0006a.hpk is missing.", "Huepad", c.flags);
        backend->set_idle_handler({});
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_TRUE(answered) << c.name;
        EXPECT_TRUE(main_disabled_meanwhile) << c.name;
        // After the box, main is enabled again, holds the focus and repaints the area the box
        // covered.
        EXPECT_TRUE(system->is_enabled(main)) << c.name;
        EXPECT_EQ(system->focus(), main) << c.name;
        EXPECT_TRUE(take(WM_LBUTTONDOWN).empty()) << c.name;
        system->dispatch_pending();
        EXPECT_EQ(system->screen_pixel(kScreenWidth / 2, kScreenHeight / 2), 0x204060u)
            << c.name << ": the window below is painted again";
    }
}

TEST_F(LayerTest, ShowMessageBoxOfTheDiagnosticsUsesTheDrawnBox) {
    make_main();
    system->dispatch_pending();
    // After install_message_box, ShowMessageBox and AssertFailed show the drawn box; Escape gives
    // IDOK for the first and IDCANCEL for the second, and each box waits once.
    install_message_box();
    int idle_calls = 0;
    backend->set_idle_handler([&](uint32_t) {
        ++idle_calls;
        backend->key(VK_ESCAPE);
        return true;
    });
    EXPECT_EQ(ShowMessageBox("Could not start timer.", "Start Up", MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(AssertFailed("DeleteObject ( HBMSave )", "Drawbrdr", 112), IDCANCEL);
    EXPECT_EQ(idle_calls, 2);
    uninstall_message_box();
}

TEST_F(LayerTest, ModalDialogRunsItsOwnLoopUntilEnded) {
    const WindowHandle main = make_main();
    system->dispatch_pending();
    DialogSpec spec;
    spec.owner = main;
    spec.rect = Rect::from_size(0, 0, 360, 360);
    // The dialog holds one owner-drawn item with id 1, at (114, 296) in the dialog, 128 by 50.
    spec.items.push_back({1, Rect::from_size(114, 296, 128, 50), ButtonStyle::OwnerDraw, ""});
    std::vector<uint32_t> seen;
    int draws = 0;
    auto proc = [&](Window& dlg, uint32_t m, WParam wp, LParam) -> LResult {
        seen.push_back(m);
        switch (m) {
            case WM_INITDIALOG:
                // Centre it, as the program's dialogs do.
                dlg.system().move_window(dlg.handle(), Rect::from_size(332, 204, 360, 360), false);
                return 1;
            case WM_ERASEBKGND:
                // wparam carries the DeviceContext to erase with.
                reinterpret_cast<DeviceContext*>(wp)->fill_rect(dlg.client_rect(), 0xFFEEDD);
                return 1;
            case WM_DRAWITEM:
                ++draws;
                return 0;
            case WM_COMMAND:
                // The whole wparam is compared, so only a command whose high word is zero ends the
                // dialog, using the id as the result.
                if (wp == 1 || wp == 2) end_dialog(dlg, static_cast<int>(wp));
                return 1;
            default:
                return 0;
        }
    };
    backend->set_idle_handler([&](uint32_t) {
        EXPECT_EQ(system->screen_pixel(340, 210), 0xFFEEDDu) << "the dialog's background";
        // (332 + 150, 204 + 310) lies inside the item, which covers dialog x 114 to 241 and y 296
        // to 345, so the run returns 1.
        backend->click(332 + 150, 204 + 310);
        return true;
    });
    EXPECT_EQ(run_modal_dialog(spec, proc), 1);
    backend->set_idle_handler({});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], static_cast<uint32_t>(WM_INITDIALOG));
    EXPECT_GE(draws, 1);

    // Escape gives IDCANCEL (2); WM_QUIT inside the run ends it and is kept.
    backend->set_idle_handler([&](uint32_t) {
        backend->key(VK_ESCAPE);
        return true;
    });
    EXPECT_EQ(run_modal_dialog(spec, proc), 2);
    auto quitting = [&](Window& dlg, uint32_t m, WParam wp, LParam lp) -> LResult {
        // A quit posted during WM_INITDIALOG ends the run with 0 and leaves WM_QUIT queued for the
        // caller.
        if (m == WM_INITDIALOG) dlg.system().post_quit_message(0);
        return proc(dlg, m, wp, lp);
    };
    EXPECT_EQ(run_modal_dialog(spec, quitting), 0);
    Message m;
    ASSERT_TRUE(system->peek_message(m, {}, 0, 0, PeekRemove::Remove));
    EXPECT_EQ(m.message, static_cast<uint32_t>(WM_QUIT));
    backend->set_idle_handler({});
}

TEST_F(LayerTest, ArrowOverAModalDialogAndItsOwnerThenTheOwnersCursorAgain) {
    CursorShape shape;
    shape.width = 2;
    shape.height = 2;
    shape.colours.assign(4, 0);
    shape.opaque.assign(4, 1);
    const Cursor crayon = Cursor::from_shape(shape);
    WindowSpec main_spec;
    main_spec.rect = {0, 0, kScreenWidth, kScreenHeight};
    main_spec.display = true;
    main_spec.cursor = crayon;
    main_spec.proc = recorder(0x123456);
    const WindowHandle main = system->create_window(std::move(main_spec));
    system->show_window(main, SW_SHOW);
    backend->mouse_move(100, 100);
    system->dispatch_pending();
    ASSERT_TRUE(backend->shown_cursor() == crayon);

    DialogSpec spec;
    spec.owner = main;
    spec.rect = Rect::from_size(332, 204, 360, 360);
    spec.items.push_back({IDOK, Rect::from_size(114, 296, 128, 50), ButtonStyle::Push, "OK"});
    auto proc = [](Window& dlg, uint32_t m, WParam wp, LParam) -> LResult {
        if (m == WM_COMMAND) end_dialog(dlg, static_cast<int>(low_word(wp)));
        return m == WM_INITDIALOG || m == WM_COMMAND ? 1 : 0;
    };
    // At each wait of the run: what shows, then the next mouse move.
    const Point moves[] = {{400, 300}, {332 + 150, 204 + 310}, {100, 100}};
    std::vector<bool> arrow;
    size_t step = 0;
    backend->set_idle_handler([&](uint32_t) {
        arrow.push_back(backend->shown_cursor() == Cursor::system(SystemCursor::Arrow));
        if (step < std::size(moves)) {
            backend->mouse_move(moves[step].x, moves[step].y);
            ++step;
        } else {
            backend->key(VK_ESCAPE);
        }
        return true;
    });
    run_modal_dialog(spec, proc);
    backend->set_idle_handler({});
    // Shown with the mouse beside it, over the dialog, over its button, beside it again.
    EXPECT_EQ(arrow, (std::vector<bool>{true, true, true, true}));
    log.clear();
    system->dispatch_pending();
    // Once the dialog is gone, main's own cursor shows again, and main hears one WM_MOUSEMOVE at
    // (100, 100) without any new move.
    EXPECT_TRUE(backend->shown_cursor() == crayon) << "the dialog gone, the mouse over its owner";
    ASSERT_EQ(take(WM_MOUSEMOVE).size(), 1u) << "the owner hears where the mouse is";
    EXPECT_EQ(take(WM_MOUSEMOVE)[0].lparam, make_lparam(100, 100));
}

// ---- a whole program on the session ----

int tiny_program(std::unique_ptr<HeadlessBackend> backend, std::vector<uint32_t>* commands) {
    WindowSystem system(std::move(backend));
    WindowSpec s;
    s.title = "Huepad K";
    s.rect = {0, 0, kScreenWidth, kScreenHeight};
    s.display = true;
    // Commands are collected by their low word, 'q' destroys the window, and its WM_DESTROY posts
    // quit code 0.
    s.proc = [commands](Window& w, uint32_t m, WParam wp, LParam lp) -> LResult {
        switch (m) {
            case WM_PAINT: {
                PaintInfo p = w.system().begin_paint(w.handle());
                p.dc.fill_rect(w.client_rect(), 0x336699);
                w.system().end_paint(w.handle(), p);
                return 0;
            }
            case WM_COMMAND:
                commands->push_back(low_word(wp));
                return 0;
            case WM_DRAWITEM: {
                const DrawItem& item = draw_item_from(lp);
                item.dc->fill_rect(item.rect, (item.item_state & ODS_SELECTED) ? 0xFFFFFFu : 0x000000u);
                return 1;
            }
            case WM_SETCURSOR:
                w.system().set_focus(w.handle());
                return 0;
            case WM_CHAR:
                if (wp == 'q') w.system().destroy_window(w.handle());
                return 0;
            case WM_DESTROY:
                w.system().post_quit_message(0);
                return 0;
            default:
                return default_window_proc(w, m, wp, lp);
        }
    };
    const WindowHandle main = system.create_window(std::move(s));
    system.set_timer(main, 1, 50);
    WindowSpec b;
    b.kind = WindowKind::Button;
    b.parent = main;
    b.id = 1008;
    b.rect = Rect::from_size(450, 538, 128, 50);
    b.visible = true;
    system.create_window(std::move(b));
    system.show_window(main, SW_SHOWNORMAL);
    Message m;
    while (system.get_message(m)) {
        system.translate_message(m);
        system.dispatch_message(m);
    }
    // The quit code plus 40, so a normal end returns 40.
    return static_cast<int>(m.wparam) + 40;
}

TEST(HeadlessSessionTest, DrivesAProgramThatRunsItsOwnLoop) {
    std::vector<uint32_t> commands;
    HeadlessSession session([&](std::unique_ptr<HeadlessBackend> b) { return tiny_program(std::move(b), &commands); });
    // wait_idle returns false once the program fails, and failure() then tells why.
    ASSERT_TRUE(session.wait_idle()) << session.failure();
    EXPECT_EQ(session.system().screen_pixel(10, 10), 0x336699u);
    // (460, 540) lies inside the button, which covers x 450 to 577 and y 538 to 587; it shows
    // black when released and white while held.
    EXPECT_EQ(session.system().screen_pixel(460, 540), 0x000000u);
    session.backend().mouse_move(460, 540);
    session.backend().mouse_down(460, 540);
    ASSERT_TRUE(session.run_until_idle());
    EXPECT_EQ(session.system().screen_pixel(460, 540), 0xFFFFFFu) << "held down";
    session.backend().mouse_up(460, 540);
    ASSERT_TRUE(session.run_until_idle());
    EXPECT_EQ(commands, std::vector<uint32_t>{1008});
    const uint32_t before = GetClock().now_ms();
    // Advancing the session moves GetClock() by exactly 1000 ms.
    ASSERT_TRUE(session.advance_ms(1000));
    EXPECT_EQ(GetClock().now_ms() - before, 1000u);
    // The clicked button holds the focus until the mouse moves on.
    session.backend().mouse_move(100, 100);
    session.backend().type('q');
    session.run_until_idle();
    EXPECT_TRUE(session.ended());
    // 'q' ends the window with quit code 0, so finish returns 0 + 40 and no failure is recorded.
    EXPECT_EQ(session.finish(), 40);
    EXPECT_EQ(session.failure(), "");
}

TEST(HeadlessSessionTest, FinishEndsAProgramThatIsStillRunning) {
    std::vector<uint32_t> commands;
    HeadlessSession session([&](std::unique_ptr<HeadlessBackend> b) { return tiny_program(std::move(b), &commands); });
    ASSERT_TRUE(session.wait_idle());
    // finish also ends a program still waiting in its loop, which returns with code 0 and so gives
    // 40.
    EXPECT_EQ(session.finish(), 40);
    EXPECT_TRUE(session.ended());
}

}  // namespace
}  // namespace huepad
