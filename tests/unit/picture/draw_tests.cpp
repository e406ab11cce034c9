/*
 * Checks the blending and clipping of frames drawn into a buffer of 32-bit pixels. Single pixels
 * establish what key colour, transparency and opacity do, the same kinds of pixel are then mixed
 * in a long row, and the last test compares whole buffers with a plain definition of clipping.
 * Transparency runs opposite to alpha, from 0 for solid to 255 for not drawn, while drawn target
 * pixels have a top byte of FF.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "picture/picture.h"

namespace {

using picture::make_pixel;
using picture::Picture;
using picture::Pixel;

picture::PicturePtr one_pixel(Pixel p, bool has_key, std::uint32_t key) {
    Picture pic;
    pic.width = 1;
    pic.height = 1;
    picture::Frame f;
    f.pixels = {p};
    f.has_key = has_key;
    f.key_colour = key;
    pic.frames.push_back(f);
    return fixtures::whole_frames(pic);
}

TEST(Draw, KeyTransparencyAndOpacityDecideEachPixel) {
    struct Case {
        std::string name;
        std::uint32_t beneath;
        Pixel pixel;
        // A percentage that works against its name: 0 leaves the pixel as it is and 100 hides it.
        // It is converted to the 0 to 255 scale and added to the pixel's own transparency.
        int opacity;
        bool has_key;
        std::uint32_t result;
    };
    const std::uint32_t under = 0xFF204060u;
    // At transparency 128 the red part is (224 x 127 + 32 x 128) / 255 = 127.6, which rounds to
    // 128 or 0x80. At transparency 1 the blue part is 159.75 and must give 0xA0, where cutting off
    // the fraction would give 0x9F. Opacity 50 adds 128, so a pixel at 127 reaches 255 and is
    // skipped, while -100 takes away 255 and makes a fully transparent pixel solid.
    const Case cases[] = {
        {"opaque copies", under, make_pixel(0xE0C0A0, 0), 0, false, 0xFFE0C0A0u},
        {"fully transparent skips", under, make_pixel(0xE0C0A0, 255), 0, false, under},
        {"half way up", under, make_pixel(0xE0C0A0, 128), 0, false, 0xFF808080u},
        {"half way down", 0xFFE0C0A0u, make_pixel(0x204060, 128), 0, false, 0xFF808080u},
        {"barely transparent rounds to nearest", under, make_pixel(0xE0C0A0, 1), 0, false,
         0xFFDFBFA0u},
        {"key colour skipped", under, make_pixel(0xE0C0A0, 0), 0, true, under},
        {"key colour skipped whatever its transparency", under, make_pixel(0xE0C0A0, 128), 0, true,
         under},
        {"opacity adds to transparency", under, make_pixel(0xE0C0A0, 0), 50, false, 0xFF808080u},
        {"opacity reaching 255 skips", under, make_pixel(0xE0C0A0, 127), 50, false, under},
        {"fully see-through object", under, make_pixel(0xE0C0A0, 0), 100, false, under},
        {"negative opacity copies", under, make_pixel(0xE0C0A0, 255), -100, false, 0xFFE0C0A0u},
        {"key with opacity", under, make_pixel(0xE0C0A0, 0), 20, true, under},
    };
    for (const Case& c : cases) {
        // The key equals the colour of most test pixels in every case, so has_key alone decides
        // whether it takes effect.
        const auto pic = one_pixel(c.pixel, c.has_key, 0xE0C0A0);
        // One integer serves as a 1 x 1 buffer with a stride of 1.
        std::uint32_t target = c.beneath;
        fixtures::draw({&target, 1, 1, 1}, {0, 0, 1, 1}, pic, 0, 0, 0, c.opacity);
        EXPECT_EQ(target, c.result) << c.name;
    }
}

// Long rows go through the drawing loop several pixels at a time; each pixel must still come out
// as it does alone, wherever it falls in the row.
TEST(Draw, PixelsInLongRowsComeOutAsTheyDoAlone) {
    const std::uint32_t under = 0xFF204060u;
    const std::uint32_t key = 0x0000FF;
    // Each kind pairs a pixel with the result it must leave over the background, whatever its
    // neighbours are.
    const std::pair<Pixel, std::uint32_t> kinds[] = {
        {make_pixel(0xE0C0A0, 0), 0xFFE0C0A0u},
        {make_pixel(0xE0C0A0, 255), under},
        {make_pixel(key, 0), under},
        {make_pixel(0x010203, 0), 0xFF010203u},
        {make_pixel(0xE0C0A0, 128), 0xFF808080u},
        {make_pixel(key, 128), under},
        {make_pixel(0xE0C0A0, 1), 0xFFDFBFA0u},
    };
    // Mixes drawn, skipped and blended pixels side by side. The length of 17 is one more than a
    // multiple of 2, 4, 8 and 16, so a loop working in such groups always has a pixel left over.
    const int order[] = {0, 1, 2, 3, 0, 4, 1, 2, 3, 3, 1, 0, 6, 2, 0, 5, 3};
    Picture pic;
    pic.width = int(std::size(order));
    pic.height = 1;
    picture::Frame f;
    f.has_key = true;
    f.key_colour = key;
    for (int k : order) f.pixels.push_back(kinds[k].first);
    pic.frames.push_back(f);
    // Shifting the frame changes which pixels are grouped together. The negative positions also
    // cut pixels off at the left edge, so drawing starts inside the row.
    for (int left : {0, -1, -2, 1}) {
        std::vector<std::uint32_t> buffer(20, under);
        fixtures::draw({buffer.data(), 20, 1, 20}, {0, 0, 20, 1}, fixtures::whole_frames(pic), 0,
                       left, 0, 0);
        for (int x = 0; x < 20; ++x) {
            const int i = x - left;
            const std::uint32_t expected = i >= 0 && i < pic.width ? kinds[order[i]].second : under;
            EXPECT_EQ(buffer[x], expected) << "at " << x << " with the frame at " << left;
        }
    }
}

TEST(Draw, FrameIsClippedToTheClipAndTheBufferAtEveryEdge) {
    // The stride exceeds the width by two, which leaves padding columns that drawing must not
    // touch.
    constexpr int kW = 5, kH = 4, kStride = 7;
    constexpr std::uint32_t kBackground = 0xFF0A0B0Cu;
    Picture pic;
    pic.width = 3;
    pic.height = 3;
    picture::Frame f;
    // Each pixel carries its own position, column + 1 in red and row + 1 in green. Column 2 of row
    // 0 is 0x030100, so a pixel taken from the wrong place cannot match.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            f.pixels.push_back(make_pixel(0x010000u * (x + 1) + 0x000100u * (y + 1), 0));
    pic.frames.push_back(f);

    struct Case {
        int left, top;
        picture::ClipRect clip;
    };
    const picture::ClipRect all{0, 0, kW, kH};
    // Covers frames inside the buffer, cut at each edge, reduced to a single pixel at 4,3 and
    // lying just outside at 5,0 and 0,-3. The remaining cases use a clip smaller than the buffer,
    // the last of them empty.
    const Case cases[] = {
        {1, 1, all},          {-1, -1, all},        {3, 2, all},           {-2, 0, all},
        {0, -2, all},         {4, 3, all},          {5, 0, all},           {0, -3, all},
        {1, 1, {2, 2, 1, 1}}, {0, 0, {1, 0, 2, 4}}, {-1, 2, {0, 3, 5, 1}}, {2, -1, {3, 0, 2, 4}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> buffer(kStride * kH, kBackground);
        fixtures::draw({buffer.data(), kW, kH, kStride}, c.clip, fixtures::whole_frames(pic), 0,
                       c.left, c.top, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kStride; ++x) {
                // A clip holds a width and height, not right and bottom edges. The test on kW
                // keeps the padding columns outside even where x is below the stride.
                const bool in_clip = x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y &&
                                     y < c.clip.y + c.clip.h && x < kW;
                const int fx = x - c.left, fy = y - c.top;
                const bool in_frame = fx >= 0 && fx < 3 && fy >= 0 && fy < 3;
                // These pixels have no transparency, so the expected value is just the colour with
                // FF in the top byte.
                const std::uint32_t expected =
                    in_clip && in_frame ? 0xFF000000u | f.pixels[fy * 3 + fx] : kBackground;
                EXPECT_EQ(buffer[y * kStride + x], expected)
                    << "at " << x << "," << y << " for frame at " << c.left << "," << c.top;
            }
    }
}

}  // namespace
