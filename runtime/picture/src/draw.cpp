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

// A row's pixels to draw: a run of a source row, or source pixels picked through a column map;
// of pixels, or of codes that stand for them.
struct Run {
    const Pixel* src;
    Pixel operator()(int i) const { return src[i]; }
    Lanes four(int i) const { return load(src + i); }
};
struct Picked {
    const Pixel* row;
    const int* columns;
    Pixel operator()(int i) const { return row[columns[i]]; }
    Lanes four(int i) const {
        return Lanes{row[columns[i]], row[columns[i + 1]], row[columns[i + 2]], row[columns[i + 3]]};
    }
};
struct CodeRun {
    const std::uint8_t* src;
    const Pixel* colours;
    Pixel operator()(int i) const { return colours[src[i]]; }
    Lanes four(int i) const {
        std::uint32_t c;
        std::memcpy(&c, src + i, 4);
        return Lanes{colours[c & 0xFF], colours[(c >> 8) & 0xFF], colours[(c >> 16) & 0xFF],
                     colours[c >> 24]};
    }
};
struct CodePicked {
    const std::uint8_t* row;
    const int* columns;
    const Pixel* colours;
    Pixel operator()(int i) const { return colours[row[columns[i]]]; }
    Lanes four(int i) const {
        return Lanes{(*this)(i), (*this)(i + 1), (*this)(i + 2), (*this)(i + 3)};
    }
};

// One row of pixels with no opacity of the object's own. Four pixels at a time: when none is partly
// transparent, each is either copied or left, a select on all four at once. fetch(i) gives the
// row's i-th pixel to draw.
template <typename Fetch>
void draw_row(std::uint32_t* dst, int n, std::uint32_t key, const Fetch& fetch) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const Lanes p = fetch.four(x);
        const Lanes t = p >> 24;
        const Lanes c = p & 0xFFFFFFu;
        if (any((t + 1u) & 0xFEu)) {  // a transparency of 1 to 254
            for (int k = x; k < x + 4; ++k) draw_pixel(fetch(k), dst[k], key);
            continue;
        }
        const Lanes copy = Lanes((t == 0u) & (c != key));
        store(dst + x, (copy & (c | 0xFF000000u)) | (~copy & load(dst + x)));
    }
    for (; x < n; ++x) draw_pixel(fetch(x), dst[x], key);
}

// One row of an object with an opacity of its own: o adds it to each pixel's transparency.
template <typename Fetch>
void draw_row_faded(std::uint32_t* dst, int n, std::uint32_t key, int base, const Fetch& fetch) {
    for (int x = 0; x < n; ++x) {
        const Pixel p = fetch(x);
        const std::uint32_t c = p & 0xFFFFFFu;
        if (c == key) continue;
        const int o = base + int(p >> 24);
        if (o <= 0)
            dst[x] = c | 0xFF000000u;
        else if (o < 255)
            dst[x] = blend(c, dst[x], o);
    }
}

// A row of codes whose every colour is either copied or left: out[code] is the pixel to write, or 0
// to leave the one beneath.
template <typename Codes>
void draw_resolved_row(std::uint32_t* dst, int n, const std::uint32_t* out, const Codes& code) {
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const Lanes v = {out[code(x)], out[code(x + 1)], out[code(x + 2)], out[code(x + 3)]};
        const Lanes keep = Lanes(v == 0u);
        store(dst + x, v | (keep & load(dst + x)));
    }
    for (; x < n; ++x)
        if (const std::uint32_t v = out[code(x)]) dst[x] = v;
}

template <typename Fetch>
void draw_any_row(std::uint32_t* dst, int n, std::uint32_t key, int base, const Fetch& fetch) {
    if (base == 0)
        draw_row(dst, n, key, fetch);
    else
        draw_row_faded(dst, n, key, base, fetch);
}

}  // namespace

void draw_frame(const Target& target, const ClipRect& clip, const Displayed& shown,
                const FrameCanvas& canvas, std::int64_t left, std::int64_t top,
                int opacity_percent) {
    const Picture* pic = canvas.picture();
    const std::uint8_t* codes = canvas.codes();
    if ((canvas.pixels() == nullptr && codes == nullptr) || pic != shown.source.get()) return;
    // Codes need a colour for every value a byte can hold.
    Pixel colours[256] = {};
    if (codes != nullptr)
        std::copy_n(pic->colours.data(), std::min<std::size_t>(pic->colours.size(), 256), colours);
    const std::int64_t x0 = std::max<std::int64_t>({clip.x, 0, left});
    const std::int64_t y0 = std::max<std::int64_t>({clip.y, 0, top});
    const std::int64_t x1 = std::min<std::int64_t>(
        {std::int64_t(clip.x) + clip.w, target.width, left + shown.width});
    const std::int64_t y1 = std::min<std::int64_t>(
        {std::int64_t(clip.y) + clip.h, target.height, top + shown.height});
    if (x0 >= x1 || y0 >= y1) return;

    const Frame& frame = pic->frames[std::size_t(canvas.frame())];
    const int base = mul_div(opacity_percent, 255, 100);
    // A colour no pixel has stands for "no key", so the loops test one value. A scaled picture
    // has no key colour.
    const std::uint32_t key =
        frame.has_key && !shown.scaled ? (frame.key_colour & 0xFFFFFFu) : 0xFFFFFFFFu;
    const int n = int(x1 - x0);
    // Unscaled and not mirrored, a displayed row is a run of a source row; otherwise its pixels
    // are picked through the column map.
    const bool run = !shown.scaled && shown.columns.front() == 0;
    const int* columns = shown.columns.data() + (x0 - left);
    // Codes of an object without opacity of its own, none of them partly transparent (as GIF
    // pixels never are), come down to one table: the pixel to write, or 0 to leave it.
    std::uint32_t out[256];
    bool resolved = codes != nullptr && base == 0;
    for (int c = 0; resolved && c < 256; ++c) {
        const std::uint32_t t = colours[c] >> 24, colour = colours[c] & 0xFFFFFFu;
        resolved = t == 0 || t == 255;
        out[c] = t == 0 && colour != key ? colour | 0xFF000000u : 0;
    }
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::size_t row = std::size_t(shown.rows[std::size_t(y - top)]) * pic->width;
        std::uint32_t* dst = target.pixels + std::size_t(y - target.y) * target.stride + (x0 - target.x);
        if (resolved && run) {
            const std::uint8_t* src = codes + row + (x0 - left);
            draw_resolved_row(dst, n, out, [src](int i) { return src[i]; });
        } else if (resolved) {
            const std::uint8_t* src = codes + row;
            draw_resolved_row(dst, n, out, [src, columns](int i) { return src[columns[i]]; });
        } else if (codes != nullptr && run)
            draw_any_row(dst, n, key, base, CodeRun{codes + row + (x0 - left), colours});
        else if (codes != nullptr)
            draw_any_row(dst, n, key, base, CodePicked{codes + row, columns, colours});
        else if (run)
            draw_any_row(dst, n, key, base, Run{canvas.pixels() + row + (x0 - left)});
        else
            draw_any_row(dst, n, key, base, Picked{canvas.pixels() + row, columns});
    }
}

}  // namespace picture
