// Showing a picture: the picture file into the template, one new object at the picture's position,
// mirrored when the facing asks for it, played once; sometimes a line; the stopped timer re-armed.
#include "companion.h"

namespace companion {

void show_picture() {
    rt::Text path = rt::get_run_directory() + texts.picture_prefix + rt::to_text(state.current_picture) +
                    texts.picture_suffix;
    template_object().set_picture(rt::read_file(path));

    rt::Text section = rt::to_text(state.current_picture);
    state.picture_left = read_setting_number(section, texts.x);
    state.picture_top = read_setting_number(section, texts.y);

    rt::destroy_all_objects(box());
    state.current_object_id = rt::create_object(box(), template_object(), state.picture_left, state.picture_top, true);
    if (state.facing == 2) rt::set_object_flip(box(), state.current_object_id, 1);
    rt::play_object_animation(box(), state.current_object_id, 1);

    state.line_roll = rt::random_integer(1, 5);
    if (state.line_roll == 1) say_random_line();

    if (picture_timer().period() == 0) picture_timer().set_period(rt::random_integer(state.period_min, state.period_max));
}

void show_default_picture() {
    state.current_picture = read_setting_number(texts.总配置, texts.默认图片);
    show_picture();
}

}  // namespace companion
