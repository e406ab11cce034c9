/*
 * Turns a point and a body size into a balloon's placement, then rasterises that placement into
 * pixels and a list of shape rectangles. Placement comes first: its body and tip are relative to
 * the window's corner, and the drawing relies on the margins it reserves for the shadow. Drawing
 * tests pixels against an outline, paints fill, border and text into a layer, and blurs a shifted
 * copy of the outline into a shadow. The last step either blends layer and shadow over a screen
 * copy or stores the see-through as alpha. Nothing is kept between calls.
 */
#include "markup/balloon_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace markup {

namespace {

constexpr int kCornerRadius = kCornerDiameter / 2;
constexpr int kBlurRadius = kShadowBlur / 2;
constexpr double kShadowDarkness = 0.4;  // of black, where the shadow is fully covered
constexpr double kOpacity = 0.9;
// Bounds the buffers render allocates. Placements from place_balloon stay below it: at most 4104 x
// 2070 pixels, about half of this.
constexpr std::int64_t kMaxPixels = std::int64_t{4096} * 4096;

// Whether pixel (px, py) belongs to the body or the tail, tested at the pixel's centre.
class Outline {
public:
    explicit Outline(const BalloonPlacement& p) : body_(p.body), below_(p.below), tip_x_(p.tip_x) {
        // The tail's base slides along the body's straight edge to follow the tip, but never onto a corner.
        double lo = body_.x + kCornerRadius + kTailBase / 2.0;
        double hi = body_.right() - kCornerRadius - kTailBase / 2.0;
        // With a body at x 0 and 100 wide, the centre stays within 14 to 86, so a tip at 5 gives a
        // slanted tail whose base is centred on 14.
        base_centre_ = std::max(lo, std::min(hi, p.tip_x + 0.5));
        // A body narrower than 28 has no straight stretch long enough for the base, so the base
        // goes to the middle. At exactly 28, lo and hi are both 14.
        if (hi < lo) base_centre_ = body_.x + body_.w / 2.0;
        compute_tail_spans();
    }

    bool contains(int px, int py) const { return in_body(px, py) || in_tail(px, py); }

private:
    bool in_body(int px, int py) const {
        if (!body_.contains(px, py)) return false;
        double cx = px + 0.5;
        double cy = py + 0.5;
        double left = body_.x + kCornerRadius;
        double right = body_.right() - kCornerRadius;
        double top = body_.y + kCornerRadius;
        double bottom = body_.bottom() - kCornerRadius;
        // dx and dy are distances to the rectangle spanned by the corner centres, and zero
        // alongside it, so the circle test trims just the corners. In the top row dy is 7.5, which
        // leaves dx at most about 2.78: the first pixel inside is the sixth, centred at 5.5.
        double dx = cx < left ? left - cx : cx > right ? cx - right : 0;
        double dy = cy < top ? top - cy : cy > bottom ? cy - bottom : 0;
        return dx * dx + dy * dy <= kCornerRadius * kCornerRadius;
    }

    bool in_tail(int px, int py) const {
        // Rows count away from the body in both orientations, so one span table serves a tail
        // above or below.
        int r = below_ ? body_.y - 1 - py : py - body_.bottom();  // 0 next to the body, 15 at the tip
        if (r < 0 || r >= kTailHeight) return false;
        return px >= spans_[r][0] && px <= spans_[r][1];
    }

    // Column spans of the triangle row by row, each row touching the next so the tail stays in one piece.
    void compute_tail_spans() {
        double tip = tip_x_ + 0.5;
        for (int r = 0; r < kTailHeight; ++r) {
            // t runs from 0.03125 beside the body to 0.96875 at the tip, sampled at row centres;
            // both sides of the triangle move towards the tip by that fraction.
            double t = (r + 0.5) / kTailHeight;
            double left = base_centre_ - kTailBase / 2.0 + t * (tip - (base_centre_ - kTailBase / 2.0));
            double right = base_centre_ + kTailBase / 2.0 + t * (tip - (base_centre_ + kTailBase / 2.0));
            int centre = static_cast<int>(std::floor(base_centre_ + t * (tip - base_centre_)));
            // Rounding keeps the columns whose centres lie between the two sides. Near the tip the
            // triangle is under half a pixel wide and may hold no centre, so the column on its
            // axis is always included.
            int a = std::min(static_cast<int>(std::ceil(left - 0.5)), centre);
            int b = std::max(static_cast<int>(std::floor(right - 0.5)), centre);
            // The last row must contain the tip's own column, since that pixel is the one placed
            // on the target point.
            if (r == kTailHeight - 1) {
                a = std::min(a, tip_x_);
                b = std::max(b, tip_x_);
            }
            // A strongly slanted tail can shift by more than its width per row. If the previous
            // row covers 20 to 22 and this one 26 to 27, the span is widened to 23 to 27, so the
            // rows meet at least diagonally.
            if (r > 0) {
                a = std::min(a, spans_[r - 1][1] + 1);
                b = std::max(b, spans_[r - 1][0] - 1);
            }
            spans_[r][0] = a;
            spans_[r][1] = b;
        }
    }

    platform::Rect body_;
    bool below_;
    int tip_x_;
    double base_centre_ = 0;
    int spans_[kTailHeight][2] = {};
};

// Swaps the red and blue bytes and sets full alpha: 0x00E1FFFF becomes 0xFFFFFFE1.
platform::Argb from_bgr(std::uint32_t bgr) {
    std::uint32_t r = bgr & 0xFF;
    std::uint32_t g = (bgr >> 8) & 0xFF;
    std::uint32_t b = (bgr >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// top_weight must lie in 0 to 1, or a channel could exceed 255 and spill into its neighbour. The
// alpha of both inputs is ignored and the result is opaque.
platform::Argb mix(platform::Argb top, platform::Argb under, double top_weight) {
    platform::Argb out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        double t = (top >> shift) & 0xFF;
        double u = (under >> shift) & 0xFF;
        out |= static_cast<platform::Argb>(std::lround(t * top_weight + u * (1 - top_weight))) << shift;
    }
    return out;
}

// Sum of src over the (2 * radius + 1) square around each pixel.
std::vector<int> box_sum(const std::vector<int>& src, int w, int h, int radius) {
    // Two passes of a running sum, along rows and then along columns, make the cost independent of
    // the radius. Cells outside the image count as zero.
    std::vector<int> rows(src.size(), 0);
    for (int y = 0; y < h; ++y) {
        int sum = 0;
        // Starting at -radius fills the window before the first stored column: at x = 0 the sum
        // already holds columns 0 to radius.
        for (int x = -radius; x < w + radius; ++x) {
            if (x + radius < w) sum += src[static_cast<std::size_t>(y) * w + (x + radius)];
            if (x - radius - 1 >= 0) sum -= src[static_cast<std::size_t>(y) * w + (x - radius - 1)];
            if (x >= 0 && x < w) rows[static_cast<std::size_t>(y) * w + x] = sum;
        }
    }
    std::vector<int> out(src.size(), 0);
    for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int y = -radius; y < h + radius; ++y) {
            if (y + radius < h) sum += rows[static_cast<std::size_t>(y + radius) * w + x];
            if (y - radius - 1 >= 0) sum -= rows[static_cast<std::size_t>(y - radius - 1) * w + x];
            if (y >= 0 && y < h) out[static_cast<std::size_t>(y) * w + x] = sum;
        }
    }
    return out;
}

// One rectangle per run of visible pixels per row; a row whose runs equal the previous row's extends them.
std::vector<platform::Rect> row_spans(const std::vector<bool>& visible, int w, int h) {
    std::vector<platform::Rect> rects;
    // Range in rects of the runs belonging to the last row that started new rectangles. Indices
    // are used because insert may move the vector's storage.
    std::size_t previous_begin = 0;
    std::size_t previous_end = 0;
    for (int y = 0; y < h; ++y) {
        std::vector<platform::Rect> row;
        for (int x = 0; x < w;) {
            if (!visible[static_cast<std::size_t>(y) * w + x]) {
                ++x;
                continue;
            }
            int start = x;
            while (x < w && visible[static_cast<std::size_t>(y) * w + x]) ++x;
            row.push_back({start, y, x - start, 1});
        }
        // Equal, non-zero counts guarantee that rects[previous_begin] exists before it is read.
        // Runs must match in both position and width to be extended downwards.
        bool same = !row.empty() && row.size() == previous_end - previous_begin &&
                    rects[previous_begin].bottom() == y &&
                    std::equal(row.begin(), row.end(), rects.begin() + static_cast<std::ptrdiff_t>(previous_begin),
                               [](const platform::Rect& a, const platform::Rect& b) { return a.x == b.x && a.w == b.w; });
        if (same) {
            for (std::size_t k = previous_begin; k < previous_end; ++k) ++rects[k].h;
            continue;
        }
        // An empty row also lands here and leaves an empty range, so equal runs on either side of
        // a gap stay separate rectangles.
        previous_begin = rects.size();
        rects.insert(rects.end(), row.begin(), row.end());
        previous_end = rects.size();
    }
    return rects;
}

int clamp_to_int(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// A 100 x 40 body for point (300, 200) on a screen starting at (0, 0) gets its window at (250,
// 145), sized 108 x 62, with the tip at (50, 55) inside it. Only the screen's left and top edges
// steer the placement.
BalloonPlacement place_balloon(int x, int y, int body_w, int body_h, const platform::Rect& virtual_screen) {
    body_w = std::clamp(body_w, kMinBodyWidth, kMaxBodySide);
    body_h = std::clamp(body_h, kMinBodyHeight, kMaxBodySide);
    BalloonPlacement p;

    // 64-bit arithmetic keeps points near the ends of the int range from overflowing; the window
    // position is clamped back to int at the end.
    std::int64_t body_left = std::int64_t{x} - body_w / 2;
    if (body_left < virtual_screen.x) body_left = virtual_screen.x;
    // A point far left of the screen keeps the tail within reach of the body.
    body_left = std::min(body_left, std::int64_t{x} + kMaxBodySide);
    // The window starts at whichever is further left, body or tip, so neither gets a negative
    // window coordinate.
    std::int64_t window_left = std::min<std::int64_t>(body_left, x);

    // The tip pixel is itself the last tail row, hence the minus one. With a body 40 high and the
    // screen's top at 0, a point at y 54 flips the balloon below and 55 does not.
    std::int64_t top_above = std::int64_t{y} - (body_h + kTailHeight - 1);
    p.below = top_above < virtual_screen.y;

    p.body = {static_cast<int>(body_left - window_left), p.below ? kTailHeight : 0, body_w, body_h};
    p.tip_x = static_cast<int>(x - window_left);
    p.tip_y = p.below ? 0 : body_h + kTailHeight - 1;
    p.window.x = clamp_to_int(window_left);
    p.window.y = clamp_to_int(std::int64_t{y} - p.tip_y);
    p.window.w = std::max(p.body.right(), p.tip_x + 1) + kShadowDx + kBlurRadius;
    p.window.h = body_h + kTailHeight + kShadowDy + kBlurRadius;
    return p;
}

namespace {

// beneath is null for pixels that carry the see-through as their alpha.
BalloonImage render(const BalloonPlacement& placement, std::uint32_t fill_bgr, std::uint32_t border_bgr,
                    const platform::MarkupLayout* text, const std::vector<platform::Argb>* beneath) {
    const int w = placement.window.w;
    const int h = placement.window.h;
    BalloonImage image;
    // Callers get an image with empty pixels and shape for a degenerate or oversized window.
    if (w <= 0 || h <= 0 || std::int64_t{w} * h > kMaxPixels) return image;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };

    Outline outline(placement);
    std::vector<bool> inside(count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) inside[at(x, y)] = outline.contains(x, y);

    // The balloon itself: fill, a 1-pixel border along the edge of body and tail, the text.
    const platform::Argb fill = from_bgr(fill_bgr);
    const platform::Argb border = from_bgr(border_bgr);
    std::vector<platform::Argb> layer(count, fill);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inside[at(x, y)]) continue;
            // The window-edge tests come first so that the neighbour lookups after them never
            // index outside the buffer. Diagonal neighbours do not count.
            bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || !inside[at(x - 1, y)] ||
                        !inside[at(x + 1, y)] || !inside[at(x, y - 1)] || !inside[at(x, y + 1)];
            if (edge) layer[at(x, y)] = border;
        }
    const platform::Rect& body = placement.body;
    platform::Rect area{body.x + kPadding, body.y + kPadding, body.w - 2 * kPadding, body.h - 2 * kPadding};
    // The text is drawn straight into the layer with the window's width as stride, so its area
    // must lie wholly inside the window. A body of the minimum height, 16, leaves no height for
    // text.
    area.w = std::min(area.w, w - area.x);
    area.h = std::min(area.h, h - area.y);
    if (text && !area.empty() && area.x >= 0 && area.y >= 0)
        text->draw(layer.data() + at(area.x, area.y), w, area.w, area.h, 0, 0);

    // The shadow: the shape moved by the offset and box-blurred.
    std::vector<int> moved(count, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = x - kShadowDx;
            int sy = y - kShadowDy;
            if (sx >= 0 && sy >= 0 && inside[at(sx, sy)]) moved[at(x, y)] = 1;
        }
    // Coverage runs from 0 to 49, the cell count of the 7 x 7 square; dividing by full turns it
    // into a fraction.
    const std::vector<int> cover = box_sum(moved, w, h, kBlurRadius);
    const double full = kShadowBlur * kShadowBlur;

    image.pixels.resize(count);
    std::vector<bool> visible(count);
    if (!beneath) {
        const platform::Argb opacity = static_cast<platform::Argb>(std::lround(255 * kOpacity)) << 24;
        for (std::size_t i = 0; i < count; ++i) {
            if (inside[i]) {
                // The layer's own top byte is replaced by 230, which is 229.5 rounded, and the
                // colour bytes are not multiplied by it.
                image.pixels[i] = opacity | (layer[i] & 0xFFFFFFu);
                visible[i] = true;
            } else if (cover[i] > 0) {
                // A fully covered shadow pixel gets alpha 92, and one with a single covered cell
                // still gets 2.
                const double alpha = 255 * kOpacity * kShadowDarkness * cover[i] / full;
                image.pixels[i] = static_cast<platform::Argb>(std::lround(alpha)) << 24;
                visible[i] = true;
            } else {
                image.pixels[i] = 0;
            }
        }
        image.shape = row_spans(visible, w, h);
        return image;
    }
    // A screen copy of the wrong size is treated like an absent one, as its pixels would not line
    // up with the window.
    const bool has_beneath = beneath->size() == count;
    for (std::size_t i = 0; i < count; ++i) {
        platform::Argb under = has_beneath ? ((*beneath)[i] | 0xFF000000u) : 0xFFFFFFFFu;
        if (inside[i]) {
            image.pixels[i] = mix(layer[i], under, kOpacity);
            visible[i] = true;
        } else if (cover[i] > 0) {
            // Full coverage weighs black at 0.36, so white beneath becomes 163. Pixels inside the
            // outline skip the shadow altogether.
            image.pixels[i] = mix(0xFF000000u, under, kOpacity * kShadowDarkness * cover[i] / full);
            visible[i] = true;
        } else {
            // These pixels repeat what lies beneath and stay out of the shape.
            image.pixels[i] = under;
        }
    }
    image.shape = row_spans(visible, w, h);
    return image;
}

}  // namespace

BalloonImage render_balloon(const BalloonPlacement& placement, std::uint32_t fill_bgr, std::uint32_t border_bgr,
                            const platform::MarkupLayout* text, const std::vector<platform::Argb>& beneath) {
    // Even an empty beneath is passed by address, which selects the opaque blend; the null pointer
    // in the translucent variant selects per-pixel alpha.
    return render(placement, fill_bgr, border_bgr, text, &beneath);
}

BalloonImage render_translucent_balloon(const BalloonPlacement& placement, std::uint32_t fill_bgr,
                                        std::uint32_t border_bgr, const platform::MarkupLayout* text) {
    return render(placement, fill_bgr, border_bgr, text, nullptr);
}

}  // namespace markup
