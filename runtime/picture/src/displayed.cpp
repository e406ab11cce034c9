// The picture an object shows: flipped, then zoomed by nearest-neighbour sampling.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "readers.h"

namespace picture {

int mul_div(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const std::int64_t divisor = std::llabs(std::int64_t(c));
    const std::int64_t magnitude = (std::llabs(product) + divisor / 2) / divisor;
    const std::int64_t result = (product < 0) != (c < 0) ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN) return -1;
    return int(result);
}

PicturePtr make_displayed(const PicturePtr& source, int flip_mode, int zoom) {
    if (!source) return nullptr;
    flip_mode = std::clamp(flip_mode, 0, 3);
    const bool scaled = zoom > 0 && zoom != 1000;
    if (flip_mode == 0 && !scaled) return source;

    const int sw = source->width;
    const int sh = source->height;
    const int w = scaled ? mul_div(sw, zoom, 1000) : sw;
    const int h = scaled ? mul_div(sh, zoom, 1000) : sh;
    if (w <= 0 || h <= 0) return nullptr;
    if (!detail::within_limits(w, h, std::int64_t(source->frames.size()))) return nullptr;

    // For every target column and row, the source column and row it shows: the centre of the
    // target pixel mapped back, then mirrored.
    const bool mirror = flip_mode & 1;
    const bool upside_down = flip_mode & 2;
    std::vector<int> column(w), source_row(h);
    for (int x = 0; x < w; ++x) {
        const int sx = int((2 * std::int64_t(x) + 1) * sw / (2 * std::int64_t(w)));
        column[x] = mirror ? sw - 1 - sx : sx;
    }
    for (int y = 0; y < h; ++y) {
        const int sy = int((2 * std::int64_t(y) + 1) * sh / (2 * std::int64_t(h)));
        source_row[y] = upside_down ? sh - 1 - sy : sy;
    }

    auto out = std::make_shared<Picture>();
    out->width = w;
    out->height = h;
    out->frames.reserve(source->frames.size());
    for (const Frame& f : source->frames) {
        Frame& g = out->frames.emplace_back();
        g.delay_ms = f.delay_ms;
        g.has_key = f.has_key && !scaled;
        g.key_colour = f.key_colour;
        g.pixels.resize(std::size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            const Pixel* src = f.pixels.data() + std::size_t(source_row[y]) * sw;
            Pixel* dst = g.pixels.data() + std::size_t(y) * w;
            if (!scaled && !mirror)
                std::copy_n(src, w, dst);
            else
                for (int x = 0; x < w; ++x) dst[x] = src[column[x]];
        }
    }
    return out;
}

}  // namespace picture
