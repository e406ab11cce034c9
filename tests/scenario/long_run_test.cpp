// A day of the companion with random mouse and key input: no crash, one object on the box at any
// time, and memory flat after the first hour.
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime: malloc's own counters mean nothing under it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "harness.h"

namespace {

using namespace scenario;
using companion::state;

std::size_t allocated_bytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(LongRun, ADayOfRandomInput) {
    fixtures::RunDirectory dir;
    // Pictures get 2 to 4 frames of 310 to 500 ms, so picture 1 takes 3 * 310 = 930 ms a pass.
    for (int n = 1; n <= 20; ++n) dir.write_picture(n, fixtures::simple_gif(2 + n % 3, 30 + n, 60));
    dir.write_settings(
        "[总配置]\n图片数量=20\n对话数量=4\n默认图片=1\n图片大小=1000\n随机事件最小值=2000\n随机事件最大值=9000\n"
        "[对话脚本]\n1=<b>一</b>\n2=二<br>二\n3=<a href=https://example.org/x>链接</a>\n4=\nx=40\ny=-10\n");
    VirtualDesktop desktop;
    std::size_t after_first_hour = 0;
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        // The fixed seed makes every run send the same input.
        std::uint32_t seed = 12345;
        auto next = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            // The low 8 bits are dropped because they repeat with short periods in a generator
            // modulo 2^32.
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
        };
        const std::int64_t kDay = 24ll * 3600 * 1000;
        while (d.now() < kDay) {
            // Steps of 200 to 20199 ms, about 10 s on average, give some 8500 actions a day.
            d.advance(200 + next(20000));
            // The form's position is read anew each round, because a drag may have moved it.
            int cx = rt::main_form().left() + 10 + 5 + next(50);
            int cy = rt::main_form().top() + 10 + 5 + next(50);
            switch (next(7)) {
                case 0: d.click(platform::Button::Left, cx, cy); break;
                case 1: d.click(platform::Button::Right, cx, cy); break;
                case 2: {
                    d.click(platform::Button::Right, cx, cy);
                    // Read only after the right click, since the link's place is taken relative to
                    // the balloon's text as it stands now.
                    auto origin = *companion::balloon().text_origin();
                    d.click(platform::Button::Left, origin.first + 12, origin.second + 8);  // the forum link
                    break;
                }
                case 3: {
                    d.press(platform::Button::Left, cx, cy);
                    d.move_pointer(cx + 20, cy + 3);
                    d.release(platform::Button::Left, cx + 20, cy + 3);
                    break;
                }
                case 4: d.wheel(cx, cy); break;
                case 5: d.key(next(2) == 1); break;
                default: d.move_pointer(cx, cy); break;
            }
            ASSERT_EQ(companion::box().objects().size(), 1u);
            // Zero means not sampled yet; the baseline is taken once, at the first step that ends
            // at or past the hour.
            if (after_first_hour == 0 && d.now() >= 3600 * 1000) after_first_hour = allocated_bytes();
        }
        // More than 10000 shows in 86400 s means one at least every 8.6 s on average, so a stalled
        // cycle fails here.
        EXPECT_GT(state.current_object_id, 10000);
        // The 2 MiB allowance covers ordinary variation; over the remaining 23 hours even a small
        // leak per show would add up past it.
        EXPECT_LT(allocated_bytes(), after_first_hour + 2 * 1024 * 1024);
    });
}

}  // namespace
