// The balloon menu: a forum link and an exit link at the point where lines show.
#include "companion.h"

namespace companion {

void on_box_right_button_down(int, int, int) {
    std::int32_t left = rt::main_form().left();
    std::int32_t top = rt::main_form().top();
    std::int32_t x = wrapping_sum(left, state.balloon_offset_x);
    std::int32_t y = wrapping_sum(top, state.balloon_offset_y);
    rt::show_balloon(balloon(), x, y, texts.menu_markup, -1);
}

void on_balloon_link_event(const rt::Text& name) {
    // Byte for byte: no case folding, no trimming.
    if (name == texts.exit_event_name) rt::end_program(0);
}

}  // namespace companion
