/*
 * Keeps the process-wide text engine and opens a Font's face from it lazily, caching the face with
 * the engine that opened it; a different engine, null included, reopens it.
 */
#include "platform/window/font.h"

namespace huepad {

namespace {
TextEngine* g_engine = nullptr;
}

void SetTextEngine(TextEngine* engine) { g_engine = engine; }
TextEngine* GetTextEngine() { return g_engine; }

const FontFace* Font::face() const {
    TextEngine* engine = g_engine;
    if (engine != m_opened_by) {
        m_face = engine ? engine->open(m_spec) : nullptr;
        m_opened_by = engine;
    }
    return m_face.get();
}

Size Font::measure(std::string_view utf8) const {
    const FontFace* f = face();
    return f ? f->measure(utf8) : Size{};
}

}  // namespace huepad
