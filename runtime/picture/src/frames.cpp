// Putting frames together from their changes.
#include <algorithm>

#include "picture/picture.h"

namespace picture {

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Writes the part of frame f's change that lies within `within` onto a whole-picture canvas of
// codes or of pixels.
void apply(const Picture& pic, const Frame& f, const Rect& within, std::uint8_t* codes,
           Pixel* pixels) {
    const Rect r = intersect(f.change, within);
    if (r.empty()) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
        // The stored rows are packed to the change's own width, while the canvas uses the
        // picture's. With a change of {10, 5, 4, 3}, r.x = 11, y = 6 and a picture 100 wide, from
        // is 1 * 4 + 1 = 5 and to is 6 * 100 + 11 = 611.
        const std::size_t from = std::size_t(y - f.change.y) * f.change.w + (r.x - f.change.x);
        const std::size_t to = std::size_t(y) * pic.width + r.x;
        if (codes != nullptr) {
            std::copy_n(f.codes.data() + from, r.w, codes + to);
        } else if (!f.codes.empty()) {
            const std::uint8_t* src = f.codes.data() + from;
            for (int x = 0; x < r.w; ++x) pixels[to + x] = pic.colours[src[x]];
        } else {
            std::copy_n(f.pixels.data() + from, r.w, pixels + to);
        }
    }
}

}  // namespace

Rect unite(const Rect& a, const Rect& b) {
    // An empty rectangle must not take part in the minimum, or its 0, 0 corner would stretch the
    // result to the origin.
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Replays the changes from frame 0 up to the one asked for, so the cost grows with the frame
// number. A number past the end gives the last frame, a negative one a canvas of zeros.
std::vector<Pixel> frame_pixels(const Picture& pic, int frame) {
    std::vector<Pixel> canvas(std::size_t(pic.width) * pic.height);
    const Rect whole{0, 0, pic.width, pic.height};
    for (int i = 0; i <= frame && i < int(pic.frames.size()); ++i)
        apply(pic, pic.frames[std::size_t(i)], whole, nullptr, canvas.data());
    return canvas;
}

FrameCanvas::FrameCanvas(PicturePtr picture) : picture_(std::move(picture)) {
    if (!picture_ || picture_->frames.empty()) return;
    const Picture& pic = *picture_;
    const Frame& first = pic.frames.front();
    const std::size_t size = std::size_t(pic.width) * pic.height;
    // A picture with a colour table is composed as codes and own_ stays empty; apply tests codes
    // first, so it never writes through the pixel pointer then.
    if (!pic.colours.empty()) {
        codes_.resize(size);
    } else if (pic.frames.size() == 1 && first.pixels.size() == size) {
        // A still picture of whole pixels is shown from the picture itself.
        pixels_ = first.pixels.data();
        return;
    } else {
        own_.resize(size);
        pixels_ = own_.data();
    }
    apply(pic, first, {0, 0, pic.width, pic.height}, codes_.empty() ? nullptr : codes_.data(),
          own_.data());
}

// Moves the canvas to another frame and returns the area that may look different, empty when the
// frame is already shown or out of range.
Rect FrameCanvas::show(int frame) {
    if (!picture_ || frame == frame_ || frame < 0 || frame >= int(picture_->frames.size()))
        return {};
    const Picture& pic = *picture_;
    const int last = int(pic.frames.size()) - 1;
    std::uint8_t* const codes = codes_.empty() ? nullptr : codes_.data();
    Rect changed;
    // Changes only lead forward, so an earlier frame is reached by restoring frame 0 and
    // replaying. Going from 5 to 2 in a picture of 8 frames rewrites the whole canvas, then
    // applies 1 and 2.
    if (frame < frame_) {
        // Back to frame 0: after the last frame only what the pass changed differs from it.
        const Rect area = frame_ == last ? pic.wrap_change : Rect{0, 0, pic.width, pic.height};
        apply(pic, pic.frames.front(), area, codes, own_.data());
        changed = area;
        frame_ = 0;
    }
    for (int i = frame_ + 1; i <= frame; ++i) {
        const Frame& f = pic.frames[std::size_t(i)];
        apply(pic, f, f.change, codes, own_.data());
        // Skipped frames count as well: a jump from 1 to 4 returns the box around the changes of
        // 2, 3 and 4.
        changed = unite(changed, f.change);
    }
    frame_ = frame;
    return changed;
}

}  // namespace picture
