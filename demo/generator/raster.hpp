// A small anti-aliased rasteriser: shapes are signed distance functions, painted
// onto a supersampled RGB grid and averaged down to pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace demo {

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Rgb&) const = default;
};

struct Vec {
    double x = 0, y = 0;
};

struct Box {
    double x0, y0, x1, y1;
};

// Negative inside, positive outside, roughly the distance to the edge in pixels.
struct Shape {
    std::function<double(Vec)> sdf;
    Box box;
};

Shape circle(Vec c, double r);
Shape ellipse(Vec c, double rx, double ry, double angle = 0);
Shape capsule(Vec a, Vec b, double r);
Shape stroke(std::vector<Vec> points, double r);
Shape polygon(std::vector<Vec> points);
Shape intersect(Shape a, Shape b);
Shape subtract(Shape a, Shape b);

// Maps shape coordinates to canvas coordinates: scale, then rotate, then move to origin.
struct Xform {
    Vec origin{0, 0};
    double angle = 0, sx = 1, sy = 1;
    Vec apply(Vec p) const;
    Vec invert(Vec c) const;
};

class Raster {
public:
    Raster(int width, int height, int supersample);
    // Paints every sample within `grow` pixels of the shape (grow > 0 draws an outline halo).
    void fill(const Shape& shape, Rgb colour, const Xform& xf = {}, double grow = 0);
    // Averages the samples of each pixel.
    std::vector<Rgb> resolve() const;

private:
    int width_, height_, ss_;
    std::vector<Rgb> samples_;
};

}  // namespace demo
