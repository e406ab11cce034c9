// The balloon window's geometry and pixels: a body with 16x16 rounded corners, a tail 16 pixels high
// with a 12-pixel base centred on the lower edge (upper edge when placed below the point), a 1-pixel
// black outline, a grey drop shadow 5 right and 3 down blurred over 7x7, drawn 10 % see-through.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop.h"

namespace markup {

constexpr int kTailHeight = 16;
constexpr int kTailBase = 12;
constexpr int kCornerDiameter = 16;
constexpr int kShadowDx = 5;
constexpr int kShadowDy = 3;
constexpr int kShadowBlur = 7;
constexpr int kPadding = 8;  // between the body's edge and the text
// Body sizes are kept between room for the corners and the tail's base and a bound on the window.
constexpr int kMinBodyWidth = kCornerDiameter + kTailBase;
constexpr int kMinBodyHeight = kCornerDiameter;
constexpr int kMaxBodySide = 2048;

struct BalloonPlacement {
    platform::Rect window;  // screen coordinates: body, tail and shadow
    platform::Rect body;    // window coordinates
    bool below = false;     // the balloon stands below the point, tail on its upper edge
    int tip_x = 0;          // window coordinates of the tail's tip
    int tip_y = 0;
};

// Places a balloon whose body is body_w x body_h (the text's size plus kPadding on each side) with its
// tail tip on (x, y), screen coordinates. The window reaches kShadowDx + kShadowBlur / 2 pixels right
// of the body (or the tip) and kShadowDy + kShadowBlur / 2 below the tail or body, for the shadow.
BalloonPlacement place_balloon(int x, int y, int body_w, int body_h, const platform::Rect& virtual_screen);

struct BalloonImage {
    std::vector<platform::Argb> pixels;  // window.w * window.h
    std::vector<platform::Rect> shape;   // the window's shape (body, tail, shadow), window coordinates
};

// fill is a Windows colour 0x00BBGGRR; beneath is what the screen showed under the window (may be
// empty: then the blend uses white). The text is drawn by the layout into the body's inner area (the
// body less kPadding on each side), clipped to it.
BalloonImage render_balloon(const BalloonPlacement& placement, std::uint32_t fill_bgr,
                            std::uint32_t border_bgr, const platform::MarkupLayout* text,
                            const std::vector<platform::Argb>& beneath);

// The same balloon for a composited desktop: the see-through is the pixels' own alpha (the body
// 90 % opaque, the shadow black of the blur's strength), pixels outside the balloon fully transparent.
BalloonImage render_translucent_balloon(const BalloonPlacement& placement, std::uint32_t fill_bgr,
                                        std::uint32_t border_bgr, const platform::MarkupLayout* text);

}  // namespace markup
