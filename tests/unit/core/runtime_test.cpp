// The runtime's timer unit and exit routines, on a small program of two units; the file layer's
// paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures.h"

#include "platform_virtual/virtual_desktop.h"
#include "runtime/runtime.h"
#include "runtime/units.h"

namespace {

using platform::virt::ProcessExit;
using platform::virt::VirtualDesktop;

std::vector<std::int64_t> g_ticks;
std::vector<std::string> g_exits;
VirtualDesktop* g_desktop = nullptr;

std::vector<std::int64_t> g_presses;

void on_tick() { g_ticks.push_back(g_desktop->now()); }
void on_press(int, int, int) { g_presses.push_back(g_desktop->now()); }
bool g_time_passes_in_exit = false;

void first_exit() {
    g_exits.push_back("first");
    // The process has not ended yet: a timer that comes due now must raise nothing.
    if (g_time_passes_in_exit) g_desktop->advance(100);
}
void second_exit() { g_exits.push_back("second"); }

int entry() {
    rt::load_program_records();
    rt::register_exit_routine(first_exit);
    rt::register_exit_routine(second_exit);
    rt::register_exit_routine(first_exit);  // already listed: changes nothing
    rt::load_form("f");
    rt::run_message_loop();
    return 0;
}

const rt::ProgramRecords& records() {
    static const rt::ProgramRecords r{
        "form f\n"
        "unit 窗口 f 0 0 100 100 shown\n"
        "unit 时钟 t 0 0 1 1 hidden\n"
        "  on 周期事件 on_tick\n"
        "unit 动画框 b 0 0 100 100 shown\n"
        "  on 右键按下 on_press\n",
        {{"on_tick", rt::PlainHandler{on_tick}}, {"on_press", rt::MouseHandler{on_press}}},
        {},
        {},
    };
    return r;
}

int run(VirtualDesktop& d) {
    g_ticks.clear();
    g_presses.clear();
    g_exits.clear();
    g_desktop = &d;
    int code = 99;
    try {
        rt::run_program(d, records(), entry);
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    rt::reset_runtime();
    return code;
}

rt::Timer& timer() { return rt::unit<rt::Timer>("t"); }

// A right click in the middle of the box unit, on the screen.
void right_click_on_box(VirtualDesktop& d) {
    const platform::Rect& r = d.window(rt::main_form().window())->rect;
    d.click(platform::Button::Right, r.x + 50, r.y + 50);
}

TEST(TimerUnit, PeriodRules) {
    VirtualDesktop d;
    d.script = [](VirtualDesktop& d) {
        timer().set_period(5000);  // at 0
        d.advance(3000);
        timer().set_period(5000);  // the same value: the count goes on
        d.advance(2000);
        EXPECT_EQ(g_ticks, (std::vector<std::int64_t>{5000}));
        d.advance(1000);            // at 6000
        timer().set_period(5001);  // a new value restarts the count from the write
        d.advance(5000);
        EXPECT_EQ(g_ticks.size(), 1u);
        d.advance(1);
        EXPECT_EQ(g_ticks.back(), 11001);
        timer().set_period(-7);
        EXPECT_EQ(timer().period(), 0);
        d.advance(20000);
        EXPECT_EQ(g_ticks.size(), 2u);
        timer().set_period(0);  // writing 0 to a stopped timer changes nothing
        d.advance(20000);
        EXPECT_EQ(g_ticks.size(), 2u);
        d.request_close(rt::main_form().window());
    };
    EXPECT_EQ(run(d), 0);
}

TEST(ExitRoutines, RunOnceInOrderOnClose) {
    VirtualDesktop d;
    d.script = [](VirtualDesktop& d) {
        d.advance(10);
        d.request_close(rt::main_form().window());
        ADD_FAILURE() << "the loop goes on after the close";
    };
    EXPECT_EQ(run(d), 0);
    EXPECT_EQ(g_exits, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(d.active_timers(), 0);
    EXPECT_TRUE(d.windows().empty());
}

TEST(ExitRoutines, EndProgramRunsThemAndEndsWithTheCode) {
    VirtualDesktop d;
    d.script = [](VirtualDesktop& d) {
        timer().set_period(10);
        d.advance(10);
        ASSERT_EQ(g_ticks.size(), 1u);
        g_time_passes_in_exit = true;
        rt::end_program(3);
    };
    EXPECT_EQ(run(d), 3);
    g_time_passes_in_exit = false;
    EXPECT_EQ(g_exits, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(d.now(), 110) << "time passed inside the exit routine";
    EXPECT_EQ(g_ticks, (std::vector<std::int64_t>{10})) << "a tick reached its handler after end_program";
}

TEST(FatalErrors, SkipTheExitRoutines) {
    VirtualDesktop d;
    d.script = [](VirtualDesktop&) { rt::fatal_error(rt::gbk_from_utf8("测试")); };
    EXPECT_EQ(run(d), -1);
    EXPECT_TRUE(g_exits.empty());
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].request.title, "错误");
    EXPECT_EQ(d.boxes()[0].request.text, "运行时出错!\n错误信息：测试");
    EXPECT_EQ(d.boxes()[0].request.icon, platform::BoxIcon::Error);
    EXPECT_EQ(d.boxes()[0].request.buttons, 0);
}

TEST(MessageBox, DefaultsAndModality) {
    VirtualDesktop d;
    d.answer_box = [&d](const platform::MessageBoxRequest&) {
        right_click_on_box(d);  // while the box is up
        return platform::kBoxCancel;
    };
    d.script = [](VirtualDesktop& d) {
        right_click_on_box(d);
        ASSERT_EQ(g_presses.size(), 1u);
        EXPECT_EQ(rt::message_box(rt::gbk_from_utf8("你好"), 0), platform::kBoxCancel);
        EXPECT_EQ(g_presses.size(), 1u) << "the program's window took a press while the box was up";
        rt::message_box("x", 0x41, std::string_view("T"));
        d.request_close(rt::main_form().window());
    };
    EXPECT_EQ(run(d), 0);
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[0].request.title, "信息：");
    EXPECT_EQ(d.boxes()[0].request.text, "你好");
    EXPECT_EQ(d.boxes()[0].request.icon, platform::BoxIcon::None);
    EXPECT_EQ(d.boxes()[1].request.title, "T");
    EXPECT_EQ(d.boxes()[1].request.icon, platform::BoxIcon::Information);
    EXPECT_EQ(d.boxes()[1].request.buttons, 1);
}

TEST(ReadFile, MapsBackslashesOfTheirOwnAndFindsUtf8OrGbkNames) {
    fixtures::RunDirectory dir;
    const std::string root = dir.path().string();
    // 運, 誠 and 錦 hold 0x5C, a backslash, as their second GBK byte.
    std::filesystem::create_directory(dir.path() / "運");
    dir.write_file("運/誠.txt", "utf-8 name");
    // As a pack unpacked from a Windows archive may be: the name on disk is GBK bytes.
    std::ofstream(root + "/" + fixtures::gbk("錦.txt"), std::ios::binary) << "gbk name";
    struct Case {
        std::string path;  // as the program builds it: GBK, backslashes
        std::string bytes;
    } cases[] = {
        {fixtures::gbk(root + "\\運\\誠.txt"), "utf-8 name"},
        {fixtures::gbk(root + "\\錦.txt"), "gbk name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const rt::ByteSet got = rt::read_file(c.path);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes);
    }
}

}  // namespace
