// A seeded random soak of the whole program on the headless back end, on
// virtual time: thousands of clicks, drags and keys over every screen it
// has (the page, About, the solution's question and picture, the closing
// screen, the print dialog and message boxes), the program started again
// whenever it ends. Printing goes to a recording print service, so nothing
// is printed or written. Afterwards every screen was reached, every page file
// still loads, every run ended with 0, and nothing was written outside the
// working folder.
//
// The seed is printed; HUEPAD_SOAK_SEED and HUEPAD_SOAK_ACTIONS repeat or
// lengthen a run. A screen or key that joins the program joins the tables
// below with one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "util/diagnostics.h"
#include "app/startup.h"
#include "dialogs/dialog_template.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/audio/software_mixer.h"
#include "platform/headless/headless_session.h"
#include "resources/catalogue.h"
#include "tests/print/recording_print_service.h"
#include "ui/buttons.h"
#include "ui/ids.h"
#include "ui/ui_state.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

// Keys the soak presses (with and without shift).
constexpr uint32_t kSoakKeys[] = {
    VK_RETURN, VK_SPACE, VK_ESCAPE, VK_TAB, VK_BACK, VK_UP,     VK_DOWN, VK_LEFT, VK_RIGHT,
    VK_PRIOR,  VK_NEXT,  VK_HOME,   VK_END, VK_F1,   VK_DELETE, 'C',     'I',     'S',
    'Q',       'P',      'A',       'Z',    'X',     '0',       '9',
};

// What is on top of the screen after an action.
enum class Screen { Page, About, Question, Solution, Closing, PrintDialog, MessageBox };
const char* NameOf(Screen screen) {
    switch (screen) {
        case Screen::Page:
            return "the page";
        case Screen::About:
            return "About";
        case Screen::Question:
            return "the question";
        case Screen::Solution:
            return "the solution";
        case Screen::Closing:
            return "the closing screen";
        case Screen::PrintDialog:
            return "the print dialog";
        case Screen::MessageBox:
            return "a message box";
    }
    return "?";
}

// The dialog screens with their template's kind: their buttons are where the
// template puts them, from the screen's corner.
const std::map<Screen, int> kTemplateScreens = {
    {Screen::About, DialogAbout},
    {Screen::Question, DialogSolutionAsk},
    {Screen::Solution, DialogSolution},
    {Screen::Closing, DialogEnding},
};

std::vector<Rect> TemplateButtons(int kind) {
    const std::optional<DialogTemplate> built = BuildDialogTemplate(kind);
    if (!built) return {};
    const std::optional<DialogLayout> layout = ReadDialogTemplate(built->block.data(), built->size);
    if (!layout) return {};
    std::vector<Rect> out;
    for (const DialogItemLayout& item : layout->items)
        out.push_back(Rect::from_size(item.x, item.y, item.width, item.height));
    return out;
}

// The top-level window over the middle of the screen (every screen and box
// covers it) and what it is.
Window* TopWindow(WindowSystem& ws) {
    Window* w = ws.find(ws.window_at({kScreenWidth / 2, kScreenHeight / 2}));
    while (w && w->parent()) w = w->parent();
    return w;
}
Screen ScreenOf(Window* top) {
    if (!top || top->handle() == mainWindow) return Screen::Page;
    const Rect r = top->rect();
    if (top->title() == "Print") return Screen::PrintDialog;
    if (r.width() == 360 && r.height() == 360) return Screen::About;
    if (r.width() == 312 && r.height() == 290) return top->children().size() == 2 ? Screen::Question : Screen::Solution;
    if (r.width() == kScreenWidth && r.height() == kScreenHeight) return Screen::Closing;
    return Screen::MessageBox;
}

// The buttons the soak aims at on the page screens. Print is among them.
std::vector<const ButtonSlot*> SoakButtons() {
    std::vector<const ButtonSlot*> out;
    const std::span<const ButtonSlot> groups[] = {
        std::span<const ButtonSlot>(&startButton, 1),  // the intro screen
        controlButtons,                                // the page screen
        colorButtons,
        swatchButtons,
    };
    for (std::span<const ButtonSlot> group : groups)
        for (const ButtonSlot& slot : group) out.push_back(&slot);
    return out;
}

// What the program may leave in its working folder.
const std::set<std::string> kWorkingFolderNames = {"SaveK001", "HPDK.mid", "printer.dta", "log.txt"};

uint32_t EnvNumber(const char* name, uint32_t fallback) {
    const char* value = std::getenv(name);
    return value && *value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : fallback;
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/huepad-soak-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_work = m_root / "work";
        m_outside = m_root / "outside";
        fs::create_directories(m_work);
        fs::create_directories(m_outside);
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR), m_work, fs::copy_options::recursive);
        m_oldDir = fs::current_path();
        fs::current_path(m_work);
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
        // Where a program might write outside its folder: all of it here.
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
            const char* old = std::getenv(name);
            m_savedEnv.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            setenv(name, m_outside.c_str(), 1);
        }
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
        logEnabled = 1;
    }

    void TearDown() override {
        logEnabled = 0;
        if (m_session) m_session->finish();
        m_session.reset();
        for (const auto& [name, value] : m_savedEnv) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::current_path(m_oldDir);
        fs::remove_all(m_root);
    }

    // Each start meets a print system of its own: two printers, none (the
    // PDF-file entry), or ten (more than the dialog shows at once) whose
    // page or document fails now and then.
    void SetUpPrinting(uint32_t choice) {
        m_printing.dests.clear();
        m_printing.named.clear();
        m_printing.default_dest.reset();
        m_printing.fault = testing::PrintFault::None;
        m_printing.saved_file.clear();
        const int printers = choice % 3 == 0 ? 2 : choice % 3 == 1 ? 0 : 10;
        for (int i = 0; i < printers; ++i) {
            PrintSettings settings;
            settings.destination = "printer" + std::to_string(i);
            settings.readable_name = "Printer " + std::to_string(i);
            settings.media = {"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0};
            settings.dpi = 75;  // a small sheet keeps the soak quick
            m_printing.dests.push_back({settings.destination, settings.readable_name, i == 1});
            m_printing.named[settings.destination] = settings;
            if (i == 1) m_printing.default_dest = settings;
        }
        if (printers == 0) m_printing.saved_file = (m_outside / "Huepad page.pdf").string();  // named, never made
        if (printers == 10) {
            const testing::PrintFault faults[] = {testing::PrintFault::None, testing::PrintFault::EndPage,
                                                  testing::PrintFault::EndDoc};
            m_printing.fault = faults[(choice / 3) % 3];
        }
    }

    void Start() {
        SetUpPrinting(static_cast<uint32_t>(m_starts));
        m_session = std::make_unique<HeadlessSession>([this](std::unique_ptr<HeadlessBackend> backend) {
            ProgramOptions options;
            options.mixer = &m_mixer;
            options.print_service = &m_printing;
            return RunProgram(std::move(backend), options);
        });
        m_session->wait_idle();
        ++m_starts;
    }

    // The program ended by itself (Quit): it must have ended well.
    void CheckEndAndRestart(const std::string& where) {
        ASSERT_EQ(m_session->exit_code(), 0) << where;
        ASSERT_EQ(m_session->failure(), "") << where;
        m_session->finish();
        m_session.reset();
        Start();
    }

    fs::path m_root, m_work, m_outside, m_oldDir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
    audio::SoftwareMixer m_mixer{44100};
    testing::RecordingPrintService m_printing;
    std::unique_ptr<HeadlessSession> m_session;
    int m_starts = 0;
};

TEST_F(Soak, RandomClicksAndKeysOverEveryScreen) {
    const uint32_t seed = EnvNumber("HUEPAD_SOAK_SEED", 20261212);
    const uint32_t actions = EnvNumber("HUEPAD_SOAK_ACTIONS", 3000);
    std::printf("soak: seed %u, %u actions (HUEPAD_SOAK_SEED, HUEPAD_SOAK_ACTIONS)\n", seed, actions);
    std::mt19937 random(seed);
    const auto below = [&](uint32_t n) { return static_cast<int32_t>(random() % n); };
    const std::vector<const ButtonSlot*> buttons = SoakButtons();
    std::map<Screen, std::vector<Rect>> templateButtons;
    for (const auto& [screen, kind] : kTemplateScreens) {
        templateButtons[screen] = TemplateButtons(kind);
        ASSERT_FALSE(templateButtons[screen].empty()) << NameOf(screen);
    }
    std::map<Screen, int> reached;
    int documents = 0;  // handed to the print service whole

    // A save cut short by a kill left its temporary behind.
    const std::string leftover = std::string(colFileNames[0]) + ".tmp";
    std::FILE* made = std::fopen(leftover.c_str(), "w");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    Start();
    EXPECT_FALSE(fs::exists(leftover)) << "the leftover temporary is removed at start";

    const auto clickIn = [&](HeadlessBackend& input, const Rect& r) {
        input.click(r.left + below(static_cast<uint32_t>(r.width())), r.top + below(static_cast<uint32_t>(r.height())));
    };
    for (uint32_t i = 0; i < actions; ++i) {
        const std::string where = "seed " + std::to_string(seed) + " action " + std::to_string(i);
        HeadlessBackend& input = m_session->backend();
        Window* top = TopWindow(m_session->system());
        const Screen screen = ScreenOf(top);
        ++reached[screen];
        switch (below(10)) {
            case 0:
            case 1:
            case 2: {  // a button of the screen on top, as a child aims at it; now and then one of the page's
                if (screen != Screen::Page && below(4) != 0) {
                    std::vector<Rect> places;
                    const Rect corner = top->rect();
                    if (kTemplateScreens.count(screen)) {
                        for (Rect r : templateButtons[screen])
                            places.push_back(
                                Rect::from_size(corner.left + r.left, corner.top + r.top, r.width(), r.height()));
                    } else {  // the print dialog's entries and buttons, a box's buttons
                        for (const auto& child : top->children()) {
                            const Rect r = child->rect();
                            places.push_back(
                                Rect::from_size(corner.left + r.left, corner.top + r.top, r.width(), r.height()));
                        }
                    }
                    if (!places.empty()) {
                        clickIn(input, places[static_cast<size_t>(below(static_cast<uint32_t>(places.size())))]);
                        break;
                    }
                }
                const ButtonSlot& slot = *buttons[static_cast<size_t>(below(static_cast<uint32_t>(buttons.size())))];
                clickIn(input, Rect::from_size(slot.x, slot.y, slot.width, slot.height));
                break;
            }
            case 3:
            case 4:  // anywhere on the screen
                input.click(below(1024), below(768));
                break;
            case 5:  // a press here, a release there
                input.mouse_down(below(1024), below(768));
                input.mouse_move(below(1024), below(768));
                input.mouse_up(below(1024), below(768));
                break;
            case 6:
                input.mouse_move(below(1024), below(768));
                break;
            case 7:
            case 8: {
                const uint32_t vk = kSoakKeys[below(static_cast<uint32_t>(std::size(kSoakKeys)))];
                input.key(vk, below(2) == 0);
                break;
            }
            case 9:  // time passes (timers, the music)
                m_session->advance_ms(static_cast<uint32_t>(below(400)));
                break;
        }
        m_session->run_until_idle();
        if (m_session->ended()) {
            documents += static_cast<int>(std::count(m_printing.calls.begin(), m_printing.calls.end(), "end_doc"));
            m_printing.calls.clear();
            CheckEndAndRestart(where);
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(m_session->finish(), 0);
    EXPECT_EQ(m_session->failure(), "");
    m_session.reset();
    documents += static_cast<int>(std::count(m_printing.calls.begin(), m_printing.calls.end(), "end_doc"));
    std::printf("soak: %d starts, %d documents printed; actions on each screen:", m_starts, documents);
    for (const auto& [screen, count] : reached) std::printf(" %s %d,", NameOf(screen), count);
    std::printf("\n");
    EXPECT_GT(m_starts, 1) << "Quit was reached and the program started again";
    for (Screen screen :
         {Screen::About, Screen::Question, Screen::Solution, Screen::Closing, Screen::PrintDialog, Screen::MessageBox})
        EXPECT_GE(reached[screen], 1) << NameOf(screen) << " was never reached";
    EXPECT_GE(documents, 1) << "no page was printed";

    // Every page file still loads, whole.
    for (int page = 0; page < kPageCount; ++page) {
        LoadPages store;
        EXPECT_EQ(store.LoadCOL(colFileNames[page], topFileNames[page]), 1) << colFileNames[page];
        EXPECT_EQ(store.width(), kPageWidth) << colFileNames[page];
        EXPECT_EQ(store.height(), kPageHeight) << colFileNames[page];
        EXPECT_EQ(store.LoadSolveBMP(solveFileNames[page]), 1) << solveFileNames[page];
    }
    for (const auto& entry : fs::directory_iterator(kPageFolder))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // Nothing outside the working folder, nothing unexpected inside it.
    EXPECT_TRUE(fs::is_empty(m_outside)) << "written outside the working folder";
    for (const auto& entry : fs::directory_iterator(m_work))
        EXPECT_TRUE(kWorkingFolderNames.count(entry.path().filename().string())) << entry.path();
    for (const auto& entry : fs::directory_iterator(m_root))
        EXPECT_TRUE(entry.path() == m_work || entry.path() == m_outside) << entry.path();
}

}  // namespace
}  // namespace huepad
