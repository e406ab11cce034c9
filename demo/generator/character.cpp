#include "character.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "palette.hpp"

namespace demo {
namespace {

constexpr double kOutline = 2.6;  // outline width around the body, in pixels
constexpr double kPropOutline = 1.5;

Vec add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec at(Vec c, double x, double y) { return {c.x + x, c.y + y}; }

Xform body_xform(const Pose& p) { return {{p.x, p.ground - p.lift}, p.tilt, p.sx, p.sy}; }

// The face moves up a little as the body breathes in.
double face_dy(const Pose& p) { return -1.8 * p.breathe; }

Shape arm_shape(const Arm& arm, bool left, double fy) {
    Vec shoulder{left ? -51.0 : 51.0, -58 + fy};
    double dx = std::sin(arm.angle) * (left ? -1 : 1), dy = std::cos(arm.angle);
    Vec hand{shoulder.x + dx * arm.length, shoulder.y + dy * arm.length};
    // An arm in front of the body shows only its paw; the rest would cross the belly.
    if (arm.front) return capsule({hand.x - dx * 6, hand.y - dy * 6}, hand, 8.5);
    return capsule(shoulder, hand, 9.5);
}

void outlined(Raster& r, const Shape& s, Rgb fill, const Xform& xf = {}, double width = kPropOutline) {
    r.fill(s, colour::outline, xf, width);
    r.fill(s, fill, xf);
}

void draw_eye(Raster& r, const Xform& xf, Vec c, Eye eye) {
    using colour::outline;
    using colour::sparkle;
    switch (eye) {
    case Eye::open:
        r.fill(ellipse(c, 7.5, 10), outline, xf);
        r.fill(circle(at(c, -2.4, -4), 3.0), sparkle, xf);
        r.fill(circle(at(c, 2.6, 3.8), 1.4), sparkle, xf);
        break;
    case Eye::big:
        r.fill(ellipse(c, 10, 12.5), outline, xf);
        r.fill(circle(at(c, -3, -5), 4.0), sparkle, xf);
        r.fill(circle(at(c, 3.4, 4.6), 1.9), sparkle, xf);
        break;
    case Eye::blink:
        r.fill(stroke({at(c, -7.5, 1), at(c, 0, 2.6), at(c, 7.5, 1)}, 1.7), outline, xf);
        break;
    case Eye::closed:
        r.fill(stroke({at(c, -7.5, -0.5), at(c, -4, 2.6), at(c, 0, 3.6), at(c, 4, 2.6), at(c, 7.5, -0.5)}, 1.7),
               outline, xf);
        break;
    case Eye::happy:
        r.fill(stroke({at(c, -7.5, 3.5), at(c, -4, -0.8), at(c, 0, -2.2), at(c, 4, -0.8), at(c, 7.5, 3.5)}, 1.8),
               outline, xf);
        break;
    case Eye::spiral: {
        std::vector<Vec> pts;
        const int n = 48;
        for (int i = 0; i <= n; ++i) {
            double t = static_cast<double>(i) / n;
            double a = t * 2.6 * 2 * std::numbers::pi;
            double rad = 1 + 7.5 * t;
            pts.push_back(at(c, rad * std::cos(a), rad * std::sin(a)));
        }
        r.fill(stroke(pts, 1.3), outline, xf);
        break;
    }
    }
}

void draw_mouth(Raster& r, const Xform& xf, Vec m, Mouth mouth) {
    using colour::outline;
    auto inside = [&](const Shape& s, Vec tongue_at, double tw, double th) {
        r.fill(s, outline, xf, 1.6);
        r.fill(s, colour::mouth, xf);
        r.fill(intersect(s, ellipse(tongue_at, tw, th)), colour::tongue, xf);
    };
    switch (mouth) {
    case Mouth::smile:
        r.fill(stroke({at(m, -6, -1.5), at(m, -3, 1), at(m, 0, 1.8), at(m, 3, 1), at(m, 6, -1.5)}, 1.6), outline, xf);
        break;
    case Mouth::cat:
        r.fill(stroke({at(m, -8, -1.5), at(m, -6, 1.2), at(m, -3, 1.8), at(m, 0, -0.4), at(m, 3, 1.8), at(m, 6, 1.2),
                       at(m, 8, -1.5)},
                      1.5),
               outline, xf);
        break;
    case Mouth::open:
        inside(ellipse(at(m, 0, 1), 6.5, 5.5), at(m, 0, 5.5), 5, 3.2);
        break;
    case Mouth::laugh: {
        std::vector<Vec> pts;
        for (int i = 0; i <= 24; ++i) {
            double t = std::numbers::pi * i / 24;
            pts.push_back(at(m, 11 * std::cos(t), -3 + 11 * std::sin(t)));
        }
        inside(polygon(pts), at(m, 0, 6.5), 6.5, 3.8);
        break;
    }
    case Mouth::o:
        inside(ellipse(at(m, 0, 1.5), 4.2, 5.4), at(m, 0, 6), 3, 2);
        break;
    case Mouth::yawn:
        inside(ellipse(at(m, 0, 2.5), 7.5, 9.5), at(m, 0, 9), 5.5, 4);
        break;
    case Mouth::flat:
        r.fill(capsule(at(m, -5, 0.5), at(m, 5, 0.5), 1.5), outline, xf);
        break;
    case Mouth::frown:
        r.fill(stroke({at(m, -6, 3), at(m, -3, 0.4), at(m, 0, -0.4), at(m, 3, 0.4), at(m, 6, 3)}, 1.6), outline, xf);
        break;
    case Mouth::chew:
        r.fill(stroke({at(m, -6, 0.5), at(m, -3, -1.5), at(m, 0, 0.5), at(m, 3, -1.5), at(m, 6, 0.5)}, 1.5), outline,
               xf);
        break;
    }
}

void draw_brows(Raster& r, const Xform& xf, double fy, Brows brows) {
    if (brows == Brows::none) return;
    for (int side : {-1, 1}) {
        double s = side;
        std::vector<Vec> pts;
        if (brows == Brows::raised)
            pts = {{s * 31, -91 + fy}, {s * 23, -96 + fy}, {s * 15, -93 + fy}};
        else
            pts = {{s * 31, -85 + fy}, {s * 17, -90 + fy}};
        r.fill(stroke(pts, 1.5), colour::outline, xf);
    }
}

}  // namespace

void draw_character(Raster& r, const Pose& p) {
    const Xform xf = body_xform(p);
    const double b = 2.5 * p.breathe;
    const double fy = face_dy(p);

    Shape body = ellipse({0, -64 - b}, 64, 58 + b);
    Shape left_foot = ellipse({-27 + p.left_foot_dx, -8 - p.left_foot_lift}, 17, 9.5);
    Shape right_foot = ellipse({27 + p.right_foot_dx, -8 - p.right_foot_lift}, 17, 9.5);
    Shape left_arm = arm_shape(p.left_arm, true, fy);
    Shape right_arm = arm_shape(p.right_arm, false, fy);

    // The sprout grows from the top of the head and sways about its base.
    Vec base{0, -119 - 2 * b};
    auto turn = [&](double x, double y) {
        return Vec{x * std::cos(p.sprout) - y * std::sin(p.sprout), x * std::sin(p.sprout) + y * std::cos(p.sprout)};
    };
    Vec top = add(base, turn(0, -15));
    Shape stem_shape = stroke({base, add(base, turn(0.8, -8)), top}, 2.2);
    Shape leaf_left = ellipse(add(top, turn(-9, -3.5)), 9.5, 5.2, -0.45 + p.sprout);
    Shape leaf_right = ellipse(add(top, turn(9, -5)), 10.5, 5.6, 0.5 + p.sprout);

    // One outline around the whole silhouette, then the fills on top of it.
    std::vector<const Shape*> silhouette{&left_foot, &right_foot, &body, &stem_shape, &leaf_left, &leaf_right};
    if (!p.left_arm.front) silhouette.push_back(&left_arm);
    if (!p.right_arm.front) silhouette.push_back(&right_arm);
    for (const Shape* s : silhouette) r.fill(*s, colour::outline, xf, kOutline);

    r.fill(left_foot, colour::shade, xf);
    r.fill(right_foot, colour::shade, xf);
    if (!p.left_arm.front) r.fill(left_arm, colour::body, xf);
    if (!p.right_arm.front) r.fill(right_arm, colour::body, xf);
    r.fill(body, colour::body, xf);
    r.fill(intersect(body, ellipse({0, -30}, 33, 17)), colour::belly, xf);
    r.fill(subtract(body, ellipse({-7, -70 - b}, 62, 57 + b)), colour::shade, xf);
    r.fill(ellipse({-32, -100 - b}, 13, 7.5, -0.55), colour::gloss, xf);
    r.fill(stem_shape, colour::stem, xf);
    r.fill(leaf_left, colour::leaf, xf);
    r.fill(leaf_right, colour::leaf, xf);

    for (double s : {-1.0, 1.0})
        r.fill(ellipse({s * 40, -56 + fy}, 9.5 * p.blush, 5.8 * p.blush), colour::cheek, xf);
    double lx = std::clamp(p.look_x, -6.0, 6.0), ly = std::clamp(p.look_y, -5.0, 5.0);
    draw_eye(r, xf, {-23 + lx, -72 + fy + ly}, p.left_eye);
    draw_eye(r, xf, {23 + lx, -72 + fy + ly}, p.right_eye);
    draw_brows(r, xf, fy, p.brows);
    draw_mouth(r, xf, {lx * 0.5, -54 + fy + ly * 0.3}, p.mouth);

    if (p.left_arm.front) outlined(r, left_arm, colour::body, xf, 2.2);
    if (p.right_arm.front) outlined(r, right_arm, colour::body, xf, 2.2);
}

void draw_z(Raster& r, Vec a, double s) {
    outlined(r, stroke({a, at(a, s, 0), at(a, 0, s), at(a, s, s)}, s * 0.15), colour::blue);
}

void draw_heart(Raster& r, Vec a, double size) {
    std::vector<Vec> pts;
    double k = size / 32;
    for (int i = 0; i < 48; ++i) {
        double t = 2 * std::numbers::pi * i / 48;
        double x = 16 * std::pow(std::sin(t), 3);
        double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        pts.push_back(at(a, x * k, -y * k));
    }
    outlined(r, polygon(pts), colour::heart);
    r.fill(ellipse(at(a, -size * 0.22, -size * 0.16), size * 0.09, size * 0.06, -0.6), colour::sparkle);
}

void draw_note(Raster& r, Vec a, double s, bool double_note) {
    auto one = [&](Vec h) {
        return std::vector<Shape>{ellipse(h, 0.3 * s, 0.22 * s, -0.4), capsule(at(h, 0.25 * s, -0.05 * s), at(h, 0.25 * s, -s), 0.065 * s)};
    };
    std::vector<Shape> parts = one(a);
    if (double_note) {
        std::vector<Shape> second = one(at(a, 0.7 * s, 0.1 * s));
        parts.insert(parts.end(), second.begin(), second.end());
        parts.push_back(capsule(at(a, 0.25 * s, -s), at(a, 0.95 * s, -0.9 * s), 0.1 * s));
    } else {
        parts.push_back(stroke({at(a, 0.25 * s, -s), at(a, 0.6 * s, -0.72 * s), at(a, 0.6 * s, -0.5 * s)}, 0.07 * s));
    }
    for (const Shape& p : parts) r.fill(p, colour::outline, {}, kPropOutline);
    for (const Shape& p : parts) r.fill(p, colour::blue);
}

void draw_sparkle(Raster& r, Vec a, double size) {
    std::vector<Vec> pts;
    for (int i = 0; i < 8; ++i) {
        double ang = std::numbers::pi / 4 * i - std::numbers::pi / 2;
        double rad = i % 2 == 0 ? size : size * 0.3;
        pts.push_back(at(a, rad * std::cos(ang), rad * std::sin(ang)));
    }
    outlined(r, polygon(pts), colour::yellow, {}, 1.2);
}

void draw_star(Raster& r, Vec a, double size, double angle) {
    std::vector<Vec> pts;
    for (int i = 0; i < 10; ++i) {
        double ang = std::numbers::pi / 5 * i - std::numbers::pi / 2 + angle;
        double rad = i % 2 == 0 ? size : size * 0.45;
        pts.push_back(at(a, rad * std::cos(ang), rad * std::sin(ang)));
    }
    outlined(r, polygon(pts), colour::yellow, {}, 1.3);
}

void draw_tear(Raster& r, Vec a, double s) {
    std::vector<Vec> pts{at(a, 0, -1.2 * s)};
    for (int i = 0; i <= 20; ++i) {
        double ang = (-30 + 240.0 * i / 20) * std::numbers::pi / 180;
        pts.push_back(at(a, 0.5 * s * std::cos(ang), 0.5 * s * std::sin(ang)));
    }
    outlined(r, polygon(pts), colour::tear);
    r.fill(circle(at(a, -0.16 * s, -0.1 * s), 0.1 * s), colour::sparkle);
}

void draw_thought(Raster& r, Vec a, double size) {
    std::vector<Shape> puffs{ellipse(a, size, size * 0.72)};
    for (int i = 0; i < 7; ++i) {
        double ang = 2 * std::numbers::pi * i / 7 + 0.3;
        puffs.push_back(circle(at(a, size * 0.95 * std::cos(ang), size * 0.66 * std::sin(ang)), size * 0.32));
    }
    for (const Shape& p : puffs) r.fill(p, colour::outline, {}, kPropOutline);
    for (const Shape& p : puffs) r.fill(p, colour::bubble);
}

void draw_bubble_dot(Raster& r, Vec a, double radius) { outlined(r, circle(a, radius), colour::bubble); }

void draw_exclamation(Raster& r, Vec a, double s) {
    Shape bar = capsule(at(a, 0, -s), at(a, 0, -0.38 * s), 0.15 * s);
    Shape dot = circle(a, 0.16 * s);
    r.fill(bar, colour::outline, {}, kPropOutline);
    r.fill(dot, colour::outline, {}, kPropOutline);
    r.fill(bar, colour::heart);
    r.fill(dot, colour::heart);
}

void draw_question(Raster& r, Vec a, double s) {
    std::vector<Vec> pts;
    Vec c = at(a, 0, -0.72 * s);
    for (int i = 0; i <= 16; ++i) {
        double ang = (200 + 230.0 * i / 16) * std::numbers::pi / 180;
        pts.push_back(at(c, 0.28 * s * std::cos(ang), 0.26 * s * std::sin(ang)));
    }
    pts.push_back(at(a, 0, -0.3 * s));
    Shape hook = stroke(pts, 0.09 * s);
    Shape dot = circle(a, 0.1 * s);
    r.fill(hook, colour::outline, {}, 1.3);
    r.fill(dot, colour::outline, {}, 1.3);
    r.fill(hook, colour::blue);
    r.fill(dot, colour::blue);
}

void draw_cookie(Raster& r, Vec a, double radius, int bites) {
    Shape shape = circle(a, radius);
    const double bite_angles[] = {-0.5, -1.3, 0.3};
    for (int i = 0; i < std::min(bites, 3); ++i) {
        double ang = bite_angles[i];
        shape = subtract(shape, circle(at(a, radius * 1.05 * std::cos(ang), radius * 1.05 * std::sin(ang)), radius * 0.5));
    }
    outlined(r, shape, colour::cookie, {}, 1.8);
    const Vec chips[] = {{-0.4, -0.3}, {0.3, 0.35}, {-0.15, 0.45}, {0.45, -0.35}, {0.0, -0.05}};
    for (Vec c : chips) r.fill(intersect(ellipse(at(a, c.x * radius, c.y * radius), radius * 0.13, radius * 0.1, 0.4), shape), colour::outline);
}

void draw_crumb(Raster& r, Vec a, double radius) { outlined(r, circle(a, radius), colour::cookie, {}, 1.0); }

}  // namespace demo
