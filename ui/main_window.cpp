#include "ui/main_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "app/exit_codes.h"
#include "app/startup.h"
#include "dialogs/drawbrdr.h"
#include "dialogs/intro_screen.h"
#include "music/midi_manager.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "platform/window/dialog.h"
#include "platform/window/window_system.h"
#include "resources/catalogue.h"
#include "sound/sound_effects.h"
#include "ui/buttons.h"
#include "ui/commands.h"
#include "ui/input.h"
#include "ui/parent_settings.h"
#include "ui/printer_file.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"
#include "util/bitmap_blit.h"
#include "util/diagnostics.h"
#include "util/regular_file.h"

namespace huepad {

namespace {

// The click of a color or swatch button.
constexpr int kButtonClickWave = 38;

// The title block of a page in "Titles": 196 x 40 at (0, 40 x page number),
// shown between the Up and Down buttons.
constexpr int32_t kTitleWidth = 196;
constexpr int32_t kTitleHeight = 40;
constexpr int32_t kTitleX = 414;
constexpr int32_t kTitleY = 705;
// A row of "Titles" that holds the empty title card: a further page's own
// title picture goes on it, and a page without one shows it empty.
constexpr int32_t kEmptyTitleRow = 50;

// The title picture ("t" file, at most 196 x 40, centred on the card) of the
// further page last shown, read when that
// page first shows its title and kept while it stays the current page, so a
// damaged title file gives its message once per visit, not once per paint.
struct FurtherTitle {
    int32_t number = -1;
    std::unique_ptr<LoadPages> layer;
};

FurtherTitle& further_title() {
    static FurtherTitle title;
    return title;
}

void DrawFurtherPageTitle(DeviceContext& dc, int index, int32_t number) {
    FurtherTitle& title = further_title();
    if (title.number != number) {
        title.number = number;
        title.layer = std::make_unique<LoadPages>();
        // The shipped title in the chosen language (a parent's own stays).
        const std::string name = resources::title_file_to_show(number, RingFileName(index, 't'));
        FileSource file(name);
        // The title picture is optional and only decoration: without one, or
        // with one that is not a small true-colour picture, the card stays
        // empty and the log says why; no message interrupts the page.
        uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
        const bool whole_header = file.is_open() && file.read_at(0, header, sizeof header) == sizeof header;
        const BitmapFileHeader bmf = DecodeFileHeader(header);
        const BitmapInfoHeader bih = DecodeInfoHeader(header + kFileHeaderSize);
        const bool fits = bih.biWidth > 0 && bih.biWidth <= kTitleWidth && bih.biHeight > 0 &&
                          bih.biHeight <= kTitleHeight && (bih.biBitCount == 24 || bih.biBitCount == 32);
        if (whole_header && bmf.bfType == BFTYPE && fits &&
            static_cast<uint64_t>(dib_stride(bih.biWidth, bih.biBitCount)) * static_cast<uint64_t>(bih.biHeight) <=
                kMaxHeldBytesPerFileByte * file.size())
            title.layer->LoadTopFrom(file, name);
        else if (file.is_open())
            Log("DrawTitle : %s is not a title picture, the card stays empty", name.c_str());
    }
    const BitmapInfoHeader& info = title.layer->top_info();
    if (title.layer->top_pixels().empty() || info.biWidth > kTitleWidth || info.biHeight > kTitleHeight) return;
    const DibImage image{title.layer->top_pixels().data(), info.biWidth, info.biHeight,
                         dib_stride(info.biWidth, info.biBitCount)};
    dc.draw_with([&](const SurfaceView& view, Point origin) {
        blit_true_colour(view, origin.x + kTitleX + (kTitleWidth - info.biWidth) / 2,
                         origin.y + kTitleY + (kTitleHeight - info.biHeight) / 2, image, info.biBitCount);
    });
}

// Pushes a button in and lets it out again: each change of its state makes
// it draw itself anew, which shows the current selection.
void Redraw(WindowHandle button) {
    WindowSystem& ws = window_system();
    ws.send_message(button, BM_SETSTATE, 1, 0);
    ws.send_message(button, BM_SETSTATE, 0, 0);
}

}  // namespace

void ForgetFurtherPageTitle() { further_title() = FurtherTitle{}; }

void DrawTitle(DeviceContext& dc) {
    PageCounter& counter = GetPageCounter();
    const int32_t row = counter.GetPageFileNumber();
    if (row < kFirstFurtherPageNumber) {
        if (!hbmTitles.empty())
            dc.copy_from(kTitleX, kTitleY, hbmTitles, 0, kTitleHeight * row, kTitleWidth, kTitleHeight);
        return;
    }
    if (!hbmTitles.empty())
        dc.copy_from(kTitleX, kTitleY, hbmTitles, 0, kTitleHeight * kEmptyTitleRow, kTitleWidth, kTitleHeight);
    DrawFurtherPageTitle(dc, counter.GetPageNumber(), row);
}

void OnCreate(WindowHandle /*window*/) {
    GetLoadPages().InitPalette();
    arrowCursor = Cursor::system(SystemCursor::Arrow);
    editCursor = LoadCursorResource("EditCursor");
    waitCursor = Cursor::system(SystemCursor::Wait);
    currentCursor = arrowCursor;
    hollowBrush = hollow_brush();
}

void ReportNoUsablePage(WindowHandle window) {
    // Text in buffer 0, caption in buffer 1, as every message box of the program.
    const std::string text = LoadResString(9, 0);
    const std::string caption = LoadResString(5, 1);
    ShowMessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
    // No closing screen and no save: there is no page to keep.
    exitCode = kExitNoPages;
    window_system().destroy_window(window);
}

void OnPaint(WindowHandle window) {
    WindowSystem& ws = window_system();
    PaintInfo paint = ws.begin_paint(window);
    if (appState == StatePlaying) {
        GetPageCounter();
        DestroyStartButton();
        ws.enable_window(window, false);
        {
            OffscreenDC offscreen(paint.dc, 1024, 768);
            DrawBorder(offscreen.MemoryDC());
            // The strip's empty background first: with no top layer loaded
            // (the first page's is missing) the strip shows that, not black.
            offscreen.MemoryDC().fill_rect(Rect::from_size(kTopLayerLeft, kTopLayerTop, kTopWidth, kTopHeight),
                                           kEmptyStripColour);
            GetLoadPages().PaintDib(offscreen.MemoryDC().surface());
            DrawTitle(offscreen.MemoryDC());
            offscreen.BlitTo(paint.dc, 0, 0);
            // Under a dialog or message box (this paint repairs what one
            // uncovered) the window stays disabled and the box keeps the
            // keyboard: its own end gives both back.
            if (modal_dialog_depth() == 0) {
                ws.enable_window(window, true);
                DrainInput(window);
                ws.set_focus(window);
            }
        }
    }
    if (appState == StateFirstPaint) {
        appState = StateIntro;
        ws.post_message(window, UM_CREATE_START_BUTTON, 0, 0);
    }
    if (appState != StatePlaying) {
        IntroScreen intro(paint.dc);
    }
    ws.end_paint(window, paint);

    if (appState == StateStarting) {
        appState = StatePlaying;
        PageCounter& counter = GetPageCounter();
        Log("WM_PAINT : pageCounter.GetPageNumber() %i", counter.GetPageNumber());
        ws.post_message(window, UM_CREATE_PLAY_BUTTONS, 0, 0);
        int index = counter.GetPageNumber();
        int loaded = GetLoadPages().LoadCOL(RingFileName(index, 'b'), RingFileName(index, 'a'));
        Log("WM_PAINT LoadCOL: finished loading file name: %s", RingFileName(index, 'b').c_str());
        // One try per page of the ring: a ring with no page that loads must
        // not keep the program turning for ever.
        for (int tries = 1; !loaded && tries < RingSize(); ++tries) {
            ++counter;
            index = counter.GetPageNumber();
            loaded = GetLoadPages().LoadCOL(RingFileName(index, 'b'), RingFileName(index, 'a'));
        }
        if (!loaded) {
            // No page, so no play buttons: the message's own loop must not
            // make them and paint a page that is not there.
            Message pending;
            while (
                ws.peek_message(pending, window, UM_CREATE_PLAY_BUTTONS, UM_CREATE_PLAY_BUTTONS, PeekRemove::Remove)) {
            }
            ReportNoUsablePage(window);
            return;
        }
        if (counter.GetPageNumber() != 0) ws.invalidate(window, nullptr, false);
        currentCursor = editCursor;
        ws.set_cursor(currentCursor);
    }
}

void SelectColor(int32_t id) {
    const int previous = selectedColor - kFirstColorId;
    PlayWave(kButtonClickWave);
    selectedColor = id;
    colorBase = (id - kFirstColorId) * kSwatchCount;
    fillCode = selectedSwatch + colorBase - (kFirstSwatchId - 1);
    if (previous >= 0 && previous < kColorCount) Redraw(colorButtons[previous].hWnd);
    for (const ButtonSlot& slot : swatchButtons) Redraw(slot.hWnd);
}

void SelectSwatch(int32_t id) {
    const int previous = selectedSwatch - kFirstSwatchId;
    PlayWave(kButtonClickWave);
    selectedSwatch = id;
    fillCode = id + colorBase - (kFirstSwatchId - 1);
    if (previous >= 0 && previous < kSwatchCount) Redraw(swatchButtons[previous].hWnd);
}

void OnStart(WindowHandle window) {
    printerSetting = EnsurePrinterFile("printer.dta");
    WindowSystem& ws = window_system();
    ws.enable_window(window, false);
    inputBlocked = 0;
    appState = StateStarting;
    ws.invalidate(window, nullptr, false);
}

LResult OnCommand(Window& window, WParam wparam, LParam lparam) {
    // Only the id counts: a button's double-click notification runs its
    // command like a click.
    const int32_t id = static_cast<int32_t>(low_word(wparam));
    if (id >= kFirstColorId && id <= kLastColorId) {
        SelectColor(id);
        return 0;
    }
    if (id >= kFirstSwatchId && id <= kLastSwatchId) {
        SelectSwatch(id);
        return 0;
    }
    const WindowHandle hwnd = window.handle();
    switch (id) {
        // In a classroom the two may be turned off: the button still goes
        // down and up, and nothing else happens.
        case ID_QUIT:
            return QuitAllowed() ? OnQuit(hwnd) : 0;
        case ID_PRINT:
            return PrintAllowed() ? OnPrint(hwnd) : 0;
        case ID_CLEAR:
            return OnClear(hwnd);
        case ID_SOLVE:
            return OnSolve(hwnd);
        case ID_INFO:
            return OnInfo(hwnd);
        case ID_UP:
            return PreviousPage(hwnd);
        case ID_DOWN:
            return NextPage(hwnd);
        case ID_START:
            OnStart(hwnd);
            return 0;
        default:
            return default_window_proc(window, WM_COMMAND, wparam, lparam);
    }
}

void DrainInput(WindowHandle window) {
    DrainKeyInput(window);
    WindowSystem& ws = window_system();
    Message msg;
    while (ws.peek_message(msg, window, WM_MOUSEFIRST, WM_MOUSELAST, PeekRemove::Remove)) {
    }
}

void DrainKeyInput(WindowHandle window) {
    WindowSystem& ws = window_system();
    Message msg;
    while (ws.peek_message(msg, window, WM_KEYFIRST, WM_KEYLAST, PeekRemove::Remove)) {
    }
}

LResult MainWindowProc(Window& window, uint32_t message, WParam wparam, LParam lparam) {
    WindowSystem& ws = window.system();
    const WindowHandle hwnd = window.handle();
    switch (message) {
        case WM_CREATE:
            OnCreate(hwnd);
            return 0;
        case WM_DESTROY:
            OnDestroy(hwnd);
            return 0;
        case WM_SETFOCUS:
            ws.set_cursor(currentCursor);
            return 0;
        case WM_KILLFOCUS:
            return 0;
        case WM_PAINT:
            OnPaint(hwnd);
            return 0;
        case WM_CLOSE:
            OnClose(hwnd);
            return 0;
        case WM_ENDSESSION:
            OnEndSession(hwnd);
            return 0;
        case WM_ACTIVATEAPP:
            Log("WM_ACTIVATEAPP HWnd %i", static_cast<int>(hwnd.value));
            music::GetMidiManager().ActivateApp(wparam != 0 ? 1 : 0, &window);
            return 0;
        case WM_SETCURSOR:
            ws.set_cursor(currentCursor);
            ws.set_focus(hwnd);
            return 0;
        case WM_DRAWITEM:
            return DrawButton(draw_item_from(lparam));
        case WM_KEYDOWN:
            if (IsSettingsChord(wparam, lparam)) return inputBlocked ? 0 : OnSettings(hwnd);
            if (wparam == VK_F11) return OnToggleFullScreen();
            return OnKeyDown(hwnd, static_cast<uint32_t>(wparam));
        case WM_CHAR:
            return inputBlocked ? 0 : OnChar(hwnd, static_cast<uint32_t>(wparam));
        case WM_COMMAND:
            return inputBlocked ? 0 : OnCommand(window, wparam, lparam);
        case WM_TIMER:
            return 0;
        case WM_MOUSEMOVE:
            if (inputBlocked) return 0;
            if (ws.focus() != hwnd) ws.set_focus(hwnd);
            return OnMouseMove(hwnd, lparam);
        case WM_LBUTTONDOWN:
            return inputBlocked ? 0 : OnLeftClick(hwnd, lparam);
        case UM_CREATE_PLAY_BUTTONS:
            CreatePlayButtons(hwnd);
            return 0;
        case UM_CREATE_START_BUTTON:
            CreateStartButton(hwnd);
            return 0;
        default:
            return default_window_proc(window, message, wparam, lparam);
    }
}

}  // namespace huepad
