#pragma once
// The whole program on the headless back end, as the program tests drive it:
// a fresh working folder with the pristine pages, the program started on a
// HeadlessSession with a mixer of the test's own, every message box it shows
// recorded, and the helpers that click, type and compare the screen with
// pictures. Header-only; for the tests in this folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "pages/page_counter.h"
#include "platform/audio/software_mixer.h"
#include "platform/headless/headless_session.h"
#include "resources/catalogue.h"
#include "tests/common/program_workdir.h"
#include "tests/program/expected_screen.h"
#include "ui/buttons.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"

namespace huepad::testing {

namespace fs = std::filesystem;

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_workdir.Enter("huepad-program");
        timerInterval = 50;
    }

    void TearDown() override {
        if (m_session) m_session->finish();
        m_session.reset();
        m_workdir.Leave();
        timerInterval = 50;
    }

    void Start() {
        m_session = std::make_unique<HeadlessSession>([this](std::unique_ptr<HeadlessBackend> backend) {
            backend->set_wake_support(m_wake_support);
            backend->set_frame_interval(m_frame_interval_ms);
            ProgramOptions options;
            options.mixer = &m_mixer;
            options.observe_message_box = [this](const std::string& text, const std::string& caption, unsigned flags) {
                m_boxes.push_back({text, caption, flags});
            };
            return RunProgram(std::move(backend), options);
        });
        m_session->wait_idle();
    }

    HeadlessSession& session() { return *m_session; }
    HeadlessBackend& backend() { return m_session->backend(); }
    WindowSystem& screen() { return m_session->system(); }

    void Key(uint32_t vk) {
        backend().key(vk);
        session().run_until_idle();
    }
    void Click(int x, int y) {
        backend().click(x, y);
        session().run_until_idle();
    }
    void ClickButton(const ButtonSlot& slot) { Click(slot.x + slot.width / 2, slot.y + slot.height / 2); }
    // The closing screen's Quit button (450, 696, 124 x 52).
    void ClickClosingScreenQuit() { Click(450 + 62, 696 + 26); }
    void StartToFirstPage() {
        Start();
        Key(VK_RETURN);
        ASSERT_EQ(appState, StatePlaying);
    }

    // Compares w x h pixels of the screen at (x, y) with `picture` from (sx, sy),
    // skipping the pixels for which `skip` says so.
    template <typename Skip>
    Difference Compare(int x, int y, const Bitmap& picture, int sx, int sy, int w, int h, Skip skip) {
        Difference d;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                if (skip(x + i, y + j)) continue;
                const uint32_t shown = screen().screen_pixel(x + i, y + j);
                const uint32_t expected = picture.pixel(sx + i, sy + j);
                if (shown == expected) continue;
                if (d.count++ == 0) d = {1, x + i, y + j, shown, expected};
            }
        return d;
    }
    Difference Compare(int x, int y, const Bitmap& picture, int sx, int sy, int w, int h) {
        return Compare(x, y, picture, sx, sy, w, h, [](int, int) { return false; });
    }
    Difference CompareButton(const ButtonSlot& slot, const Bitmap& face, int sx, int sy) {
        return Compare(slot.x, slot.y, face, sx, sy, slot.width, slot.height);
    }

    // The selected look of the color and swatch faces: lower half and right half.
    void ExpectSelectionShown(int32_t color, int32_t swatch) {
        for (const ButtonSlot& slot : colorButtons) {
            const Bitmap face = LoadBitmapResource(91 + (slot.id - 2000));
            const int sy = slot.id == color ? slot.height : 0;
            EXPECT_EQ(Describe(CompareButton(slot, face, 0, sy)), "same") << "color button " << slot.id;
        }
        const int base = 28 * (color - 2000);
        for (const ButtonSlot& slot : swatchButtons) {
            const Bitmap face = LoadBitmapResource(101 + base + (slot.id - 2008));
            const int sx = slot.id == swatch ? slot.width : 0;
            EXPECT_EQ(Describe(CompareButton(slot, face, sx, 0)), "same") << "swatch button " << slot.id;
        }
    }

    test::ProgramWorkdir m_workdir;
    const fs::path& m_dir = m_workdir.dir();
    audio::SoftwareMixer m_mixer{44100};
    std::vector<ShownBox> m_boxes;
    std::unique_ptr<HeadlessSession> m_session;
    // The back end raises the layer's wake flag, as the SDL one does.
    bool m_wake_support = false;
    uint32_t m_frame_interval_ms = 0;  // the headless display's refresh (0: every frame)
};

inline bool InRect(int x, int y, const ButtonSlot& s) {
    return x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height;
}

}  // namespace huepad::testing
