#include "pages/load_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pages/flood.h"
#include "pages/page_counter.h"
#include "pages/palette.h"
#include "util/bitmap_blit.h"
#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {

namespace {

constexpr uint16_t kStringCaption = 5;                                  // "Huepad"
constexpr uint16_t kStringNotAPage = 7;                                 // "This is not a huepad page."
constexpr uint16_t kStringMissing = 8;                                  // "The file %s is missing."
constexpr size_t kBitmapInfoSize = kInfoHeaderSize + kColourTableSize;  // 1064

// Why a layer's headers cannot describe a layer we can hold, or null when
// they can. The size is checked before anything is sized from it, so a
// damaged header never makes the readers allocate for more than the screen.
const char* dimension_problem(const BitmapInfoHeader& info) {
    if (info.biWidth <= 0) return "width not positive";
    if (info.biHeight <= 0) return "height not positive";
    if (info.biWidth > kMaxLayerWidth) return "width above the screen's 1024";
    if (info.biHeight > kMaxLayerHeight) return "height above the screen's 768";
    return nullptr;
}

// Whether holding `held` bytes is more than a file of `file_size` bytes can
// stand for (see kMaxHeldBytesPerFileByte).
bool more_than_file_allows(uint64_t held, uint64_t file_size) { return held > kMaxHeldBytesPerFileByte * file_size; }

// Eight output bytes for each input byte of a 1-bit row, most significant
// bit first: set bits are blank, clear bits line.
struct BitExpansion {
    uint8_t bytes[256][8];
    BitExpansion() {
        for (int v = 0; v < 256; ++v)
            for (int b = 0; b < 8; ++b) bytes[v][b] = (v & (0x80 >> b)) ? kBlankIndex : kLineIndex;
    }
};
const BitExpansion& bit_expansion() {
    static const BitExpansion table;
    return table;
}

// The program palette into a colour table's red, green and blue; the
// reserved bytes stay as they are.
void set_program_palette(MYBITMAPINFO& info) {
    for (int i = 0; i < 256; ++i) {
        RgbQuad& q = info.bmiColors[i];
        q.rgbRed = static_cast<uint8_t>(programPalette[i] >> 16);
        q.rgbGreen = static_cast<uint8_t>(programPalette[i] >> 8);
        q.rgbBlue = static_cast<uint8_t>(programPalette[i]);
    }
}

void show_layer_box(uint16_t text_id, const std::string& name) {
    char text[512];
    if (text_id == kStringMissing)
        std::snprintf(text, sizeof text, LoadResString(kStringMissing, 0), name.c_str());
    else
        std::snprintf(text, sizeof text, "%s", LoadResString(text_id, 0));
    std::string shown = text;
    // A parent reading the box learns which page it is about.
    if (const char* title = PageTitleOfFile(name.c_str())) shown += "\n\n" + TrFormat("Page: %s", title);
    const std::string caption = LoadResString(kStringCaption, 1);
    ShowMessageBox(shown, caption, text_id == kStringMissing ? (MB_OK | MB_ICONEXCLAMATION) : MB_OK);
}

}  // namespace

LoadPages::LoadPages() : m_fillQueue(std::make_unique<flood::PointQueue>()) {}
LoadPages::~LoadPages() = default;

int LoadPages::InitPalette() {
    set_program_palette(m_bmp);
    ++m_paintVersion;
    return 1;
}

// ---- Colour layer ----

int LoadPages::LoadCOL(const std::string& colName, const std::string& topName) {
    Log("LoadPages::LoadCOL : LoadCOL %s", colName.c_str());
    int loaded = 0;
    {
        ClearLastError();
        FileSource file(colName);
        Log("LoadPages::LoadCOL : hFile %i", file.handle());
        if (!file.is_open()) {
            Log("LoadPages::LoadCOL : error _lopen hFile %i", file.handle());
            if (file.not_regular()) Log("LoadPages::LoadCOL : not a regular file: %s", colName.c_str());
            LogLastError();
            return 0;
        }
        loaded = LoadCOLFrom(file, colName);
    }  // the file is closed before the top layer is opened
    if (!loaded) return 0;
    LoadTopBMP(topName);
    return 1;
}

int LoadPages::LoadCOLFrom(ByteSource& source, const std::string& colName) {
    (void)colName;
    // Everything is read into fresh buffers; the store changes only when the
    // whole layer was accepted.
    uint8_t file_bytes[kFileHeaderSize] = {};
    const size_t n_read = source.read_at(0, file_bytes, sizeof file_bytes);
    Log("LoadPages::LoadCOL : nRead %i  sizeof( BITMAPFILEHEADER ) %i", static_cast<int>(n_read),
        static_cast<int>(kFileHeaderSize));
    BitmapFileHeader bmf = DecodeFileHeader(file_bytes);
    if (n_read < kFileHeaderSize || bmf.bfType != BFTYPE) {
        Log("LoadPages::LoadCOL : Wrong file type m_bmfhead.bfType %x BFTYPE %x", bmf.bfType, BFTYPE);
        return 0;
    }
    Log("LoadPages::LoadCOL : BITMAPFILEHEADER read");

    auto info_bytes = std::make_unique<uint8_t[]>(kBitmapInfoSize);  // zeroed: a short read leaves zeros
    const size_t info_read = source.read_at(kFileHeaderSize, info_bytes.get(), kBitmapInfoSize);
    MYBITMAPINFO bmp = DecodeBitmapInfo(info_bytes.get());
    Log("MYBITMAPINFO read m_bmfhead.bfOffBits %i ", static_cast<int>(bmf.bfOffBits));
    BitmapInfoHeader& bih = bmp.bmiHeader;

    const char* problem = nullptr;
    if (info_read < kInfoHeaderSize)
        problem = "info header cut short";
    else if (bih.biSize != kInfoHeaderSize)
        problem = "info header size not 40";
    else if ((problem = dimension_problem(bih)) != nullptr) {
    } else if (bih.biWidth % 4 != 0)
        problem = "width not a multiple of 4";
    else if (bih.biBitCount != 1 && info_read < kBitmapInfoSize)
        problem = "colour table cut short";
    else if (more_than_file_allows(static_cast<uint64_t>(bih.biWidth) * static_cast<uint64_t>(bih.biHeight),
                                   source.size()))
        problem = "image far larger than the file";
    if (problem) {
        Log("LoadPages::LoadCOL : Not a page: %s (width %i height %i bits %i)", problem, static_cast<int>(bih.biWidth),
            static_cast<int>(bih.biHeight), static_cast<int>(bih.biBitCount));
        return 0;
    }
    Log("LoadPages::LoadCOL : m_bmp.bmiHeader.biCompression == %i  BI_RGB %i", static_cast<int>(bih.biCompression), 0);

    const int width = bih.biWidth;
    const int height = bih.biHeight;
    const size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> pixels(pixel_count, 0);

    if (bih.biBitCount == 1) {
        const size_t bytesperline = static_cast<size_t>(dib_stride(width, 1));
        // One read for all rows; a row the file does not hold in full is
        // logged and its missing bytes read as zeros (line).
        std::vector<uint8_t> rows(bytesperline * static_cast<size_t>(height), 0);
        const size_t got = source.read_at(bmf.bfOffBits, rows.data(), rows.size());
        const BitExpansion& expand = bit_expansion();
        const size_t full_bytes = static_cast<size_t>(width) / 8;
        const size_t tail_bits = static_cast<size_t>(width) % 8;
        for (int row = 0; row < height; ++row) {
            const size_t start = static_cast<size_t>(row) * bytesperline;
            const size_t cnt = got > start ? std::min(bytesperline, got - start) : 0;
            if (cnt < bytesperline)
                Log("LoadPages::LoadCOL : cnt %i  bytesperline %i", static_cast<int>(cnt),
                    static_cast<int>(bytesperline));
            const uint8_t* in = rows.data() + start;
            uint8_t* out = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
            for (size_t b = 0; b < full_bytes; ++b, out += 8) std::memcpy(out, expand.bytes[in[b]], 8);
            if (tail_bits) std::memcpy(out, expand.bytes[in[full_bytes]], tail_bits);
        }
        set_program_palette(bmp);
        bih.biClrUsed = 0;
        bih.biBitCount = 8;
        bih.biSizeImage = static_cast<uint32_t>(pixel_count);
        bmf.bfOffBits = bih.biSize + 1038;
        bmf.bfSize = bih.biSizeImage + bmf.bfOffBits;
    } else {
        // 8 bits per pixel, or any other count read raw as if it were 8.
        // Only width x height bytes are held and saved; a shorter image reads
        // as zeros past its end.
        const size_t want = std::min<size_t>(bih.biSizeImage, pixel_count);
        source.read_at(bmf.bfOffBits, pixels.data(), want);
        // SaveBMP writes the pixels at 1078 and width x height of them; the
        // headers must say so, or the saved page would read back shifted or
        // cut short.
        if (bmf.bfOffBits != kColourLayerOffBits || bih.biSizeImage != pixel_count) {
            Log("LoadPages::LoadCOL : pixels moved to the 8-bit form: bfOffBits %i biSizeImage %i",
                static_cast<int>(bmf.bfOffBits), static_cast<int>(bih.biSizeImage));
            bmf.bfOffBits = kColourLayerOffBits;
            bih.biSizeImage = static_cast<uint32_t>(pixel_count);
        }
    }

    m_bmfhead = bmf;
    m_bmp = bmp;
    m_lpDib.swap(pixels);
    m_width = width;
    m_height = height;
    ++m_paintVersion;
    ForgetChangedRows();
    return 1;
}

// ---- Top and solve layers ----

int LoadPages::LoadTopBMP(const std::string& name) {
    Log("LoadTopBMP %s", name.c_str());
    FileSource file(name);
    if (file.not_regular()) Log("LoadPages::LoadTopBMP : not a regular file: %s", name.c_str());
    return LoadTrueColourLayer(file.is_open() ? &file : nullptr, name, "LoadTopBMP", m_lpDibTop, m_bmiTop, m_bmfTop);
}

int LoadPages::LoadSolveBMP(const std::string& name) {
    Log("LoadSolveBMP %s", name.c_str());
    FileSource file(name);
    if (file.not_regular()) Log("LoadPages::LoadSolveBMP : not a regular file: %s", name.c_str());
    return LoadTrueColourLayer(file.is_open() ? &file : nullptr, name, "LoadSolveBMP", m_lpDibSolve, m_bmiSolve,
                               m_bmfSolve);
}

int LoadPages::LoadTopFrom(ByteSource& source, const std::string& name) {
    return LoadTrueColourLayer(&source, name, "LoadTopBMP", m_lpDibTop, m_bmiTop, m_bmfTop);
}

int LoadPages::LoadSolveFrom(ByteSource& source, const std::string& name) {
    return LoadTrueColourLayer(&source, name, "LoadSolveBMP", m_lpDibSolve, m_bmiSolve, m_bmfSolve);
}

int LoadPages::LoadTrueColourLayer(ByteSource* source, const std::string& name, const char* what,
                                   std::vector<uint8_t>& pixels, BitmapInfoHeader& info, BitmapFileHeader& file) {
    ++m_paintVersion;
    if (!source) {
        show_layer_box(kStringMissing, name);
        return 0;
    }
    uint8_t file_bytes[kFileHeaderSize] = {};
    const size_t file_read = source->read_at(0, file_bytes, sizeof file_bytes);
    const BitmapFileHeader bmf = DecodeFileHeader(file_bytes);
    if (file_read < kFileHeaderSize || bmf.bfType != BFTYPE) {
        if (file_read < kFileHeaderSize) Log("LoadPages::%s : Not a page: file header cut short", what);
        show_layer_box(kStringNotAPage, name);
        return 0;
    }
    uint8_t info_bytes[kInfoHeaderSize] = {};
    const size_t info_read = source->read_at(kFileHeaderSize, info_bytes, sizeof info_bytes);
    const BitmapInfoHeader bih = DecodeInfoHeader(info_bytes);
    const char* problem = nullptr;
    if (info_read < kInfoHeaderSize)
        problem = "info header cut short";
    else if ((problem = dimension_problem(bih)) != nullptr) {
    } else if (bih.biBitCount != 16 && bih.biBitCount != 24 && bih.biBitCount != 32)
        problem = "not 16, 24 or 32 bits per pixel";
    else if (more_than_file_allows(
                 static_cast<uint64_t>(dib_stride(bih.biWidth, bih.biBitCount)) * static_cast<uint64_t>(bih.biHeight),
                 source->size()))
        problem = "image far larger than the file";
    if (problem) {
        Log("LoadPages::%s : Not a page: %s (width %i height %i bits %i)", what, problem, static_cast<int>(bih.biWidth),
            static_cast<int>(bih.biHeight), static_cast<int>(bih.biBitCount));
        show_layer_box(kStringNotAPage, name);
        return 0;
    }
    // Held: every row the drawing reads. biSizeImage bytes of the file are
    // read into it; anything the file does not hold stays zero.
    const size_t need =
        static_cast<size_t>(dib_stride(bih.biWidth, bih.biBitCount)) * static_cast<size_t>(bih.biHeight);
    std::vector<uint8_t> fresh(need, 0);
    source->read_at(bmf.bfOffBits, fresh.data(), std::min<size_t>(bih.biSizeImage, need));
    pixels.swap(fresh);
    info = bih;
    file = bmf;
    return 1;
}

// ---- Saving ----

std::vector<uint8_t> LoadPages::EncodeCOL() const {
    if (m_lpDib.empty()) return {};
    return EncodeColourLayerFile(m_bmfhead, m_bmp, m_lpDib);
}

int LoadPages::SaveBMP(const std::string& name) {
    Log("LoadPages::SaveBMP %s", name.c_str());
    // With nothing loaded there is nothing to save, and the file on disk is
    // the only copy of the page.
    if (m_lpDib.empty()) return 0;
    const std::vector<uint8_t> bytes = EncodeCOL();
    if (WriteFileAtomically(name, bytes)) return 1;
    const int error = errno;
    Log("LoadPages::SaveBMP : %s not saved, the file keeps what it had", name.c_str());
    errno = error;
    LogLastError();
    return 0;
}

// ---- Blank flag ----

void LoadPages::MarkBlank() { m_bmfhead.bfReserved1 = 1; }
void LoadPages::MarkPainted() { m_bmfhead.bfReserved1 = 0; }
uint16_t LoadPages::IsBlank() const { return m_bmfhead.bfReserved1; }

// ---- Drawing ----

int LoadPages::PaintTopDib(const SurfaceView& target) {
    if (m_lpDibTop.empty()) return 0;
    const DibImage image{m_lpDibTop.data(), m_bmiTop.biWidth, m_bmiTop.biHeight,
                         dib_stride(m_bmiTop.biWidth, m_bmiTop.biBitCount)};
    return blit_true_colour(target, kTopLayerLeft, kTopLayerTop, image, m_bmiTop.biBitCount) ? 1 : 0;
}

int LoadPages::PaintDib(const SurfaceView& target) {
    PaintTopDib(target);
    if (m_lpDib.empty()) return 0;
    uint32_t table[256];
    ColourTableToRgb(m_bmp, table);
    const DibImage image{m_lpDib.data(), m_width, m_height, m_width};
    blit_indexed8(target, kColourLayerLeft, kColourLayerTop, image, table);
    return 1;
}

int LoadPages::PaintSolveDib(const SurfaceView& target, int left, int top) {
    if (m_lpDibSolve.empty()) return 0;
    const DibImage image{m_lpDibSolve.data(), m_bmiSolve.biWidth, m_bmiSolve.biHeight,
                         dib_stride(m_bmiSolve.biWidth, m_bmiSolve.biBitCount)};
    return blit_true_colour(target, left, top, image, m_bmiSolve.biBitCount) ? 1 : 0;
}

// ---- Fills ----

int LoadPages::IsPointOnDIBFillLocation(int32_t x, int32_t y, int code) {
    // A code outside a pixel's range could never be stored; refusing it
    // keeps the flood from running without end.
    if (x >= 0 && x < m_width && y >= 0 && y < m_height && code >= 0 && code <= 255) {
        const uint8_t v = pixel(x, y);
        if (v != kLineIndex && v != code) return 1;
    }
    Log("LoadPages::IsPointOnDIBFillLocation NOT x %i y %i", x, y);
    return 0;
}

void LoadPages::PacingStart(Clock* clock) {
    m_loopSoundStarted = 0;
    m_lastFrameTick = clock ? clock->now_ms() : 0;
    m_sleptTo = m_lastFrameTick;
    // 450 ms: about the length of a start sound; a fill still running then
    // gets the looped sound instead of silence.
    m_loopSoundDeadline = m_lastFrameTick + 450;
}

void LoadPages::FrameTick(const FillHooks& hooks, int loop_wave, uint32_t frames_after_at_most) {
    bool latest = true;
    if (hooks.clock) {
        // At most one frame per tick: wait for the tick count to move on,
        // asleep until the next tick begins rather than reading the clock
        // round and round.
        const uint32_t next = m_lastFrameTick + 1;
        if (static_cast<int32_t>(m_sleptTo - next) >= 0) {
            // A tick the last wait slept through.
            m_lastFrameTick = next;
            latest = next == m_sleptTo;
        } else {
            uint32_t now = hooks.clock->now_ms();
            if (now == m_lastFrameTick) {
                // How far a wait may put frames off: a fill that cannot
                // tell how many frames are to come (the click fill) 4 ms, so
                // its end shows at most that late while most wake-ups are
                // still spared; one that can (Clear) up to its last frame,
                // and no more than two display refreshes. The loop sound
                // starts on its tick.
                const uint32_t put_off = frames_after_at_most == UINT32_MAX ? 4 : std::min(frames_after_at_most, 32u);
                uint32_t until = next + put_off;
                if (m_loopSoundStarted == 0 && static_cast<int32_t>(until - (m_loopSoundDeadline + 1)) > 0)
                    until = m_loopSoundDeadline + 1;
                now =
                    hooks.pump ? hooks.pump->WaitForFrame(*hooks.clock, next, until) : hooks.clock->wait_until_ms(next);
                m_sleptTo = now;
                m_lastFrameTick = next;
                latest = next == now;
            } else {
                m_lastFrameTick = now;
            }
        }
        if (m_loopSoundStarted == 0 && static_cast<int32_t>(m_lastFrameTick - m_loopSoundDeadline) > 0) {
            if (hooks.sound) hooks.sound->LoopWave(loop_wave);
            m_loopSoundStarted = 1;
        }
    }
    if (latest && hooks.painter) hooks.painter->PaintFrame();
}

void LoadPages::ForgetChangedRows() {
    m_changedLeft.assign(2 * static_cast<size_t>(m_height), INT32_MAX);
    m_changedRight.assign(2 * static_cast<size_t>(m_height), 0);
    m_changedTop = m_height;
    m_changedBottom = 0;
}

void LoadPages::NoteFilled(size_t from) {
    const flood::PointQueue& queue = *m_fillQueue;
    if (from >= queue.tail) return;
    if (m_changedLeft.size() != 2 * static_cast<size_t>(m_height)) ForgetChangedRows();
    int32_t top = m_changedTop;
    int32_t bottom = m_changedBottom;
    int32_t* const left = m_changedLeft.data();
    int32_t* const right = m_changedRight.data();
    const int32_t pivot = m_changedPivot;
    const auto note = [&](int32_t x, int32_t y) {
        const size_t r = 2 * static_cast<size_t>(y) + (x >= pivot ? 1 : 0);
        left[r] = std::min(left[r], x);
        right[r] = std::max(right[r], x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    };
    // Page indexes, rows bottom-up: the row by a multiply and shift that
    // equals the division for every index of a page up to 8192 x 8192.
    const auto width = static_cast<uint64_t>(m_width);
    const uint64_t magic = ((uint64_t{1} << 40) + width - 1) / width;
    for (size_t k = from; k < queue.tail; ++k) {
        const uint64_t i = queue.items[k];
        const uint64_t row = (i * magic) >> 40;
        note(static_cast<int32_t>(i - row * width), m_height - 1 - static_cast<int32_t>(row));
    }
    m_changedTop = top;
    m_changedBottom = bottom;
}

void LoadPages::NoteRing(int32_t seed_x, int32_t seed_y, int32_t near, int32_t far) {
    if (m_changedLeft.size() != 2 * static_cast<size_t>(m_height)) ForgetChangedRows();
    const int32_t top = std::max(seed_y - far, 0);
    const int32_t bottom = std::min(seed_y + far + 1, m_height);
    for (int32_t y = top; y < bottom; ++y) {
        const int32_t down = y < seed_y ? seed_y - y : y - seed_y;
        const int32_t inner = std::max(near - down, 0);
        const int32_t outer = far - down;
        // Before the seed's column: seed_x - outer up to seed_x - inner;
        // from it: seed_x + inner up to seed_x + outer.
        const size_t r = 2 * static_cast<size_t>(y);
        const int32_t before_left = std::max(seed_x - outer, 0);
        const int32_t before_right = std::min(seed_x - inner + 1, seed_x);
        if (before_left < before_right) {
            m_changedLeft[r] = std::min(m_changedLeft[r], before_left);
            m_changedRight[r] = std::max(m_changedRight[r], before_right);
        }
        const int32_t after_left = seed_x + inner;
        const int32_t after_right = std::min(seed_x + outer + 1, m_width);
        if (after_left < after_right) {
            m_changedLeft[r + 1] = std::min(m_changedLeft[r + 1], after_left);
            m_changedRight[r + 1] = std::max(m_changedRight[r + 1], after_right);
        }
    }
    if (top < bottom) {
        m_changedTop = std::min(m_changedTop, top);
        m_changedBottom = std::max(m_changedBottom, bottom);
    }
}

void LoadPages::TakeChangedRows(std::vector<ChangedRow>& out) {
    out.clear();
    if (m_changedLeft.size() != 2 * static_cast<size_t>(m_height)) {
        ForgetChangedRows();
        return;
    }
    for (int32_t y = m_changedTop; y < m_changedBottom; ++y) {
        const size_t r = 2 * static_cast<size_t>(y);
        int32_t l0 = m_changedLeft[r], r0 = m_changedRight[r];
        int32_t l1 = m_changedLeft[r + 1], r1 = m_changedRight[r + 1];
        if (l0 < r0 && l1 < r1 && l1 <= r0) {  // they touch: one range
            r0 = std::max(r0, r1);
            l1 = r1;
        }
        if (l0 < r0) out.push_back({y, l0, r0});
        if (l1 < r1) out.push_back({y, l1, r1});
        m_changedLeft[r] = m_changedLeft[r + 1] = INT32_MAX;
        m_changedRight[r] = m_changedRight[r + 1] = 0;
    }
    m_changedTop = m_height;
    m_changedBottom = 0;
}

FillStats LoadPages::FillAt(const FillHooks& hooks, int32_t x, int32_t y, int code) {
    FillStats stats;
    // A seed off the page (or no page at all) has no region; a code outside
    // 0-255 could never be stored and would flood without end.
    if (m_fillRunning || m_lpDib.empty() || x < 0 || x >= m_width || y < 0 || y >= m_height || code < 0 || code > 255)
        return stats;
    m_fillRunning = true;

    uint32_t counter = 0;
    if (hooks.sound)
        hooks.sound->PlayWave(hooks.random_no_repeat ? hooks.random_no_repeat(kFirstFillWave, kLastFillWave)
                                                     : kFirstFillWave);
    PacingStart(hooks.clock);

    // 2501: a frame after every 2501 pixels taken shows a large region grow
    // in steps of about a fifth of a second without slowing a small one.
    constexpr uint32_t kPixelsPerFrame = 2501;
    const uint8_t value = static_cast<uint8_t>(code);
    if (!hooks.clock && !hooks.painter && !hooks.pump) {
        // Nobody sees the region grow: flood it by scan lines, which ends in
        // the same pixels and counts.
        stats.taken = flood::fill_region(m_lpDib.data(), m_width, m_height, x, y, value);
        ++m_paintVersion;
        stats.frames = stats.taken / kPixelsPerFrame;
    } else {
        flood::PointQueue& queue = *m_fillQueue;
        queue.reset(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) + 1, flood::pack(x, y));
        m_changedPivot = x;
        const uint8_t* const layer = m_lpDib.data();
        // A message is taken after any pixel at which one is pending: with
        // the pump's flag the flood runs on to the next frame while it stays
        // down and stops after the pixel at which it rose; without it, one
        // pixel at a time with a look at the queue after each.
        const WakeFlag* const pending = hooks.pump ? hooks.pump->PendingFlag() : nullptr;
        while (!queue.empty() && m_lpDib.data() == layer) {
            const size_t budget = hooks.pump && !pending ? 1 : kPixelsPerFrame - counter;
            const size_t tail = queue.tail;
            const size_t taken = flood::fill_steps(queue, m_lpDib.data(), m_width, m_height, value, budget, pending);
            NoteFilled(tail);
            stats.taken += static_cast<uint32_t>(taken);
            counter += static_cast<uint32_t>(taken);
            if (counter >= kPixelsPerFrame) {
                counter = 0;
                ++stats.frames;
                FrameTick(hooks, kFillLoopWave);
            }
            if (hooks.pump) {
                hooks.pump->PumpOne();
                if (hooks.pump->StopRequested()) break;
            }
        }
        stats.stopped = !queue.empty();
    }
    if (hooks.painter) hooks.painter->PaintPage();
    if (m_loopSoundStarted && hooks.sound) hooks.sound->StopWave();
    m_fillRunning = false;
    return stats;
}

FillStats LoadPages::ClearPage(const FillHooks& hooks) {
    FillStats stats;
    if (m_fillRunning || m_lpDib.empty()) return stats;
    m_fillRunning = true;
    const int width = m_width;
    const int height = m_height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);

    m_loopSoundStarted = 0;
    // The visited mask: 1 not yet visited, 225 visited. The sweep's own, not
    // the work buffer: a message handled between frames may print, and
    // printing writes the work buffer where it is, which would let the
    // sweep take every pixel again and overrun its queue.
    m_sweepMask.assign(count, 1);
    if (hooks.sound) hooks.sound->PlayWave(kClearStartWave);
    PacingStart(hooks.clock);

    // The centre of the page: (422, 270) on an 844 x 540 page.
    const int seed_x = width / 2;
    const int seed_y = height / 2;
    int cx = seed_x, cy = seed_y, fx = seed_x, fy = seed_y;
    flood::PointQueue& queue = *m_fillQueue;
    queue.reset(count + 1, flood::pack(seed_x, seed_y));
    m_changedPivot = seed_x;
    uint8_t* const layer = m_lpDib.data();
    uint8_t* const mask = m_sweepMask.data();
    for (;;) {
        // 6: a frame each time the sweep has moved six diagonal steps on, so
        // the blank diamond grows evenly whatever the picture.
        const size_t tail = queue.tail;
        stats.taken +=
            static_cast<uint32_t>(flood::sweep_steps(queue, layer, mask, width, height, cx, cy, fx + fy + 6));
        if (queue.tail > tail) {
            // The sweep sets pixels as it queues them, nearest first: this
            // step's lie from the first one's distance to the last one's.
            // Only the seed comes out of turn, queued again by its first
            // neighbour, in the first step (a short one, looked at whole).
            const auto steps = [&](uint32_t point) {
                return std::abs(static_cast<int32_t>(point & 0xFFFF) - seed_x) +
                       std::abs(static_cast<int32_t>(point >> 16) - seed_y);
            };
            int32_t near = steps(queue.items[tail]);
            int32_t far = steps(queue.items[queue.tail - 1]);
            if (stats.frames == 0) {
                near = 0;
                for (size_t k = tail; k < queue.tail; ++k) far = std::max(far, steps(queue.items[k]));
            }
            NoteRing(seed_x, seed_y, near, far);
        }
        fx = cx;
        fy = cy;
        ++stats.frames;
        // Every frame but the last ends on a point at least six steps
        // further along (x + y) than the one before, and no point is beyond
        // the page's far corner: a bound on the frames still to come.
        const int32_t reach = (width - 1) + (height - 1) - (fx + fy);
        const uint32_t frames_after = queue.empty() ? 0 : static_cast<uint32_t>(std::max(reach, 0) / 6 + 1);
        FrameTick(hooks, kClearLoopWave, frames_after);
        if (hooks.pump) hooks.pump->PumpOne();
        // A message that loaded another page took the layer away; or the
        // program is ending.
        if (queue.empty() || m_lpDib.data() != layer) break;
        if (hooks.pump && hooks.pump->StopRequested()) break;
    }
    stats.stopped = !queue.empty();
    if (hooks.painter) hooks.painter->PaintPage();
    if (m_loopSoundStarted && hooks.sound) hooks.sound->StopWave();
    m_fillRunning = false;
    return stats;
}

LoadPages& GetLoadPages() {
    static LoadPages store;
    return store;
}

}  // namespace huepad
