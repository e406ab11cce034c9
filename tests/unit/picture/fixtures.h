// Picture files made in memory for the tests: GIFs with giflib's encoder, PNGs with libpng, JPEGs
// with libjpeg, bitmaps and icons by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct GifControl {
    int disposal = 0;
    bool transparent = false;
    int index = 0;
    int delay_cs = 0;
};

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;         // width * height, rows top to bottom
    std::vector<std::uint32_t> local_colours;  // 0xRRGGBB; empty: the global colour map
    bool interlaced = false;
    std::optional<GifControl> control;  // written right before the image
};

// An image at left, top of w x h indices, with the control extension written before it if any.
GifImage image(int left, int top, int w, int h, std::vector<std::uint8_t> indices,
               std::optional<GifControl> control = std::nullopt);

// A GIF89a file; colour maps are padded to a power of two with black. Without the trailer when
// trailer is false.
Bytes gif(int width, int height, const std::vector<std::uint32_t>& global_colours,
          const std::vector<GifImage>& images, bool trailer = true);

struct PngSpec {
    int width = 0, height = 0;
    int colour_type = 0;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    Bytes rows;                          // packed rows as the file stores them, top to bottom
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    Bytes trns;                          // alpha of the first palette entries
};
Bytes png(const PngSpec& spec);

// A JPEG of the given 0xRRGGBB pixels at quality 100.
Bytes jpeg(int width, int height, const std::vector<std::uint32_t>& rgb, bool progressive = false);

struct BmpSpec {
    int width = 0, height = 0;  // height < 0: rows stored top-down
    int bpp = 24;
    std::uint32_t compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    std::uint32_t header_size = 40;  // 12: an OS/2 1.x header with 3-byte palette entries
    std::vector<std::uint32_t> masks;    // red, green, blue, for bit fields
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    Bytes rows;                          // padded rows in file order, or the RLE stream
};
// The info header, masks, palette and rows, without a file header: what an icon entry holds.
Bytes dib(const BmpSpec& spec);
Bytes bmp(const BmpSpec& spec);

// An icon (type 1) or cursor (type 2) file of the given entry images; width and height are what
// the directory says.
struct IconEntry {
    int width = 0, height = 0, bit_count = 0;
    Bytes image;
};
Bytes icon(int type, const std::vector<IconEntry>& entries);

// The picture with every frame's change set to the whole picture, as still frames given whole.
picture::PicturePtr whole_frames(picture::Picture pic);

// Draws one frame of pic as an object flipped and zoomed so shows it.
void draw(const picture::Target& target, const picture::ClipRect& clip,
          const picture::PicturePtr& pic, int frame, std::int64_t left, std::int64_t top,
          int opacity, int flip = 0, int zoom = 1000);

}  // namespace fixtures
