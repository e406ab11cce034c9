// The random picture timer: each tick shows a random picture, mirrored about half of the time unless
// it is one of the pictures that are replayed mirrored after playing.
#include <array>

#include "companion.h"

namespace companion {
namespace {
constexpr std::array<std::int32_t, 15> mirrored_replay_pictures = {16, 17, 34, 54, 61, 62, 66, 69,
                                                                   70, 76, 77, 78, 79, 80, 81};
}  // namespace

bool is_mirrored_replay_picture(std::int32_t picture) {
    for (std::int32_t listed : mirrored_replay_pictures)
        if (listed == picture) return true;
    return false;
}

void on_clock_tick() {
    picture_timer().set_period(0);
    state.current_picture = rt::random_integer(1, state.picture_count);
    state.facing = is_mirrored_replay_picture(state.current_picture) ? 1 : rt::random_integer(1, 2);
    show_picture();
}

}  // namespace companion
