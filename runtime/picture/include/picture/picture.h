// Decoded pictures and the one entry that turns file bytes into one. Decoded pictures are immutable
// and shared between the template object and the objects made from it. A frame holds only what
// changed over the frame before it; a FrameCanvas puts the frames together as an object shows them,
// and a Displayed picture flips and zooms them while drawing, without copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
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

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const Rect&) const = default;
};
using ClipRect = Rect;

// The smallest rectangle holding both.
Rect unite(const Rect& a, const Rect& b);

struct Frame {
    // Where this frame differs from the one before it; frame 0's is the whole picture.
    Rect change;
    // The pixels of that area, row by row: indexes into Picture::colours when the picture has a
    // colour table, pixels otherwise.
    std::vector<std::uint8_t> codes;
    std::vector<Pixel> pixels;
    int delay_ms = 0;
    bool has_key = false;          // pixels of exactly key_colour are not drawn
    std::uint32_t key_colour = 0;  // 0xRRGGBB, the colour of the whole frame's top-left pixel
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Pixel> colours;  // the pixels codes stand for; empty when frames hold pixels
    std::vector<Frame> frames;
    // Where the last frame differs from frame 0: every later frame's change together.
    Rect wrap_change;

    // Heap bytes the picture holds, for budgets.
    std::size_t bytes_held() const;
};

using PicturePtr = std::shared_ptr<const Picture>;

// Limits that keep hostile files from exhausting memory: a picture over these gives no picture.
// The byte limit counts what the frames hold.
constexpr std::int64_t kMaxCanvasPixels = 16'000'000;
constexpr std::int64_t kMaxTotalBytes = 256ll * 1024 * 1024;

// Decodes GIF, PNG, BMP, JPEG, icon or cursor content, told by its leading bytes. The key colour of
// each frame is its top-left pixel's colour. nullptr when nothing can be read.
PicturePtr decode(const std::uint8_t* data, std::size_t size);

// The whole of one frame, width * height pixels row by row.
std::vector<Pixel> frame_pixels(const Picture& pic, int frame);

// The last pictures decoded, kept while they fit in a budget of bytes (the file's bytes and the
// picture's), so that a picture shown again and again is decoded once. The newest one is always
// kept, whatever its size.
class DecodeCache {
public:
    explicit DecodeCache(std::size_t budget) : budget_(budget) {}
    PicturePtr decode(const std::uint8_t* data, std::size_t size);
    std::size_t bytes_held() const { return held_; }

private:
    struct Entry {
        std::vector<std::uint8_t> bytes;
        PicturePtr picture;
        std::size_t cost;
    };
    std::size_t budget_;
    std::size_t held_ = 0;
    std::list<Entry> entries_;  // most recently used first
};

// One whole frame of a picture, as an object shows it: moving to the next frame puts only that
// frame's change in place. It holds codes when the picture has a colour table, pixels otherwise.
class FrameCanvas {
public:
    FrameCanvas() = default;
    // Shows frame 0; an empty canvas for nullptr.
    explicit FrameCanvas(PicturePtr picture);
    FrameCanvas(FrameCanvas&&) = default;
    FrameCanvas& operator=(FrameCanvas&&) = default;

    // Moves to the given frame and returns the area (in the picture's pixels) that may now show
    // something else.
    Rect show(int frame);

    int frame() const { return frame_; }
    const Picture* picture() const { return picture_.get(); }
    // width * height of them, row by row; nullptr when the canvas holds the other kind or is empty.
    const Pixel* pixels() const { return pixels_; }
    const std::uint8_t* codes() const { return codes_.empty() ? nullptr : codes_.data(); }

private:
    PicturePtr picture_;
    std::vector<std::uint8_t> codes_;
    std::vector<Pixel> own_;
    const Pixel* pixels_ = nullptr;
    int frame_ = 0;
};

// The picture as an object shows it: flipped (0 none, 1 left-right, 2 upside down, 3 both), then
// zoomed in thousandths (1000, 0 or below: unscaled). A scaled picture has no key colour.
struct Displayed {
    Displayed(PicturePtr source, int width, int height, bool scaled);

    PicturePtr source;
    const std::vector<Frame>& frames;  // the source's frames
    int width;
    int height;
    bool scaled;
    // For each displayed column and row, the source column and row it shows.
    std::vector<int> columns;
    std::vector<int> rows;

    // The displayed area that shows some of the given area of the source.
    Rect map(const Rect& source_area) const;
    // The displayed area that may show something else once a canvas moved from frame `from` to
    // frame `to`, with `change` the area (of the source) that show() returned: all of it when the
    // key colour changed, since then any pixel may appear or disappear.
    Rect changed(const Rect& change, int from, int to) const;
};
using DisplayedPtr = std::shared_ptr<const Displayed>;

// nullptr when a side comes out at 0 or below or over the pixel limit, or when source is nullptr.
DisplayedPtr make_displayed(const PicturePtr& source, int flip_mode, int zoom);

// Windows' MulDiv: a * b / c rounded half away from zero, computed in 64 bits.
int mul_div(int a, int b, int c);

// Draws the canvas's frame as shown shows it, at left, top of an opaque 0xFFRRGGBB buffer, only
// inside clip (buffer coordinates, already within the buffer). opacity_percent is the object's
// 透明度 (0 = opaque). Key-colour pixels are skipped; the rest blend by their transparency.
struct Target {
    std::uint32_t* pixels;
    int width;
    int height;
    int stride;  // in pixels
    // The point pixels[0] stands for: a target may hold only a band of the whole.
    int x = 0, y = 0;
};
void draw_frame(const Target& target, const ClipRect& clip, const Displayed& shown,
                const FrameCanvas& canvas, std::int64_t left, std::int64_t top,
                int opacity_percent);

}  // namespace picture
