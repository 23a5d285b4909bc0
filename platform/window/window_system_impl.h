#pragma once
// The window layer's internals, shared by its source files and kept out of the
// public header: window_system.cpp (the window tree, focus and activation),
// message_queue.cpp (the queue, input and timers) and window_paint.cpp
// (invalid areas and painting). A friend of WindowSystem and Window.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/window/window_system.h"

namespace huepad {

class WindowSystemImpl {
public:
    // ---- the tree (window_system.cpp) ----
    static bool effectively_visible(const Window* w);
    static bool chain_enabled(const Window* w);
    static bool is_descendant_or_self(const Window* w, const Window* ancestor);
    static std::vector<std::unique_ptr<Window>>& siblings(WindowSystem& s, Window* w);
    static Window* hit_test(Window* w, Point p);
    static LResult call(WindowSystem& s, Window* w, uint32_t message, WParam wparam, LParam lparam);
    static void set_activation(WindowSystem& s, bool active);
    static void remove_tree(WindowSystem& s, Window* w);
    static void send_destroy_tree(WindowSystem& s, Window* w);

    // ---- painting (window_paint.cpp) ----
    static std::vector<Rect> visible_region(WindowSystem& s, Window* w);
    static void invalidate_tree(Window* w, bool erase);
    static void expose(WindowSystem& s, const Rect& area);
    static void expose_tree(Window* w, const Rect& area);
    static Window* find_paint(WindowSystem& s, Window* filter);
    static Window* find_paint_tree(Window* w, Window* filter);

    // ---- the queue (message_queue.cpp) ----
    static std::optional<Message> resolve(WindowSystem& s, const InputEvent& e, bool commit);
    static void handle_event(WindowSystem& s, const InputEvent& e);
    static bool quiet(WindowSystem& s);
    static bool full_look_quiet(WindowSystem& s);
    static void pump(WindowSystem& s);
    static bool matches(WindowSystem& s, const Message& m, Window* filter, uint32_t first, uint32_t last);
    static bool next(WindowSystem& s, Message& out, WindowHandle filter_h, uint32_t first, uint32_t last,
                     PeekRemove remove);
    static uint32_t wait_limit(WindowSystem& s);
};

}  // namespace huepad
