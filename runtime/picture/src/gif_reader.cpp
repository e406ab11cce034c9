// GIF: giflib reads the blocks and the LZW data; the composition of frames is ours. Every frame is
// the whole canvas at that moment, so the canvas starts as white pixels that are never drawn.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "readers.h"

namespace picture::detail {

namespace {

constexpr int kGraphicControl = 0xF9;
constexpr int kPlainText = 0x01;
constexpr int kComment = 0xFE;
constexpr int kApplication = 0xFF;

constexpr Pixel kUncovered = make_pixel(0xFFFFFF, 255);

struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

int read_memory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    std::size_t n = std::min<std::size_t>(wanted > 0 ? std::size_t(wanted) : 0, in->size - in->pos);
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The settings a graphic control extension gives.
struct Control {
    int disposal = 0;
    bool transparent = false;
    int transparent_index = 0;
    int delay_cs = 0;
};

// Reads the sub-blocks of an extension after its first one; false when the data ends early.
bool skip_sub_blocks(GifFileType* gif) {
    GifByteType* block = nullptr;
    do {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    } while (block != nullptr);
    return true;
}

// Reads an image's colour indices, width * height of them, rows in display order.
bool read_indices(GifFileType* gif, std::vector<std::uint8_t>& indices, int w, int h) {
    indices.resize(std::size_t(w) * std::size_t(h));
    if (indices.empty()) {
        // No pixels to decode: only the data blocks are passed over.
        int code_size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) return false;
        while (block != nullptr)
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
        return true;
    }
    if (!gif->Image.Interlace) return DGifGetLine(gif, indices.data(), w * h) == GIF_OK;
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < h; y += kStep[pass])
            if (DGifGetLine(gif, indices.data() + std::size_t(y) * w, w) == GIF_ERROR) return false;
    return true;
}

class Composer {
public:
    Composer(int width, int height)
        : width_(width), height_(height), canvas_(std::size_t(width) * height, kUncovered) {}

    // Puts back what lay under the previous image when its disposal asked for it.
    void restore_previous() {
        if (!restore_pending_) return;
        for (int y = 0; y < saved_rect_.h; ++y)
            std::copy_n(saved_.data() + std::size_t(y) * saved_rect_.w, saved_rect_.w,
                        row(saved_rect_.y + y) + saved_rect_.x);
        restore_pending_ = false;
    }

    Rect clip(const GifImageDesc& d) const {
        int x0 = std::clamp(d.Left, 0, width_), y0 = std::clamp(d.Top, 0, height_);
        int x1 = int(std::clamp<long>(long(d.Left) + d.Width, 0, width_));
        int y1 = int(std::clamp<long>(long(d.Top) + d.Height, 0, height_));
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void save(const Rect& r) {
        saved_rect_ = r;
        saved_.resize(std::size_t(r.w) * r.h);
        for (int y = 0; y < r.h; ++y)
            std::copy_n(row(r.y + y) + r.x, r.w, saved_.data() + std::size_t(y) * r.w);
        restore_pending_ = true;
    }

    // Draws the image's indices over the area r of the canvas; entries of the transparent colour
    // leave the canvas pixel. The usual single transparent entry is passed over eight at a time,
    // since most of an animation frame is often transparent.
    void draw(const GifImageDesc& d, const Rect& r, const std::uint8_t* indices,
              const ColorMapObject* map, const Control& control) {
        if (r.w == 0) return;
        Pixel colour[256] = {};  // entries beyond the colour map are black
        if (map != nullptr)
            for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
                const GifColorType& c = map->Colors[i];
                colour[i] = make_pixel((std::uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue, 0);
            }
        bool skip[256] = {};
        int skipped = 0;
        if (control.transparent) {
            const Pixel transparent = colour[control.transparent_index & 0xFF];
            for (int i = 0; i < 256; ++i) {
                skip[i] = colour[i] == transparent;
                skipped += skip[i];
            }
        }
        const std::uint64_t run =
            skipped == 1 ? 0x0101010101010101ull * std::uint64_t(control.transparent_index & 0xFF)
                         : 0;
        const int sx = r.x - d.Left;
        const int sy = r.y - d.Top;
        for (int y = 0; y < r.h; ++y) {
            const std::uint8_t* src = indices + std::size_t(sy + y) * d.Width + sx;
            Pixel* dst = row(r.y + y) + r.x;
            if (skipped == 0) {
                for (int x = 0; x < r.w; ++x) dst[x] = colour[src[x]];
                continue;
            }
            int x = 0;
            if (skipped == 1)
                for (; x + 8 <= r.w; x += 8) {
                    std::uint64_t eight;
                    std::memcpy(&eight, src + x, 8);
                    if (eight == run) continue;
                    for (int k = x; k < x + 8; ++k)
                        if (!skip[src[k]]) dst[k] = colour[src[k]];
                }
            for (; x < r.w; ++x)
                if (!skip[src[x]]) dst[x] = colour[src[x]];
        }
    }

    const std::vector<Pixel>& canvas() const { return canvas_; }

private:
    Pixel* row(int y) { return canvas_.data() + std::size_t(y) * width_; }

    int width_;
    int height_;
    std::vector<Pixel> canvas_;
    std::vector<Pixel> saved_;
    Rect saved_rect_;
    bool restore_pending_ = false;
};

}  // namespace

std::unique_ptr<Picture> read_gif(const std::uint8_t* data, std::size_t size) {
    MemoryInput input{data, size};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, read_memory, &error));
    if (!gif) return nullptr;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (!within_limits(width, height, 1)) return nullptr;

    auto pic = std::make_unique<Picture>();
    pic->width = width;
    pic->height = height;
    Composer composer(width, height);
    Control control;
    std::vector<std::uint8_t> indices;

    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
            // giflib keeps a record of every image read; drop it so that memory stays flat.
            GifFreeSavedImages(gif.get());
            gif->SavedImages = nullptr;
            gif->ImageCount = 0;
            const GifImageDesc& desc = gif->Image;
            if (std::int64_t(desc.Width) * desc.Height > kMaxCanvasPixels) return nullptr;
            if (!within_limits(width, height, std::int64_t(pic->frames.size()) + 1)) return nullptr;
            if (!read_indices(gif.get(), indices, desc.Width, desc.Height)) break;

            composer.restore_previous();
            const Rect area = composer.clip(desc);
            if (control.disposal == 2 || control.disposal == 3) composer.save(area);
            const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
            composer.draw(desc, area, indices.data(), map, control);

            Frame& frame = pic->frames.emplace_back();
            frame.pixels = composer.canvas();
            frame.delay_ms = control.delay_cs == 0 ? 50 : control.delay_cs * 10;
            control.disposal = 0;
        } else if (type == EXTENSION_RECORD_TYPE) {
            int label = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &label, &block) == GIF_ERROR) break;
            if (label == kGraphicControl) {
                if (block != nullptr && block[0] >= 4) {
                    control.disposal = (block[1] >> 2) & 7;
                    control.transparent = (block[1] & 1) != 0;
                    control.delay_cs = block[2] | (block[3] << 8);
                    control.transparent_index = block[4];
                }
            } else if (label != kPlainText && label != kComment && label != kApplication) {
                break;
            }
            if (block != nullptr && !skip_sub_blocks(gif.get())) break;
        } else {
            break;  // the trailer, or a byte that starts no block
        }
    }
    if (pic->frames.empty()) return nullptr;
    return pic;
}

}  // namespace picture::detail
