// The desktop companion: its routines, its state and its constant texts. It uses the runtime's API
// only: unit properties, unit commands and runtime commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "runtime/units.h"

namespace companion {

// The companion state: module-level variables in their declared order, every integer 0 and both
// texts absent at program start.
struct CompanionState {
    std::int32_t balloon_offset_x = 0;
    std::int32_t balloon_offset_y = 0;
    std::int32_t current_picture = 0;
    std::int32_t picture_count = 0;
    std::int32_t facing = 0;
    std::int32_t picture_left = 0;
    rt::OptText ini_path;
    std::int32_t picture_top = 0;
    std::int32_t current_object_id = 0;
    std::int32_t line_roll = 0;
    std::int32_t period_min = 0;
    std::int32_t period_max = 0;
    std::int32_t current_line_number = 0;
    std::int32_t line_count = 0;
    rt::OptText current_line_text;
    std::int32_t default_picture = 0;
    std::int32_t picture_zoom = 0;
    std::int32_t mirror_replay_pending = 0;
};
extern CompanionState state;

// Constant texts, GBK once the program's records are loaded.
struct Texts {
    rt::Text 总配置, 对话脚本, 图片数量, 对话数量, 默认图片, 图片大小, 随机事件最小值, 随机事件最大值;
    rt::Text x, y;
    rt::Text settings_file;   // "\data\配置.ini"
    rt::Text picture_prefix;  // "\data\play("
    rt::Text picture_suffix;  // ").gif"
    rt::Text 动画框, 动画物体, 动画时钟, 对话框;
    rt::Text credit;
    rt::Text menu_markup;
    rt::Text exit_event_name;  // "退出"
};
extern Texts texts;

// The program's built-in records: form description, handlers, constant texts, functions by name.
const rt::ProgramRecords& program_records();

// Start-up and shutdown.
int program_entry();
void init_globals();
int start_routine();
void empty_routine();
void free_globals();

// Settings.
std::int32_t read_setting_number(const rt::Text& section, const rt::Text& key);

// Handlers.
void on_form_created();
void on_clock_tick();
void on_animation_finished(int object_id);
void on_box_left_button_up(int x, int y, int keys);
void on_box_right_button_down(int x, int y, int keys);
void on_balloon_link_event(const rt::Text& name);

// Routines.
void make_window_color_keyed(std::uintptr_t window, std::uint32_t colour);
void show_picture();
void show_default_picture();
void replay_mirrored_once();
void say_random_line();
bool is_mirrored_replay_picture(std::int32_t picture);
// A sum that keeps the low 32 bits, as the balloon point's sums do.
std::int32_t wrapping_sum(std::int32_t a, std::int32_t b);

// The forum's address: fixed, with no blank and no ">", since it stands unquoted in the menu markup.
extern const char* const forum_address;

// The program's units.
rt::AnimationBox& box();
rt::AnimationObject& template_object();
rt::Timer& picture_timer();
rt::Balloon& balloon();

}  // namespace companion
