/*
 * Builds shapes as distance functions paired with bounding boxes, then paints them onto a grid
 * finer than the pixels. The combining functions nest the closures of their operands, so one sdf
 * call evaluates the whole tree. Raster::fill takes each candidate sample back through
 * Xform::invert into shape coordinates, while the shape's box goes forward through Xform::apply to
 * limit the walk. A fill overwrites what it covers, so the order of calls decides what ends up on
 * top, and resolve reads the grid without changing it.
 */
#include "raster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace demo {
namespace {

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }

// h is how far along a-b the nearest point lies, clamped to the ends. For a (0,0), b (10,0), p
// (13,4) it is 1.3, cut to 1, and the distance is 5. A zero-length segment takes h = 0 and
// measures to a.
double segment_distance(Vec p, Vec a, Vec b) {
    Vec pa = sub(p, a), ba = sub(b, a);
    double len2 = dot(ba, ba);
    double h = len2 > 0 ? std::clamp(dot(pa, ba) / len2, 0.0, 1.0) : 0.0;
    Vec d{pa.x - ba.x * h, pa.y - ba.y * h};
    return std::sqrt(dot(d, d));
}

Box bounds(const std::vector<Vec>& pts, double pad) {
    // Starts inside out so that the first point sets all four sides; an empty list returns it that
    // way.
    Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
          std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (Vec p : pts) {
        b.x0 = std::min(b.x0, p.x - pad);
        b.y0 = std::min(b.y0, p.y - pad);
        b.x1 = std::max(b.x1, p.x + pad);
        b.y1 = std::max(b.y1, p.y + pad);
    }
    return b;
}

}  // namespace

Shape circle(Vec c, double r) {
    return {[=](Vec p) { return std::hypot(p.x - c.x, p.y - c.y) - r; },
            {c.x - r, c.y - r, c.x + r, c.y + r}};
}

Shape ellipse(Vec c, double rx, double ry, double angle) {
    double ca = std::cos(angle), sa = std::sin(angle);
    // The larger radius serves both directions, so the box holds the ellipse at any angle.
    double ext = std::max(rx, ry);
    return {[=](Vec p) {
                double dx = p.x - c.x, dy = p.y - c.y;
                double x = dx * ca + dy * sa, y = -dx * sa + dy * ca;
                double k0 = std::hypot(x / rx, y / ry);
                double k1 = std::hypot(x / (rx * rx), y / (ry * ry));
                // At the centre the quotient below would be 0/0.
                if (k1 == 0) return -std::min(rx, ry);
                // An estimate whose sign is right, since k0 is 1 on the edge. With radii 4 and 2,
                // point (6,0) gives 1.5 * 0.5 / 0.375 = 2.
                return k0 * (k0 - 1) / k1;
            },
            {c.x - ext, c.y - ext, c.x + ext, c.y + ext}};
}

Shape capsule(Vec a, Vec b, double r) {
    return {[=](Vec p) { return segment_distance(p, a, b) - r; }, bounds({a, b}, r)};
}

Shape stroke(std::vector<Vec> points, double r) {
    Box box = bounds(points, r);
    return {[pts = std::move(points), r](Vec p) {
                // Fewer than two points leave this huge value in place, so such a stroke paints
                // nothing.
                double d = std::numeric_limits<double>::max();
                for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, segment_distance(p, pts[i - 1], pts[i]));
                return d - r;
            },
            box};
}

Shape polygon(std::vector<Vec> points) {
    Box box = bounds(points, 0);
    return {[v = std::move(points)](Vec p) {
                // Distances stay squared until the return. Needs at least one vertex, and
                // neighbours must differ because h divides by the squared edge length.
                double d = dot(sub(p, v[0]), sub(p, v[0]));
                double s = 1;
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
                    Vec e = sub(v[j], v[i]), w = sub(p, v[i]);
                    double h = std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
                    Vec b{w.x - e.x * h, w.y - e.y * h};
                    d = std::min(d, dot(b, b));
                    // Flips the sign for each edge crossed going from p towards larger x; an odd
                    // count means inside. Pairing >= with < counts a vertex level with p once.
                    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                }
                return s * std::sqrt(d);
            },
            box};
}

Shape intersect(Shape a, Shape b) {
    Box box{std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1),
            std::min(a.box.y1, b.box.y1)};
    return {[a = std::move(a.sdf), b = std::move(b.sdf)](Vec p) { return std::max(a(p), b(p)); }, box};
}

Shape subtract(Shape a, Shape b) {
    Box box = a.box;
    // Negating b turns it inside out; what remains lies within a, so a's box is enough.
    return {[a = std::move(a.sdf), b = std::move(b.sdf)](Vec p) { return std::max(a(p), -b(p)); }, box};
}

Vec Xform::apply(Vec p) const {
    double x = p.x * sx, y = p.y * sy;
    double ca = std::cos(angle), sa = std::sin(angle);
    return {origin.x + x * ca - y * sa, origin.y + x * sa + y * ca};
}

// Undoes apply's steps in reverse order, so neither scale may be zero.
Vec Xform::invert(Vec c) const {
    double dx = c.x - origin.x, dy = c.y - origin.y;
    double ca = std::cos(angle), sa = std::sin(angle);
    return {(dx * ca + dy * sa) / sx, (-dx * sa + dy * ca) / sy};
}

Raster::Raster(int width, int height, int supersample)
    : width_(width), height_(height), ss_(supersample),
      samples_(static_cast<size_t>(width) * height * supersample * supersample) {}

// grow is compared in shape units, before scaling: with sx and sy at 2, a grow of 1 reaches two
// canvas pixels.
void Raster::fill(const Shape& shape, Rgb colour, const Xform& xf, double grow) {
    // The canvas rectangle that can hold the grown shape: its transformed box corners.
    double scale = std::max(std::abs(xf.sx), std::abs(xf.sy));
    double pad = grow + 1;
    std::vector<Vec> corners{xf.apply({shape.box.x0 - pad, shape.box.y0 - pad}),
                             xf.apply({shape.box.x1 + pad, shape.box.y0 - pad}),
                             xf.apply({shape.box.x0 - pad, shape.box.y1 + pad}),
                             xf.apply({shape.box.x1 + pad, shape.box.y1 + pad})};
    // Rotation or a negative scale can make any corner the extreme one, so all four are measured.
    Box cb = bounds(corners, scale);
    int sw = width_ * ss_, sh = height_ * ss_;
    // Sample indices clipped to the canvas, with x1 and y1 exclusive; a shape wholly outside
    // leaves the loops empty.
    int x0 = std::max(0, static_cast<int>(std::floor(cb.x0 * ss_)));
    int y0 = std::max(0, static_cast<int>(std::floor(cb.y0 * ss_)));
    int x1 = std::min(sw, static_cast<int>(std::ceil(cb.x1 * ss_)));
    int y1 = std::min(sh, static_cast<int>(std::ceil(cb.y1 * ss_)));
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            // Tests the sample's centre: with ss_ 4, the first sample sits at 0.125.
            Vec c{(sx + 0.5) / ss_, (sy + 0.5) / ss_};
            if (shape.sdf(xf.invert(c)) <= grow) samples_[static_cast<size_t>(sy) * sw + sx] = colour;
        }
    }
}

std::vector<Rgb> Raster::resolve() const {
    std::vector<Rgb> out(static_cast<size_t>(width_) * height_);
    int sw = width_ * ss_, n = ss_ * ss_;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            int r = 0, g = 0, b = 0;
            for (int j = 0; j < ss_; ++j) {
                for (int i = 0; i < ss_; ++i) {
                    const Rgb& s = samples_[static_cast<size_t>(y * ss_ + j) * sw + x * ss_ + i];
                    r += s.r;
                    g += s.g;
                    b += s.b;
                }
            }
            // Adding n / 2 rounds to nearest: four samples summing to 510 give 512 / 4 = 128, not
            // 127.
            out[static_cast<size_t>(y) * width_ + x] = {static_cast<uint8_t>((r + n / 2) / n),
                                                        static_cast<uint8_t>((g + n / 2) / n),
                                                        static_cast<uint8_t>((b + n / 2) / n)};
        }
    }
    return out;
}

}  // namespace demo
