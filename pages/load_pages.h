#pragma once
// LoadPages: the page image store. One object for the whole program (reach it
// with GetLoadPages) holds the three layers of the current page, the program
// palette, and the scratch buffers of the whole-page fill and of printing.
//
//   colour layer  "b" file  LoadCOL / SaveBMP   the page the child colours:
//                                               8 bits per pixel, rows
//                                               bottom-up, stride = width
//   top layer     "a" file  LoadTopBMP          strip above the page,
//                                               true colour, header only
//   solve layer   "c" file  LoadSolveBMP        the finished picture, true
//                                               colour, header only
//
// Results follow the program's convention: 1 for success, 0 for failure.
// Used from the UI thread only; nothing here locks.
//
// Damaged files: no page file can make a reader crash, hang, read or write
// out of bounds, or allocate more than its declared size needs (at most the
// 1024 x 768 screen, and at most kMaxHeldBytesPerFileByte bytes for each
// byte of the file). Only regular files are read. A file is read into a fresh layer
// and only a file that was accepted replaces the current one, so a rejected
// file leaves the store exactly as it was.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pages/fill_hooks.h"
#include "pages/page_file.h"
#include "print/print_service.h"
#include "util/surface.h"

namespace huepad {

namespace flood {
struct PointQueue;
}

// Where the layers go on the 1024 x 768 screen (client coordinates).
constexpr int kTopLayerLeft = 90;
constexpr int kTopLayerTop = 90;
constexpr int kColourLayerLeft = 90;
constexpr int kColourLayerTop = 138;
// Where the solution dialog draws the solve layer in its client area.
constexpr int kSolveLayerLeft = 40;
constexpr int kSolveLayerTop = 36;

class LoadPagesBase {
public:
    virtual ~LoadPagesBase() = default;
};

class LoadPages : public LoadPagesBase {
public:
    LoadPages();
    ~LoadPages() override;
    LoadPages(const LoadPages&) = delete;
    LoadPages& operator=(const LoadPages&) = delete;

    // ---- Palette and files ----

    // Copies the program palette into the colour layer's colour table
    // (blue, green, red; reserved bytes unchanged). Returns 1.
    int InitPalette();

    // Reads the colour layer from colName and then, whatever that gives, the
    // top layer from topName (its result is ignored). Returns 1 when the
    // colour layer was read. A missing or rejected colour layer shows no
    // message box (the caller skips to the next page); it only logs.
    //
    // Accepted: magic "HU"; info header of 40 bytes; 0 < width <= 8192 with
    // width a multiple of 4; 0 < height <= 8192; for a layer that is not
    // 1-bit, the whole 1064-byte header and colour table present. A 1-bit
    // layer is expanded (set bit -> 225 blank, clear bit -> 0 line) and its
    // headers and colour table become those of the 8-bit image with the
    // program palette. Any other bit count is read raw as 8 bits per pixel.
    // Pixel data cut short reads as zeros.
    int LoadCOL(const std::string& colName, const std::string& topName);

    // The colour layer part of LoadCOL over any byte source (a file, a buffer
    // in memory); colName only names the layer in the log. Does not touch the
    // top layer.
    int LoadCOLFrom(ByteSource& source, const std::string& colName);

    // Top and solve layers: 14 + 40 header bytes, pixels from bfOffBits,
    // biSizeImage bytes of them (short data reads as zeros). A missing file
    // shows "The file %s is missing."; a file that is not a page (wrong magic,
    // headers cut short, width or height outside 1..8192, a depth other than
    // 16, 24 or 32, compressed) shows "This is not a huepad page."; both with
    // caption "Huepad". A failure keeps the previous layer. Returns 1 when
    // read.
    int LoadTopBMP(const std::string& name);
    int LoadSolveBMP(const std::string& name);
    int LoadTopFrom(ByteSource& source, const std::string& name);
    int LoadSolveFrom(ByteSource& source, const std::string& name);

    // Writes the colour layer back to `name` in its 8-bit form (headers as
    // held, 1064 bytes of info header and colour table, width x height
    // pixels), through a temporary file beside it that is flushed to disk and
    // then renamed over it. Returns 0 and writes nothing when no colour layer
    // is loaded or the file cannot be written (the old file stays whole).
    int SaveBMP(const std::string& name);

    // The bytes SaveBMP writes; empty when no colour layer is loaded.
    std::vector<uint8_t> EncodeCOL() const;

    // ---- The blank flag (bfReserved1 of the colour layer's file header) ----
    // 1: the whole page was cleared and nothing coloured since. Saved with the
    // page. The Clear command is ignored while it is non-zero.
    void MarkBlank();
    void MarkPainted();
    uint16_t IsBlank() const;

    // ---- Drawing onto a 32-bit surface ----
    // `target` is the whole window or screen surface (clipping to it). Each
    // returns 1 when its layer was drawn, 0 when that layer is not loaded.

    // PaintTopDib (result ignored), then the colour layer at (90, 138)
    // through its colour table.
    int PaintDib(const SurfaceView& target);
    // The top layer at (90, 90).
    int PaintTopDib(const SurfaceView& target);
    // The solve layer at (left, top) of `target`, its own size, clipped.
    int PaintSolveDib(const SurfaceView& target, int left, int top);

    // ---- Printing (reads the layers; changes nothing the screen shows) ----
    // `page` and `top` are the sheet rectangles BitmapSizing gave (left, top,
    // width, height in device pixels); both are logged by each call.

    // The whole top layer stretched onto `top`. Returns 1 whatever the device
    // answered (a failure shows in the log); 0 when the device threw.
    int PrintTopDib(PrintDevice& dc, const PrintRect& page, const PrintRect& top);
    // The colour layer as the print image (blank turned white, framed in
    // black left, right and below) stretched onto `page`; the print image
    // stays in the print buffer until the next print. Returns 1 whatever the
    // device answered; 0 when no colour layer is loaded, the print image
    // cannot be made or the device threw.
    int PrintPicDib(PrintDevice& dc, const PrintRect& page, const PrintRect& top);

    // ---- Fills (change only the colour layer) ----

    // 1 when (x, y) lies on the page and its pixel is neither a line (0) nor
    // already `code`; otherwise logs and returns 0. Page coordinates: x from
    // the left, y from the top edge. A code outside 0-255 is refused.
    int IsPointOnDIBFillLocation(int32_t x, int32_t y, int code);

    // The click fill: floods the 4-connected region of pixels that are not 0
    // and not `code` around (x, y) with `code`, breadth-first (neighbours
    // above, below, left, right), drawing a frame every 2501 pixels taken and
    // once at the end; start sound RandomNoRepeat(1, 34), looped 35 from the
    // first frame later than 450 ms, stopped at the end if it was started.
    // Messages are pumped after every pixel; a message that starts another
    // fill gets nothing done, and one that loads another page ends this fill
    // where it stands, as does a pump that asks it to stop (StopRequested).
    // The caller checks the point with
    // IsPointOnDIBFillLocation first and calls MarkPainted afterwards. Does
    // nothing when no page is loaded, the seed lies off the page or the code
    // is outside 0-255.
    FillStats FillAt(const FillHooks& hooks, int32_t x, int32_t y, int code);

    // The whole-page fill: sweeps every pixel in a diamond growing from the
    // page centre (width / 2, height / 2), turning every non-line pixel into 225 (blank); a frame each
    // time the sweep advances six diagonal steps; start sound 37, loop 36.
    // Does nothing when no colour layer is loaded. Ends early where the click
    // fill does. The caller calls MarkBlank afterwards when it ran to its end. Leaves the work buffer allocated (the
    // visited mask).
    FillStats ClearPage(const FillHooks& hooks);

    // ---- What other parts read ----

    bool has_colour_layer() const { return !m_lpDib.empty(); }
    // Whether FillAt or ClearPage is running (messages it pumps may ask).
    bool fill_running() const { return m_fillRunning; }
    int width() const { return m_width; }    // 0 before a colour layer was read
    int height() const { return m_height; }  // 0 before a colour layer was read
    // width x height bytes, rows bottom-up; null when none is loaded.
    const uint8_t* colour_pixels() const { return m_lpDib.empty() ? nullptr : m_lpDib.data(); }
    // Writable: whoever takes it may change any pixel, so the whole layer
    // counts as changed (paint_version() moves on).
    uint8_t* colour_pixels() {
        ++m_paintVersion;
        return m_lpDib.empty() ? nullptr : m_lpDib.data();
    }

    // ---- What changed since the page was last drawn ----
    // Grows whenever the layers change in a way not told row by row (a page
    // or layer loaded, the palette set, the writable pixels taken): a drawer
    // that kept the value from its last drawing must then draw everything.
    uint64_t paint_version() const { return m_paintVersion; }
    // Part of a row of the colour layer changed by a fill: page row y (0 at
    // the top) from column left up to, not including, right. A row may come
    // twice, with two ranges apart.
    struct ChangedRow {
        int32_t y = 0;
        int32_t left = 0;
        int32_t right = 0;
    };
    // The rows the fills changed since the last call, top to bottom, into
    // `out` (emptied first); forgets them.
    void TakeChangedRows(std::vector<ChangedRow>& out);
    // The pixel at page coordinates (x from the left, y from the top);
    // the caller keeps 0 <= x < width, 0 <= y < height.
    uint8_t pixel(int x, int y) const {
        return m_lpDib[static_cast<size_t>(m_width) * static_cast<size_t>(m_height - 1 - y) + static_cast<size_t>(x)];
    }
    const BitmapFileHeader& file_header() const { return m_bmfhead; }
    const MYBITMAPINFO& bitmap_info() const { return m_bmp; }

    // The top and solve layers: the file's 40-byte info header and at least
    // dib_stride(width, bits) x height bytes of pixels (empty when none).
    const BitmapInfoHeader& top_info() const { return m_bmiTop; }
    const BitmapFileHeader& top_file_header() const { return m_bmfTop; }
    const std::vector<uint8_t>& top_pixels() const { return m_lpDibTop; }
    const BitmapInfoHeader& solve_info() const { return m_bmiSolve; }
    const BitmapFileHeader& solve_file_header() const { return m_bmfSolve; }
    const std::vector<uint8_t>& solve_pixels() const { return m_lpDibSolve; }

    // Scratch buffers owned by the store: the whole-page fill's visited mask
    // and printing's grey-to-white copy share the work buffer; the print
    // image has its own. Each user resizes them as it needs.
    std::vector<uint8_t>& work_buffer() { return m_lpDibWork; }
    std::vector<uint8_t>& print_buffer() { return m_lpDibPrint; }

private:
    int LoadTrueColourLayer(ByteSource* source, const std::string& name, const char* what, std::vector<uint8_t>& pixels,
                            BitmapInfoHeader& info, BitmapFileHeader& file);
    void PacingStart(Clock* clock);
    // Records the pixels a click fill's step set: the queue's items (page
    // indexes) from `from` to its tail. ForgetChangedRows also sets the
    // column that splits each row's ranges.
    void NoteFilled(size_t from);
    // Records the pixels Clear's sweep from (seed_x, seed_y) may have set in
    // a step: every pixel of the page from `near` to `far` steps (across
    // plus down) from the seed, a ring of the blank diamond. The column that
    // splits the ranges is the seed's.
    void NoteRing(int32_t seed_x, int32_t seed_y, int32_t near, int32_t far);
    void ForgetChangedRows();
    // Waits for a frame's tick and paints it. `frames_after_at_most`: how
    // many frames may still follow this one, as far as the fill knows
    // (UINT32_MAX: it cannot tell); a wait never puts the last of them off.
    void FrameTick(const FillHooks& hooks, int loop_wave, uint32_t frames_after_at_most = UINT32_MAX);

    std::vector<uint8_t> m_lpDibTop;
    BitmapInfoHeader m_bmiTop;
    BitmapFileHeader m_bmfTop;
    std::vector<uint8_t> m_lpDibSolve;
    BitmapInfoHeader m_bmiSolve;
    BitmapFileHeader m_bmfSolve;
    BitmapFileHeader m_bmfhead;
    MYBITMAPINFO m_bmp;
    std::vector<uint8_t> m_lpDib;
    std::vector<uint8_t> m_lpDibWork;
    std::vector<uint8_t> m_sweepMask;  // Clear's visited pixels
    std::vector<uint8_t> m_lpDibPrint;
    int m_width = 0;
    int m_height = 0;

    // Changes the fills made since TakeChangedRows, per page row (0 at the
    // top), rows m_changedTop up to m_changedBottom. A fill's front crosses a
    // row twice, once each side of where it began, so each row keeps two
    // column ranges [left, right): one for the columns before m_changedPivot
    // and one for the rest (an untouched range has left >= right).
    std::vector<int32_t> m_changedLeft;   // 2 per row: before the pivot, from it
    std::vector<int32_t> m_changedRight;  // likewise
    int32_t m_changedTop = 0;
    int32_t m_changedBottom = 0;
    int32_t m_changedPivot = 0;
    uint64_t m_paintVersion = 1;

    // Pacing state shared by the two fills; set afresh at each fill's start.
    uint32_t m_lastFrameTick = 0;
    uint32_t m_sleptTo = 0;  // the frames of ticks up to this one follow without a wait
    uint32_t m_loopSoundDeadline = 0;
    uint32_t m_loopSoundStarted = 0;

    // The fills' queue, kept between fills so a fill does not fault in fresh
    // memory; and whether a fill is running (messages it dispatches must not
    // start another on the same buffers).
    std::unique_ptr<flood::PointQueue> m_fillQueue;
    bool m_fillRunning = false;
};

// The one page store, constructed on first use and destroyed at exit.
LoadPages& GetLoadPages();

}  // namespace huepad
