/*
 * Checks the start geometry and the message handling of RunnerWindow and EngineWindow without real
 * windows. The fake window system and engine write their calls to a Log; a test creates a window,
 * usually clears the log, sends one message and compares what was added. RunnerWindow is tested on
 * its own first, then EngineWindow, which offers messages to the engine before falling back to the
 * window's own handling.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runner/core/engine_window.h"
#include "runner_fakes.h"

namespace zv::runner::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(StartRect, ScaledByTheMonitorsDpiAndCutToWholePixels) {
    struct Case {
        int dpi;
        Rect expected;
    } const cases[] = {
        {96, {10, 10, 1280, 720}},   {120, {12, 12, 1600, 900}}, {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}}, {110, {11, 11, 1466, 825}}, {72, {7, 7, 960, 540}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(startRect({10, 10}, {1280, 720}, c.dpi), c.expected);
        // The same numbers must also reach the window system when a window is really created, not
        // only come out of the function.
        Log log;
        FakeWindowSystem system(log);
        system.dpi = c.dpi;
        RunnerWindow window(system);
        ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
        EXPECT_EQ(system.lastOuter, c.expected);
    }
}

// The size is limited to the area first, then the window is moved. With the task bar, the bottom
// edge 10 + 720 = 730 passes 728 by 2, so the top moves from 10 to 8. On the right screen the
// width drops to 1024 and the left edge moves to 1920, while the top stays at 10. An empty area
// leaves the rectangle as it was.
TEST(FitInside, NeverLargerThanTheFreeAreaAndMovedOnlyAsFarAsNeeded) {
    struct Case {
        const char* name;
        Rect outer, area, expected;
    } const cases[] = {
        {"room enough", {10, 10, 1280, 720}, {0, 0, 1920, 1040}, {10, 10, 1280, 720}},
        {"a screen of the window's size", {10, 10, 1280, 720}, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
        {"a panel along the top", {10, 10, 1280, 720}, {0, 32, 1280, 688}, {0, 32, 1280, 688}},
        {"a task bar below", {10, 10, 1280, 720}, {0, 0, 1366, 728}, {10, 8, 1280, 720}},
        {"a smaller screen", {15, 15, 1920, 1080}, {0, 0, 1280, 984}, {0, 0, 1280, 984}},
        {"a screen on the right", {1930, 10, 1280, 720}, {1920, 0, 1024, 768}, {1920, 10, 1024, 720}},
        {"no area known", {10, 10, 1280, 720}, {0, 0, 0, 0}, {10, 10, 1280, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitInside(c.outer, c.area), c.expected);
    }
}

// Only 0 means dark; 2 counts as light just like 1. Without a value the title bar isn't touched,
// so nothing is logged.
TEST(TitleBar, FollowsTheSystemThemeAndStaysWithoutAValue) {
    struct Case {
        std::optional<std::uint32_t> value;
        Log expected;
    } const cases[] = {
        {0u, {"title dark"}}, {1u, {"title light"}}, {2u, {"title light"}}, {std::nullopt, {}}};
    for (const auto& c : cases) {
        Log log;
        FakeWindowSystem system(log);
        system.theme = c.value;
        RunnerWindow window(system);
        ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
        // Drops the entries made by the creation, so only the answer to the message is compared.
        log.clear();
        // Switching the system's theme while running turns the bar at the next colourisation message.
        window.messageHandler(window.handle(), WindowMessage::of(WindowEvent::ColorizationChanged));
        EXPECT_THAT(log, ElementsAreArray(c.expected));
    }
}

// The result is what the handler must return: 0 for messages the window deals with, and the fake's
// default answer of 77 for one it passes on.
struct MessageCase {
    const char* name;
    WindowEvent event;
    bool withChild;
    bool quitOnClose;
    std::intptr_t result;
    Log expected;
};

// Resizing and activation do nothing without a child, and a destroyed window posts a quit only
// when told to quit on close.
TEST(WindowMessages, EachMeaningHasItsAction) {
    const MessageCase cases[] = {
        {"destroyed, quitting", WindowEvent::Destroyed, true, true, 0, {"post quit 0"}},
        {"destroyed, staying", WindowEvent::Destroyed, true, false, 0, {}},
        {"dpi changed", WindowEvent::DpiChanged, true, false, 0, {"move window 30,40 1600x900"}},
        {"resized", WindowEvent::Resized, true, false, 0, {"move child 1264x681"}},
        {"resized, no child", WindowEvent::Resized, false, false, 0, {}},
        {"activated", WindowEvent::Activated, true, false, 0, {"focus child"}},
        {"activated, no child", WindowEvent::Activated, false, false, 0, {}},
        {"theme", WindowEvent::ColorizationChanged, true, false, 0, {"title dark"}},
        {"anything else", WindowEvent::Other, true, false, 77, {"default 15"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeWindowSystem system(log);
        system.theme = 0u;
        RunnerWindow window(system);
        ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
        // Any address will do as a child handle, since the fake never treats it as a real window.
        int child = 0;
        if (c.withChild) window.setChildContent(&child);
        window.setQuitOnClose(c.quitOnClose);
        log.clear();
        // Copied beforehand because handling the destroyed message sets the window's own handle to
        // null.
        const NativeWindow handle = window.handle();
        // All rows get the same message data: the code 15 appears again in "default 15", and the
        // suggested rectangle in the DPI row's move.
        EXPECT_EQ(window.messageHandler(handle, WindowMessage{c.event, 15, 0, 0, {30, 40, 1600, 900}}),
                  c.result);
        EXPECT_THAT(log, ElementsAreArray(c.expected));
        // A destroyed window is forgotten, never destroyed a second time.
        if (c.event == WindowEvent::Destroyed) {
            EXPECT_EQ(window.handle(), nullptr);
        }
    }
}

TEST(WindowClass, RegisteredOnceAndUnregisteredWithTheLastObject) {
    Log log;
    FakeWindowSystem system(log);
    {
        RunnerWindow first(system);
        // On the heap, so it can be destroyed while the first window still lives.
        auto second = std::make_unique<RunnerWindow>(system);
        ASSERT_TRUE(first.create("a", {10, 10}, {100, 100}));
        ASSERT_TRUE(second->create("b", {10, 10}, {100, 100}));
        // Creating again drops the window held before.
        ASSERT_TRUE(first.create("c", {10, 10}, {100, 100}));
        second.reset();
        EXPECT_EQ(std::count(log.begin(), log.end(), "register class"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "unregister class"), 0);
        // One is window "a", dropped when "c" is created; the other is "b", destroyed with its
        // object. Window "c" is still open at this point.
        EXPECT_EQ(std::count(log.begin(), log.end(), "destroy window"), 2);
    }
    // The class goes last, after the remaining window, because Windows can't unregister a class
    // that still has windows.
    EXPECT_EQ(log.back(), "unregister class");
}

TEST(EngineWindow, HiddenUntilTheFirstFrameAndPluginsInTheirFixedOrder) {
    Log log;
    FakeWindowSystem system(log);
    FakeEngine engine(log);
    // Handed over in another order, registered in the fixed one.
    EngineWindow window(system, engine, {},
                        loggingPlugins(log, {"UrlLauncherPlugin", "PrintingPlugin", "SecureStoragePlugin",
                                             "BluetoothThermalPrinterPlugin"}));
    ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
    Log plugins;
    // The registrar entries begin with another word, so only the registrations themselves are
    // kept.
    std::copy_if(log.begin(), log.end(), std::back_inserter(plugins),
                 [](const std::string& s) { return s.starts_with("plugin"); });
    EXPECT_THAT(plugins, ElementsAre("plugin SecureStoragePlugin", "plugin BluetoothThermalPrinterPlugin",
                                     "plugin PrintingPlugin", "plugin UrlLauncherPlugin"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "show"), 0);
    log.clear();
    // Plays the engine's first frame by calling the callback the window handed over during
    // creation.
    engine.last->nextFrame();
    EXPECT_THAT(log, ElementsAre("show"));
}

// An answer from the engine is returned as it is and the window does nothing more. Without one,
// the window acts itself: changed fonts are reloaded and the message still goes on to the default
// handling, hence 77.
TEST(EngineWindow, OffersEveryMessageToTheEngineFirst) {
    struct Case {
        const char* name;
        std::optional<std::intptr_t> engineAnswer;
        WindowEvent event;
        std::intptr_t result;
        Log expected;
    } const cases[] = {
        {"the engine handles it", 5, WindowEvent::Resized, 5, {"offer"}},
        {"the engine passes", std::nullopt, WindowEvent::Resized, 0, {"offer", "move child 1264x681"}},
        {"fonts changed",
         std::nullopt,
         WindowEvent::FontsChanged,
         77,
         {"offer", "reload fonts", "default 29"}},
        {"fonts changed, handled", 3, WindowEvent::FontsChanged, 3, {"offer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeWindowSystem system(log);
        FakeEngine engine(log);
        EngineWindow window(system, engine, {}, {});
        ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
        // Can be set only after the creation, which is what makes the controller.
        engine.last->handles = c.engineAnswer;
        log.clear();
        // The code 29 serves to recognise the message in "default 29".
        EXPECT_EQ(window.messageHandler(window.handle(), WindowMessage::of(c.event, 29)), c.result);
        EXPECT_THAT(log, ElementsAreArray(c.expected));
    }
}

TEST(EngineWindow, ClosingReleasesTheEngineOnceAndTheDestructorDoesNotAgain) {
    Log log;
    FakeWindowSystem system(log);
    FakeEngine engine(log);
    {
        EngineWindow window(system, engine, {}, {});
        ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
        window.setQuitOnClose(true);
        log.clear();
        window.messageHandler(window.handle(), WindowMessage::of(WindowEvent::Destroyed));
        EXPECT_EQ(window.viewController(), nullptr);
        // The engine is still offered the destroyed message before it is released, and the quit
        // comes after the release.
        EXPECT_THAT(log, ElementsAre("offer", "release controller", "post quit 0"));
        log.clear();
    }
    // With the controller and the window already gone, the destructor has only the class left to
    // remove.
    EXPECT_THAT(log, ElementsAre("unregister class"));
}

TEST(EngineWindow, ACreateFailureNeverAsksTheEngine) {
    Log log;
    FakeWindowSystem system(log);
    system.createFails = true;
    FakeEngine engine(log);
    EngineWindow window(system, engine, {}, {});
    EXPECT_FALSE(window.create("Zarvela", {10, 10}, {1280, 720}));
    // No controller was ever made, so a failed window leaves nothing of the engine to release.
    EXPECT_EQ(engine.last, nullptr);
    EXPECT_THAT(window.handle(), nullptr);
}

}  // namespace
}  // namespace zv::runner::testing
