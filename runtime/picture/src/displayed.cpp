// The picture an object shows: flipped, then zoomed by nearest-neighbour sampling, as a map from
// each displayed column and row to the source one; drawing follows the map.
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

Displayed::Displayed(PicturePtr src, int w, int h, bool is_scaled)
    : source(std::move(src)), frames(source->frames), width(w), height(h), scaled(is_scaled) {}

Rect Displayed::map(const Rect& area) const {
    if (area.empty()) return {};
    // Columns and rows run in one direction each, so those showing the area lie side by side.
    auto span = [](const std::vector<int>& to_source, int from, int to) -> std::pair<int, int> {
        int first = -1, last = -1;
        for (int i = 0; i < int(to_source.size()); ++i)
            if (to_source[std::size_t(i)] >= from && to_source[std::size_t(i)] < to) {
                if (first < 0) first = i;
                last = i;
            }
        return {first, last + 1};
    };
    const auto [x0, x1] = span(columns, area.x, area.x + area.w);
    const auto [y0, y1] = span(rows, area.y, area.y + area.h);
    if (x0 < 0 || y0 < 0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Displayed::changed(const Rect& change, int from, int to) const {
    const Frame& a = frames[std::size_t(from)];
    const Frame& b = frames[std::size_t(to)];
    if (!scaled && (a.has_key != b.has_key || (a.has_key && a.key_colour != b.key_colour)))
        return {0, 0, width, height};
    return map(change);
}

DisplayedPtr make_displayed(const PicturePtr& source, int flip_mode, int zoom) {
    if (!source) return nullptr;
    flip_mode = std::clamp(flip_mode, 0, 3);
    const bool scaled = zoom > 0 && zoom != 1000;
    const int sw = source->width;
    const int sh = source->height;
    const int w = scaled ? mul_div(sw, zoom, 1000) : sw;
    const int h = scaled ? mul_div(sh, zoom, 1000) : sh;
    if (!detail::within_limits(w, h)) return nullptr;

    // For every displayed column and row, the source column and row it shows: the centre of the
    // displayed pixel mapped back, then mirrored.
    const bool mirror = flip_mode & 1;
    const bool upside_down = flip_mode & 2;
    auto out = std::make_shared<Displayed>(source, w, h, scaled);
    out->columns.resize(std::size_t(w));
    out->rows.resize(std::size_t(h));
    for (int x = 0; x < w; ++x) {
        const int sx = int((2 * std::int64_t(x) + 1) * sw / (2 * std::int64_t(w)));
        out->columns[std::size_t(x)] = mirror ? sw - 1 - sx : sx;
    }
    for (int y = 0; y < h; ++y) {
        const int sy = int((2 * std::int64_t(y) + 1) * sh / (2 * std::int64_t(h)));
        out->rows[std::size_t(y)] = upside_down ? sh - 1 - sy : sy;
    }
    return out;
}

}  // namespace picture
