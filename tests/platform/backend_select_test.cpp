// Which back end the program gets, chosen from the environment alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/sdl/sdl_backend.h"
#include "util/clock.h"

namespace huepad {
namespace {

TEST(BackendSelectTest, HeadlessWhenTheEnvironmentAsksForIt) {
    struct Case {
        const char* name;
        const char* backend;  // HUEPAD_BACKEND, nullptr: unset
        const char* driver;   // SDL_VIDEODRIVER, nullptr: unset
    };
    const Case cases[] = {
        {"our own switch", "headless", nullptr},
        {"SDL's dummy driver", nullptr, "dummy"},
        {"both", "headless", "dummy"},
    };
    for (const Case& c : cases) {
        if (c.backend)
            setenv("HUEPAD_BACKEND", c.backend, 1);
        else
            unsetenv("HUEPAD_BACKEND");
        if (c.driver)
            setenv("SDL_VIDEODRIVER", c.driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        std::string error;
        auto backend = create_backend_from_environment(error);
        ASSERT_NE(backend, nullptr) << c.name;
        EXPECT_NE(dynamic_cast<HeadlessBackend*>(backend.get()), nullptr) << c.name;
        EXPECT_EQ(error, "") << c.name << ": SDL was not even tried";
        // An unscripted run keeps real time: the program's clock is not swapped.
        EXPECT_EQ(dynamic_cast<SystemClock*>(&GetClock()) != nullptr, true) << c.name;
    }
    unsetenv("HUEPAD_BACKEND");
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace huepad
