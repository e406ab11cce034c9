// Showing a picture, and the animation box's objects and tick, with the whole program running.
#include <gtest/gtest.h>

#include <tuple>

#include "harness.h"

namespace {

using namespace scenario;
using companion::state;

struct Pictures : ::testing::Test {
    fixtures::RunDirectory dir;
    VirtualDesktop desktop;

    rt::AnimationBox::Object& only_object() {
        EXPECT_EQ(companion::box().objects().size(), 1u);
        return *companion::box().objects().front();
    }
    // Advances a millisecond at a time until the current object changes; returns when it did.
    std::int64_t next_change(VirtualDesktop& d, std::int64_t limit = 100000) {
        int id = state.current_object_id;
        for (std::int64_t i = 0; i < limit; ++i) {
            d.advance(1);
            if (state.current_object_id != id) return d.now();
        }
        return -1;
    }
};

TEST_F(Pictures, PictureNumbersNameFilesAndSectionsInSignedDecimal) {
    for (int number : {0, -3, 7}) {
        SCOPED_TRACE(number);
        fixtures::RunDirectory run;
        run.write_settings("[总配置]\n默认图片=" + std::to_string(number) + "\n[" + std::to_string(number) +
                           "]\nx=5\ny=6\n");
        run.write_picture(number, fixtures::simple_gif(1, 10));
        VirtualDesktop d;
        run_companion(d, run, [&](VirtualDesktop&) {
            EXPECT_EQ(state.current_picture, number);
            EXPECT_EQ(state.picture_left, 5);
            EXPECT_EQ(state.picture_top, 6);
            EXPECT_NE(only_object().source, nullptr);
        });
    }
}

TEST_F(Pictures, OnlyFacingTwoMirrorsAndEachShowReplacesTheObject) {
    dir.write_settings("[总配置]\n默认图片=1\n");
    // Asymmetric: the left half red, the right half blue.
    std::vector<fixtures::GifFrame> frames(1);
    frames[0].indexes.assign(100, 0);
    for (int y = 1; y < 10; ++y)
        for (int x = 1; x < 10; ++x) frames[0].indexes[y * 10 + x] = x < 5 ? 1 : 2;
    dir.write_picture(1, fixtures::make_gif(10, 10, {0xFFFFFF, 0xFF0000, 0x0000FF}, frames));
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        int id = state.current_object_id;
        for (int facing : {0, 1, 3, 2}) {
            SCOPED_TRACE(facing);
            state.facing = facing;
            companion::show_picture();
            EXPECT_EQ(state.current_object_id, ++id);
            EXPECT_EQ(only_object().flip, facing == 2 ? 1 : 0);
            d.settle();
            std::uint32_t left = d.screen_pixel(530 + 2, 289 + 5);
            EXPECT_EQ(left, facing == 2 ? 0xFF0000FFu : 0xFFFF0000u);
        }
    });
}

TEST_F(Pictures, TheTimerIsArmedOnlyWhenStoppedWithDrawsInOrder) {
    dir.write_settings("[总配置]\n对话数量=3\n默认图片=1\n随机事件最小值=1000\n随机事件最大值=9000\n"
                       "[对话脚本]\n1=a\n2=b\n3=c\n");
    ExpectedRandom expected;
    std::vector<int> lines, rolls;
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        // Start-up: line, then the show's roll (and its line), then the period.
        int line = expected.between(1, 3);
        int roll = expected.between(1, 5);
        if (roll == 1) line = expected.between(1, 3);
        int period = expected.between(1000, 9000);
        EXPECT_EQ(state.current_line_number, line);
        EXPECT_EQ(state.line_roll, roll);
        EXPECT_EQ(companion::picture_timer().period(), period);
        // Shows with the timer running draw only the roll (and a line), and leave the count alone.
        d.advance(500);
        for (int i = 0; i < 12; ++i) {
            companion::show_picture();
            int r = expected.between(1, 5);
            EXPECT_EQ(state.line_roll, r);
            if (r == 1) {
                EXPECT_EQ(state.current_line_number, expected.between(1, 3));
            }
            EXPECT_EQ(companion::picture_timer().period(), period);
        }
        // The next tick still comes one period after the timer was armed at start-up.
        int picture_before = state.current_object_id;
        d.advance(period - 500 - 1);
        EXPECT_EQ(state.current_object_id, picture_before);
        d.advance(1);
        EXPECT_EQ(state.current_object_id, picture_before + 1);
    });
}

TEST_F(Pictures, FrameChangesLandOnTheBoxTickAndTheEventComesAfterOnePass) {
    // Three frames of 100 ms; the timer never runs, so the idle picture replays itself.
    dir.write_settings("[总配置]\n默认图片=1\n");
    dir.write_picture(1, fixtures::simple_gif(3, 10));
    desktop.record_wakeups = true;
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(1003);
        companion::show_picture();  // at 1003: first met by the box's tick at 1005
        EXPECT_EQ(only_object().frame, 0);
        d.advance(2);
        EXPECT_EQ(only_object().frame_start, 1005);
        d.advance(99);  // 1104
        EXPECT_EQ(only_object().frame, 0);
        d.advance(1);  // 1105
        EXPECT_EQ(only_object().frame, 1);
        // The pass ends when the last frame has shown for its delay; the new object is timed from
        // the same tick.
        EXPECT_EQ(next_change(d), 1305);
        EXPECT_EQ(only_object().frame_start, 1305);
        EXPECT_EQ(next_change(d), 1605);
        // The box wakes only for frame changes: three an idle pass, plus the paints they cause.
        std::vector<std::int64_t> wakeups = d.timer_wakeups();
        auto from = std::lower_bound(wakeups.begin(), wakeups.end(), 1306);
        auto to = std::lower_bound(wakeups.begin(), wakeups.end(), 1605);
        EXPECT_LE(to - from, 6);
    });
}

TEST_F(Pictures, LateTimersNeitherStretchAPassNorAddUpOverPasses) {
    // A real desktop's timers fire a little late; each pass of the idle picture still ends on the
    // grid tick at which its frames' delays are used up, counted from the first pass's end.
    constexpr int kJitterMs = 4;  // less than the 5 ms grid, so each late wake-up names its tick
    struct Case {
        int frames;
        int delay_cs;
        std::int64_t pass_ms;
    } cases[] = {{50, 1, 500}, {3, 10, 300}, {4, 7, 280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames of " + std::to_string(c.delay_cs) + "/100 s");
        fixtures::RunDirectory run;
        run.write_settings("[总配置]\n默认图片=1\n");
        run.write_picture(1, fixtures::simple_gif(c.frames, c.delay_cs));
        VirtualDesktop d;
        d.timer_jitter_ms = kJitterMs;
        run_companion(d, run, [&](VirtualDesktop& v) {
            const std::int64_t first = next_change(v);
            ASSERT_GT(first, 0);
            const std::int64_t grid = first - first % 5;
            for (int pass = 1; pass <= 8; ++pass) {
                SCOPED_TRACE(pass);
                const std::int64_t at = next_change(v);
                EXPECT_GE(at, grid + pass * c.pass_ms);
                EXPECT_LE(at, grid + pass * c.pass_ms + kJitterMs);
            }
        });
    }
}

TEST_F(Pictures, AfterAStalledProcessTheAnimationGoesOnWithoutReplayingWhatItMissed) {
    // Three frames of 100 ms; the process stands still for 10 s in the middle of a frame.
    dir.write_settings("[总配置]\n默认图片=1\n");
    dir.write_picture(1, fixtures::simple_gif(3, 10));
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(1000);
        const int id = state.current_object_id;
        const int frame = only_object().frame;
        d.stall(10000);
        // One frame change for the whole stall, at the latest grid tick: not the hundred it missed.
        EXPECT_EQ(state.current_object_id, id);
        EXPECT_EQ(only_object().frame, (frame + 1) % 3);
        const std::int64_t resumed = d.now() - d.now() % 5;
        EXPECT_EQ(only_object().frame_start, resumed);
        d.advance(resumed + 99 - d.now());
        EXPECT_EQ(only_object().frame, (frame + 1) % 3);
        d.advance(1);
        EXPECT_EQ(only_object().frame, (frame + 2) % 3);
    });
}

TEST_F(Pictures, OneFramePicturesAndMissingFilesNeverFinish) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        fixtures::RunDirectory run;
        run.write_settings("[总配置]\n默认图片=1\n");
        if (!missing) run.write_picture(1, fixtures::simple_gif(1, 10));
        VirtualDesktop d;
        run_companion(d, run, [&](VirtualDesktop& d) {
            d.advance(3600 * 1000);
            EXPECT_EQ(state.current_object_id, 1);
            EXPECT_EQ(only_object().displayed == nullptr, missing);
            EXPECT_EQ(d.active_timers(), 0);  // a still character costs no wake-ups
        });
    }
}

TEST_F(Pictures, BoxCommandsFollowTheirRules) {
    dir.write_settings("[总配置]\n默认图片=1\n");
    dir.write_picture(1, fixtures::simple_gif(2, 10));
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        auto& box = companion::box();
        int id = state.current_object_id;
        // Unknown ids change nothing; modes are clamped; a flip keeps frame and animation state.
        auto play_state = [](const rt::AnimationBox::Object& o) {
            return std::make_tuple(o.animating, o.passes_left, o.destroy_after, o.extra_per_frame, o.extra_first,
                                   o.frame, o.frame_start);
        };
        const auto before = play_state(only_object());
        rt::set_object_flip(box, id + 100, 1);
        rt::play_object_animation(box, id + 100, 5, true, 30, 40);
        rt::play_object_animation(box, id + 100, -1);
        EXPECT_EQ(only_object().flip, 0);
        EXPECT_EQ(play_state(only_object()), before);
        rt::set_object_flip(box, id, 9);
        EXPECT_EQ(only_object().flip, 3);
        rt::set_object_flip(box, id, -2);
        EXPECT_EQ(only_object().flip, 0);
        // Played twice, the object raises the event once, after its second pass.
        rt::play_object_animation(box, id, 2);
        d.advance(5);
        std::int64_t start = *only_object().frame_start;
        EXPECT_EQ(next_change(d), start + 400);
        // Times below 0 stop the object on its frame.
        d.advance(105);
        int frame = only_object().frame;
        rt::play_object_animation(box, state.current_object_id, -1);
        d.advance(10000);
        EXPECT_EQ(only_object().frame, frame);
        EXPECT_FALSE(only_object().animating);
        // Ids are never reused, also after removing every object.
        int last = state.current_object_id;
        rt::destroy_all_objects(box);
        EXPECT_TRUE(box.objects().empty());
        EXPECT_EQ(rt::create_object(box, companion::template_object(), 0, 0), last + 1);
    });
}

TEST_F(Pictures, AChangedFileOrPositionTakesEffectAtTheNextShow) {
    dir.write_settings("[总配置]\n默认图片=1\n[1]\nx=1\ny=2\n");
    dir.write_picture(1, fixtures::simple_gif(1, 10, 20));
    run_companion(desktop, dir, [&](VirtualDesktop&) {
        EXPECT_EQ(only_object().displayed->width, 20);
        dir.write_picture(1, fixtures::simple_gif(1, 10, 30));
        dir.write_settings("[总配置]\n默认图片=1\n[1]\nx=7\ny=8\n");
        EXPECT_EQ(only_object().displayed->width, 20);
        companion::show_default_picture();
        EXPECT_EQ(only_object().displayed->width, 30);
        EXPECT_EQ(only_object().left, 7);
        EXPECT_EQ(only_object().top, 8);
    });
}

TEST_F(Pictures, PositionsNearTheIntegerLimitsDrawNothingAndOverflowNowhere) {
    dir.write_settings("[总配置]\n默认图片=1\n[1]\nx=2147483647\ny=2147483647\n[2]\nx=-2147483648\n"
                       "y=-2147483648\n[3]\nx=2147483000\ny=3\n[4]\nx=4\ny=2147483640\n");
    for (int n : {1, 2, 3, 4}) dir.write_picture(n, fixtures::simple_gif(3, 10, 20));
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        for (int n : {1, 2, 3, 4}) {
            SCOPED_TRACE(n);
            state.current_picture = n;
            companion::show_picture();
            d.advance(400);  // through a pass and its frame changes
            const auto* w = d.window(rt::main_form().window());
            // White all over: the key colour, whatever alpha the colour key gives it.
            for (int y = 0; y < 500; ++y)
                for (int x = 0; x < 700; ++x)
                    ASSERT_EQ(w->pixels[static_cast<size_t>(y) * w->rect.w + x] & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
        }
    });
}

TEST_F(Pictures, APictureShownAgainAfterAnotherIsNotDecodedAgain) {
    dir.write_settings("[总配置]\n默认图片=1\n");
    dir.write_picture(1, fixtures::simple_gif(3, 10, 20));
    dir.write_picture(2, fixtures::simple_gif(2, 10, 30));
    run_companion(desktop, dir, [&](VirtualDesktop&) {
        const picture::PicturePtr idle = only_object().source;
        ASSERT_NE(idle, nullptr);
        state.current_picture = 2;
        companion::show_picture();
        EXPECT_NE(only_object().source, idle);
        companion::show_default_picture();
        EXPECT_EQ(only_object().source, idle);
        // Bytes changed on disk are decoded anew.
        dir.write_picture(1, fixtures::simple_gif(3, 10, 24));
        companion::show_default_picture();
        EXPECT_NE(only_object().source, idle);
        EXPECT_EQ(only_object().displayed->width, 24);
    });
}

TEST_F(Pictures, TheShapeHoldsExactlyTheNonWhitePixels) {
    // Pictures at overlapping places, so that each change redraws part of what the last one drew.
    dir.write_settings("[总配置]\n默认图片=1\n[1]\nx=0\ny=0\n[2]\nx=13\ny=7\n[3]\nx=690\ny=490\n");
    for (int n : {1, 2, 3}) dir.write_picture(n, fixtures::simple_gif(3, 10, 20 + 7 * n));
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        for (int step = 0; step < 9; ++step) {
            state.current_picture = 1 + step % 3;
            companion::show_picture();
            // A second object on the same rows whose frames change at other times, so that a change
            // of one redraws columns beside the other.
            int other = rt::create_object(companion::box(), companion::template_object(), 400, 3);
            rt::play_object_animation(companion::box(), other, 0, false, 55);
            // After every paint, the rows and columns where the pictures meet.
            const auto* w = d.window(rt::main_form().window());
            int presents = w->presents;
            for (int t = 0; t < 320; ++t) {
                d.advance(1);
                if (w->presents == presents) continue;
                presents = w->presents;
                for (int y = 0; y < 50; ++y) {
                    for (int x = 0; x < 460; ++x) {
                        const platform::Argb pixel = w->pixels[static_cast<size_t>(y) * w->rect.w + x];
                        bool white = (pixel & 0xFFFFFF) == 0xFFFFFF;
                        bool clickable = d.window_at(w->rect.x + x, w->rect.y + y) == rt::main_form().window();
                        ASSERT_EQ(clickable, !white) << "step " << step << " at " << x << "," << y;
                        // What a compositor shows: the white pixels see-through, all others opaque.
                        ASSERT_EQ(pixel >> 24, white ? 0u : 0xFFu) << "step " << step << " at " << x << "," << y;
                    }
                }
            }
        }
    });
}

}  // namespace
