// The Print command in the whole program on the headless back end, with a
// recording print service: the dialog (keys and mouse), the steps of the job
// and its log lines, the sheet it draws, every failure path, the PDF-file
// entry when there is no printer, a click made while printing, and a
// termination request while the dialog is up or the document is finished.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/audio/software_mixer.h"
#include "platform/headless/headless_session.h"
#include "platform/window/dialog.h"
#include "platform/window/termination.h"
#include "print/print_dialog.h"
#include "resources/catalogue.h"
#include "tests/common/program_workdir.h"
#include "tests/print/recording_print_service.h"
#include "ui/buttons.h"
#include "ui/ui_state.h"
#include "util/diagnostics.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using testing::PrintFault;
using testing::RecordingPrintService;

// Letter media whose last four fields, the margins, are all zero; at 300 dpi its landscape
// printable area is 3300 by 2550, the sheet size the first test asserts.
const PrintMedia kLetter{"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0};

// Settings the recording service hands back for one destination: letter media at 300 dpi in
// portrait. The jobs below still record create_device with "landscape", so the turn comes from the
// program and not from these settings.
PrintSettings Printer(const std::string& name, const std::string& readable) {
    PrintSettings s;
    s.destination = name;
    s.readable_name = readable;
    s.media = kLetter;
    s.dpi = 300;
    s.landscape = false;  // the printer's own default is portrait
    return s;
}

// Reads the whole file as bytes; a file that is missing or cannot be opened gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether `wanted` appear in `lines` in this order (other lines may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    // Index in lines where the search for the next wanted text starts. Each match moves it past
    // the matching line, so one line serves at most one entry: wanted {"a", "a"} needs two lines
    // containing "a".
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < lines.size() && lines[at].find(w) == std::string::npos) ++at;
        // Running off the end means this text does not come after the previous match, whether it
        // is absent entirely or appears only earlier.
        if (at == lines.size()) return ::testing::AssertionFailure() << "missing, or out of order: \"" << w << "\"";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

class PrintJobTest : public ::testing::Test {
protected:
    // Each test starts in its own work folder, with logging on and no termination request left
    // from an earlier test. The destinations list Kitchen first and Office second, and Office is
    // also the default the dialog starts on.
    void SetUp() override {
        m_workdir.Enter("huepad-print");
        logEnabled = 1;
        clear_termination_request();
        m_printers.default_dest = Printer("Office", "Office laser");
        m_printers.dests = {{"Kitchen", "Kitchen inkjet", false}, {"Office", "Office laser", true}};
        m_printers.named["Kitchen"] = Printer("Kitchen", "Kitchen inkjet");
        m_printers.named["Office"] = Printer("Office", "Office laser");
    }

    // The session is finished before it is dropped, so the program has ended before logging is
    // turned off and the work folder is left. Clearing the termination request again keeps one
    // raised by a test from reaching the next.
    void TearDown() override {
        if (m_session) m_session->finish();
        m_session.reset();
        logEnabled = 0;
        clear_termination_request();
        m_workdir.Leave();
    }

    // Runs the whole program on the headless back end with the given print service and this
    // fixture's mixer, waits until it is idle on its start screen, then presses Enter to reach the
    // first page. A failed ASSERT here returns from this helper only, and the caller goes on. The
    // log is deleted last, so LogLines sees only what the test does from here.
    void StartToFirstPage(PrintService* service) {
        m_session = std::make_unique<HeadlessSession>([this, service](std::unique_ptr<HeadlessBackend> backend) {
            ProgramOptions options;
            options.mixer = &m_mixer;
            options.print_service = service;
            // Message boxes are recorded by their text only, with the title and flags ignored;
            // tests count the entries in m_boxes to learn how many boxes came up.
            options.observe_message_box = [this](const std::string& text, const std::string&, unsigned) {
                m_boxes.push_back(text);
            };
            return RunProgram(std::move(backend), options);
        });
        m_session->wait_idle();
        Key(VK_RETURN);
        ASSERT_EQ(appState, StatePlaying);
        fs::remove(m_dir / "log.txt");
    }

    // Each input is followed by running until idle, so whatever the key or click starts, a whole
    // print job included, has finished before the next step.
    void Key(uint32_t vk) {
        m_session->backend().key(vk);
        m_session->run_until_idle();
    }
    void Click(int x, int y) {
        m_session->backend().click(x, y);
        m_session->run_until_idle();
    }
    // Log lines with the leading clock stamp cut off at the first ":  ", so expectations compare
    // only the text the program wrote.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(m_dir / "log.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(":  ") + 3));
        return lines;
    }
    // Copies the visible screen row by row, width pixels each, into one flat vector so that two
    // snapshots compare with ==.
    std::vector<uint32_t> Screen() {
        const SurfaceView s = m_session->system().screen();
        std::vector<uint32_t> copy;
        for (int y = 0; y < s.height; ++y) copy.insert(copy.end(), s.row(y), s.row(y) + s.width);
        return copy;
    }
    // The main window counts as usable when it is enabled, which the tests check after each dialog
    // and job.
    bool MainWindowUsable() { return m_session->system().is_enabled(mainWindow); }
    // A pixel of a blank region of the colour layer ({-1, -1} when none).
    static std::pair<int, int> BlankPixel() {
        // Scans every tenth pixel on rows 100 to 490 and columns 100 to 790 and returns the first
        // that holds 225, the value these tests treat as blank.
        const LoadPages& pages = GetLoadPages();
        for (int y = 100; y < 500; y += 10)
            for (int x = 100; x < 800; x += 10)
                if (pages.pixel(x, y) == 225) return {x, y};
        return {-1, -1};
    }

    test::ProgramWorkdir m_workdir;
    // Refers to the work folder's path. Members are built in declaration order, so this must stay
    // below m_workdir.
    const fs::path& m_dir = m_workdir.dir();
    audio::SoftwareMixer m_mixer{44100};
    // Holds one program run at a time; tests that loop finish and reset it before calling
    // StartToFirstPage again.
    std::unique_ptr<HeadlessSession> m_session;
    // Tests set this service's fault, hooks and destinations before a job and read its calls list
    // afterwards.
    RecordingPrintService m_printers;
    std::vector<std::string> m_boxes;
};

TEST_F(PrintJobTest, PAndEnterPrintTheFramedPageInLandscapeOnTheDefaultPrinter) {
    StartToFirstPage(&m_printers);
    const std::vector<uint32_t> screenBefore = Screen();
    const std::string pageFileBefore = ReadFile(m_dir / colFileNames[0]);
    // P opens the print dialog, and Enter accepts the entry it starts on, the default printer
    // Office.
    Key('P');
    Key(VK_RETURN);

    // The silent query, the dialog's list, then the default printer in landscape.
    EXPECT_EQ(m_printers.calls,
              (std::vector<std::string>{"default_settings", "destinations", "create_device Office landscape",
                                        "start_doc Huepad: Printing", "start_page", "stretch 412 413 2475 140 bits 24",
                                        "stretch 412 553 2475 1583 bits 8", "end_page", "end_doc"}));
    // The layout numbers match the letter landscape case of the layout test, where right and
    // bottom carry width and height: the strip is 140 high at 413, so the page starts at 413 + 140
    // = 553.
    EXPECT_TRUE(
        InOrder(LogLines(),
                {"Pinter: m_printDlg.hDC 7", "CPrinter::BitmapSizing BEGIN", "GetDeviceCaps : xPage 3300  yPage 2550",
                 "rcBMP.left 412  top 413  right 2475  bottom 1724", "rcDrawTop.left 412 top 413 right 2475 bottom 140",
                 "after StretchDIBits nError 48  GDI_ERROR -1", "LoadPages::PrintPicDib : CONVERT GREY TO WHITE",
                 "after StretchDIBits nError 546 (lines)  GDI_ERROR -1"}));
    // The search is case-sensitive, so the GDI_ERROR text in the StretchDIBits lines does not trip
    // it; only a lowercase "error" does.
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find("error"), std::string::npos) << line;

    // The sheet: the strip above, blank printed white, the black frame left,
    // right and below; nothing outside the picture.
    const SheetCanvas& sheet = m_printers.sheet;
    // The sheet is the printable area of kLetter at 300 dpi, turned to landscape.
    ASSERT_EQ(sheet.width(), 3300);
    ASSERT_EQ(sheet.height(), 2550);
    const LoadPages& pages = GetLoadPages();
    // Maps a sheet point back through the page rectangle, x from 412 across 2475 and y from 553
    // across 1583, to the colour-layer pixel printed there; for example sheet (1649, 553) gives
    // (1237 × 856 / 2475 − 6, 0) = (421, 0).
    auto pageIndexAt = [&](int x, int y) {  // which colour-layer pixel lands on the sheet at (x, y)
        const int px = (x - 412) * 856 / 2475 - 6, py = (y - 553) * 546 / 1583;
        return pages.pixel(px, py);
    };
    // The picture spans x 412 to 2886, since 412 + 2475 = 2887 is the first column past it, and y
    // 413 to 2135, since 553 + 1583 = 2136. The frame is the outermost printed column or row on
    // the left, right and bottom.
    EXPECT_EQ(sheet.pixel(411, 1000), 0xFFFFFFu) << "left of the picture";
    EXPECT_EQ(sheet.pixel(412, 1000), 0x000000u) << "left frame";
    EXPECT_EQ(sheet.pixel(2886, 1000), 0x000000u) << "right frame";
    EXPECT_EQ(sheet.pixel(2887, 1000), 0xFFFFFFu) << "right of the picture";
    EXPECT_EQ(sheet.pixel(1600, 2135), 0x000000u) << "bottom frame";
    EXPECT_EQ(sheet.pixel(1600, 2136), 0xFFFFFFu) << "below the picture";
    EXPECT_EQ(sheet.pixel(1600, 412), 0xFFFFFFu) << "above the strip";
    int blank = 0;
    // Samples every 41st column and 37th row inside the page area and checks only the blank ones.
    // Requiring more than 100 of them keeps the white check from passing with no samples at all.
    for (int y = 600; y < 2100; y += 37)
        for (int x = 450; x < 2850; x += 41) {
            if (pageIndexAt(x, y) != 225) continue;
            ++blank;
            ASSERT_EQ(sheet.pixel(x, y), 0xFFFFFFu) << "blank at " << x << "," << y;
        }
    EXPECT_GT(blank, 100);
    // The strip is the top layer, scaled.
    const PrintRect drawn = sheet.drawn();
    // drawn() is the bounding box of everything stretched, with exclusive right and bottom: strip
    // and page together cover 412 to 2887 across and 413 to 2136 down.
    EXPECT_EQ(drawn, (PrintRect{412, 413, 2887, 2136}));

    EXPECT_TRUE(MainWindowUsable());
    // Printing leaves the screen, the saved page file and the message boxes as they were.
    EXPECT_EQ(Screen(), screenBefore);
    EXPECT_EQ(ReadFile(m_dir / colFileNames[0]), pageFileBefore);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PrintJobTest, ArrowOverTheDialogAndTheCrayonAgainOverThePageAfter) {
    StartToFirstPage(&m_printers);
    HeadlessBackend& backend = m_session->backend();
    backend.mouse_move(150, 600);  // over the page, beside the dialog
    m_session->run_until_idle();
    ASSERT_EQ(backend.shown_cursor(), editCursor);
    Key('P');
    // One open modal dialog means the print dialog is showing.
    ASSERT_EQ(modal_dialog_depth(), 1) << "the dialog is up";
    // The arrow appears when the dialog opens, with no mouse move needed to bring it.
    EXPECT_EQ(backend.shown_cursor(), arrowCursor) << "the mouse has not moved";
    backend.mouse_move(512, 384);
    m_session->run_until_idle();
    EXPECT_EQ(backend.shown_cursor(), arrowCursor) << "over the dialog";
    backend.mouse_move(150, 600);
    m_session->run_until_idle();
    // Beneath the modal dialog the page does not take the cursor back.
    EXPECT_EQ(backend.shown_cursor(), arrowCursor) << "over the page beneath it";
    Key(VK_ESCAPE);
    ASSERT_EQ(modal_dialog_depth(), 0);
    // Closing the dialog restores the page's cursor although the mouse did not move.
    EXPECT_EQ(backend.shown_cursor(), editCursor) << "the dialog gone, the mouse still over the page";
}

TEST_F(PrintJobTest, CancellingTheDialogPrintsNothingAndLeavesTheWindowUsable) {
    struct Way {
        const char* name;
        bool escape;
    };
    // Each way runs in a fresh session, so the second way starts from the same state as the first.
    for (const Way way : {Way{"Escape", true}, Way{"Cancel button", false}}) {
        SCOPED_TRACE(way.name);
        StartToFirstPage(&m_printers);
        // Over the page, where the Cancel button will be too.
        m_session->backend().mouse_move(500, 400);
        m_session->run_until_idle();
        const Cursor cursorBefore = m_session->backend().shown_cursor();
        Key('P');
        if (way.escape) {
            Key(VK_ESCAPE);
        } else {
            // The Cancel button: right of Print, at the dialog's bottom right.
            Window* dialog = nullptr;
            // Walks from the window under the screen centre up through its parents; the last one
            // found, which has no parent, is the dialog.
            for (Point p : {Point{512, 384}}) {
                WindowHandle h = m_session->system().window_at(p);
                while (Window* w = m_session->system().find(h)) {
                    dialog = w;
                    if (!w->parent()) break;
                    h = w->parent()->handle();
                }
            }
            ASSERT_NE(dialog, nullptr);
            // IDCANCEL is the Cancel button's child id, and the click goes to its centre.
            const WindowHandle cancel = m_session->system().child_by_id(dialog->handle(), IDCANCEL);
            const Rect r = m_session->system().find(cancel)->screen_rect();
            Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        // Cancelling must never reach create_device.
        EXPECT_EQ(std::count_if(m_printers.calls.begin(), m_printers.calls.end(),
                                [](const std::string& c) { return c.rfind("create_device", 0) == 0; }),
                  0);
        // Cancelling is logged like a device that cannot be had, with the same two lines as the
        // no-device failure case.
        EXPECT_TRUE(InOrder(LogLines(), {"CPrinter::CPrinter: Unable to get a printer DC",
                                         "CPrinter::CPrinter error trying to print"}));
        EXPECT_TRUE(MainWindowUsable());
        // The cursor goes back to what the page showed before P.
        EXPECT_EQ(m_session->backend().shown_cursor(), cursorBefore);
        EXPECT_TRUE(m_boxes.empty());
        // The session is ended and the recorded calls are cleared before the next way. The loop
        // below steps the shared page counter until it reads 0 again, so the next StartToFirstPage
        // opens the same first page.
        m_session->finish();
        m_session.reset();
        m_printers.calls.clear();
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
    }
}

TEST_F(PrintJobTest, ArrowKeysAndTheMouseChooseAnotherPrinterStillInLandscape) {
    StartToFirstPage(&m_printers);
    Key('P');
    Key(VK_UP);  // from the default (second) to the first entry
    Key(VK_RETURN);
    // Choosing Kitchen makes the program ask for that printer's settings by name. The device is
    // still created in landscape, although Printer gives portrait.
    EXPECT_TRUE(InOrder(m_printers.calls, {"settings_for Kitchen", "create_device Kitchen landscape", "end_doc"}));

    m_printers.calls.clear();
    Key('P');
    // The first entry of the list, clicked, then the dialog's Print button.
    WindowHandle entry, print;
    // Climbs from the window under the centre to the parentless dialog. The loop also ends when
    // find returns null, and then entry and print stay unset.
    for (WindowHandle h = m_session->system().window_at({512, 384}); Window* w = m_session->system().find(h);) {
        if (!w->parent()) {
            entry = m_session->system().child_by_id(h, kPrintDialogFirstEntry);
            print = m_session->system().child_by_id(h, IDOK);
            break;
        }
        h = w->parent()->handle();
    }
    ASSERT_TRUE(entry && print);
    const Rect e = m_session->system().find(entry)->screen_rect();
    const Rect p = m_session->system().find(print)->screen_rect();
    // Clicks 10 pixels inside the first entry's top-left corner, then the centre of Print.
    Click(e.left + 10, e.top + 10);
    Click((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    EXPECT_TRUE(InOrder(m_printers.calls, {"settings_for Kitchen", "create_device Kitchen landscape", "end_doc"}));
    EXPECT_TRUE(MainWindowUsable());

    // More printers than rows: the list scrolls with the arrow keys; End and
    // Home go to the last and the first.
    m_printers.dests.clear();
    // There are eleven destinations, none of them Office, while the default stays Office. The
    // choice then starts on P0, as nine Downs ending on P9 show.
    for (int i = 0; i < 11; ++i) {
        const std::string name = "P" + std::to_string(i);
        m_printers.dests.push_back({name, "Printer " + std::to_string(i), false});
        m_printers.named[name] = Printer(name, "Printer " + std::to_string(i));
    }
    struct Case {
        std::vector<uint32_t> keys;
        const char* chosen;
    };
    // Traces: End goes to P10. In the last case, End goes to P10, Down stays there, Home goes to
    // P0, Up stays on P0, and Right moves down one entry like Down, to P1.
    const Case cases[] = {{{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, "P9"},
                          {{VK_END}, "P10"},
                          {{VK_END, VK_DOWN, VK_HOME, VK_UP, VK_RIGHT}, "P1"}};
    for (const Case& c : cases) {
        m_printers.calls.clear();
        Key('P');
        for (uint32_t k : c.keys) Key(k);
        Key(VK_RETURN);
        // Only the settings request and the end of the document are checked, and the full call
        // list is printed on failure.
        EXPECT_TRUE(InOrder(m_printers.calls, {std::string("settings_for ") + c.chosen, "end_doc"}))
            << c.chosen << ": " << ::testing::PrintToString(m_printers.calls);
    }
}

// Tab moves the focus through the entries and onto Print and Cancel; the
// arrow keys still move the choice wherever the focus is.
TEST_F(PrintJobTest, ArrowKeysMoveTheChoiceWhereverTabPutTheFocus) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;  // after P; then Enter
        const char* printed;         // nullptr: cancelled
    };
    // Items in Tab order: the two entries, Print, Cancel.
    const Case cases[] = {
        {"focus on an entry", {VK_TAB, VK_UP}, "Kitchen"},
        {"focus on Print", {VK_TAB, VK_TAB, VK_TAB, VK_UP}, "Kitchen"},
        {"focus on Print, there and back", {VK_TAB, VK_TAB, VK_TAB, VK_HOME, VK_END}, "Office"},
        {"focus on Cancel, then round to an entry", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_LEFT, VK_TAB}, "Kitchen"},
        {"focus on Cancel: Enter cancels", {VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_UP}, nullptr},
    };
    // One session serves every case, since each job or cancel leaves the window usable. Three Tabs
    // reach Print and four reach Cancel. Enter acts on the focused item, so with Cancel focused it
    // cancels even after Up has moved the choice, and a Tab past Cancel brings focus back to an
    // entry, where Enter prints.
    StartToFirstPage(&m_printers);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_printers.calls.clear();
        Key('P');
        for (uint32_t k : c.keys) Key(k);
        Key(VK_RETURN);
        std::vector<std::string> made;
        // Only create_device calls are kept, so a cancel shows as an empty list and a print as
        // exactly one device in landscape.
        for (const std::string& call : m_printers.calls)
            if (call.rfind("create_device", 0) == 0) made.push_back(call);
        if (c.printed) {
            EXPECT_EQ(made, std::vector<std::string>{std::string("create_device ") + c.printed + " landscape"});
        } else {
            EXPECT_TRUE(made.empty()) << ::testing::PrintToString(made);
        }
        EXPECT_TRUE(MainWindowUsable());
    }
}

// Each failure of the job: its log lines in order, what the device was
// asked, that the window is usable again and the page unchanged.
TEST_F(PrintJobTest, EveryFailureEndsOnItsLoggedPathWithTheWindowUsable) {
    struct Case {
        const char* name;
        PrintFault fault;
        std::vector<std::string> log;
        bool abandoned;  // abort_doc called, the job failed and the parent told
    };
    // In the abandoned cases the job is given up after the failing step, abort_doc is called and
    // one message box reports it. The two drawing faults are logged, but the job ends normally.
    const Case cases[] = {
        {"no device",
         PrintFault::CreateDevice,
         {"CPrinter::CPrinter: Unable to get a printer DC", "CPrinter::CPrinter error trying to print"},
         false},
        {"start document",
         PrintFault::StartDoc,
         {"Printer error: StartDoc failed", "LogLastError: 13", "Printer error: EndPage failed",
          "Printer error: document given up", "CPrinter::CPrinter error trying to print"},
         true},
        {"start page",
         PrintFault::StartPage,
         {"CPrinter::CPrinter: StartPage failed", "LogLastError: 28", "Printer error: EndPage failed",
          "Printer error: document given up", "CPrinter::CPrinter error trying to print"},
         true},
        {"end page",
         PrintFault::EndPage,
         {"after StretchDIBits nError 546 (lines)", "LogLastError: 5", "Printer error: EndPage failed",
          "Printer error: document given up", "CPrinter::CPrinter error trying to print"},
         true},
        {"end document",
         PrintFault::EndDoc,
         {"after StretchDIBits nError 546 (lines)", "LogLastError: 104", "Printer error: EndDoc failed",
          "Printer error: document given up", "CPrinter::CPrinter error trying to print"},
         true},
        {"drawing fails",
         PrintFault::Stretch,
         {"after StretchDIBits nError -1  GDI_ERROR -1", "after StretchDIBits nError -1 (lines)  GDI_ERROR -1"},
         false},
        {"drawing throws",
         PrintFault::StretchThrows,
         {"LoadPages::PrintPicDib ERROR3: StretchDIBits 0  GDI_ERROR -1",
          "LoadPages::PrintPicDib ERROR3: StretchDIBits 0  GDI_ERROR -1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is set before the program starts, so the service fails at that one step of the
        // job.
        m_printers.fault = c.fault;
        m_printers.calls.clear();
        m_boxes.clear();
        StartToFirstPage(&m_printers);
        const std::vector<uint32_t> screenBefore = Screen();
        Key('P');
        Key(VK_RETURN);
        if (!m_boxes.empty()) Key(VK_RETURN);  // the parent reads the message and closes it with Enter
        const std::vector<std::string> log = LogLines();
        EXPECT_TRUE(InOrder(log, c.log)) << ::testing::PrintToString(log);
        // The document counts as given up when abort_doc appears anywhere among the recorded
        // calls.
        const bool aborted =
            std::find(m_printers.calls.begin(), m_printers.calls.end(), "abort_doc") != m_printers.calls.end();
        EXPECT_EQ(aborted, c.abandoned);
        EXPECT_EQ(m_boxes.size(), c.abandoned ? 1u : 0u);
        // The no-device case is left out here: it logs the error line without abandoning a
        // document, while the drawing faults must not log that line at all.
        if (!c.abandoned && c.fault != PrintFault::CreateDevice) {
            EXPECT_EQ(std::count(log.begin(), log.end(), "CPrinter::CPrinter error trying to print"), 0)
                << "a drawing failure still ends the job normally";
        }
        EXPECT_TRUE(MainWindowUsable());
        // Neither a failed job nor its message box changes what is on screen.
        EXPECT_EQ(Screen(), screenBefore);
        // Ending the session and resetting the page counter, as in the cancel test, lets the next
        // case start on the same page.
        m_session->finish();
        m_session.reset();
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
    }
}

TEST_F(PrintJobTest, WithoutAnyPrinterTheOneEntrySavesAPdfFileAndSaysWhere) {
    // HOME points at an empty folder and XDG_CONFIG_HOME is unset, so no user-dirs.dirs is found
    // and the pictures folder falls back to home, as the pdf_file_settings call below expects.
    const fs::path home = m_dir / "home";
    fs::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // With no default and no destinations, the dialog's single entry is the PDF file, which Enter
    // chooses.
    m_printers.default_dest.reset();
    m_printers.dests.clear();
    // The service reports this path as the file it wrote, and the message box must name it.
    m_printers.saved_file = (home / "Huepad page.pdf").string();
    StartToFirstPage(&m_printers);
    Key('P');
    Key(VK_RETURN);
    EXPECT_TRUE(InOrder(m_printers.calls, {"default_settings", "destinations", "pdf_file_settings " + home.string(),
                                           "create_device PDF file landscape", "end_doc"}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(m_printers.saved_file), std::string::npos) << m_boxes[0];
    // Enter closes the box that says where the file went.
    Key(VK_RETURN);
    EXPECT_TRUE(MainWindowUsable());
    // HOME is put back only when it had a value before.
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(PrintJobTest, TheWaitCursorShowsWhilePrintingAndAClickMadeMeanwhileIsDropped) {
    StartToFirstPage(&m_printers);
    const LoadPages& pages = GetLoadPages();
    // A blank region of the page: a click there would fill it.
    const auto [cx, cy] = BlankPixel();
    ASSERT_GE(cx, 0);
    // Copies the whole colour layer, width × height bytes, for comparison after the job.
    const std::vector<uint8_t> before(pages.colour_pixels(), pages.colour_pixels() + pages.width() * pages.height());
    m_session->backend().clock().set_step_per_read(1);  // a fill, if one ran, paces itself on the clock
    Cursor shownWhilePrinting;
    // At start_page, in the middle of the job, the hook records the cursor on show. It then queues
    // a click on the same window point that the end of the test clicks to fill the blank region.
    m_printers.on_call = [&](const std::string& call) {
        if (call != "start_page") return;
        shownWhilePrinting = m_session->backend().shown_cursor();
        m_session->backend().click(cx + 90, cy + 138);
    };
    Key('P');
    Key(VK_RETURN);
    // The hook is removed, so the final Click runs without it.
    m_printers.on_call = nullptr;
    // Runs whatever the job left queued, including the click made during it.
    m_session->run_until_idle();
    const std::vector<uint8_t> after(pages.colour_pixels(), pages.colour_pixels() + pages.width() * pages.height());
    // An unchanged layer shows that the click was dropped, not filled late.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(MainWindowUsable());
    // The wait cursor showed while printing; the mouse move posted at the end
    // set the page's cursor again.
    ASSERT_TRUE(shownWhilePrinting.is_system());
    EXPECT_EQ(shownWhilePrinting.system_kind(), SystemCursor::Wait);
    const Cursor after_job = m_session->backend().shown_cursor();
    EXPECT_FALSE(after_job.is_system() && after_job.system_kind() == SystemCursor::Wait);
    // The window is usable: the same click now fills.
    Click(cx + 90, cy + 138);
    EXPECT_NE(pages.pixel(cx, cy), 225);
}

// A termination signal (logout, shutdown, kill) while printing: the program
// ends with 0 at once, the page coloured before printing is saved and loads,
// no message box is left waiting, and a document not yet handed over is
// given up rather than left half-submitted.
TEST_F(PrintJobTest, TerminationWhilePrintingEndsWithThePageSavedAndTheDocumentGivenUp) {
    enum class When { Dialog, EndPage, EndDoc };
    struct Case {
        const char* name;
        When when;
        std::vector<std::string> calls;  // in order, after the dialog's queries
    };
    const Case cases[] = {
        {"the print dialog is up", When::Dialog, {}},
        {"the page is ended on the helper thread",
         When::EndPage,
         {"create_device Office landscape", "end_page", "abort_doc"}},
        {"the document is handed over on the helper thread",
         When::EndDoc,
         {"create_device Office landscape", "end_page", "end_doc", "end_doc cancelled", "abort_doc"}},
    };
    // Size of the first page's file once saved: 14 + 1064 + 844 × 540 = 456,838 bytes.
    const uintmax_t savedSize = 14u + 1064u + 844u * 540u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores SaveK001 from the pristine copy, overwriting the page saved by the
        // previous case, and keeps only six pages.
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR) / "SaveK001", m_dir / "SaveK001",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        test::KeepOnlyTheSixPages(m_dir / "SaveK001");
        m_printers.calls.clear();
        m_printers.cancel_waits = 0;
        m_boxes.clear();
        StartToFirstPage(&m_printers);
        // The pristine file has a different size, so reaching savedSize at the end shows that this
        // run wrote the page.
        ASSERT_NE(fs::file_size(m_dir / colFileNames[0]), savedSize) << "the pristine page is stored otherwise";
        // Colour a blank region first: that is what must not be lost.
        const LoadPages& pages = GetLoadPages();
        const auto [cx, cy] = BlankPixel();
        ASSERT_GE(cx, 0);
        // A click on the blank region colours it. This change is what the page saved on
        // termination must still hold.
        Click(cx + 90, cy + 138);
        ASSERT_NE(pages.pixel(cx, cy), 225);

        const When when = c.when;
        // In the EndDoc case, end_doc waits until it is told to stop, so termination comes while
        // the document is being handed over; cancel_waits counts those stops.
        m_printers.end_doc_waits = when == When::EndDoc;
        // Runs on the helper thread and raises the termination request at the chosen call.
        m_printers.on_helper_call = [when](const std::string& call) {
            if ((when == When::EndPage && call == "end_page") || (when == When::EndDoc && call == "end_doc"))
                request_termination();
        };
        Key('P');
        // With the dialog up there is no job yet, so the test raises the request itself and the
        // program must end while the dialog is still open.
        if (when == When::Dialog) {
            ASSERT_FALSE(m_session->ended());
            request_termination();
            m_session->run_until_idle();
        } else {
            // Enter starts the job, and the hook raises the request from the helper thread.
            Key(VK_RETURN);
        }
        m_printers.on_helper_call = nullptr;
        m_printers.end_doc_waits = false;

        // The program has ended by itself, with exit code 0 and no recorded failure.
        EXPECT_TRUE(m_session->ended());
        EXPECT_EQ(m_session->finish(), 0);
        EXPECT_EQ(m_session->failure(), "");
        m_session.reset();
        EXPECT_TRUE(m_boxes.empty()) << ::testing::PrintToString(m_boxes);
        std::vector<std::string> calls;
        for (const std::string& call : m_printers.calls)
            if (call != "default_settings" && call != "destinations" && call.rfind("st", 0) != 0) calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        if (when == When::EndDoc) {
            EXPECT_GT(m_printers.cancel_waits, 0) << "the hand-over was told to stop waiting";
        }
        // The Dialog case has no job, so it writes none of the job's log lines.
        if (when != When::Dialog) {
            EXPECT_TRUE(InOrder(LogLines(), {"Printer: the program is ending: document given up",
                                             "CPrinter::CPrinter error trying to print"}));
        }
        EXPECT_EQ(fs::file_size(m_dir / colFileNames[0]), savedSize) << "the page was saved";
        LoadPages reread;
        // Reads the saved page back into a separate LoadPages, expecting the answer 1.
        ASSERT_EQ(reread.LoadCOL(colFileNames[0], topFileNames[0]), 1);
        EXPECT_NE(reread.pixel(cx, cy), 225) << "the colouring is in the saved page";
        // Clears the request and resets the page counter so that the next case starts a normal run
        // on the first page.
        clear_termination_request();
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
    }
}

}  // namespace
}  // namespace huepad
