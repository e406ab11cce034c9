// Dialogue lines: a random line of the dialogue script in the balloon, at a fixed offset from the
// form's top-left corner, hiding itself after its time.
#include "companion.h"

namespace companion {
std::int32_t wrapping_sum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void say_random_line() {
    state.current_line_number = rt::random_integer(1, state.line_count);
    rt::Text key = rt::to_text(state.current_line_number);
    rt::OptText line = rt::read_ini_value(state.ini_path.value_or(rt::Text{}), texts.对话脚本, key);
    state.current_line_text = std::move(line);
    std::int32_t x = wrapping_sum(rt::main_form().left(), state.balloon_offset_x);
    std::int32_t y = wrapping_sum(rt::main_form().top(), state.balloon_offset_y);
    rt::show_balloon(balloon(), x, y, state.current_line_text.value_or(rt::Text{}), -1, true);
}

void on_box_left_button_up(int, int, int) { say_random_line(); }

}  // namespace companion
