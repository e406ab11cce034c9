// One frame change of a 200x200 object in the animation box, with the whole program running on the
// virtual desktop: the box's tick, composing the changed area of the 860x501 form, rebuilding its
// colour-key shape and presenting the area. Virtual time is stepped a millisecond at a time with the
// clock stopped; only the step that lands a change is timed. Frames change all over the disc, or
// only the eyes (a blink). Then the idle picture's return after another picture: reading the file,
// the new object and its first paint.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "companion.h"
#include "fixtures.h"
#include "platform_virtual/virtual_desktop.h"

namespace {

using platform::virt::VirtualDesktop;

constexpr int kSize = 200;
constexpr int kFrames = 4;

// A disc of colour on a see-through background, with a ring of holes that moves from frame to frame:
// the picture is partly transparent, and its white background is the form's colour key.
std::vector<std::uint8_t> object_gif(bool blink = false) {
    std::vector<fixtures::GifFrame> frames;
    for (int f = 0; f < kFrames; ++f) {
        fixtures::GifFrame frame;
        frame.delay_cs = 10;
        frame.disposal = 2;
        frame.transparent = 0;
        frame.indexes.assign(static_cast<size_t>(kSize) * kSize, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                double dx = x - kSize / 2.0 + 0.5, dy = y - kSize / 2.0 + 0.5;
                double r = std::sqrt(dx * dx + dy * dy);
                if (r >= kSize / 2.0 - 4) continue;
                const int t = blink ? 0 : f;
                bool hole = ((x / 8 + y / 8 + t) % 5 == 0) && r > 30;
                if (hole) continue;
                std::uint8_t colour = static_cast<std::uint8_t>(1 + (x / 16 + y / 16 + t) % 6);
                // The eyes: two 24x12 patches, shut in every other frame.
                const bool eye = y >= 60 && y < 72 && ((x >= 60 && x < 84) || (x >= 116 && x < 140));
                if (blink && eye) colour = f % 2 ? 5 : 6;
                frame.indexes[static_cast<size_t>(y) * kSize + x] = colour;
            }
        frames.push_back(std::move(frame));
    }
    return fixtures::make_gif(kSize, kSize, {0xFFFFFF, 0xE05050, 0x50A050, 0x5050E0, 0xE0C040, 0x303030, 0xF0A0C0}, frames);
}

// The idle picture alone: the random picture comes only after an hour. Picture 2 is shown only when
// a benchmark asks for it.
void write_run_directory(const fixtures::RunDirectory& dir, bool blink) {
    dir.write_settings("[总配置]\n图片数量=1\n对话数量=1\n默认图片=1\n图片大小=1000\n随机事件最小值=3600000\n"
                       "随机事件最大值=3600000\n[对话脚本]\n1=hello\nx=350\ny=292\n[1]\nx=250\ny=150\n"
                       "[2]\nx=250\ny=150\n");
    dir.write_picture(1, object_gif(blink));
    dir.write_picture(2, object_gif(!blink));
}

enum class Which { InPass, PassEnd, IdleReturn };

// Runs the program and, inside its message loop, times the frame changes of the kind asked for.
void run_frame_changes(benchmark::State& state, Which which, bool blink = false) {
    fixtures::RunDirectory dir;
    write_run_directory(dir, blink);
    VirtualDesktop desktop;
    companion::state = {};
    companion::texts = {};
    std::int64_t changes = 0;
    desktop.script = [&](VirtualDesktop& d) {
        d.settle();
        const platform::WindowId form = rt::main_form().window();
        const auto& objects = companion::box().objects();
        if (!d.window(form)->shaped || objects.size() != 1 || objects.front()->displayed->width != kSize) {
            state.SkipWithError("expected one 200x200 object on a colour-keyed form");
            return;
        }
        for (auto _ : state) {
            if (which == Which::IdleReturn) {
                companion::state.current_picture = 2;
                companion::show_picture();
                d.settle();
                auto start = std::chrono::steady_clock::now();
                companion::show_default_picture();
                d.settle();
                auto end = std::chrono::steady_clock::now();
                state.SetIterationTime(std::chrono::duration<double>(end - start).count());
                continue;
            }
            for (;;) {
                const int presents = d.window(form)->presents;
                const int object = companion::state.current_object_id;
                auto start = std::chrono::steady_clock::now();
                d.advance(1);
                auto end = std::chrono::steady_clock::now();
                if (d.window(form)->presents == presents) continue;
                ++changes;
                bool pass_end = companion::state.current_object_id != object;
                if (pass_end != (which == Which::PassEnd)) continue;
                state.SetIterationTime(std::chrono::duration<double>(end - start).count());
                break;
            }
        }
        state.counters["changes_seen"] = static_cast<double>(changes);
        state.counters["virtual_s"] = static_cast<double>(d.now()) / 1000.0;
    };
    rt::RuntimeOptions options;
    options.run_directory = fixtures::gbk(dir.path().string());
    try {
        rt::run_program(desktop, companion::program_records(), companion::program_entry, options);
    } catch (const platform::virt::ScriptEnded&) {
    } catch (const platform::virt::ProcessExit& e) {
        state.SkipWithError("the program ended");
    }
    rt::reset_runtime();
}

// A change inside a pass: the next frame of the same object.
void BM_FrameChange(benchmark::State& state) { run_frame_changes(state, Which::InPass); }
// The same with frames that differ only in the eyes.
void BM_FrameChangeBlink(benchmark::State& state) { run_frame_changes(state, Which::InPass, true); }
// The idle picture shown again right after another picture.
void BM_IdleReturn(benchmark::State& state) { run_frame_changes(state, Which::IdleReturn); }
// The change at the end of a pass: the idle picture is read, decoded and placed again as a new object.
void BM_FrameChangeAtPassEnd(benchmark::State& state) { run_frame_changes(state, Which::PassEnd); }

BENCHMARK(BM_FrameChange)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameChangeAtPassEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameChangeBlink)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleReturn)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
