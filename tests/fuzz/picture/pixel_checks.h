// The picture target's checks over whole buffers, built without the fuzzer's coverage tracing: they
// look at every pixel, and tracing them would cost more than the code they check.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop.h"

// Exactly the pixels not of the key colour (0xRRGGBB) lie inside the shape's rectangles, and the
// rectangles lie inside the width x height window.
bool shape_matches_pixels(const std::vector<platform::Rect>& shape, const std::uint32_t* pixels, int width,
                          int height, std::uint32_t key);

// Outside clip every pixel still holds outside; inside it every pixel is opaque.
bool only_clip_written(const std::uint32_t* pixels, int width, int height, const platform::Rect& clip,
                       std::uint32_t outside);

// The w x h top-left corners of a and b (rows of stride pixels) are mirror images left to right.
bool mirror_images(const std::uint32_t* a, const std::uint32_t* b, int stride, int w, int h);
