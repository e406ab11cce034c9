// Decoding an animated GIF against giflib's own DGifSlurp of the same bytes, and drawing a frame.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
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

// A 200 x 200 frame with a mix of opaque, half-transparent and undrawn pixels and a key colour,
// drawn into a 700 x 500 window buffer.
void draw_benchmark(benchmark::State& state, bool with_transparency) {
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
    pic.frames.push_back(frame);
    std::vector<std::uint32_t> buffer(700 * 500, 0xFFFFFFFFu);
    const picture::Target target{buffer.data(), 700, 500, 700};
    for (auto _ : state) {
        picture::draw_frame(target, {0, 0, 700, 500}, pic, pic.frames[0], 250, 150, 0);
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

}  // namespace

BENCHMARK_MAIN();
