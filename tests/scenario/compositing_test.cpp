// What the program's windows show with and without a compositing manager: key-colour pixels carry
// alpha 0 and the rest of the form is opaque; the balloon is drawn 10 % see-through by its own alpha
// where a compositor blends it, and over a grab of the screen where none does.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using namespace scenario;

constexpr int kLeft = 530, kTop = 289;  // the form's start position on 1920 x 1080
constexpr int kCharX = kLeft + 10 + 10, kCharY = kTop + 10 + 10;  // a coloured pixel of the character
constexpr platform::Argb kFill = 0xFFFFE1;  // the balloon's fill 0x00E1FFFF as RGB

struct Compositing : ::testing::TestWithParam<bool> {
    Compositing() {
        dir.write_settings(
            "[总配置]\n图片数量=1\n对话数量=1\n默认图片=1\n图片大小=1000\n"
            "[对话脚本]\n1=一二三四五六\nx=40\ny=-10\n[1]\nx=10\ny=10\n");
        dir.write_picture(1, fixtures::simple_gif(1, 10, 40));
        desktop.compositing = GetParam();
    }
    // The pixel the window holds at a screen point.
    platform::Argb window_pixel(platform::WindowId id, int sx, int sy) const {
        const VirtualDesktop::Window* w = desktop.window(id);
        return w->pixels[static_cast<size_t>(sy - w->rect.y) * w->rect.w + (sx - w->rect.x)];
    }
    static platform::Argb over_background(platform::Argb top, double weight) {
        platform::Argb out = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double t = (top >> shift) & 0xFF, u = (VirtualDesktop::kBackground >> shift) & 0xFF;
            out |= static_cast<platform::Argb>(t * weight + u * (1 - weight) + 0.5) << shift;
        }
        return out;
    }
    static void expect_near(platform::Argb got, platform::Argb want, const char* what) {
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 1)
                << what << std::hex << ": got " << got << ", want " << want;
    }
    fixtures::RunDirectory dir;
    VirtualDesktop desktop;
};

TEST_P(Compositing, KeyPixelsAreTransparentAndTheCharacterOpaque) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(5000);
        const platform::WindowId form = rt::main_form().window();
        struct Point {
            int x, y;
            bool key;
        } points[] = {
            {kLeft + 600, kTop + 400, true},  // the form's own white, beside the box
            {kLeft + 300, kTop + 300, true},  // the box's white
            {kLeft + 10, kTop + 10, true},    // the picture's key pixel
            {kCharX, kCharY, false},          // the character
        };
        for (const Point& p : points) {
            const platform::Argb pixel = window_pixel(form, p.x, p.y);
            EXPECT_EQ(pixel >> 24, p.key ? 0u : 0xFFu) << p.x << "," << p.y;
            EXPECT_EQ(d.screen_pixel(p.x, p.y) == VirtualDesktop::kBackground, p.key) << p.x << "," << p.y;
            EXPECT_EQ(d.window_at(p.x, p.y) == form, !p.key) << p.x << "," << p.y;
        }
    });
}

TEST_P(Compositing, TheBalloonIsTenPercentSeeThroughWithItsShadow) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(5000);
        d.click(platform::Button::Left, kCharX, kCharY);
        ASSERT_TRUE(companion::balloon().showing());
        const platform::WindowId balloon = companion::balloon().window();
        const platform::Rect r = *companion::balloon().window_rect();
        auto origin = *companion::balloon().text_origin();
        const int fill_x = origin.first - 4, fill_y = origin.second - 4;
        const int shadow_x = r.right() - 3, shadow_y = r.y + r.h / 2;
        const int clear_x = r.x, clear_y = r.bottom() - 1;

        expect_near(d.screen_pixel(fill_x, fill_y), over_background(kFill, 0.9), "fill");
        expect_near(d.screen_pixel(clear_x, clear_y), VirtualDesktop::kBackground, "beside the balloon");
        const platform::Argb shadow = d.screen_pixel(shadow_x, shadow_y);
        EXPECT_LT(shadow & 0xFF, VirtualDesktop::kBackground & 0xFF) << "the shadow darkens what lies beneath";

        const platform::Argb fill = window_pixel(balloon, fill_x, fill_y);
        if (GetParam()) {
            // The see-through is the pixels' alpha: a compositor shows what lies beneath now.
            EXPECT_EQ(fill, 0xE6000000u | kFill);
            EXPECT_EQ(window_pixel(balloon, shadow_x, shadow_y) & 0xFFFFFFu, 0u);
            EXPECT_GT(window_pixel(balloon, shadow_x, shadow_y) >> 24, 0u);
            EXPECT_EQ(window_pixel(balloon, clear_x, clear_y) >> 24, 0u);
        } else {
            // Opaque pixels blended over the grab taken before the balloon showed.
            EXPECT_EQ(fill >> 24, 0xFFu);
            EXPECT_EQ(window_pixel(balloon, shadow_x, shadow_y) >> 24, 0xFFu);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Desktops, Compositing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Composited" : "NotComposited";
                         });

}  // namespace
