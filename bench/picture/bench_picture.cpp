// Decoding an animated GIF against giflib's own DGifSlurp of the same bytes, and drawing a frame.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "picture/picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 400;
constexpr int kFrames = 60;
constexpr int kSprite = 120;

int write_memory(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

void check(bool ok) {
    if (!ok) throw std::runtime_error("gif encoder");
}

// A 400 x 400 animation of a round sprite moving over a patterned first frame. The sprite's
// corners are transparent, and every other frame asks for its area to be restored afterwards.
// Either each image is the whole screen, transparent outside the sprite (as animation editors
// export them), or only the sprite's square (as GIF optimisers leave them).
Bytes animation(bool whole_screen) {
    Bytes out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, write_memory, &error);
    check(g != nullptr);
    EGifSetGifVersion(g, true);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    check(EGifPutScreenDesc(g, kSide, kSide, 8, 0, map) == GIF_OK);
    GifFreeMapObject(map);
    std::vector<GifPixelType> row(kSide);
    for (int f = 0; f < kFrames; ++f) {
        const bool background = f == 0;
        const int sprite_left = (f * 5) % (kSide - kSprite);
        const int sprite_top = (f * 3) % (kSide - kSprite);
        const int w = background || whole_screen ? kSide : kSprite;
        const int left = background || whole_screen ? 0 : sprite_left;
        const int top = background || whole_screen ? 0 : sprite_top;
        const GifByteType gce[4] = {
            GifByteType(((background || f % 2) ? 1 : 2) << 2 | (background ? 0 : 1)), 4, 0, 0};
        check(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK);
        check(EGifPutImageDesc(g, left, top, w, w, false, nullptr) == GIF_OK);
        for (int y = 0; y < w; ++y) {
            for (int x = 0; x < w; ++x) {
                if (background) {
                    row[x] = GifPixelType(((x / 20) * 16 + (y / 20) * 8 + 1) & 0xFF);
                    continue;
                }
                const int sx = x + left - sprite_left - kSprite / 2;
                const int sy = y + top - sprite_top - kSprite / 2;
                row[x] = sx * sx + sy * sy > (kSprite / 2) * (kSprite / 2)
                             ? 0
                             : GifPixelType(1 + ((x + y + f) / 6) % 200);
            }
            check(EGifPutLine(g, row.data(), w) == GIF_OK);
        }
    }
    check(EGifCloseFile(g, &error) == GIF_OK);
    return out;
}

// A character of 472 x 298 in 380 frames over a see-through background: a body that bobs and
// breathes, a blinking face and a waving arm. Each image is either the whole screen, see-through
// outside the character and restoring the background after it (as animation editors export them),
// or only the part that changed (as GIF optimisers leave them).
constexpr int kLongWidth = 472, kLongHeight = 298, kLongFrames = 380;

Bytes character_animation(bool whole_screen) {
    Bytes out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, write_memory, &error);
    check(g != nullptr);
    EGifSetGifVersion(g, true);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{GifByteType(40 + i * 3 % 200), GifByteType(i), GifByteType(255 - i)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    check(EGifPutScreenDesc(g, kLongWidth, kLongHeight, 8, 0, map) == GIF_OK);
    GifFreeMapObject(map);
    std::vector<GifPixelType> canvas(kLongWidth * kLongHeight), previous;
    for (int f = 0; f < kLongFrames; ++f) {
        const double phase = f * 2 * 3.14159265 / 38;
        const int cx = 236 + int(std::lround(40 * std::sin(phase / 5)));
        const int cy = 160 + int(std::lround(6 * std::sin(phase)));
        const int rx = 80 + int(std::lround(4 * std::sin(phase * 2)));
        const int ry = 110;
        const bool blink = f % 47 < 3;
        const double arm = 0.8 * std::sin(phase * 1.5);
        for (int y = 0; y < kLongHeight; ++y)
            for (int x = 0; x < kLongWidth; ++x) {
                const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
                GifPixelType v = 0;
                if (dx * dx + dy * dy < 1) {
                    v = GifPixelType(10 + (y - cy + 120) / 12);  // shading bands
                    const int ex = std::abs(std::abs(x - cx) - 28), ey = y - (cy - 50);
                    if (ex < 8 && std::abs(ey) < (blink ? 1 : 9)) v = 250;
                    if (std::abs(x - cx) < 20 && std::abs(y - (cy - 15)) < 3) v = 200;
                }
                // The arm: a thick segment from the shoulder at the angle of this frame.
                const double ax = x - (cx + rx - 10), ay = y - (cy - 20);
                const double along = ax * std::cos(arm) + ay * std::sin(arm);
                const double across = -ax * std::sin(arm) + ay * std::cos(arm);
                if (along > 0 && along < 90 && std::abs(across) < 9) v = GifPixelType(100 + int(along) / 10);
                canvas[y * kLongWidth + x] = v;
            }
        int left = 0, top = 0, right = kLongWidth, bottom = kLongHeight;
        if (!whole_screen && f > 0) {
            // The bounding box of what changed over the previous frame.
            left = kLongWidth, top = kLongHeight, right = 0, bottom = 0;
            for (int y = 0; y < kLongHeight; ++y)
                for (int x = 0; x < kLongWidth; ++x)
                    if (canvas[y * kLongWidth + x] != previous[y * kLongWidth + x]) {
                        left = std::min(left, x), right = std::max(right, x + 1);
                        top = std::min(top, y), bottom = std::max(bottom, y + 1);
                    }
            if (right <= left) left = 0, top = 0, right = 1, bottom = 1;
        }
        // Whole-screen images restore the background; change images keep what they do not cover
        // and mark the pixels that stayed as transparent.
        const GifByteType gce[4] = {GifByteType((whole_screen ? 2 : 1) << 2 | 1), 4, 0, 0};
        check(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK);
        check(EGifPutImageDesc(g, left, top, right - left, bottom - top, false, nullptr) == GIF_OK);
        std::vector<GifPixelType> row(right - left);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const GifPixelType v = canvas[y * kLongWidth + x];
                const bool same = !whole_screen && f > 0 && v == previous[y * kLongWidth + x];
                // Entry 0 is the transparent one; a pixel that turns see-through is entry 1, white.
                row[x - left] = same ? 0 : (v == 0 && !whole_screen && f > 0 ? 1 : v);
            }
            check(EGifPutLine(g, row.data(), int(row.size())) == GIF_OK);
        }
        previous = canvas;
    }
    check(EGifCloseFile(g, &error) == GIF_OK);
    return out;
}

const Bytes& long_gif_bytes(bool whole_screen) {
    static const Bytes whole = character_animation(true);
    static const Bytes changes = character_animation(false);
    return whole_screen ? whole : changes;
}

const Bytes& gif_bytes(bool whole_screen) {
    static const Bytes whole = animation(true);
    static const Bytes sprite = animation(false);
    return whole_screen ? whole : sprite;
}

struct MemoryInput {
    const Bytes* bytes;
    std::size_t pos = 0;
};

int read_memory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(wanted), in->bytes->size() - in->pos);
    std::memcpy(out, in->bytes->data() + in->pos, n);
    in->pos += n;
    return int(n);
}

// Argument 1: every image covers the whole screen; 0: images of the sprite's square only.
void BM_DecodeAnimatedGif(benchmark::State& state) {
    const Bytes& bytes = gif_bytes(state.range(0) != 0);
    for (auto _ : state) {
        auto pic = picture::decode(bytes.data(), bytes.size());
        if (!pic || pic->frames.size() != kFrames) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pic);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeAnimatedGif)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GiflibSlurp(benchmark::State& state) {
    const Bytes& bytes = gif_bytes(state.range(0) != 0);
    for (auto _ : state) {
        MemoryInput in{&bytes};
        int error = 0;
        GifFileType* g = DGifOpen(&in, read_memory, &error);
        if (g == nullptr || DGifSlurp(g) != GIF_OK || g->ImageCount != kFrames)
            state.SkipWithError("slurp failed");
        benchmark::DoNotOptimize(g);
        DGifCloseFile(g, &error);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_GiflibSlurp)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// What the heap holds, with the blocks it maps on their own.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The 380-frame character: decoding time, and the heap the decoded picture holds.
void BM_DecodeLongGif(benchmark::State& state) {
    const Bytes& bytes = long_gif_bytes(state.range(0) != 0);
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        auto pic = picture::decode(bytes.data(), bytes.size());
        held = heap_in_use() - before;
        if (!pic || pic->frames.size() != kLongFrames) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pic);
    }
    state.counters["held_MB"] = double(held) / 1e6;
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_DecodeLongGif)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GiflibSlurpLongGif(benchmark::State& state) {
    const Bytes& bytes = long_gif_bytes(state.range(0) != 0);
    std::size_t held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        MemoryInput in{&bytes};
        int error = 0;
        GifFileType* g = DGifOpen(&in, read_memory, &error);
        if (g == nullptr || DGifSlurp(g) != GIF_OK || g->ImageCount != kLongFrames)
            state.SkipWithError("slurp failed");
        held = heap_in_use() - before;
        benchmark::DoNotOptimize(g);
        DGifCloseFile(g, &error);
    }
    state.counters["held_MB"] = double(held) / 1e6;
}
BENCHMARK(BM_GiflibSlurpLongGif)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A 200 x 200 frame with a mix of opaque, half-transparent and undrawn pixels and a key colour,
// drawn into a 700 x 500 window buffer.
void draw_benchmark(benchmark::State& state, bool with_transparency, int flip = 0) {
    picture::Picture pic;
    pic.width = 200;
    pic.height = 200;
    picture::Frame frame;
    frame.has_key = true;
    frame.key_colour = 0xFFFFFF;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const int dx = x - 100, dy = y - 100, d = dx * dx + dy * dy;
            std::uint32_t t = 0;
            if (with_transparency) t = d > 95 * 95 ? 255 : d > 85 * 85 ? 128 : 0;
            const std::uint32_t colour = (x + y) % 37 == 0 ? 0xFFFFFF : 0x102030u * ((x ^ y) & 7);
            frame.pixels.push_back(picture::make_pixel(colour, t));
        }
    frame.change = {0, 0, 200, 200};
    pic.frames.push_back(frame);
    const auto shared = std::make_shared<const picture::Picture>(pic);
    const picture::DisplayedPtr shown = picture::make_displayed(shared, flip, 1000);
    const picture::FrameCanvas canvas(shared);
    std::vector<std::uint32_t> buffer(700 * 500, 0xFFFFFFFFu);
    const picture::Target target{buffer.data(), 700, 500, 700};
    for (auto _ : state) {
        picture::draw_frame(target, {0, 0, 700, 500}, *shown, canvas, 250, 150, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 200 * 200);
}

void BM_DrawFrameWithTransparency(benchmark::State& state) {
    draw_benchmark(state, true);
}
BENCHMARK(BM_DrawFrameWithTransparency)->Unit(benchmark::kMicrosecond);

void BM_DrawOpaqueFrame(benchmark::State& state) {
    draw_benchmark(state, false);
}
BENCHMARK(BM_DrawOpaqueFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawMirroredOpaqueFrame(benchmark::State& state) {
    draw_benchmark(state, false, 1);
}
BENCHMARK(BM_DrawMirroredOpaqueFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // glibc raises its mmap and trim thresholds after large frees, so how often a case's memory is
    // handed back and faulted in again would depend on the cases run before it: at their default
    // values, fixed, every case starts from the same allocator.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
