#include "ui/commands.h"

#include <algorithm>

#include "music/midi_manager.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "platform/window/window_system.h"
#include "ui/main_window.h"
#include "ui/ui_state.h"
#include "util/bitmap_blit.h"
#include "util/diagnostics.h"

namespace huepad {

namespace {

// What PaintPage last drew, to tell whether the screen still shows it.
struct PaintedPage {
    WindowHandle window;
    uint64_t screen_changes = 0;  // WindowSystem::screen_changes() after it
    uint64_t paint_version = 0;   // LoadPages::paint_version() then
};
PaintedPage lastPainted;
std::vector<LoadPages::ChangedRow> changedRows;
std::vector<Rect> changedPieces;  // the same in window coordinates

}  // namespace

int PaintPage(WindowHandle window) {
    LoadPages& pages = GetLoadPages();
    pages.TakeChangedRows(changedRows);
    const LoadPages& page = pages;
    if (!page.has_colour_layer()) return 0;
    WindowSystem& ws = window_system();
    uint32_t table[256];
    ColourTableToRgb(page.bitmap_info(), table);
    const int width = page.width();
    const DibImage colour{page.colour_pixels(), width, page.height(), width};
    DeviceContext dc = ws.get_dc(window);
    // Nobody drew on the screen since this drew the page, and the layers
    // changed only where the fills say: the rows they changed are all that
    // needs drawing, and the top strip stays as it is.
    const bool unchanged_since = lastPainted.window == window && lastPainted.screen_changes == ws.screen_changes() &&
                                 lastPainted.paint_version == page.paint_version();
    if (unchanged_since) {
        if (!changedRows.empty()) {
            Rect bounds;
            changedPieces.clear();
            for (const LoadPages::ChangedRow& r : changedRows) {
                const Rect piece{r.left, r.y, r.right, r.y + 1};
                bounds = bounds.unite(piece);
                changedPieces.push_back(piece.offset(kColourLayerLeft, kColourLayerTop));
            }
            const uint8_t* const pixels = page.colour_pixels();
            const int height = page.height();
            // The ranges are short (a few pixels each side of the fill's
            // front), so each is looked up in place rather than blitted; only
            // they count as changed, so only they travel to the display.
            dc.draw_with(bounds.offset(kColourLayerLeft, kColourLayerTop), changedPieces,
                         [&](const SurfaceView& view, Point origin) {
                             const int32_t dx = origin.x + kColourLayerLeft;
                             const int32_t dy = origin.y + kColourLayerTop;
                             for (const LoadPages::ChangedRow& r : changedRows) {
                                 const int32_t y = dy + r.y;
                                 if (y < 0 || y >= view.height) continue;
                                 const int32_t from = std::max(r.left, -dx);
                                 const int32_t to = std::min(r.right, view.width - dx);
                                 const uint8_t* in =
                                     pixels + static_cast<size_t>(height - 1 - r.y) * static_cast<size_t>(width);
                                 uint32_t* out = view.row(y) + dx;
                                 for (int32_t x = from; x < to; ++x) out[x] = table[in[x]];
                             }
                         });
        }
    } else {
        const BitmapInfoHeader& top_info = page.top_info();
        const DibImage top{page.top_pixels().data(), top_info.biWidth, top_info.biHeight,
                           dib_stride(top_info.biWidth, top_info.biBitCount)};
        const bool has_top = !page.top_pixels().empty();
        // Once per visible piece of the window, so whatever lies above it (a
        // message box) stays untouched.
        dc.draw_with([&](const SurfaceView& view, Point origin) {
            if (has_top)
                blit_true_colour(view, origin.x + kTopLayerLeft, origin.y + kTopLayerTop, top, top_info.biBitCount);
            blit_indexed8(view, origin.x + kColourLayerLeft, origin.y + kColourLayerTop, colour, table);
        });
    }
    lastPainted = {window, ws.screen_changes(), page.paint_version()};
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
    // Each turn saves the page it leaves (synced to disk), so a held key's
    // repeats would go on turning pages long after it was let go: the keys
    // that came meanwhile are dropped, as after a fill. A click on Up or
    // Down is meant and stays.
    DrainKeyInput(window);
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
