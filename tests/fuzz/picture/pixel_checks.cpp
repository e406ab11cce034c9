/*
 * Compares whole row-major pixel buffers with a rule and returns false at the first mismatch,
 * leaving the caller to report it.
 */
#include "pixel_checks.h"

#include <algorithm>
#include <cstddef>

bool shape_matches_pixels(const std::vector<platform::Rect>& shape, const std::uint32_t* pixels, int width,
                          int height, std::uint32_t key) {
    // One byte per pixel, so overlapping rectangles simply mark a pixel twice.
    std::vector<std::uint8_t> in_shape(std::size_t(width) * height, 0);
    for (const platform::Rect& r : shape) {
        // Must come before the fill, which writes without bounds checks of its own.
        if (r.x < 0 || r.y < 0 || r.right() > width || r.bottom() > height) return false;
        for (int y = r.y; y < r.bottom(); ++y) std::fill_n(in_shape.data() + std::ptrdiff_t(y) * width + r.x, r.w, 1);
    }
    // The top byte is masked off, so alpha plays no part in the match with the key.
    for (std::size_t i = 0; i < in_shape.size(); ++i)
        if ((in_shape[i] != 0) != ((pixels[i] & 0xFFFFFF) != key)) return false;
    return true;
}

bool only_clip_written(const std::uint32_t* pixels, int width, int height, const platform::Rect& clip,
                       std::uint32_t outside) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            if (clip.contains(x, y) ? p >> 24 != 0xFF : p != outside) return false;
        }
    return true;
}

bool mirror_images(const std::uint32_t* a, const std::uint32_t* b, int stride, int w, int h) {
    // With w = 5, column 0 of b is compared with column 4 of a; columns from w up to stride are
    // ignored.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (b[std::size_t(y) * stride + x] != a[std::size_t(y) * stride + (w - 1 - x)]) return false;
    return true;
}
