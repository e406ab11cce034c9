/*
 * Checks a speech balloon in two steps: place_balloon turns a point, a body size and a screen into
 * a placement, and render_balloon turns that placement into pixels and a list of visible
 * rectangles. The window is in screen coordinates, while body and tip are relative to the window,
 * so the tests add the two to compare with the screen. The rendering tests share a fixture whose
 * render() must run before the image is read. Expected colours are worked out by hand from a 90 %
 * blend over one uniform colour beneath.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "markup/balloon_shape.h"

namespace {

using markup::BalloonPlacement;
using platform::Argb;
using platform::Rect;

const Rect kScreen{0, 0, 1920, 1080};

// Screen coordinates of the placed tip.
std::pair<int, int> tip_on_screen(const BalloonPlacement& p) {
    return {p.window.x + p.tip_x, p.window.y + p.tip_y};
}

// The body normally sits above the point and centred on it. It moves below when its top would
// leave the screen, and right when its left edge would. With width 120 and x 20 the centred left
// edge would be -40, so it becomes 0. With x 1915 the body runs to 1975, past the right edge, and
// stays there.
TEST(PlaceBalloon, KeepsTheTipOnThePointAndGuardsTopAndLeftOnly) {
    struct Case {
        const char* name;
        int x, y;
        Rect screen;
        bool below;
        int body_left;  // screen coordinates
    };
    const int w = 120;
    const int h = 60;
    const std::vector<Case> cases = {
        {"inside", 700, 500, kScreen, false, 700 - w / 2},
        {"near_top", 700, 40, kScreen, true, 700 - w / 2},
        {"just_fits_above", 700, h + markup::kTailHeight - 1, kScreen, false, 700 - w / 2},
        {"one_too_high", 700, h + markup::kTailHeight - 2, kScreen, true, 700 - w / 2},
        {"near_left", 20, 500, kScreen, false, 0},
        {"near_top_and_left", 3, 5, kScreen, true, 0},
        {"right_and_bottom_not_guarded", 1915, 1079, kScreen, false, 1915 - w / 2},
        {"screen_left_of_zero", -1900, 300, Rect{-1920, 0, 3840, 1080}, false, -1920},
        {"screen_below_zero", 500, 100, Rect{0, 90, 1920, 1080}, true, 500 - w / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BalloonPlacement p = markup::place_balloon(c.x, c.y, w, h, c.screen);
        EXPECT_EQ(tip_on_screen(p), std::make_pair(c.x, c.y));
        EXPECT_EQ(p.below, c.below);
        EXPECT_EQ(p.body.w, w);
        EXPECT_EQ(p.body.h, h);
        EXPECT_EQ(p.window.x + p.body.x, c.body_left);
        // Above the point, the window's top is y - (h + kTailHeight - 1). That is 0 for
        // "just_fits_above" and -1 for "one_too_high", which is why only the second flips. Below,
        // the tip is the window's first row.
        EXPECT_EQ(p.tip_y, c.below ? 0 : h + markup::kTailHeight - 1);
        EXPECT_EQ(p.body.y, c.below ? markup::kTailHeight : 0);
        // The window holds body, tail and the shadow to the right and below.
        EXPECT_EQ(p.window.h, h + markup::kTailHeight + markup::kShadowDy + markup::kShadowBlur / 2);
        EXPECT_EQ(p.window.w, std::max(p.body.right(), p.tip_x + 1) + markup::kShadowDx + markup::kShadowBlur / 2);
        // The window may not start to the right of the body, or part of the body would be cut off.
        EXPECT_GE(p.body.x, 0);
    }
}

TEST(PlaceBalloon, BodySizeIsBounded) {
    const BalloonPlacement tiny = markup::place_balloon(500, 500, 1, 1, kScreen);
    EXPECT_EQ(tiny.body.w, markup::kMinBodyWidth);
    EXPECT_EQ(tiny.body.h, markup::kMinBodyHeight);
    // Each side is limited by itself: the width is cut to the maximum while the negative height is
    // raised to the minimum.
    const BalloonPlacement huge = markup::place_balloon(500, 500, 1 << 30, -5, kScreen);
    EXPECT_EQ(huge.body.w, markup::kMaxBodySide);
    EXPECT_EQ(huge.body.h, markup::kMinBodyHeight);
    // The body stays at the screen's left edge while the tip is 2^31 pixels further left. A window
    // spanning both would be billions of pixels wide, so its width has to be capped.
    const BalloonPlacement far = markup::place_balloon(INT32_MIN, INT32_MIN, 100, 50, kScreen);
    EXPECT_LE(far.window.w, markup::kMaxBodySide * 2 + 16);
}

// Paints its whole area one colour, to see where the text goes.
class SolidText : public platform::MarkupLayout {
public:
    int width() const override { return 10; }
    int height() const override { return 10; }
    // The offset x, y is ignored and the full width by height is filled, so the red area shows
    // exactly which rectangle the renderer handed over. The stride counts pixels, not bytes.
    void draw(Argb* pixels, int stride, int width, int height, int x, int y) const override {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) pixels[r * stride + c] = 0xFFFF0000u;
        ++calls;
    }
    std::string anchor_at(int, int) const override { return {}; }
    // Mutable because draw() is const.
    mutable int calls = 0;
};

// Shift 16 gives red, 8 green and 0 blue.
int channel(Argb v, int shift) { return static_cast<int>((v >> shift) & 0xFF); }

// The shape is a list of rectangles in window coordinates; a pixel is shown if at least one
// contains it.
bool visible(const markup::BalloonImage& image, int x, int y) {
    return std::any_of(image.shape.begin(), image.shape.end(), [&](const Rect& r) { return r.contains(x, y); });
}

class RenderBalloon : public ::testing::Test {
protected:
    static constexpr Argb kBeneath = 0xFF204060u;
    // The byte order is the reverse of Argb: blue is in bits 16 to 23 and red in the lowest byte,
    // so this is red 255, green 255, blue 225.
    static constexpr std::uint32_t kFill = 0x00E1FFFFu;

    void render(int x, int y, const platform::MarkupLayout* text = nullptr) {
        p = markup::place_balloon(x, y, 100, 50, kScreen);
        // The renderer takes one pixel beneath for each window pixel, row by row, so the buffer
        // can be sized only after placement.
        beneath.assign(static_cast<std::size_t>(p.window.w) * p.window.h, kBeneath);
        image = markup::render_balloon(p, kFill, 0x00000000u, text, beneath);
        ASSERT_EQ(image.pixels.size(), beneath.size());
    }
    Argb at(int x, int y) const { return image.pixels[static_cast<std::size_t>(y) * p.window.w + x]; }

    BalloonPlacement p;
    std::vector<Argb> beneath;
    markup::BalloonImage image;
};

TEST_F(RenderBalloon, FillIsNinetyPercentOverBeneath) {
    render(500, 500);
    // Fill red 255, green 255, blue 225 at 90 % over 0x20, 0x40, 0x60.
    const Argb expected = 0xFF000000u | (233u << 16) | (236u << 8) | 212u;
    // Red is 0.9 * 255 + 0.1 * 32 = 232.7, rounded to 233; green is 235.9, so 236; blue is 0.9 *
    // 225 + 0.1 * 96 = 212.1, so 212.
    EXPECT_EQ(at(p.body.x + 50, p.body.y + 25), expected);
    EXPECT_EQ(at(p.tip_x, p.tip_y - 8), expected);  // inside the tail

    // With no pixels given, white is taken as what lies beneath: blue becomes 202.5 + 25.5 = 228.
    const markup::BalloonImage over_white = markup::render_balloon(p, kFill, 0, nullptr, {});
    EXPECT_EQ(over_white.pixels[static_cast<std::size_t>(p.body.y + 25) * p.window.w + p.body.x + 50],
              0xFF000000u | (255u << 16) | (255u << 8) | 228u);
}

TEST_F(RenderBalloon, OutlineIsBlackBlendedAroundBodyAndTail) {
    render(500, 500);
    const Argb black_blended = 0xFF03060Au;  // 10 % of beneath
    EXPECT_EQ(at(p.body.x + 50, p.body.y), black_blended);               // top edge
    EXPECT_EQ(at(p.body.x, p.body.y + 25), black_blended);               // left edge
    EXPECT_EQ(at(p.body.x + 20, p.body.bottom() - 1), black_blended);    // lower edge beside the tail
    EXPECT_EQ(at(p.tip_x, p.tip_y), black_blended);                      // the tip
    // If body and tail were outlined separately, a black line would cross the place where they
    // join.
    EXPECT_NE(at(p.tip_x, p.body.bottom() - 1), black_blended);          // body and tail share one outline
    EXPECT_NE(at(p.tip_x, p.body.bottom()), black_blended);
}

TEST_F(RenderBalloon, ShadowIsGreyerThanBeneathRightAndBelow) {
    render(500, 500);
    auto darker = [](Argb a, Argb b) {
        return channel(a, 16) < channel(b, 16) && channel(a, 8) < channel(b, 8) && channel(a, 0) < channel(b, 0);
    };
    // right() and bottom() are the first column and row past the body, so these positions lie
    // clear of its outline.
    const int right = p.body.right() + 1;
    const int below = p.body.bottom() + 1;
    EXPECT_TRUE(darker(at(right, p.body.y + 25), kBeneath));
    EXPECT_TRUE(darker(at(p.body.x + 30, below), kBeneath));
    // The shadow must belong to the shape as well, or it would be painted but not shown.
    EXPECT_TRUE(visible(image, right, p.body.y + 25));
    EXPECT_TRUE(visible(image, p.body.x + 30, below));
}

TEST_F(RenderBalloon, ShapeFollowsBodyTailAndShadow) {
    render(500, 500);
    EXPECT_TRUE(visible(image, p.body.x + 50, p.body.y + 25));
    EXPECT_TRUE(visible(image, p.tip_x, p.tip_y));
    EXPECT_FALSE(visible(image, p.body.x, p.body.y));                     // outside the top-left corner
    EXPECT_FALSE(visible(image, p.body.x + 1, p.body.bottom() - 2));      // outside the lower-left corner
    EXPECT_TRUE(visible(image, p.body.x + 8, p.body.y));                  // where the corner's arc ends
    EXPECT_FALSE(visible(image, p.tip_x - 4, p.tip_y - 1));               // left of the tail
    EXPECT_FALSE(visible(image, p.tip_x - 6, p.body.bottom() + 6));
    for (const Rect& r : image.shape) {
        EXPECT_FALSE(r.empty());
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= p.window.w && r.bottom() <= p.window.h);
    }
    // Pixels outside the shape show what lies beneath.
    EXPECT_EQ(at(p.body.x, p.body.y), kBeneath);
}

TEST_F(RenderBalloon, TailPointsUpWhenBelow) {
    // With y 10 a body 50 high can't fit above the point, so the tip becomes row 0 and the tail
    // fills the rows down to the body.
    render(500, 10);
    ASSERT_TRUE(p.below);
    EXPECT_TRUE(visible(image, p.tip_x, 0));
    EXPECT_FALSE(visible(image, p.tip_x - 4, 1));
    EXPECT_TRUE(visible(image, p.tip_x, markup::kTailHeight - 1));
    EXPECT_NE(at(p.tip_x, 8), kBeneath);
}

TEST_F(RenderBalloon, TailSlantsToATipLeftOfTheMovedBody) {
    // Centred on 3, the body would start at -47; it is moved to 0 while the tip stays at 3, near
    // the body's left end.
    render(3, 500);
    ASSERT_EQ(p.window.x + p.body.x, 0);
    EXPECT_EQ(p.tip_x, 3);
    EXPECT_TRUE(visible(image, p.tip_x, p.tip_y));
    // The tail's base stays off the rounded corner, so the tail is one piece leaning left.
    for (int y = p.body.bottom(); y <= p.tip_y; ++y) {
        int row_visible = 0;
        // Any painted pixel counts, shadow included; a row without one would be a gap between body
        // and tip.
        for (int x = 0; x < p.body.x + 40; ++x) row_visible += visible(image, x, y) && at(x, y) != kBeneath;
        EXPECT_GT(row_visible, 0) << y;
    }
}

TEST_F(RenderBalloon, TextIsDrawnInsideThePaddingAndBlended) {
    SolidText text;
    render(500, 500, &text);
    EXPECT_EQ(text.calls, 1);
    // The opaque text replaces the fill before the 90 % blend: red 232.7 gives 233, green 6.4
    // gives 6 and blue 9.6 gives 10.
    const Argb red_blended = 0xFF000000u | (233u << 16) | (6u << 8) | 10u;
    EXPECT_EQ(at(p.body.x + markup::kPadding, p.body.y + markup::kPadding), red_blended);
    EXPECT_EQ(at(p.body.right() - markup::kPadding - 1, p.body.bottom() - markup::kPadding - 1), red_blended);
    // Red is expected at the first and last padded pixel, and not one column further out on either
    // side.
    EXPECT_NE(at(p.body.x + markup::kPadding - 1, p.body.y + markup::kPadding), red_blended);
    EXPECT_NE(at(p.body.right() - markup::kPadding, p.body.y + 25), red_blended);
}

}  // namespace
