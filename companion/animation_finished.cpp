// When a picture has played once: back to the idle picture, or first a mirrored replay.
#include "companion.h"

namespace companion {

void on_animation_finished(int object_id) {
    if (state.current_picture == state.default_picture && picture_timer().period() != 0) {
        show_default_picture();
    } else if (object_id == state.current_object_id) {
        if (is_mirrored_replay_picture(state.current_picture)) {
            picture_timer().set_period(0);
            replay_mirrored_once();
        } else {
            show_default_picture();
        }
    } else {
        show_default_picture();
    }
}

void replay_mirrored_once() {
    if (state.mirror_replay_pending == 0) {
        state.mirror_replay_pending = 1;
        state.facing = 2;
        show_picture();
    } else {
        state.mirror_replay_pending = 0;
        show_default_picture();
    }
}

}  // namespace companion
