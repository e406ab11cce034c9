/*
 * Checks the GIF decoder by building small files in memory, decoding them and comparing the frames
 * with values worked out by hand. Many cases turn on a running canvas: an image paints over what
 * earlier ones left, disposal takes effect when the next image arrives, and transparency and delay
 * carry over until a new control sets them. Others splice, cut or extend the encoded bytes
 * directly to pin down where reading stops, which frames survive and which sizes are refused. A
 * refusal shows as a null picture, so frames are read only after that is ruled out.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "picture/picture.h"

namespace {

using fixtures::Bytes;
using fixtures::GifControl;
using fixtures::GifImage;
using fixtures::image;
using picture::make_pixel;
using picture::Pixel;

constexpr std::uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
// Entry 4 repeats the colour of entry 1.
const std::vector<std::uint32_t> kColours = {kBlack, kRed, kGreen, kBlue, kRed};
constexpr Pixel kUncovered = make_pixel(0xFFFFFF, 255);

Pixel opaque(std::uint32_t rgb) {
    return make_pixel(rgb, 0);
}

picture::PicturePtr decode(const Bytes& b) {
    return picture::decode(b.data(), b.size());
}

TEST(GifDecode, DisposalRestoresWhatLayUnderTheImageForMethodsTwoAndThree) {
    struct Case {
        int disposal;
        std::vector<Pixel> third, fourth;
    };
    const Pixel R = opaque(kRed), G = opaque(kGreen), B = opaque(kBlue), K = opaque(kBlack);
    // Under methods 2 and 3 the green pair is taken back before the third image: the corner
    // returns to red and the middle to uncovered. The fourth image then paints the corner black,
    // so green stays in the middle for 0 and 1 alone.
    const Case cases[] = {
        {0, {G, G, B}, {K, G, B}},
        {1, {G, G, B}, {K, G, B}},
        {2, {R, kUncovered, B}, {K, kUncovered, B}},
        {3, {R, kUncovered, B}, {K, kUncovered, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("disposal " + std::to_string(c.disposal));
        // The third image has no control extension of its own, so nothing is restored after it.
        const auto pic = decode(fixtures::gif(
            3, 1, kColours,
            {image(0, 0, 1, 1, {1}), image(0, 0, 2, 1, {2, 2}, GifControl{c.disposal}),
             image(2, 0, 1, 1, {3}), image(0, 0, 1, 1, {0})}));
        ASSERT_TRUE(pic);
        ASSERT_EQ(pic->frames.size(), 4u);
        // The first two frames don't depend on the method, since an image's disposal acts only
        // when the next one arrives.
        EXPECT_EQ(picture::frame_pixels(*pic, 0), (std::vector<Pixel>{R, kUncovered, kUncovered}));
        EXPECT_EQ(picture::frame_pixels(*pic, 1), (std::vector<Pixel>{G, G, kUncovered}));
        EXPECT_EQ(picture::frame_pixels(*pic, 2), c.third);
        EXPECT_EQ(picture::frame_pixels(*pic, 3), c.fourth);
    }
}

TEST(GifDecode, TransparencyAndDelayCarryOverToImagesWithoutTheirOwnControl) {
    const auto pic =
        decode(fixtures::gif(4, 1, kColours,
                             {image(0, 0, 4, 1, {2, 2, 2, 2}, GifControl{0, true, 1, 7}),
                              image(0, 0, 4, 1, {1, 3, 4, 0}),
                              image(0, 0, 4, 1, {1, 1, 4, 1}, GifControl{0, false, 1, 0})}));
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->frames.size(), 3u);
    const Pixel G = opaque(kGreen), R = opaque(kRed);
    EXPECT_EQ(picture::frame_pixels(*pic, 0), (std::vector<Pixel>{G, G, G, G}));
    // Entry 4 has the transparent entry's colour, so it is skipped too.
    EXPECT_EQ(picture::frame_pixels(*pic, 1), (std::vector<Pixel>{G, opaque(kBlue), G, opaque(kBlack)}));
    // This image's own control turns transparency off, so entries 1 and 4 paint red again, and its
    // delay of 0 replaces the 7 carried so far.
    EXPECT_EQ(picture::frame_pixels(*pic, 2), (std::vector<Pixel>{R, R, R, R}));
    EXPECT_EQ(pic->frames[0].delay_ms, 70);
    EXPECT_EQ(pic->frames[1].delay_ms, 70);
    EXPECT_EQ(pic->frames[2].delay_ms, 50);
}

TEST(GifDecode, TransparentRunsInLongRowsLeaveTheCanvasAsItWas) {
    // The second row is the first one reversed, so its transparent runs fall elsewhere.
    const std::vector<std::uint8_t> row = {3, 3, 3, 3, 3, 3, 3, 3, 1, 3,
                                           3, 3, 3, 3, 3, 3, 1, 1, 3, 1};
    // Entry 3 is transparent, giving runs of 8, 7 and 1 in the first row; reversed, the runs start
    // at columns 1, 4 and 12.
    std::vector<std::uint8_t> rows = row;
    rows.insert(rows.end(), row.rbegin(), row.rend());
    const auto pic = decode(fixtures::gif(20, 2, kColours,
                                          {image(0, 0, 20, 2, std::vector<std::uint8_t>(40, 2)),
                                           image(0, 0, 20, 2, rows, GifControl{0, true, 3, 0})}));
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->frames.size(), 2u);
    for (int x = 0; x < 20; ++x) {
        const Pixel expected = opaque(row[x] == 3 ? kGreen : kRed);
        EXPECT_EQ(picture::frame_pixels(*pic, 1)[x], expected) << x;
        EXPECT_EQ(picture::frame_pixels(*pic, 1)[20 + 19 - x], expected) << x;
    }
}

TEST(GifDecode, DelayIsHundredthsTimesTenAndZeroMeansFiftyMilliseconds) {
    // 65535 is the largest delay two bytes can hold, and its 655350 ms needs more than 16 bits.
    const std::pair<int, int> cases[] = {{0, 50}, {1, 10}, {7, 70}, {65535, 655350}};
    for (auto [cs, ms] : cases) {
        const auto pic = decode(
            fixtures::gif(1, 1, kColours, {image(0, 0, 1, 1, {1}, GifControl{0, false, 0, cs})}));
        ASSERT_TRUE(pic);
        EXPECT_EQ(pic->frames[0].delay_ms, ms) << cs;
    }
}

TEST(GifDecode, KeyColourIsTheTopLeftPixelOfEachFrame) {
    // The first image leaves the top-left pixel uncovered (white), the second paints it black.
    const auto pic =
        decode(fixtures::gif(2, 1, kColours, {image(1, 0, 1, 1, {1}), image(0, 0, 1, 1, {0})}));
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->frames.size(), 2u);
    EXPECT_TRUE(pic->frames[0].has_key);
    // The key is colour alone: the uncovered pixel's transparency of 255 is not part of it.
    EXPECT_EQ(pic->frames[0].key_colour, 0xFFFFFFu);
    EXPECT_EQ(picture::frame_pixels(*pic, 0), (std::vector<Pixel>{kUncovered, opaque(kRed)}));
    EXPECT_TRUE(pic->frames[1].has_key);
    EXPECT_EQ(pic->frames[1].key_colour, kBlack);
}

TEST(GifDecode, InterlacedRowsLandInDisplayOrder) {
    std::vector<std::uint32_t> colours;
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 11; ++y) {
        colours.push_back(0x101010u * y);
        indices.push_back(std::uint8_t(y));
    }
    // An interlaced file stores these rows as 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. Eleven rows give
    // all four passes something to carry, and a distinct grey for each row shows any that lands
    // wrong.
    GifImage im = image(0, 0, 1, 11, indices);
    im.interlaced = true;
    const auto pic = decode(fixtures::gif(1, 11, colours, {im}));
    ASSERT_TRUE(pic);
    for (int y = 0; y < 11; ++y) EXPECT_EQ(picture::frame_pixels(*pic, 0)[y], opaque(0x101010u * y)) << y;
}

TEST(GifDecode, LocalColourMapWinsOverTheGlobalOne) {
    GifImage im = image(0, 0, 2, 1, {1, 0});
    im.local_colours = {0x123456, 0xABCDEF};
    const auto pic = decode(fixtures::gif(2, 1, kColours, {im}));
    ASSERT_TRUE(pic);
    EXPECT_EQ(picture::frame_pixels(*pic, 0), (std::vector<Pixel>{opaque(0xABCDEF), opaque(0x123456)}));
}

TEST(GifDecode, ImagesReachingOutsideTheScreenAreClipped) {
    const auto pic = decode(fixtures::gif(
        2, 2, kColours,
        {image(1, 1, 3, 3, {3, 1, 1, 1, 1, 1, 1, 1, 1}), image(5, 0, 2, 2, {1, 1, 1, 1})}));
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->frames.size(), 2u);
    // Of the first image only its top-left index, 3, falls on the screen. The second lies wholly
    // outside, yet still counts as a frame that repeats the canvas.
    const std::vector<Pixel> expected = {kUncovered, kUncovered, kUncovered, opaque(kBlue)};
    EXPECT_EQ(picture::frame_pixels(*pic, 0), expected);
    EXPECT_EQ(picture::frame_pixels(*pic, 1), expected);
}

TEST(GifDecode, ScreenWithoutPixelsOrFileWithoutImagesGivesNoPicture) {
    EXPECT_FALSE(decode(fixtures::gif(0, 0, kColours, {image(0, 0, 1, 1, {1})})));
    EXPECT_FALSE(decode(fixtures::gif(0, 4, kColours, {image(0, 0, 1, 1, {1})})));
    EXPECT_FALSE(decode(fixtures::gif(4, 0, kColours, {image(0, 0, 1, 1, {1})})));
    EXPECT_FALSE(decode(fixtures::gif(4, 4, kColours, {})));
}

// Bytes put between two images decide whether the second one is read.
TEST(GifDecode, OnlyKnownExtensionsLetTheReadGoOn) {
    const Bytes one = fixtures::gif(1, 1, kColours, {image(0, 0, 1, 1, {1})}, false);
    const Bytes two =
        fixtures::gif(1, 1, kColours, {image(0, 0, 1, 1, {1}), image(0, 0, 1, 1, {2})}, false);
    // Both files begin with the same header, map and first image, so what lies past the length of
    // one is exactly the second image's bytes.
    const Bytes second(two.begin() + one.size(), two.end());
    struct Case {
        std::string name;
        Bytes between;
        std::size_t frames;
    };
    const Case cases[] = {
        {"nothing", {}, 2},
        {"comment", {0x21, 0xFE, 3, 'a', 'b', 'c', 0}, 2},
        {"application",
         {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0},
         2},
        {"plain text", {0x21, 0x01, 12, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 2, 'h', 'i', 0}, 2},
        {"unknown extension", {0x21, 0x77, 1, 0, 0}, 1},
        {"trailer", {0x3B}, 1},
        {"stray byte", {0x42}, 1},
    };
    for (const Case& c : cases) {
        Bytes file = one;
        file.insert(file.end(), c.between.begin(), c.between.end());
        file.insert(file.end(), second.begin(), second.end());
        file.push_back(0x3B);
        const auto pic = decode(file);
        ASSERT_TRUE(pic) << c.name;
        EXPECT_EQ(pic->frames.size(), c.frames) << c.name;
        // Where reading stops, the frames already read are kept: the last one is red from the
        // first image, or green if the second got through.
        EXPECT_EQ(picture::frame_pixels(*pic, int(pic->frames.size()) - 1)[0], opaque(c.frames == 2 ? kGreen : kRed)) << c.name;
    }
}

TEST(GifDecode, FileCutShortKeepsTheFramesBeforeTheCut) {
    const Bytes one = fixtures::gif(8, 8, kColours, {image(0, 0, 8, 8, Bytes(64, 1))}, false);
    const Bytes two = fixtures::gif(
        8, 8, kColours, {image(0, 0, 8, 8, Bytes(64, 1)), image(0, 0, 8, 8, Bytes(64, 2))});
    // An image begins with a 10-byte descriptor, a code size byte and a block length, so a cut 14
    // bytes in leaves two bytes of its data, and one 3 bytes in ends within the descriptor. An
    // image cut short adds no frame, not even for the rows it still holds.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {two.size() - 1, 2},   // no trailer
        {one.size() + 14, 1},  // inside the second image's data
        {one.size() + 3, 1},   // inside the second image's descriptor
        {one.size() - 4, 0},   // inside the first image
    };
    for (auto [cut, frames] : cases) {
        const auto pic = picture::decode(two.data(), cut);
        if (frames == 0) {
            EXPECT_FALSE(pic) << cut;
        } else {
            ASSERT_TRUE(pic) << cut;
            EXPECT_EQ(pic->frames.size(), frames) << cut;
        }
    }
}

TEST(GifDecode, TransparentIndexBeyondTheColourTableMakesNoPixelTransparent) {
    // The map of five colours is written as eight entries; 8 and 200 name none of them.
    for (int index : {8, 200}) {
        const auto pic = decode(fixtures::gif(
            3, 1, kColours,
            {image(0, 0, 3, 1, {2, 2, 2}), image(0, 0, 3, 1, {0, 1, 0}, GifControl{0, true, index, 0})}));
        ASSERT_TRUE(pic) << index;
        // Black pixels at both ends make the check tell: if an unknown index were taken as black,
        // they would be skipped and stay green.
        EXPECT_EQ(picture::frame_pixels(*pic, 1),
                  (std::vector<Pixel>{opaque(kBlack), opaque(kRed), opaque(kBlack)}))
            << index;
    }
}

TEST(GifDecode, PicturesOverTheLimitsGiveNothing) {
    // A screen over the pixel limit.
    EXPECT_FALSE(decode(fixtures::gif(5000, 4000, kColours, {image(0, 0, 1, 1, {1})})));
    // An image over the pixel limit after a good one: its descriptor and code size are enough.
    Bytes big = fixtures::gif(1, 1, kColours, {image(0, 0, 1, 1, {1})}, false);
    // A descriptor at 0, 0 with its sizes low byte first: 0x1388 by 0x0FA0, or 5000 x 4000, which
    // makes 20,000,000 pixels. No pixel data follows.
    big.insert(big.end(), {0x2C, 0, 0, 0, 0, 0x88, 0x13, 0xA0, 0x0F, 0, 8});
    EXPECT_FALSE(decode(big));
    // Frames are counted by what they change: seventeen frames of 2000 x 2000 that change one
    // pixel each are small, seventeen that change all of 4000 x 4000 pass the byte limit.
    const auto small = decode(
        fixtures::gif(2000, 2000, kColours, std::vector<GifImage>(17, image(0, 0, 1, 1, {1}))));
    // Kept whole at four bytes a pixel, these frames would take 272,000,000 bytes, above 256 MiB
    // (268,435,456), so counting them that way would refuse the file.
    ASSERT_TRUE(small);
    EXPECT_EQ(small->frames.size(), 17u);
    // Two images are written once and their bytes repeated, which keeps the file quick to make.
    const int side = 4000;
    const Bytes screen = fixtures::gif(side, side, kColours, {}, false);
    const Bytes two = fixtures::gif(side, side, kColours,
                                    {image(0, 0, side, side, Bytes(side * side, 1)),
                                     image(0, 0, side, side, Bytes(side * side, 2))},
                                    false);
    // Dropping the shared header and map leaves just the two images, which can be appended again
    // and again.
    const Bytes pair(two.begin() + long(screen.size()), two.end());
    Bytes file = screen;
    // Eight pairs make sixteen frames, 256,000,000 bytes, just under the limit. Indices 1 and 2
    // alternate, so each frame changes every pixel of the one before.
    for (int i = 0; i < 8; ++i) file.insert(file.end(), pair.begin(), pair.end());
    // The seventeenth frame: 17 x 16,000,000 bytes pass 256 MiB, 16 do not.
    const Bytes one = fixtures::gif(side, side, kColours, {image(0, 0, side, side, Bytes(side * side, 1))}, false);
    // It paints index 1 after the last 2, so it too changes every pixel and takes the total to
    // 272,000,000 bytes.
    file.insert(file.end(), one.begin() + long(screen.size()), one.end());
    file.push_back(0x3B);
    EXPECT_FALSE(decode(file));
}

}  // namespace
