/*
 * Each Cursor shares one immutable Impl record; copying a handle copies the pointer, and equality
 * compares pointers. The two system cursors are singletons made on first use, while every accepted
 * shape gets a fresh Impl with a new id, so two cursors with identical images never compare equal.
 */
#include "platform/window/cursor.h"

#include <atomic>

namespace huepad {

struct Cursor::Impl {
    uint64_t id = 0;
    bool system = false;
    SystemCursor kind = SystemCursor::Arrow;
    CursorShape shape;
};

namespace {
// Starts at 1 so that id 0 stays reserved for the empty Cursor.
std::atomic<uint64_t> g_next_id{1};
}

Cursor Cursor::system(SystemCursor which) {
    // One shared handle per system cursor, so equal cursors compare equal.
    static const std::shared_ptr<const Impl> arrow = [] {
        auto i = std::make_shared<Impl>();
        i->id = g_next_id++;
        i->system = true;
        i->kind = SystemCursor::Arrow;
        return i;
    }();
    static const std::shared_ptr<const Impl> wait = [] {
        auto i = std::make_shared<Impl>();
        i->id = g_next_id++;
        i->system = true;
        i->kind = SystemCursor::Wait;
        return i;
    }();
    Cursor c;
    c.m_impl = which == SystemCursor::Wait ? wait : arrow;
    return c;
}

Cursor Cursor::from_shape(CursorShape shape) {
    // Multiplied in size_t so a large width times height does not overflow 32 bits before the size
    // checks.
    const auto count = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
    if (shape.width <= 0 || shape.height <= 0 || shape.colours.size() != count || shape.opaque.size() != count) {
        return {};
    }
    auto i = std::make_shared<Impl>();
    i->id = g_next_id++;
    i->shape = std::move(shape);
    Cursor c;
    c.m_impl = std::move(i);
    return c;
}

bool Cursor::is_system() const { return m_impl && m_impl->system; }
SystemCursor Cursor::system_kind() const { return m_impl ? m_impl->kind : SystemCursor::Arrow; }
const CursorShape* Cursor::shape() const { return m_impl && !m_impl->system ? &m_impl->shape : nullptr; }
uint64_t Cursor::id() const { return m_impl ? m_impl->id : 0; }

}  // namespace huepad
