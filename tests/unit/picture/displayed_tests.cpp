/*
 * Checks how a picture is prepared for display: the rounding of scaled sizes, flipping, the choice
 * of source pixels and what zooming does to the key colour. Zoom is given in thousandths, and zero
 * or less means unscaled. A displayed picture refers to its source through column and row maps,
 * which the tests follow by hand before comparing pixels. The last test goes through real decoding
 * and drawing instead.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "fixtures.h"
#include "picture/picture.h"

namespace {

using picture::make_pixel;
using picture::Picture;
using picture::PicturePtr;
using picture::Pixel;

// All frames share the same pixels and differ only in delay: 10, 20, 30 ms and so on. The first
// pixel supplies the key colour, so pixels must not be empty.
PicturePtr make_picture(int w, int h, std::vector<Pixel> pixels, int frames = 1) {
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int i = 0; i < frames; ++i) {
        picture::Frame f;
        f.pixels = pixels;
        f.delay_ms = 10 * (i + 1);
        f.has_key = true;
        f.key_colour = picture::colour_of(pixels.front());
        pic.frames.push_back(std::move(f));
    }
    return fixtures::whole_frames(std::move(pic));
}

// The pixels a displayed picture shows of a frame: each displayed pixel as its column and row
// maps name it.
std::vector<Pixel> shown_pixels(const picture::Displayed& shown, int frame) {
    // The maps index into the source frame, so the row offset below is multiplied by the source
    // width and not by the displayed width.
    const std::vector<Pixel> source = picture::frame_pixels(*shown.source, frame);
    std::vector<Pixel> out;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            out.push_back(source[std::size_t(shown.rows[std::size_t(y)]) * shown.source->width +
                                 std::size_t(shown.columns[std::size_t(x)])]);
    return out;
}

PicturePtr blank(int w, int h) {
    // The pixel value is arbitrary, since only sizes are checked with these pictures.
    return make_picture(w, h, std::vector<Pixel>(std::size_t(w) * h, 7));
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsLikeWindows) {
    struct Case {
        int a, b, c, result;
    };
    // The result is a x b / c: 5 x 500 / 1000 is 2.5 and gives 3, and its negative gives -3. A
    // zero divisor or a quotient outside int gives -1, which looks the same as a true quotient of
    // -1. INT_MAX x INT_MAX / INT_MAX has to succeed, so the product needs more than 32 bits.
    const Case cases[] = {
        {5, 500, 1000, 3},
        {-5, 500, 1000, -3},
        {5, -500, 1000, -3},
        {3, 1, -2, -2},
        {-3, 1, -2, 2},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {100, 255, 100, 255},
        {50, 255, 100, 128},
        {49, 255, 100, 125},
        {7, 1, 0, -1},
        {INT_MAX, 2, 1, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},
        {0, 12345, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture::mul_div(c.a, c.b, c.c), c.result) << c.a << " " << c.b << " " << c.c;
}

TEST(Zoom, SidesAreScaledWithRoundingAndNoPixelMeansNoPicture) {
    struct Case {
        int w, h, zoom;
        std::optional<std::pair<int, int>> size;
    };
    // At zoom 1 a side of 500 comes to 0.5 and rounds up to 1, while 499 rounds to 0. One side of
    // 0 is enough for there to be no picture.
    const Case cases[] = {
        {5, 5, 500, {{3, 3}}},
        {4, 2, 1500, {{6, 3}}},
        {3, 3, 1000, {{3, 3}}},
        {3, 3, 0, {{3, 3}}},
        {3, 3, -20, {{3, 3}}},
        {500, 500, 1, {{1, 1}}},
        {499, 600, 1, std::nullopt},
        {600, 499, 1, std::nullopt},
        {100, 100, 1'000'000, std::nullopt},  // 100000 x 100000 is over the pixel limit
    };
    for (const Case& c : cases) {
        const auto out = picture::make_displayed(blank(c.w, c.h), 0, c.zoom);
        if (!c.size) {
            EXPECT_FALSE(out) << c.w << "x" << c.h << " at " << c.zoom;
            // There is no picture to inspect in this case, so go on to the next one.
            continue;
        }
        ASSERT_TRUE(out) << c.zoom;
        EXPECT_EQ(out->width, c.size->first) << c.zoom;
        EXPECT_EQ(out->height, c.size->second) << c.zoom;
        EXPECT_EQ(out->scaled, c.zoom > 0 && c.zoom != 1000) << c.zoom;
    }
    EXPECT_FALSE(picture::make_displayed(nullptr, 1, 500));
}

TEST(Zoom, UnscaledAndUnflippedShowsTheSourceAsItIs) {
    std::vector<Pixel> grid(6);
    for (int i = 0; i < 6; ++i) grid[i] = Pixel(i);
    const auto src = make_picture(3, 2, grid);
    for (int zoom : {1000, 0, -1}) {
        const auto out = picture::make_displayed(src, 0, zoom);
        ASSERT_TRUE(out);
        // Compares pointers: the displayed picture shares the source and does not hold a copy.
        EXPECT_EQ(out->source, src);
        EXPECT_FALSE(out->scaled);
        EXPECT_EQ(shown_pixels(*out, 0), grid) << zoom;
    }
}

TEST(Zoom, NearestNeighbourKeepsFramesAndDelays) {
    const Pixel a = 1, b = 2, c = 3, d = 4;
    const auto src = make_picture(2, 2, {a, b, c, d}, 2);
    const auto up = picture::make_displayed(src, 0, 2000);
    ASSERT_TRUE(up);
    ASSERT_EQ(up->frames.size(), 2u);
    EXPECT_EQ(up->frames[1].delay_ms, 20);
    // Every source pixel becomes a 2 x 2 block, so each row appears twice.
    EXPECT_EQ(shown_pixels(*up, 1),
              (std::vector<Pixel>{a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));
    std::vector<Pixel> grid(16);
    for (int i = 0; i < 16; ++i) grid[i] = Pixel(i);
    const auto down = picture::make_displayed(make_picture(4, 4, grid), 0, 500);
    ASSERT_TRUE(down);
    // Halving takes the second of each pair in both directions: rows 1 and 3 and columns 1 and 3,
    // which are indices 5, 7, 13 and 15.
    EXPECT_EQ(shown_pixels(*down, 0), (std::vector<Pixel>{5, 7, 13, 15}));
}

TEST(Flip, ModesMirrorRowsColumnsOrBothBeforeTheZoom) {
    const Pixel a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    const auto src = make_picture(3, 2, {a, b, c, d, e, f});
    struct Case {
        int mode;
        std::vector<Pixel> pixels;
    };
    // Mode 1 mirrors the columns, 2 the rows and 3 both. The out-of-range modes tried here act
    // like the nearest valid one: -4 like 0 and 9 like 3.
    const Case cases[] = {
        {0, {a, b, c, d, e, f}}, {1, {c, b, a, f, e, d}},  {2, {d, e, f, a, b, c}},
        {3, {f, e, d, c, b, a}}, {-4, {a, b, c, d, e, f}}, {9, {f, e, d, c, b, a}},
    };
    for (const Case& k : cases) {
        const auto out = picture::make_displayed(src, k.mode, 1000);
        ASSERT_TRUE(out) << k.mode;
        EXPECT_EQ(shown_pixels(*out, 0), k.pixels) << k.mode;
        // Unscaled, the frame keeps the key colour it was decoded with.
        EXPECT_FALSE(out->scaled);
    }
    // The pair is mirrored to b, a first and then doubled both ways, giving two rows of b, b, a,
    // a.
    const auto zoomed = picture::make_displayed(make_picture(2, 1, {a, b}), 1, 2000);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(shown_pixels(*zoomed, 0), (std::vector<Pixel>{b, b, a, a, b, b, a, a}));
}

// A GIF whose top-left pixel is black: unscaled its black pixels are not drawn, zoomed they are.
TEST(Zoom, ScaledPictureDrawsThePixelsOfTheFormerKeyColour) {
    fixtures::GifImage im;
    im.width = 2;
    im.height = 2;
    // Black lies on the diagonal, which includes the top-left pixel that decides the key colour.
    im.indices = {0, 1, 1, 0};
    const auto bytes = fixtures::gif(2, 2, {0x000000, 0xFF0000}, {im});
    const auto pic = picture::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(pic);
    auto black_pixels_drawn = [&pic](int flip, int zoom) {
        // The green background differs from both picture colours, so black found afterwards must
        // have been drawn.
        std::vector<std::uint32_t> buffer(9, 0xFF00FF00u);
        fixtures::draw({buffer.data(), 3, 3, 3}, {0, 0, 3, 3}, pic, 0, 0, 0, 0, flip, zoom);
        int n = 0;
        for (std::uint32_t p : buffer) n += p == 0xFF000000u;
        return n;
    };
    EXPECT_EQ(black_pixels_drawn(0, 1000), 0);
    EXPECT_EQ(black_pixels_drawn(1, 1000), 0);
    // Sides of 2 grow to 3, so one source row and column is used once and the other twice. The two
    // black diagonal pixels then cover 1 x 1 and 2 x 2, five pixels in all.
    EXPECT_EQ(black_pixels_drawn(0, 1500), 5);
    // Pixels never drawn stay undrawn when scaled.
    const Pixel hidden = make_pixel(0xFFFFFF, 255);
    // The single pixel is enlarged to 3 x 3 and would fill the buffer if it were drawn at all.
    std::vector<std::uint32_t> buffer(9, 0xFF123456u);
    fixtures::draw({buffer.data(), 3, 3, 3}, {0, 0, 3, 3}, make_picture(1, 1, {hidden}), 0, 0, 0, 0,
                   0, 3000);
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(9, 0xFF123456u));
}

}  // namespace
