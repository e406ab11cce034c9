// Decoded pictures and the one entry that turns file bytes into one. Decoded pictures are immutable
// and shared between the template object and the objects made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace picture {

// A pixel: colour 0xRRGGBB in the low 24 bits, transparency in the top byte (0 opaque, 255 not drawn).
using Pixel = std::uint32_t;

constexpr Pixel make_pixel(std::uint32_t rgb, std::uint32_t transparency) {
    return (transparency << 24) | (rgb & 0xFFFFFFu);
}
constexpr std::uint32_t colour_of(Pixel p) { return p & 0xFFFFFFu; }
constexpr std::uint32_t transparency_of(Pixel p) { return p >> 24; }

struct Frame {
    std::vector<Pixel> pixels;  // width * height, row by row
    int delay_ms = 0;
    bool has_key = false;        // pixels of exactly key_colour are not drawn
    std::uint32_t key_colour = 0;  // 0xRRGGBB
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;
};

using PicturePtr = std::shared_ptr<const Picture>;

// Limits that keep hostile files from exhausting memory: a picture over these gives no picture.
constexpr std::int64_t kMaxCanvasPixels = 16'000'000;
constexpr std::int64_t kMaxTotalBytes = 256ll * 1024 * 1024;

// Decodes GIF, PNG, BMP, JPEG, icon or cursor content, told by its leading bytes. The key colour of
// each frame is its top-left pixel's colour. nullptr when nothing can be read.
PicturePtr decode(const std::uint8_t* data, std::size_t size);

// The picture as an object shows it: flipped (0 none, 1 left-right, 2 upside down, 3 both), then
// zoomed in thousandths (1000, 0 or below: unscaled). A scaled picture has no key colour.
// nullptr when a side comes out at 0 or below, or when source is nullptr.
PicturePtr make_displayed(const PicturePtr& source, int flip_mode, int zoom);

// Windows' MulDiv: a * b / c rounded half away from zero, computed in 64 bits.
int mul_div(int a, int b, int c);

// Draws frame (of a width x height picture) at left, top into an opaque 0xFFRRGGBB buffer, only
// inside clip (buffer coordinates, already within the buffer). opacity_percent is the object's
// 透明度 (0 = opaque). Key-colour pixels are skipped; the rest blend by their transparency.
struct Target {
    std::uint32_t* pixels;
    int width;
    int height;
    int stride;  // in pixels
};
struct ClipRect {
    int x, y, w, h;
};
void draw_frame(const Target& target, const ClipRect& clip, const Picture& pic, const Frame& frame,
                int left, int top, int opacity_percent);

}  // namespace picture
