// Writes an animated GIF from drawn frames. Each frame stores only the rectangle
// that differs from the canvas a decoder holds at that point; unchanged pixels in
// it use the transparent index.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "palette.hpp"
#include "raster.hpp"

namespace demo {

inline constexpr int kCanvasSize = 240;
inline constexpr int kSupersample = 4;

struct Frame {
    std::function<void(Raster&)> draw;
    int delay_ms;
    // 1: the frame stays on the canvas; 2: its rectangle is restored afterwards, which
    // the writer allows only over canvas no earlier frame covered, so that decoders that
    // restore to the background and those that restore the previous pixels agree.
    int disposal;
};

// Throws std::runtime_error when the file cannot be written or a frame breaks the rules above.
void write_gif(const std::string& path, const std::vector<Frame>& frames, Palette& palette);

}  // namespace demo
