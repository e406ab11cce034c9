#include "pictures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "character.hpp"

namespace demo {
namespace {

using Props = std::function<void(Raster&)>;

Frame shot(Pose pose, int delay_ms, int disposal, Props props = {}) {
    return {[pose, props = std::move(props)](Raster& r) {
                draw_character(r, pose);
                if (props) props(r);
            },
            delay_ms, disposal};
}

// Arms reach further the higher they are raised, so a raised arm clears the round body.
Arm raised(double angle) { return {angle, false, 18 + 12 * std::clamp((angle - 0.8) / 1.2, 0.0, 1.0)}; }
Arm raised(double angle, double length) { return {angle, false, length}; }
Arm in_front(double angle, double length) { return {angle, true, length}; }

// Breathing and blinking; later frames only touch what changes.
Picture idle() {
    Pose p;
    std::vector<Frame> f;
    for (double breathe : {0.0, 0.5, 1.0, 0.5}) {
        p.breathe = breathe;
        f.push_back(shot(p, breathe == 1.0 ? 400 : 300, 1));
    }
    p.breathe = 0;
    p.left_eye = p.right_eye = Eye::blink;
    f.push_back(shot(p, 100, 1));
    p.left_eye = p.right_eye = Eye::open;
    f.push_back(shot(p, 400, 1));
    return {f};
}

Picture wave() {
    std::vector<Frame> f{shot({}, 200, 1)};
    for (int i = 0; i < 5; ++i) {
        Pose p;
        p.right_arm = raised(i % 2 == 0 ? 2.3 : 2.8);
        p.sprout = i % 2 == 0 ? 0.06 : -0.06;
        p.mouth = Mouth::open;
        if (i == 4) p.left_eye = p.right_eye = Eye::happy;
        f.push_back(shot(p, i == 4 ? 200 : 160, 1));
    }
    f.push_back(shot({}, 240, 1));
    return {f};
}

Picture jump() {
    std::vector<Frame> f;
    Pose crouch;
    crouch.sx = 1.08, crouch.sy = 0.9, crouch.left_arm = crouch.right_arm = raised(0.6, 18);
    f.push_back(shot(crouch, 120, 2));
    Pose up;
    up.lift = 18, up.sx = 0.95, up.sy = 1.06, up.left_arm = up.right_arm = raised(2.4);
    up.left_eye = up.right_eye = Eye::happy, up.mouth = Mouth::open, up.sprout = 0.1;
    up.left_foot_lift = up.right_foot_lift = 3;
    f.push_back(shot(up, 100, 2));
    Pose top = up;
    top.lift = 36, top.sx = top.sy = 1, top.left_arm = top.right_arm = raised(2.6), top.mouth = Mouth::laugh;
    top.sprout = 0;
    f.push_back(shot(top, 140, 2));
    Pose down = top;
    down.lift = 20, down.left_arm = down.right_arm = raised(1.6), down.mouth = Mouth::open, down.sprout = -0.12;
    f.push_back(shot(down, 100, 2));
    Pose land = crouch;
    land.sx = 1.1, land.sy = 0.88, land.left_arm = land.right_arm = raised(0.9, 18), land.sprout = 0.1;
    land.left_eye = land.right_eye = Eye::happy;
    f.push_back(shot(land, 100, 2));
    f.push_back(shot({}, 160, 2));
    return {f};
}

Picture happy() {
    std::vector<Frame> f;
    const double lifts[] = {0, 6, 10, 6, 0, 4};
    for (int i = 0; i < 6; ++i) {
        Pose p;
        p.lift = lifts[i];
        p.left_eye = p.right_eye = Eye::happy;
        p.mouth = Mouth::laugh;
        p.left_arm = raised(i % 2 == 0 ? 2.0 : 2.4);
        p.right_arm = raised(i % 2 == 0 ? 2.4 : 2.0);
        p.blush = 1.15;
        p.sprout = i % 2 == 0 ? 0.1 : -0.1;
        double big = i % 2 == 0 ? 10 : 7, small = i % 2 == 0 ? 7 : 10;
        f.push_back(shot(p, 140, 2, [=](Raster& r) {
            draw_sparkle(r, {44, 116}, big);
            draw_sparkle(r, {198, 104}, small);
            draw_heart(r, {212, 124 - lifts[i]}, 14);
        }));
    }
    return {f};
}

Picture surprise() {
    Pose s;
    s.left_eye = s.right_eye = Eye::big, s.mouth = Mouth::o, s.brows = Brows::raised;
    s.left_arm = s.right_arm = raised(1.2);
    Pose blink = s;
    blink.left_eye = blink.right_eye = Eye::blink;
    return {{shot({}, 160, 1), shot(s, 300, 1, [](Raster& r) { draw_exclamation(r, {190, 104}, 26); }),
             shot(s, 300, 1, [](Raster& r) { draw_exclamation(r, {192, 106}, 32); }), shot(s, 300, 1),
             shot(blink, 120, 1), shot({}, 300, 1)}};
}

Picture sleep() {
    Pose p;
    p.left_eye = p.right_eye = Eye::closed, p.mouth = Mouth::o, p.sprout = 0.35, p.blush = 0.9;
    p.left_arm = p.right_arm = raised(0.2);
    Pose deep = p;
    deep.breathe = 1;
    auto z = [](std::vector<std::pair<Vec, double>> letters) {
        return [letters](Raster& r) {
            for (auto [at, size] : letters) draw_z(r, at, size);
        };
    };
    const std::pair<Vec, double> z1{{170, 90}, 12}, z2{{186, 64}, 16}, z3{{205, 34}, 20};
    // The letters float over empty canvas, so their frames restore what was there.
    return {{shot(p, 400, 1), shot(p, 300, 2, z({z1})), shot(p, 300, 2, z({z1, z2})), shot(deep, 400, 1),
             shot(deep, 400, 2, z({z1, z2, z3})), shot(deep, 300, 2, z({z2, z3})), shot(p, 300, 1)}};
}

Picture think() {
    Pose p;
    p.right_arm = raised(2.55), p.look_x = 4, p.look_y = -3, p.mouth = Mouth::flat, p.sprout = -0.08;
    auto dots = [](int n) {
        return [n](Raster& r) {
            if (n > 0) draw_bubble_dot(r, {166, 100}, 3);
            if (n > 1) draw_bubble_dot(r, {178, 84}, 4.5);
            if (n > 2) {
                draw_thought(r, {198, 56}, 22);
                draw_cookie(r, {198, 56}, 11, 0);
            }
        };
    };
    Pose other = p;
    other.look_x = -2;
    Pose glad = p;
    glad.left_eye = glad.right_eye = Eye::happy, glad.mouth = Mouth::cat, glad.blush = 1.2;
    return {{shot({}, 200, 1), shot(p, 300, 1), shot(p, 300, 1, dots(1)), shot(p, 300, 1, dots(2)),
             shot(p, 400, 1, dots(3)), shot(other, 400, 1, dots(3)), shot(glad, 400, 1, dots(3)),
             shot({}, 300, 1)}};
}

Picture dance() {
    std::vector<Frame> f;
    for (int i = 0; i < 8; ++i) {
        bool left = i % 2 == 0;
        Pose p;
        p.tilt = left ? -0.14 : 0.14;
        p.lift = i % 4 == 1 || i % 4 == 2 ? 4 : 0;
        p.left_arm = raised(left ? 2.4 : 0.5);
        p.right_arm = raised(left ? 0.5 : 2.4);
        p.left_foot_lift = left ? 0 : 5;
        p.right_foot_lift = left ? 5 : 0;
        p.left_eye = p.right_eye = i % 4 < 2 ? Eye::happy : Eye::closed;
        p.mouth = i % 4 < 2 ? Mouth::open : Mouth::cat;
        p.sprout = left ? 0.2 : -0.2;
        Vec note = left ? Vec{196, 100.0 - (i % 4) * 4} : Vec{34, 102.0 - (i % 4) * 4};
        f.push_back(shot(p, 150, 2, [=](Raster& r) { draw_note(r, note, 24, i % 4 >= 2); }));
    }
    return {f};
}

Picture eat() {
    auto holding = [](Pose p, Vec cookie, double arm, int bites) {
        p.right_arm = in_front(arm, 26);
        return std::pair<Pose, Props>{p, [=](Raster& r) { draw_cookie(r, cookie, 14, bites); }};
    };
    auto crumbs = [](Props inner) {
        return [inner](Raster& r) {
            inner(r);
            draw_crumb(r, {98, 214}, 2.2);
            draw_crumb(r, {160, 218}, 1.8);
        };
    };
    Pose look;
    look.left_eye = look.right_eye = Eye::big, look.mouth = Mouth::open;
    Pose bite;
    bite.left_eye = bite.right_eye = Eye::happy, bite.mouth = Mouth::chew, bite.blush = 1.15;
    Pose chew = bite;
    chew.mouth = Mouth::cat;

    std::vector<Frame> f;
    auto add = [&](std::pair<Pose, Props> s, int delay, bool with_crumbs = false) {
        f.push_back(shot(s.first, delay, 1, with_crumbs ? crumbs(s.second) : s.second));
    };
    add(holding(look, {150, 192}, -0.55, 0), 300);
    add(holding(look, {138, 180}, -0.9, 0), 200);
    add(holding(bite, {150, 192}, -0.55, 1), 200, true);
    add(holding(chew, {150, 192}, -0.55, 1), 200, true);
    add(holding(bite, {150, 192}, -0.55, 1), 200, true);
    add(holding(look, {138, 180}, -0.9, 1), 200, true);
    add(holding(bite, {150, 192}, -0.55, 2), 200, true);
    add(holding(chew, {150, 192}, -0.55, 2), 200, true);
    Pose full = chew;
    full.blush = 1.3;
    f.push_back(shot(full, 400, 1));
    return {f};
}

Picture look_around() {
    auto looking = [](double x, double y, double sprout) {
        Pose p;
        p.look_x = x, p.look_y = y, p.sprout = sprout;
        return p;
    };
    Pose blink;
    blink.left_eye = blink.right_eye = Eye::blink;
    return {{shot(looking(-5, 0, -0.1), 400, 1), shot(looking(0, 0, 0), 200, 1), shot(looking(5, 0, 0.1), 400, 1),
             shot(looking(0, -4, 0), 300, 1), shot(blink, 100, 1), shot({}, 300, 1)}};
}

Picture sing() {
    std::vector<Frame> f;
    for (int i = 0; i < 6; ++i) {
        Pose p;
        p.left_eye = p.right_eye = Eye::closed;
        p.mouth = i % 2 == 0 ? Mouth::open : Mouth::o;
        p.sprout = i % 2 == 0 ? 0.1 : -0.1;
        p.blush = 1.1;
        Vec a{182.0 + (i % 2) * 4, 126.0 - 9 * (i % 3)}, b{46.0 - (i % 2) * 4, 122.0 - 9 * ((i + 1) % 3)};
        f.push_back(shot(p, 220, 1, [=](Raster& r) {
            draw_note(r, a, 22, false);
            draw_note(r, b, 22, true);
        }));
    }
    return {f};
}

Picture sad() {
    Pose p;
    p.brows = Brows::sad, p.mouth = Mouth::frown, p.look_y = 2, p.sprout = 0.3, p.blush = 0.8;
    p.left_arm = p.right_arm = raised(0.15);
    Pose shut = p;
    shut.left_eye = shut.right_eye = Eye::blink;
    auto tear = [](double y) { return [y](Raster& r) { draw_tear(r, {92, y}, 7); }; };
    return {{shot(p, 300, 1), shot(p, 200, 1, tear(171)), shot(p, 200, 1, tear(182)), shot(p, 200, 1, tear(194)),
             shot(shut, 160, 1), shot(p, 300, 1), shot({}, 300, 1)}};
}

Picture shy() {
    Pose p;
    p.left_arm = p.right_arm = in_front(-2.16, 13);
    p.left_eye = p.right_eye = Eye::closed, p.mouth = Mouth::cat, p.blush = 1.2;
    Pose more = p;
    more.left_eye = more.right_eye = Eye::happy, more.blush = 1.4, more.sprout = 0.1;
    Pose other = more;
    other.sprout = -0.1;
    Pose peek = more;
    peek.left_eye = peek.right_eye = Eye::open, peek.look_x = 4;
    return {{shot({}, 200, 1), shot(p, 300, 1), shot(more, 300, 1), shot(other, 300, 1), shot(peek, 300, 1),
             shot(more, 300, 1), shot({}, 300, 1)}};
}

Picture laugh() {
    std::vector<Frame> f;
    for (int i = 0; i < 6; ++i) {
        Pose p;
        p.lift = i % 2 == 0 ? 0 : 3;
        p.tilt = i % 2 == 0 ? -0.04 : 0.04;
        p.left_eye = p.right_eye = Eye::happy;
        p.mouth = Mouth::laugh;
        p.left_arm = p.right_arm = raised(0.9);
        p.blush = 1.2;
        p.sprout = i % 2 == 0 ? 0.08 : -0.08;
        f.push_back(shot(p, 100, 2));
    }
    f.push_back(shot({}, 200, 2));
    return {f};
}

Picture stretch() {
    Pose up;
    up.left_arm = up.right_arm = raised(2.9, 32), up.sx = 0.97, up.sy = 1.05;
    up.left_eye = up.right_eye = Eye::closed, up.mouth = Mouth::yawn;
    Pose more = up;
    more.left_arm = more.right_arm = raised(3.0, 36), more.sx = 0.95, more.sy = 1.08, more.sprout = 0.05;
    Pose relax;
    relax.left_eye = relax.right_eye = Eye::blink, relax.mouth = Mouth::o;
    Pose blink;
    blink.left_eye = blink.right_eye = Eye::blink;
    return {{shot({}, 200, 2), shot(up, 300, 2), shot(more, 400, 2), shot(more, 400, 2), shot(relax, 300, 2),
             shot({}, 200, 2), shot(blink, 120, 2), shot({}, 200, 2)}};
}

// Walks to the right on the spot; the program replays it mirrored, walking left.
Picture walk() {
    std::vector<Frame> f;
    for (int i = 0; i < 8; ++i) {
        double phase = std::sin(i * 3.14159265358979 / 4);
        Pose p;
        p.look_x = 4;
        p.tilt = 0.05;
        p.lift = i % 2 == 1 ? 3 : 0;
        p.left_foot_dx = 7 * phase;
        p.right_foot_dx = -7 * phase;
        p.left_foot_lift = phase > 0.1 ? 4 : 0;
        p.right_foot_lift = phase < -0.1 ? 4 : 0;
        p.left_arm = raised(0.35 - 0.3 * phase);
        p.right_arm = raised(0.35 + 0.3 * phase);
        p.sprout = -0.1 - 0.05 * (i % 2);
        p.mouth = i < 4 ? Mouth::smile : Mouth::cat;
        f.push_back(shot(p, 120, 2));
    }
    return {f};
}

// Leans to the right to peek at something; replayed mirrored it peeks left.
Picture peek() {
    auto lean = [](double tilt, double look) {
        Pose p;
        p.tilt = tilt, p.look_x = look, p.left_arm = raised(0.6), p.right_arm = raised(0.2), p.sprout = -tilt * 0.6;
        return p;
    };
    Pose curious = lean(0.26, 6);
    curious.mouth = Mouth::o;
    Pose blink = curious;
    blink.left_eye = blink.right_eye = Eye::blink;
    auto question = [](Raster& r) { draw_question(r, {212, 104}, 26); };
    return {{shot(lean(0.1, 2), 150, 2), shot(lean(0.22, 4), 200, 2), shot(curious, 300, 2),
             shot(curious, 400, 2, question), shot(blink, 120, 2, question), shot(curious, 300, 2, question),
             shot(lean(0.12, 3), 200, 2), shot({}, 200, 2)}};
}

Picture love() {
    Pose p;
    p.left_eye = p.right_eye = Eye::happy, p.mouth = Mouth::cat, p.blush = 1.3;
    std::vector<Frame> f{shot({}, 200, 1)};
    for (int i = 0; i < 6; ++i) {
        Pose q = p;
        q.sprout = i % 2 == 0 ? 0.08 : -0.08;
        f.push_back(shot(q, 200, 1, [i](Raster& r) {
            draw_heart(r, {56, 156.0 - 14 * i}, 14 + i);
            if (i >= 1) draw_heart(r, {188, 160.0 - 14 * (i - 1)}, 12 + i);
            if (i >= 3) draw_heart(r, {162, 110.0 - 12 * (i - 3)}, 10 + i);
        }));
    }
    f.push_back(shot({}, 300, 1));
    return {f};
}

Picture dizzy() {
    std::vector<Frame> f;
    for (int i = 0; i < 8; ++i) {
        Pose p;
        p.tilt = 0.08 * std::sin(i * 3.14159265358979 / 4);
        p.left_eye = p.right_eye = Eye::spiral;
        p.mouth = Mouth::o;
        p.left_arm = p.right_arm = raised(0.7);
        p.sprout = -p.tilt * 2;
        f.push_back(shot(p, 120, 2, [i](Raster& r) {
            for (int k = 0; k < 3; ++k) {
                double a = i * 3.14159265358979 / 4 + k * 2 * 3.14159265358979 / 3;
                draw_star(r, {120 + 48 * std::cos(a), 96 + 12 * std::sin(a)}, 7, a);
            }
        }));
    }
    return {f};
}

Picture wink() {
    Pose p;
    p.right_eye = Eye::happy, p.mouth = Mouth::cat, p.sprout = 0.1, p.blush = 1.15;
    auto sparkle = [](double size) { return [size](Raster& r) { draw_sparkle(r, {166, 138}, size); }; };
    return {{shot({}, 200, 1), shot(p, 300, 1), shot(p, 160, 1, sparkle(7)), shot(p, 200, 1, sparkle(11)),
             shot(p, 160, 1, sparkle(7)), shot(p, 200, 1), shot({}, 300, 1)}};
}

}  // namespace

std::vector<Picture> all_pictures() {
    // play(1).gif is the idle picture; 16 and 17 are sideways actions, which the
    // program replays mirrored.
    return {idle(),  wave(),  jump(), happy(), surprise(), sleep(),   think(), dance(), eat(),   look_around(),
            sing(),  sad(),   shy(),  laugh(), stretch(),  walk(),    peek(),  love(),  dizzy(), wink()};
}

}  // namespace demo
