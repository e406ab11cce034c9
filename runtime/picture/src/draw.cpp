// Drawing a frame into a window's buffer: key colour skipped, the rest blended by transparency.
#include <algorithm>
#include <cstring>

#include "picture/picture.h"

namespace picture {

namespace {

// A channel moved from beneath toward the pixel: beneath + mul_div(pixel - beneath, weight, 255),
// in a form the compiler turns into a multiplication.
inline std::uint32_t blend_channel(std::uint32_t pixel, std::uint32_t beneath, int weight) {
    const int p = (int(pixel) - int(beneath)) * weight;
    // Rounds half away from zero: division truncates toward zero, so the bias takes p's sign.
    const int bias = 127 - ((p >> 31) & 254);
    return std::uint32_t(int(beneath) + (p + bias) / 255);
}

inline std::uint32_t blend(std::uint32_t colour, std::uint32_t beneath, int o) {
    const int weight = 255 - o;
    return 0xFF000000u | (blend_channel(colour >> 16, (beneath >> 16) & 0xFF, weight) << 16) |
           (blend_channel((colour >> 8) & 0xFF, (beneath >> 8) & 0xFF, weight) << 8) |
           blend_channel(colour & 0xFF, beneath & 0xFF, weight);
}

using Lanes = std::uint32_t __attribute__((vector_size(16)));

inline Lanes load(const std::uint32_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(std::uint32_t* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}
inline bool any(Lanes v) {
    std::uint64_t half[2];
    std::memcpy(half, &v, sizeof v);
    return (half[0] | half[1]) != 0;
}

// One pixel of an object without opacity of its own: o is the pixel's transparency.
inline void draw_pixel(Pixel p, std::uint32_t& dst, std::uint32_t key) {
    const std::uint32_t t = p >> 24;
    const std::uint32_t c = p & 0xFFFFFFu;
    if (c == key || t == 255) return;
    dst = t == 0 ? (c | 0xFF000000u) : blend(c, dst, int(t));
}

}  // namespace

void draw_frame(const Target& target, const ClipRect& clip, const Picture& pic, const Frame& frame,
                int left, int top, int opacity_percent) {
    if (frame.pixels.size() < std::size_t(pic.width) * std::size_t(pic.height)) return;
    const std::int64_t x0 = std::max<std::int64_t>({clip.x, 0, left});
    const std::int64_t y0 = std::max<std::int64_t>({clip.y, 0, top});
    const std::int64_t x1 = std::min<std::int64_t>(
        {std::int64_t(clip.x) + clip.w, target.width, std::int64_t(left) + pic.width});
    const std::int64_t y1 = std::min<std::int64_t>(
        {std::int64_t(clip.y) + clip.h, target.height, std::int64_t(top) + pic.height});
    if (x0 >= x1 || y0 >= y1) return;

    const int base = mul_div(opacity_percent, 255, 100);
    // A colour no pixel has stands for "no key", so the loops test one value.
    const std::uint32_t key = frame.has_key ? (frame.key_colour & 0xFFFFFFu) : 0xFFFFFFFFu;
    const int n = int(x1 - x0);
    for (std::int64_t y = y0; y < y1; ++y) {
        const Pixel* src = frame.pixels.data() + std::size_t(y - top) * pic.width + (x0 - left);
        std::uint32_t* dst = target.pixels + std::size_t(y) * target.stride + x0;
        if (base == 0) {
            // Four pixels at a time: when none is partly transparent, each is either copied or
            // left, a select on all four at once.
            int x = 0;
            for (; x + 4 <= n; x += 4) {
                const Lanes p = load(src + x);
                const Lanes t = p >> 24;
                const Lanes c = p & 0xFFFFFFu;
                if (any((t + 1u) & 0xFEu)) {  // a transparency of 1 to 254
                    for (int k = x; k < x + 4; ++k) draw_pixel(src[k], dst[k], key);
                    continue;
                }
                const Lanes copy = Lanes((t == 0u) & (c != key));
                store(dst + x, (copy & (c | 0xFF000000u)) | (~copy & load(dst + x)));
            }
            for (; x < n; ++x) draw_pixel(src[x], dst[x], key);
        } else {
            for (int x = 0; x < n; ++x) {
                const Pixel p = src[x];
                const std::uint32_t c = p & 0xFFFFFFu;
                if (c == key) continue;
                const int o = base + int(p >> 24);
                if (o <= 0)
                    dst[x] = c | 0xFF000000u;
                else if (o < 255)
                    dst[x] = blend(c, dst[x], o);
            }
        }
    }
}

}  // namespace picture
