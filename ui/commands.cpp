#include "ui/commands.h"

#include "util/diagnostics.h"
#include "music/midi_manager.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "platform/window/window_system.h"
#include "ui/main_window.h"
#include "ui/ui_state.h"
#include "util/bitmap_blit.h"

namespace huepad {

int PaintPage(WindowHandle window) {
    LoadPages& pages = GetLoadPages();
    if (!pages.has_colour_layer()) return 0;
    uint32_t table[256];
    ColourTableToRgb(pages.bitmap_info(), table);
    const DibImage colour{pages.colour_pixels(), pages.width(), pages.height(), pages.width()};
    const BitmapInfoHeader& top_info = pages.top_info();
    const DibImage top{pages.top_pixels().data(), top_info.biWidth, top_info.biHeight,
                       dib_stride(top_info.biWidth, top_info.biBitCount)};
    const bool has_top = !pages.top_pixels().empty();
    DeviceContext dc = window_system().get_dc(window);
    // Once per visible piece of the window, so whatever lies above it (a
    // message box) stays untouched.
    dc.draw_with([&](const SurfaceView& view, Point origin) {
        if (has_top)
            blit_true_colour(view, origin.x + kTopLayerLeft, origin.y + kTopLayerTop, top, top_info.biBitCount);
        blit_indexed8(view, origin.x + kColourLayerLeft, origin.y + kColourLayerTop, colour, table);
    });
    return 1;
}

namespace {

// Steps the counter in one direction until a page loads, at most once round
// the ring. False when none did.
bool TurnTo(bool forward) {
    PageCounter& counter = GetPageCounter();
    GetLoadPages().SaveBMP(RingFileName(counter.GetPageNumber(), 'b'));
    for (int tries = 0; tries < RingSize(); ++tries) {
        if (forward)
            ++counter;
        else
            --counter;
        const int index = counter.GetPageNumber();
        if (GetLoadPages().LoadCOL(RingFileName(index, 'b'), RingFileName(index, 'a'))) return true;
    }
    return false;
}

LResult Turn(WindowHandle window, bool forward) {
    if (!TurnTo(forward)) {
        ReportNoUsablePage(window);
        return 0;
    }
    PaintPage(window);
    DeviceContext dc = window_system().get_dc(window);
    DrawTitle(dc);
    window_system().set_focus(window);
    return 0;
}

}  // namespace

LResult NextPage(WindowHandle window) { return Turn(window, true); }
LResult PreviousPage(WindowHandle window) { return Turn(window, false); }

LResult OnQuit(WindowHandle window) {
    music::GetMidiManager().StopMusic();
    GetLoadPages().SaveBMP(RingFileName(GetPageCounter().GetPageNumber(), 'b'));
    window_system().post_message(window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace huepad
