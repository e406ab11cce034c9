// The program's entry and its exit routine.
#include "companion.h"

namespace companion {

// Starts the program in a fixed order: records, exit routine, form, then the message loop.
void init_globals() {}

void empty_routine() {}

int start_routine() {
    empty_routine();
    return 0;
}

void free_globals() {
    state.ini_path.reset();
    state.current_line_text.reset();
}

int program_entry() {
    rt::load_program_records();
    init_globals();
    rt::register_exit_routine(free_globals);
    start_routine();
    // The name must match the form line in form_description().
    rt::load_form("main_form");
    rt::run_message_loop();
    return 0;
}

}  // namespace companion
