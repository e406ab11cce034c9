// The character's pictures, in file order: play(1).gif is the first.
#pragma once

#include <vector>

#include "gif_writer.hpp"

namespace demo {

struct Picture {
    std::vector<Frame> frames;
};

std::vector<Picture> all_pictures();

}  // namespace demo
