// The picture cycle: the random picture timer, the return to idle and the mirrored replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "harness.h"

namespace {

using namespace scenario;
using companion::state;

// Picture n has 2 + n % 3 frames of (8 + n) hundredths of a second each.
int frames_of(int n) { return 2 + ((n % 3) + 3) % 3; }
int delay_cs_of(int n) { return 8 + n; }
int pass_ms_of(int n) { return frames_of(n) * delay_cs_of(n) * 10; }

// The pictures a tick always shows as drawn and that are replayed mirrored once they have played.
constexpr int kMirroredReplay[] = {16, 17, 34, 54, 61, 62, 66, 69, 70, 76, 77, 78, 79, 80, 81};
bool listed(int n) { return std::find(std::begin(kMirroredReplay), std::end(kMirroredReplay), n) != std::end(kMirroredReplay); }

void write_pictures(const fixtures::RunDirectory& dir, std::initializer_list<int> numbers) {
    for (int n : numbers) dir.write_picture(n, fixtures::simple_gif(frames_of(n), delay_cs_of(n)));
}

struct Cycle : ::testing::Test {
    fixtures::RunDirectory dir;
    VirtualDesktop desktop;

    void settings(int count, int default_picture, int min_ms, int max_ms) {
        dir.write_settings("[总配置]\n图片数量=" + std::to_string(count) + "\n对话数量=2\n默认图片=" +
                           std::to_string(default_picture) + "\n图片大小=1000\n随机事件最小值=" + std::to_string(min_ms) +
                           "\n随机事件最大值=" + std::to_string(max_ms) + "\n[对话脚本]\n1=a\n2=b\n");
    }
    // Real ticks of the picture timer until one draws the picture and facing wanted. Each tick
    // replaces what the one before it showed, and none of them touches mirror_replay_pending.
    static void tick_to(int picture, int facing) {
        for (int i = 0; i < 2000; ++i) {
            companion::on_clock_tick();
            if (state.current_picture == picture && state.facing == facing) return;
        }
        FAIL() << "no tick drew picture " << picture << " with facing " << facing;
    }
    // Runs until the current object has finished and the next one stands on the box.
    static void finish(VirtualDesktop& d) {
        int id = state.current_object_id;
        for (int i = 0; i < 100000 && state.current_object_id == id; ++i) d.advance(1);
        ASSERT_NE(state.current_object_id, id);
    }
    struct Seen {
        int picture, facing, pending;
        bool timer_running;
    };
    static Seen seen() {
        return {state.current_picture, state.facing, state.mirror_replay_pending, companion::picture_timer().period() != 0};
    }
};

void expect_state(const Cycle::Seen& s, int picture, int facing, int pending) {
    EXPECT_EQ(s.picture, picture);
    EXPECT_EQ(s.facing, facing);
    EXPECT_EQ(s.pending, pending);
}

TEST_F(Cycle, StateTableWhileTheTimerRuns) {
    settings(20, 1, 600000, 600000);  // no tick comes by itself during the test
    write_pictures(dir, {1, 5, 16});
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        SCOPED_TRACE("Idle [0] stays idle, facing untouched");
        finish(d);
        expect_state(seen(), 1, 0, 0);
        EXPECT_TRUE(seen().timer_running);

        SCOPED_TRACE("Other picture gives way to idle with its facing");
        tick_to(5, 2);
        finish(d);
        expect_state(seen(), 1, 2, 0);

        SCOPED_TRACE("First pass [0] then Mirrored pass [1] then Idle [0] mirrored");
        tick_to(16, 1);
        finish(d);
        expect_state(seen(), 16, 2, 1);
        EXPECT_TRUE(seen().timer_running);
        finish(d);
        expect_state(seen(), 1, 2, 0);
        EXPECT_TRUE(seen().timer_running);

        SCOPED_TRACE("A tick during a mirrored pass leaves the flag; the next first pass goes straight to idle");
        tick_to(16, 1);
        finish(d);
        expect_state(seen(), 16, 2, 1);
        tick_to(5, 1);
        expect_state(seen(), 5, 1, 1);
        finish(d);
        expect_state(seen(), 1, 1, 1);  // Idle [1]
        tick_to(16, 1);
        finish(d);
        expect_state(seen(), 1, 1, 0);  // First pass [1]: no mirrored pass, facing stays 1

        SCOPED_TRACE("A tick during a first pass ends it without a mirrored pass");
        tick_to(16, 1);
        d.advance(50);
        tick_to(5, 2);
        finish(d);
        expect_state(seen(), 1, 2, 0);

        SCOPED_TRACE("An event for another object shows idle, never a mirrored pass");
        tick_to(16, 1);
        companion::on_animation_finished(state.current_object_id + 7);
        expect_state(seen(), 1, 1, 0);
    });
}

TEST_F(Cycle, AMirroredReplayRestartsTheCountdown) {
    settings(20, 1, 3000, 3000);
    write_pictures(dir, {1, 16});
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(1000);
        tick_to(16, 1);  // at 1000: the timer restarts, due at 4000
        finish(d);        // the first pass ends; the mirrored pass re-arms the timer from now
        finish(d);        // the mirrored pass ends: idle, re-armed again from now
        std::int64_t idle_at = d.now();
        ASSERT_LT(idle_at, 4000);
        // Idle passes come and go; the next tick comes 3000 ms after the return to idle.
        while (d.now() < idle_at + 3000 - 1) {
            d.advance(1);
            ASSERT_EQ(state.current_picture, 1);
        }
        int before = state.current_object_id;
        d.advance(1);
        EXPECT_EQ(state.current_object_id, before + 1);
        EXPECT_EQ(companion::picture_timer().period(), 3000);
    });
}

TEST_F(Cycle, WithTheTimerStoppedTheIdlePictureReplaysAndAListedOneAlternates) {
    for (int idle : {1, 16}) {
        SCOPED_TRACE(idle);
        fixtures::RunDirectory run;
        run.write_settings("[总配置]\n图片数量=20\n默认图片=" + std::to_string(idle) + "\n");
        write_pictures(run, {idle});
        VirtualDesktop d;
        run_companion(d, run, [&](VirtualDesktop& d) {
            EXPECT_FALSE(seen().timer_running);
            std::vector<std::pair<int, int>> passes;  // facing, pending
            for (int i = 0; i < 6; ++i) {
                finish(d);
                passes.emplace_back(state.facing, state.mirror_replay_pending);
                EXPECT_EQ(state.current_picture, idle);
            }
            if (idle == 1) {
                EXPECT_EQ(passes, (std::vector<std::pair<int, int>>(6, {0, 0})));
            } else {
                EXPECT_EQ(passes, (std::vector<std::pair<int, int>>{{2, 1}, {2, 0}, {2, 1}, {2, 0}, {2, 1}, {2, 0}}));
            }
        });
    }
}

TEST_F(Cycle, AChangedIdleNumberIsShownButTestOneKeepsTheStartUpValue) {
    settings(20, 1, 600000, 600000);
    write_pictures(dir, {1, 16});
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        settings(20, 16, 600000, 600000);
        finish(d);  // idle 1 finishes; show_default_picture reads 16
        expect_state(seen(), 16, 0, 0);
        finish(d);  // 16 is not the start-up idle: it goes through test 2 and is replayed mirrored
        expect_state(seen(), 16, 2, 1);
        finish(d);
        expect_state(seen(), 16, 2, 0);
    });
}

TEST_F(Cycle, TickDrawsFollowThePictureCountAndTheList) {
    struct Case {
        const char* count;
        int lo, hi;
    } cases[] = {{"", 0, 1}, {"1", 1, 1}, {"7", 1, 7}, {"90", 1, 90}, {"-4", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        fixtures::RunDirectory run;
        run.write_settings(std::string("[总配置]\n图片数量=") + c.count + "\n随机事件最小值=100\n随机事件最大值=100\n");
        VirtualDesktop d;
        run_companion(d, run, [&](VirtualDesktop&) {
            std::set<int> facings_for_listed, pictures;
            for (int i = 0; i < 600; ++i) {
                companion::on_clock_tick();
                int n = state.current_picture;
                ASSERT_GE(n, c.lo);
                ASSERT_LE(n, c.hi);
                pictures.insert(n);
                if (listed(n)) facings_for_listed.insert(state.facing);
                ASSERT_TRUE(state.facing == 1 || state.facing == 2);
                EXPECT_EQ(companion::picture_timer().period(), 100);
            }
            if (c.hi - c.lo < 10) {
                EXPECT_EQ(pictures.size(), static_cast<size_t>(c.hi - c.lo + 1));
            }
            if (c.hi >= 81) {
                EXPECT_EQ(facings_for_listed, std::set<int>{1});
            }
        });
    }
}

TEST_F(Cycle, TickDrawOrderAndPeriodBounds) {
    struct Case {
        int min_ms, max_ms, lo, hi;
    } cases[] = {{9000, 3000, 3000, 9000}, {5000, 60000, 5000, 37767}, {4000, 4000, 4000, 4000}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min_ms) + " " + std::to_string(c.max_ms));
        fixtures::RunDirectory run;
        run.write_settings("[总配置]\n图片数量=90\n对话数量=4\n随机事件最小值=" + std::to_string(c.min_ms) +
                           "\n随机事件最大值=" + std::to_string(c.max_ms) + "\n");
        VirtualDesktop d;
        run_companion(d, run, [&](VirtualDesktop&) {
            // Replay start-up's draws: line, roll (line), period.
            ExpectedRandom expected;
            expected.between(1, 4);
            if (expected.between(1, 5) == 1) expected.between(1, 4);
            expected.between(c.min_ms, c.max_ms);
            for (int i = 0; i < 300; ++i) {
                companion::on_clock_tick();
                int picture = expected.between(1, 90);
                int facing = listed(picture) ? 1 : expected.between(1, 2);
                int roll = expected.between(1, 5);
                int line = roll == 1 ? expected.between(1, 4) : state.current_line_number;
                int period = expected.between(c.min_ms, c.max_ms);
                ASSERT_EQ(state.current_picture, picture);
                ASSERT_EQ(state.facing, facing);
                ASSERT_EQ(state.line_roll, roll);
                ASSERT_EQ(state.current_line_number, line);
                ASSERT_EQ(companion::picture_timer().period(), period);
                ASSERT_GE(period, c.lo);
                ASSERT_LE(period, c.hi);
            }
        });
    }
}

TEST_F(Cycle, AZeroPeriodLeavesTheTimerStoppedUntilTheNextShow) {
    settings(1, 1, 0, 1);
    write_pictures(dir, {1});
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        // Periods of 0 leave the timer stopped; the idle picture's passes end in shows, each of which
        // draws a new period while the timer is stopped.
        int zero_periods = 0;
        for (int i = 0; i < 200; ++i) {
            finish(d);
            zero_periods += companion::picture_timer().period() == 0;
        }
        EXPECT_GT(zero_periods, 0);
    });
}

struct Show {
    std::int64_t t;
    int picture, facing, pending, roll, line, period;
    std::string line_text;  // GBK
    bool balloon;           // a line shows in the balloon; checked only on shows whose roll said one
    friend bool operator==(const Show&, const Show&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Show& s) {
        return out << "(" << s.t << " ms, picture " << s.picture << ", facing " << s.facing << ", pending "
                   << s.pending << ", roll " << s.roll << ", line " << s.line << " '" << rt::utf8_from_gbk(s.line_text)
                   << "', period " << s.period << (s.balloon ? ", balloon" : "") << ")";
    }
};

std::string hour_line(int n) { return "第" + std::to_string(n) + "句"; }

// One simulated hour against the cycle recomputed from its rules. The periods (0 to 1500 ms) overlap
// the passes (220 to 1120 ms), so ticks land during first and mirrored passes, the idle picture comes
// back with the flag still set, and now and then a period of 0 leaves the timer stopped.
TEST_F(Cycle, AnHourMatchesAnIndependentRecomputation) {
    const int kCount = 20, kLines = 8, kMin = 0, kMax = 1500;
    std::string lines = "[对话脚本]\n";
    for (int n = 1; n <= kLines; ++n) lines += std::to_string(n) + "=" + hour_line(n) + "\n";
    dir.write_settings("[总配置]\n图片数量=20\n对话数量=8\n默认图片=1\n图片大小=1000\n随机事件最小值=0\n"
                       "随机事件最大值=1500\n" + lines);
    for (int n = 1; n <= kCount; ++n) write_pictures(dir, {n});
    const std::int64_t kEnd = 3600 * 1000;

    // The model.
    std::vector<Show> expected;
    int ticks_in_first_pass = 0, ticks_in_mirrored_pass = 0, idle_with_flag = 0, stopped = 0;
    {
        ExpectedRandom rng;
        std::int64_t timer_due = -1, finish_at = 0, start = 0, last_box_tick = -1;
        int cur = 1, facing = 0, pending = 0, line = 0, period = 0;
        bool armed_by_this_show = false;
        // A show puts the new object's first frame on the box's first 5 ms tick that has not run yet; an
        // object shown from inside the box's tick, in the finished one's place, is timed from that tick.
        auto show = [&](std::int64_t t) {
            const int roll = rng.between(1, 5);
            if (roll == 1) line = rng.between(1, kLines);
            armed_by_this_show = false;
            if (timer_due < 0) {
                period = rng.between(kMin, kMax);
                if (period > 0) timer_due = t + period;
                armed_by_this_show = period > 0;
                stopped += period == 0;
            }
            expected.push_back({t, cur, facing, pending, roll, line, period, fixtures::gbk(hour_line(line)), roll == 1});
            idle_with_flag += cur == 1 && pending == 1;
            start = (t + 4) / 5 * 5;
            if (start <= last_box_tick) start = last_box_tick + 5;
            finish_at = start + pass_ms_of(cur);
        };
        line = rng.between(1, kLines);
        show(0);
        for (;;) {
            if (timer_due >= 0 && timer_due <= finish_at) {
                std::int64_t t = timer_due;
                if (t > kEnd) break;
                // Two timers due in the same millisecond fire in the order they were armed: the box's
                // first tick for an object was armed by the show before the picture timer it started.
                if (t == start && armed_by_this_show) last_box_tick = t;
                if (listed(cur) && cur != 1) ++(facing == 2 ? ticks_in_mirrored_pass : ticks_in_first_pass);
                timer_due = -1;
                period = 0;
                cur = rng.between(1, kCount);
                facing = listed(cur) ? 1 : rng.between(1, 2);
                show(t);
            } else {
                std::int64_t t = finish_at;
                if (t > kEnd) break;
                if (cur == 1 && timer_due >= 0) {
                    show(t);
                } else if (listed(cur)) {
                    timer_due = -1;
                    period = 0;
                    if (pending == 0) {
                        pending = 1;
                        facing = 2;
                    } else {
                        pending = 0;
                        cur = 1;
                    }
                    show(t);
                } else {
                    cur = 1;
                    show(t);
                }
            }
        }
    }
    // The hour reaches every state the cycle has.
    EXPECT_GT(ticks_in_first_pass, 10);
    EXPECT_GT(ticks_in_mirrored_pass, 10);
    EXPECT_GT(idle_with_flag, 10);
    EXPECT_GT(stopped, 0);

    std::vector<Show> actual;
    auto record = [&](VirtualDesktop& d) {
        actual.push_back({d.now(), state.current_picture, state.facing, state.mirror_replay_pending, state.line_roll,
                          state.current_line_number, companion::picture_timer().period(),
                          state.current_line_text.value_or(""), state.line_roll == 1 && companion::balloon().showing()});
    };
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        record(d);
        int id = state.current_object_id;
        while (d.now() < kEnd) {
            d.advance(1);
            if (state.current_object_id != id) {
                ASSERT_EQ(state.current_object_id, id + 1) << "two shows within a millisecond";
                id = state.current_object_id;
                record(d);
            }
        }
    });
    ASSERT_GT(expected.size(), 1000u);
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        ASSERT_EQ(actual[i], expected[i]) << "show " << i << " after " << expected[i - 1];
    }
    EXPECT_EQ(actual.size(), expected.size());
}

}  // namespace
