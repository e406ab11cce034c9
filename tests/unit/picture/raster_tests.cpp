/*
 * Checks that picture decoding turns PNG, BMP, JPEG and icon or cursor bytes into the expected
 * pixels, and that damaged or oversized input gives an empty result. The fixtures build each file
 * in memory from a small spec, decode wraps the library call, and expect_single_frame compares
 * size, frame data and pixels. Expected pixels are listed row by row from the top left, whatever
 * order the file stores them in. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "picture/picture.h"

namespace {

using fixtures::BmpSpec;
using fixtures::Bytes;
using fixtures::PngSpec;
using picture::make_pixel;
using picture::Pixel;

// Transparency runs opposite to alpha: 0 is fully opaque and 255 is invisible, so a PNG alpha of
// 128 is expected as 255 - 128 = 127.
Pixel opaque(std::uint32_t rgb) {
    return make_pixel(rgb, 0);
}

picture::PicturePtr decode(const Bytes& b) {
    return picture::decode(b.data(), b.size());
}

// The pixels list must not be empty, because its first element gives the expected key colour. A
// failed ASSERT leaves only this helper, so a caller looping over cases goes on to the next one.
void expect_single_frame(const picture::PicturePtr& pic, int w, int h,
                         const std::vector<Pixel>& pixels) {
    // This must stop the helper on failure, since the lines below dereference the pointer; the
    // frame count is asserted for the same reason before frames[0] is read.
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->width, w);
    EXPECT_EQ(pic->height, h);
    ASSERT_EQ(pic->frames.size(), 1u);
    EXPECT_EQ(pic->frames[0].delay_ms, 0);
    EXPECT_TRUE(pic->frames[0].has_key);
    // The key colour is expected to be that of the top left pixel even when that pixel is itself
    // invisible, as in the PNG icon test, where 0x010203 has transparency 255.
    EXPECT_EQ(pic->frames[0].key_colour, picture::colour_of(pixels[0]));
    EXPECT_EQ(picture::frame_pixels(*pic, 0), pixels);
}

TEST(PngDecode, KindsOfPngBecomeColourAndTransparency) {
    struct Case {
        std::string name;
        PngSpec spec;
        std::vector<Pixel> pixels;
    };
    // In the first palette case the alpha list {255, 0} is shorter than the palette, and entry 2
    // without an alpha must come out opaque. In the two-bit case 0x60 is 01 10 00 00, so the
    // pixels use entries 1 and 2. Grey with alpha 55 becomes transparency 200.
    const Case cases[] = {
        {"rgba",
         {3, 1, PNG_COLOR_TYPE_RGBA, 8, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}},
         {opaque(0xFF0000), make_pixel(0x00FF00, 127), make_pixel(0x0000FF, 255)}},
        {"rgb",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}},
         {opaque(0x010203), opaque(0x040506)}},
        {"palette with transparent entry",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {0x112233, 0x445566, 0x778899}, {255, 0}},
         {opaque(0x112233), make_pixel(0x445566, 255), opaque(0x778899)}},
        {"two-bit palette",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x60}, {0x000000, 0x0000FF, 0x00FF00, 0xFF0000}},
         {opaque(0x0000FF), opaque(0x00FF00)}},
        {"grey 16-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0xFF, 0xFF, 0, 0}},
         {opaque(0xFFFFFF), opaque(0)}},
        {"grey with alpha",
         {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x80, 55}, {}, {}},
         {make_pixel(0x808080, 200)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_single_frame(decode(fixtures::png(c.spec)), c.spec.width, c.spec.height, c.pixels);
    }
}

TEST(BmpDecode, BitDepthsOrdersAndMasksGiveOpaquePixels) {
    struct Case {
        std::string name;
        BmpSpec spec;
        std::vector<Pixel> pixels;
    };
    // Colour bytes are stored blue first, so 1, 2, 3 reads as 0x030201, and each row is padded to
    // a multiple of four bytes: three 24-bit pixels take 9 bytes plus 3. With a positive height
    // the first stored row is the bottom one, so it comes last in the expected list. In the 555
    // case 0x03E0 sets all five green bits and gives full green; read as 565 it would give about
    // half. The RLE8 palettes have 0x111111 as entry 0, so a black unreached pixel shows that it
    // was not filled from the palette.
    const Case cases[] = {
        {"24-bit bottom-up with padded rows",
         {3, 2, 24, 0, 40, {}, {}, {1,    2,    3,    4,    5,    6,    7,    8,    9,    0, 0, 0,
                                    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0, 0, 0}},
         {opaque(0x302010), opaque(0x605040), opaque(0x908070), opaque(0x030201), opaque(0x060504),
          opaque(0x090807)}},
        {"8-bit top-down",
         {2, -2, 8, 0, 40, {}, {0x112233, 0x445566}, {1, 0, 0, 0, 0, 1, 0, 0}},
         {opaque(0x445566), opaque(0x112233), opaque(0x112233), opaque(0x445566)}},
        {"4-bit",
         {3, 1, 4, 0, 40, {}, {0xAA0000, 0x00BB00, 0x0000CC}, {0x21, 0x00, 0, 0}},
         {opaque(0x0000CC), opaque(0x00BB00), opaque(0xAA0000)}},
        {"1-bit",
         {3, 1, 1, 0, 40, {}, {0x000000, 0xFFFFFF}, {0xA0, 0, 0, 0}},
         {opaque(0xFFFFFF), opaque(0x000000), opaque(0xFFFFFF)}},
        {"32-bit ignores the fourth byte",
         {1, 1, 32, 0, 40, {}, {}, {0x33, 0x22, 0x11, 0x80}},
         {opaque(0x112233)}},
        {"32-bit bit fields after a short header",
         {1, 1, 32, 3, 40, {0x0000FF00, 0x00FF0000, 0xFF000000}, {}, {0x00, 0x11, 0x22, 0x33}},
         {opaque(0x112233)}},
        {"16-bit 565 bit fields in a long header",
         {2, 1, 16, 3, 108, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0x1F, 0x00}},
         {opaque(0xFF0000), opaque(0x0000FF)}},
        {"16-bit plain is 555", {1, 1, 16, 0, 40, {}, {}, {0xE0, 0x03, 0, 0}}, {opaque(0x00FF00)}},
        {"OS/2 8-bit with 3-byte palette entries",
         {2, 2, 8, 0, 12, {}, {0x112233, 0x445566}, {1, 0, 0, 0, 0, 1, 0, 0}},
         {opaque(0x112233), opaque(0x445566), opaque(0x445566), opaque(0x112233)}},
        {"OS/2 24-bit", {1, 1, 24, 0, 12, {}, {}, {0x33, 0x22, 0x11, 0}}, {opaque(0x112233)}},
        // Bottom row: a run, then three indexes as they stand; the delta skips the rest of the
        // middle row and the start of the top one; unreached pixels are black.
        {"RLE8 runs, absolute, end of line, delta and end of bitmap",
         {4, 3, 8, 1, 40, {}, {0x111111, 0xAA0000, 0x00BB00, 0x0000CC},
          {1, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 1}},
         {opaque(0), opaque(0), opaque(0x0000CC), opaque(0x0000CC), opaque(0), opaque(0),
          opaque(0), opaque(0), opaque(0xAA0000), opaque(0x00BB00), opaque(0x0000CC),
          opaque(0x00BB00)}},
        {"RLE4 runs alternate two indexes, absolute nibbles are padded",
         {8, 1, 4, 2, 40, {}, {0, 0x010101, 0x020202, 0x030303, 0x040404},
          {3, 0x12, 0, 5, 0x34, 0x43, 0x20, 0, 0, 1}},
         {opaque(0x010101), opaque(0x020202), opaque(0x010101), opaque(0x030303), opaque(0x040404),
          opaque(0x040404), opaque(0x030303), opaque(0x020202)}},
        {"RLE8 cut in an absolute run keeps what was decoded",
         {3, 1, 8, 1, 40, {}, {0x111111, 0xAA0000, 0x00BB00}, {1, 1, 0, 3, 2}},
         {opaque(0xAA0000), opaque(0x00BB00), opaque(0)}},
        {"RLE4 cut in a pair keeps what was decoded",
         {3, 1, 4, 2, 40, {}, {0x111111, 0xAA0000}, {2, 0x11, 1}},
         {opaque(0xAA0000), opaque(0xAA0000), opaque(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative height only marks rows stored from the top down, so the decoded height is its
        // absolute value.
        expect_single_frame(decode(fixtures::bmp(c.spec)), c.spec.width, std::abs(c.spec.height),
                            c.pixels);
    }
}

TEST(JpegDecode, GivesOpaquePixelsCloseToTheColoursWritten) {
    // Each half is one flat colour and 8 pixels wide, matching the 8 x 8 JPEG block. JPEG is
    // lossy, so channels are compared within 4 levels, while transparency must be exactly 0.
    std::vector<std::uint32_t> rgb(16 * 8, 0xC86432);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) rgb[y * 16 + x] = 0x2040E0;
    const auto pic = decode(fixtures::jpeg(16, 8, rgb));
    ASSERT_TRUE(pic);
    ASSERT_EQ(pic->width, 16);
    ASSERT_EQ(pic->height, 8);
    ASSERT_EQ(pic->frames.size(), 1u);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const Pixel p = picture::frame_pixels(*pic, 0)[i];
        EXPECT_EQ(picture::transparency_of(p), 0u);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((p >> shift) & 0xFF), int((rgb[i] >> shift) & 0xFF), 4) << i;
    }
}

// A 2 x 2 24-bit icon bitmap: colour rows then the AND mask, bottom-up, height doubled.
Bytes icon_bitmap(std::uint8_t mask_bottom_row) {
    // Each colour row is 6 bytes padded to 8, and each mask row is 1 bit a pixel padded to 4
    // bytes. The leftmost pixel is the highest mask bit, so 0x80 hides the left pixel of the
    // bottom row and 0x40 the right one. The top mask row is 0, leaving that row visible.
    BmpSpec s{2, 4, 24, 0, 40, {}, {}, {0x10,
                                        0x20,
                                        0x30,
                                        0x40,
                                        0x50,
                                        0x60,
                                        0,
                                        0,
                                        0x11,
                                        0x22,
                                        0x33,
                                        0x44,
                                        0x55,
                                        0x66,
                                        0,
                                        0,
                                        mask_bottom_row,
                                        0,
                                        0,
                                        0,
                                        0x00,
                                        0,
                                        0,
                                        0}};
    return fixtures::dib(s);
}

TEST(IconDecode, LargestEntryIsShownWithItsMaskAsTransparency) {
    const Bytes small = fixtures::dib({1, 2, 24, 0, 40, {}, {}, {9, 9, 9, 0, 0, 0, 0, 0}});
    // The 2 x 2 entry lies between two smaller ones, and the last of these declares a greater
    // depth, so neither position nor depth may outweigh size.
    const Bytes file =
        fixtures::icon(1, {{1, 1, 24, small}, {2, 2, 24, icon_bitmap(0x40)}, {1, 1, 32, small}});
    // Bottom row: (0x302010, masked), top row: (0x332211, 0x665544).
    expect_single_frame(
        decode(file), 2, 2,
        {opaque(0x332211), opaque(0x665544), opaque(0x302010), make_pixel(0x605040, 255)});
    // Type 2 is a cursor, whose directory entries hold a hotspot where icons hold planes and bit
    // depth, so 5 and 7 are not depths.
    const Bytes cursor = fixtures::icon(2, {{2, 2, 5, icon_bitmap(0x80)}, {1, 1, 7, small}});
    expect_single_frame(
        decode(cursor), 2, 2,
        {opaque(0x332211), opaque(0x665544), make_pixel(0x302010, 255), opaque(0x605040)});
}

TEST(IconDecode, PngEntryKeepsOnlyWhetherEachPixelIsShown) {
    // Alpha 0 must become transparency 255, but alpha 100 must become fully opaque, whereas a PNG
    // outside an icon keeps partial transparency.
    const Bytes entry = fixtures::png({2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 4, 5, 6, 100}});
    expect_single_frame(decode(fixtures::icon(1, {{2, 1, 32, entry}})), 2, 1,
                        {make_pixel(0x010203, 255), opaque(0x040506)});
}

TEST(Decode, UnreadableContentGivesNoPicture) {
    const Bytes png = fixtures::png({1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}});
    Bytes bad_crc = png;
    // The 8-byte signature, 8 bytes of chunk length and type and 13 bytes of IHDR data come first,
    // so byte 29 is the first byte of the header's checksum.
    bad_crc[29] ^= 0xFF;
    const Bytes bmp = fixtures::bmp({2, 2, 24, 0, 40, {}, {}, Bytes(16, 7)});
    Bytes rle = bmp;
    // The compression field is 16 bytes into the info header, which follows the 14-byte file
    // header. Value 1 is RLE8, which does not go with this bitmap's 24 bits a pixel.
    rle[14 + 16] = 1;
    const Bytes jpeg = fixtures::jpeg(8, 8, std::vector<std::uint32_t>(64, 0x808080));
    const Bytes ico = fixtures::icon(1, {{2, 2, 24, icon_bitmap(0)}});
    Bytes ico_far = ico;
    // The directory header takes 6 bytes and the offset field is 12 bytes into the entry, so byte
    // 18 is its low byte. The offset becomes at least 255, while the file is only 6 + 16 + 40 + 24
    // = 86 bytes long.
    ico_far[18] = 0xFF;  // the entry's offset lies beyond the file
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Uncompressed BMP rows that lack even one byte must give no picture, unlike the cut
    // run-length cases above, which keep the pixels already decoded. The 54-byte cut leaves
    // exactly the 14-byte and 40-byte headers, and the 12-byte icon cut ends inside the first
    // directory entry.
    const std::pair<std::string, Bytes> cases[] = {
        {"empty", {}},
        {"text", text("hello, world")},
        {"gif signature only", text("GIF89a")},
        {"gif cut in its screen", text("GIF89a\x05")},
        {"gif87 prefix of five bytes", text("GIF87")},
        {"png signature and garbage",
         Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"png header checksum broken", bad_crc},
        {"png cut short", Bytes(png.begin(), png.end() - 20)},
        {"bmp header only", Bytes(bmp.begin(), bmp.begin() + 54)},
        {"bmp rows cut short", Bytes(bmp.begin(), bmp.end() - 1)},
        {"bmp run-length compressed", rle},
        {"jpeg marker and garbage", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 9, 9, 9, 9})},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 120)},
        {"icon directory cut", Bytes(ico.begin(), ico.begin() + 12)},
        {"icon entry beyond the file", ico_far},
    };
    // The empty case passes a size of 0 with a data pointer that may be null, so decode has to
    // cope with both.
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(picture::decode(bytes.data(), bytes.size())) << name;
}

TEST(Decode, PicturesOverThePixelLimitGiveNothing) {
    // 4096 x 4096 is over the limit; one bit a pixel keeps the files small.
    const int side = 4096;
    const Bytes png =
        fixtures::png({side, side, PNG_COLOR_TYPE_GRAY, 1, Bytes(side / 8 * side, 0)});
    EXPECT_FALSE(decode(png));
    const Bytes bmp =
        fixtures::bmp({side, side, 1, 0, 40, {}, {0, 0xFFFFFF}, Bytes(side / 8 * side, 0)});
    EXPECT_FALSE(decode(bmp));
    // One row of 20,000,000 pixels takes 2,500,000 bytes, already a multiple of four, and checks
    // that a very small height does not let a picture past the limit.
    const Bytes wide =
        fixtures::bmp({20'000'000, 1, 1, 0, 40, {}, {0, 0xFFFFFF}, Bytes(2'500'000, 0)});
    EXPECT_FALSE(decode(wide));
}

}  // namespace
