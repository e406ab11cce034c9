#include "palette.hpp"

#include <algorithm>
#include <stdexcept>

namespace demo {
namespace {

// A colour no drawing produces: decoders that match the transparent entry by colour
// must not find it anywhere else in the palette.
constexpr Rgb kTransparentColour{255, 254, 255};
constexpr int kRampSteps = 6;

Rgb mix(Rgb a, Rgb b, int step, int steps) {
    auto m = [&](int x, int y) { return static_cast<uint8_t>((x * (steps - step) + y * step + steps / 2) / steps); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

}  // namespace

Palette::Palette() {
    using namespace colour;
    const Rgb keys[] = {outline, body, shade, belly, gloss, cheek, mouth, tongue, leaf,
                        stem,    blue, heart, yellow, cookie, bubble, tear, sparkle};
    const Rgb on_white[] = {outline, blue, heart, yellow, cookie, bubble, tear, leaf, stem, body, shade};
    struct Pair {
        Rgb a, b;
    };
    std::vector<Pair> pairs;
    for (Rgb c : on_white) pairs.push_back({c, colour::white});
    for (Rgb c : keys)
        if (!(c == outline)) pairs.push_back({outline, c});
    for (Pair p : {Pair{body, shade}, Pair{body, belly}, Pair{body, gloss}, Pair{body, cheek}, Pair{mouth, tongue},
                   Pair{leaf, stem}, Pair{belly, shade}, Pair{shade, cheek}})
        pairs.push_back(p);

    entries_ = {kTransparentColour, colour::white};
    auto add = [&](Rgb c) {
        if (c == kTransparentColour) throw std::logic_error("palette colour collides with the transparent entry");
        if (std::find(entries_.begin(), entries_.end(), c) == entries_.end()) entries_.push_back(c);
    };
    for (Rgb c : keys) add(c);
    for (Pair p : pairs)
        for (int s = 1; s < kRampSteps; ++s) add(mix(p.a, p.b, s, kRampSteps));
    if (entries_.size() > 256) throw std::logic_error("palette holds more than 256 colours");
    used_ = static_cast<int>(entries_.size());
    entries_.resize(256, outline);
}

uint8_t Palette::nearest(Rgb c) {
    uint32_t key = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    int best = white;
    long best_d = -1;
    for (int i = 1; i < used_; ++i) {
        const Rgb& e = entries_[i];
        long dr = c.r - e.r, dg = c.g - e.g, db = c.b - e.b;
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    cache_.emplace(key, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
}

}  // namespace demo
