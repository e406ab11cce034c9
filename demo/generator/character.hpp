// Nuonuo, the demo character: a round, soft apricot dumpling with a sprout on its
// head, stubby arms and feet. A Pose says how to draw it in one frame; props are
// small things drawn beside it (letters, hearts, notes, a cookie).
#pragma once

#include "raster.hpp"

namespace demo {

enum class Eye { open, big, blink, closed, happy, spiral };
enum class Mouth { smile, cat, open, laugh, o, yawn, flat, frown, chew };
enum class Brows { none, raised, sad };

struct Arm {
    double angle = 0.35;  // radians from hanging straight down, positive away from the body
    bool front = false;   // drawn over the body with an outline of its own
    double length = 18;
};

struct Pose {
    double x = 120;        // canvas x of the ground point under the character
    double ground = 228;   // canvas y of that point
    double lift = 0;       // height above the ground, in pixels
    double tilt = 0;       // lean, radians about the ground point, positive leans right
    double sx = 1, sy = 1; // squash and stretch about the ground point
    double breathe = 0;    // 0..1, raises the top of the body
    Eye left_eye = Eye::open, right_eye = Eye::open;
    double look_x = 0, look_y = 0;  // where the eyes look, in pixels
    Mouth mouth = Mouth::smile;
    Brows brows = Brows::none;
    double blush = 1;      // cheek size factor
    Arm left_arm{}, right_arm{};
    double left_foot_lift = 0, right_foot_lift = 0;
    double left_foot_dx = 0, right_foot_dx = 0;
    double sprout = 0;     // sway of the sprout, radians
};

void draw_character(Raster& r, const Pose& pose);

// Props, in canvas coordinates.
void draw_z(Raster& r, Vec at, double size);
void draw_heart(Raster& r, Vec at, double size);
void draw_note(Raster& r, Vec at, double size, bool double_note);
void draw_sparkle(Raster& r, Vec at, double size);
void draw_tear(Raster& r, Vec at, double size);
void draw_thought(Raster& r, Vec at, double size);
void draw_bubble_dot(Raster& r, Vec at, double radius);
void draw_exclamation(Raster& r, Vec at, double size);
void draw_question(Raster& r, Vec at, double size);
void draw_cookie(Raster& r, Vec at, double radius, int bites);
void draw_crumb(Raster& r, Vec at, double radius);
void draw_star(Raster& r, Vec at, double size, double angle);

}  // namespace demo
