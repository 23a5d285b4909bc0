#pragma once
// Mouse cursors: the two system ones the program uses and cursors made from
// a small two-colour image with transparency. A Cursor is a cheap shared
// handle; an empty Cursor means "no cursor change". The back end turns the
// shape into a native cursor when it is first shown.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/geometry.h"

namespace huepad {

enum class SystemCursor { Arrow, Wait };

// A cursor image: width x height pixels, top row first. `colours` are
// 0x00RRGGBB; `opaque` holds one byte per pixel, nonzero where the pixel is
// shown (zero: transparent). `hot_spot` is the pixel that points.
struct CursorShape {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> colours;
    std::vector<uint8_t> opaque;
    Point hot_spot;
};

class Cursor {
public:
    Cursor() = default;
    static Cursor system(SystemCursor which);
    // Returns an empty Cursor when the shape's sizes do not match its data.
    static Cursor from_shape(CursorShape shape);

    explicit operator bool() const { return m_impl != nullptr; }
    bool is_system() const;
    SystemCursor system_kind() const;  // valid when is_system()
    const CursorShape* shape() const;  // nullptr for system cursors
    uint64_t id() const;               // unique per cursor made; 0 when empty
    void reset() { m_impl.reset(); }   // drops this handle (the program's "destroy cursor")
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.m_impl == b.m_impl; }

    struct Impl;

private:
    std::shared_ptr<const Impl> m_impl;
};

}  // namespace huepad
