// The start-up handler: credit message, colour key, always on top, settings, zoom, a first line and
// the idle picture.
#include "companion.h"

namespace companion {

void on_form_created() {
    rt::message_box(texts.credit, 0);
    std::uintptr_t window = rt::get_window_handle(rt::main_form());
    make_window_color_keyed(window, 0x00FFFFFF);
    rt::main_form().set_always_on_top(1);
    state.ini_path = rt::get_run_directory() + texts.settings_file;

    state.picture_count = read_setting_number(texts.总配置, texts.图片数量);
    state.line_count = read_setting_number(texts.总配置, texts.对话数量);
    state.default_picture = read_setting_number(texts.总配置, texts.默认图片);
    state.picture_zoom = read_setting_number(texts.总配置, texts.图片大小);
    state.period_min = read_setting_number(texts.总配置, texts.随机事件最小值);
    state.period_max = read_setting_number(texts.总配置, texts.随机事件最大值);
    state.balloon_offset_x = read_setting_number(texts.对话脚本, texts.x);
    state.balloon_offset_y = read_setting_number(texts.对话脚本, texts.y);

    template_object().set_zoom(state.picture_zoom);
    say_random_line();
    show_default_picture();
}

}  // namespace companion
