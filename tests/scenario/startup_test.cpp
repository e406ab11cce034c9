// Start-up: its order, the settings it reads, the colour key and the fatal paths.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using namespace scenario;
using fixtures::gbk;

const char* const kSettings =
    "[总配置]\n图片数量=3\n对话数量=2\n默认图片=1\n图片大小=500\n随机事件最小值=4000\n随机事件最大值=4000\n"
    "[对话脚本]\n1=你好\n2=<b>再见</b>\nx=100\ny=-20\n"
    "[1]\nx=10\ny=20\n";

struct StartUp : ::testing::Test {
    StartUp() {
        dir.write_settings(kSettings);
        dir.write_picture(1, fixtures::simple_gif(3, 10));
    }
    fixtures::RunDirectory dir;
    VirtualDesktop desktop;
};

TEST_F(StartUp, CreditFirstThenSettingsLineAndIdlePicture) {
    bool seen_during_box = true;
    desktop.answer_box = [&](const platform::MessageBoxRequest&) {
        // Nothing of the character shows while the credit box is up, and time passes without a tick.
        seen_during_box = desktop.window(rt::main_form().window())->visible || companion::balloon().showing();
        desktop.advance(60000);
        return platform::kBoxCancel;  // however the box is closed, start-up goes on
    };
    ExpectedRandom expected;
    int first_line = expected.between(1, 2);
    int roll = expected.between(1, 5);
    Outcome outcome = run_companion(desktop, dir, [&](VirtualDesktop& d) {
        using companion::state;
        ASSERT_EQ(d.boxes().size(), 1u);
        const auto& box = d.boxes()[0];
        EXPECT_EQ(box.request.title, "信息：");
        EXPECT_EQ(box.request.text, rt::utf8_from_gbk(companion::texts.credit));
        EXPECT_EQ(box.request.icon, platform::BoxIcon::None);
        EXPECT_EQ(box.request.buttons, 0);
        EXPECT_FALSE(box.any_window_visible);
        EXPECT_FALSE(seen_during_box);

        EXPECT_EQ(*state.ini_path, gbk(dir.path().string() + "\\data\\配置.ini"));
        EXPECT_EQ(state.picture_count, 3);
        EXPECT_EQ(state.line_count, 2);
        EXPECT_EQ(state.default_picture, 1);
        EXPECT_EQ(state.picture_zoom, 500);
        EXPECT_EQ(state.period_min, 4000);
        EXPECT_EQ(state.period_max, 4000);
        EXPECT_EQ(state.balloon_offset_x, 100);
        EXPECT_EQ(state.balloon_offset_y, -20);
        EXPECT_EQ(companion::template_object().zoom(), 500);

        // The form: centred on the 1920x1080 screen, shown, top-most, layered with a white key.
        EXPECT_EQ(rt::main_form().left(), 530);
        EXPECT_EQ(rt::main_form().top(), 289);
        const auto* w = d.window(rt::main_form().window());
        EXPECT_TRUE(w->visible);
        EXPECT_TRUE(w->top_most);
        EXPECT_EQ(rt::main_form().always_on_top(), 1);
        EXPECT_EQ(rt::main_form().ex_style(), 0x00080000u);
        EXPECT_EQ(rt::main_form().colour_key(), 0xFFFFFFu);
        EXPECT_EQ(rt::import_lookup_count(), 2);

        // The first line's tip is at the start position plus the offsets; the idle picture plays.
        EXPECT_EQ(state.current_line_number, roll == 1 ? expected.between(1, 2) : first_line);
        EXPECT_EQ(state.line_roll, roll);
        ASSERT_TRUE(companion::balloon().showing());
        EXPECT_EQ(companion::balloon().tip(), std::make_pair(530 + 100, 289 - 20));
        EXPECT_EQ(state.current_picture, 1);
        EXPECT_EQ(state.current_object_id, 1);
        EXPECT_EQ(state.picture_left, 10);
        EXPECT_EQ(state.picture_top, 20);
        EXPECT_EQ(companion::picture_timer().period(), 4000);

        // The picture shows halved (20x20 at zoom 500 is 10x10) at 10, 20 in the box.
        d.settle();
        EXPECT_NE(d.screen_pixel(530 + 10 + 5, 289 + 20 + 5), VirtualDesktop::kBackground);
        EXPECT_EQ(d.screen_pixel(530 + 10 + 12, 289 + 20 + 5), VirtualDesktop::kBackground);
    });
    EXPECT_FALSE(outcome.ended);
}

TEST_F(StartUp, WithoutSettingsFileEverythingIsZeroAndNothingShows) {
    fixtures::RunDirectory empty;
    Outcome outcome = run_companion(desktop, empty, [&](VirtualDesktop& d) {
        using companion::state;
        EXPECT_EQ(state.picture_count, 0);
        EXPECT_EQ(state.line_count, 0);
        EXPECT_EQ(state.default_picture, 0);
        EXPECT_EQ(state.period_min, 0);
        EXPECT_EQ(companion::template_object().zoom(), 0);
        EXPECT_FALSE(state.current_line_text.has_value());
        EXPECT_FALSE(companion::balloon().showing());
        EXPECT_EQ(state.current_picture, 0);
        EXPECT_EQ(companion::picture_timer().period(), 0);
        d.advance(3600 * 1000);
        EXPECT_EQ(state.current_object_id, 1);  // nothing further happens by itself
        d.settle();
        EXPECT_EQ(d.screen_pixel(530 + 100, 289 + 100), VirtualDesktop::kBackground);
    });
    EXPECT_FALSE(outcome.ended);
}

TEST_F(StartUp, UnreadableFormDescriptionIsFatal) {
    rt::ProgramRecords broken = companion::program_records();
    broken.form_description = "unit without a form\n";
    Outcome outcome = run_companion(desktop, dir, [](VirtualDesktop&) { ADD_FAILURE() << "the loop ran"; }, broken);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exit_code, -1);
    ASSERT_EQ(desktop.boxes().size(), 1u);
    EXPECT_EQ(desktop.boxes()[0].request.title, "错误");
    EXPECT_EQ(desktop.boxes()[0].request.icon, platform::BoxIcon::Error);
    EXPECT_EQ(desktop.boxes()[0].request.text.rfind("运行时出错!\n错误信息：载入窗口模板数据段出错!", 0), 0u);
    EXPECT_FALSE(companion::state.ini_path.has_value());  // the settings were never read
    EXPECT_TRUE(desktop.windows().empty());
}

TEST_F(StartUp, FormOrUnitThatCannotBeCreatedIsFatalWithoutExitRoutine) {
    for (int failing : {1, 2, 3}) {  // the form, then each balloon's window
        SCOPED_TRACE(failing);
        VirtualDesktop d;
        d.fail_window_creation_at = failing;
        d.answer_box = [](const platform::MessageBoxRequest&) {
            companion::state.current_line_text = std::string("left for free_globals");
            return platform::kBoxOk;
        };
        Outcome outcome = run_companion(d, dir, [](VirtualDesktop&) { ADD_FAILURE() << "the loop ran"; });
        EXPECT_EQ(outcome.exit_code, -1);
        ASSERT_EQ(d.boxes().size(), 1u);
        EXPECT_EQ(d.boxes()[0].request.text.rfind("运行时出错!\n错误信息：载入启动窗口失败", 0), 0u);
        EXPECT_TRUE(companion::state.current_line_text.has_value());  // free_globals did not run
    }
}

TEST_F(StartUp, MissingImportIsFatalWithItsMessage) {
    rt::ProgramRecords records = companion::program_records();
    records.imports[1].function = "SetLayeredWindowAttributez";
    Outcome outcome = run_companion(desktop, dir, [](VirtualDesktop&) { ADD_FAILURE() << "the loop ran"; }, records);
    EXPECT_EQ(outcome.exit_code, -1);
    ASSERT_EQ(desktop.boxes().size(), 2u);  // the credit, then the error
    EXPECT_EQ(desktop.boxes()[1].request.text,
              "运行时出错!\n错误信息：无法找到指定DLL库文件“user32.dll”中的输出命令“SetLayeredWindowAttributez”");
}

TEST_F(StartUp, ColourKeyIsBoundOnceAndReplacedByASecondCall) {
    run_companion(desktop, dir, [](VirtualDesktop& d) {
        const std::uintptr_t h = rt::get_window_handle(rt::main_form());
        rt::main_form().set_ex_style(0x00000008);  // another style bit before the call is cleared
        companion::make_window_color_keyed(h, 0x00000000);
        EXPECT_EQ(rt::main_form().ex_style(), 0x00080000u);
        EXPECT_EQ(rt::main_form().colour_key(), 0x000000u);
        EXPECT_EQ(rt::import_lookup_count(), 2);
        // A handle that names no window: both calls fail silently.
        companion::make_window_color_keyed(h + 1000, 0x00FFFFFF);
        EXPECT_EQ(rt::main_form().colour_key(), 0x000000u);
    });
}

TEST_F(StartUp, OnlyPureWhiteIsSeeThrough) {
    // A picture of one near-white colour 254,255,255 on the white key: it stays visible and clickable.
    std::vector<fixtures::GifFrame> frames(2);
    for (auto& f : frames) {
        f.indexes.assign(100, 1);
        f.indexes[0] = 0;
    }
    dir.write_picture(1, fixtures::make_gif(10, 10, {0xFFFFFF, 0xFEFFFF}, frames));
    dir.write_settings("[总配置]\n默认图片=1\n图片大小=1000\n[1]\nx=0\ny=0\n");
    run_companion(desktop, dir, [](VirtualDesktop& d) {
        d.settle();
        EXPECT_EQ(d.screen_pixel(530 + 5, 289 + 5), 0xFFFEFFFFu);
        EXPECT_EQ(d.window_at(530 + 5, 289 + 5), rt::main_form().window());
        EXPECT_EQ(d.window_at(530 + 0, 289 + 0), 0u);  // the white top-left pixel lets the mouse through
        EXPECT_EQ(d.window_at(530 + 300, 289 + 300), 0u);
    });
}

}  // namespace
