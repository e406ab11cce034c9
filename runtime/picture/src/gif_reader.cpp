// GIF: giflib reads the blocks and the LZW data; the composition of frames is ours. Each frame shows
// the whole canvas at that moment, which starts as white pixels that are never drawn; it is kept as
// the rectangle that differs from the frame before, in one byte a pixel: codes into a table of the
// pixels the picture holds. While every image uses the global colour map, the codes are the map's
// own indexes, so rows are copied as giflib reads them; the never-drawn pixel then takes the slot
// of an index no image draws (the first image's transparent one), or none when the first image
// covers the whole screen for good. When an image breaks that, the codes are renumbered once into a table
// that grows as pixels come. A picture of more than 256 different pixels is read again with frames
// of 4-byte pixels.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "readers.h"

namespace picture::detail {

namespace {

constexpr int kGraphicControl = 0xF9;
constexpr int kPlainText = 0x01;
constexpr int kComment = 0xFE;
constexpr int kApplication = 0xFF;

constexpr Pixel kUncovered = make_pixel(0xFFFFFF, 255);

// Sixteen bytes handled as one value; comparing two gives all ones in each byte that is equal.
using Lanes = std::uint8_t __attribute__((vector_size(16)));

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

// Builds the frames on a canvas of T: codes (std::uint8_t) or pixels.
template <typename T>
class Composer {
public:
    static constexpr bool kCodes = std::is_same_v<T, std::uint8_t>;

    Composer(int width, int height, Picture& pic)
        : width_(width),
          height_(height),
          pic_(pic),
          canvas_(std::size_t(width) * height, uncovered()) {}

    // Chooses the codes from the first image: its map's indexes when it is the global map, with
    // the never-drawn pixel in the slot of its transparent index, or of the first index beyond
    // the map; in no slot when the image covers the whole screen for good with no entry passed
    // over.
    void start(const ColorMapObject* map, bool global_map, const Control& control, const Rect& area) {
        if constexpr (kCodes) {
            if (!global_map || map == nullptr) {
                start_table();
                return;
            }
            const int count = std::min(map->ColorCount, 256);
            identity_ = true;
            identity_map_ = map;
            pic_.colours.assign(256, make_pixel(0, 0));
            for (int i = 0; i < count; ++i) {
                const GifColorType& c = map->Colors[i];
                pic_.colours[std::size_t(i)] =
                    make_pixel((std::uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue, 0);
            }
            const bool transparent = control.transparent && control.transparent_index < count;
            const bool given_back = control.disposal == 2 || control.disposal == 3;
            if (!transparent && !given_back && area == Rect{0, 0, width_, height_}) return;
            reserved_ = transparent ? control.transparent_index : count < 256 ? count : 0;
            pic_.colours[std::size_t(reserved_)] = kUncovered;
            std::fill(canvas_.begin(), canvas_.end(), std::uint8_t(reserved_));
        }
    }

    // Keeps what the canvas shows where the next image and the restore before it will draw, to
    // tell afterwards what they changed.
    void keep_before(const Rect& image_area) {
        touched_ = unite(restore_pending_ ? saved_rect_ : Rect{}, image_area);
        if (pic_.frames.empty()) return;
        before_.resize(std::size_t(touched_.w) * touched_.h);
        for (int y = 0; y < touched_.h; ++y)
            std::copy_n(row(touched_.y + y) + touched_.x, touched_.w,
                        before_.data() + std::size_t(y) * touched_.w);
    }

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

    enum class Drawn { kDone, kCut, kTableFull };

    // Reads the image's rows and draws each over the area r of the canvas as it comes, in display
    // order; entries of the transparent colour leave the canvas pixel. The usual single
    // transparent entry is passed over eight at a time, since most of an animation frame is often
    // transparent. A global map stays for the whole file, so what was built for it is used again.
    Drawn draw(GifFileType* gif, const GifImageDesc& d, const Rect& r, const ColorMapObject* map,
               bool global_map, const Control& control) {
        if (d.Width <= 0 || d.Height <= 0) {
            // No pixels to decode: only the data blocks are passed over.
            int code_size = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) return Drawn::kCut;
            while (block != nullptr)
                if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return Drawn::kCut;
            return Drawn::kDone;
        }
        prepare(map, global_map, control);
        // Rows are read from giflib several at a time, up to about kReadBytes.
        const int rows_a_read = std::min(d.Height, std::max(1, kReadBytes / d.Width));
        line_.resize(std::size_t(rows_a_read) * d.Width);
        int rows_left = d.Height, buffered = 0, next = 0;
        // Whether a row may draw the index whose slot holds the never-drawn pixel.
        bool watch_reserved = identity_ && reserved_ >= 0 && !skip_[reserved_];
        // Local copies: the canvas's bytes could alias the members, which would then be read
        // again for every pixel.
        T code[256];
        bool skip[256];
        std::copy_n(code_, 256, code);
        std::copy_n(skip_, 256, skip);
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
                if (next == buffered) {
                    buffered = std::min(rows_left, rows_a_read);
                    if (DGifGetLine(gif, line_.data(), buffered * d.Width) == GIF_ERROR) return Drawn::kCut;
                    rows_left -= buffered;
                    next = 0;
                }
                const std::uint8_t* src = line_.data() + std::size_t(next++) * d.Width + (r.x - d.Left);
                const int canvas_y = d.Top + y;
                if (r.w == 0 || canvas_y < r.y || canvas_y >= r.y + r.h) continue;
                if constexpr (kCodes) {
                    if (watch_reserved && std::memchr(src, reserved_, std::size_t(r.w)) != nullptr) {
                        leave_identity();
                        prepare(map, global_map, control);
                        std::copy_n(code_, 256, code);
                        watch_reserved = false;
                    }
                    if (identity_) {
                        copy_row(src, row(canvas_y) + r.x, r.w, skip);
                        continue;
                    }
                }
                if (!complete_ && !assign_codes(src, r.w, code)) return Drawn::kTableFull;
                draw_row(src, row(canvas_y) + r.x, r.w, code, skip);
            }
        return Drawn::kDone;
    }

    // The frame the canvas shows now, as its change over the frame before. False when the
    // picture would pass the byte limit.
    bool add_frame(int delay_ms) {
        const Rect change = pic_.frames.empty() ? Rect{0, 0, width_, height_} : changed_area();
        held_ += frame_cost(std::int64_t(change.w) * change.h * std::int64_t(sizeof(T)));
        if (held_ > kMaxTotalBytes) return false;
        Frame& frame = pic_.frames.emplace_back();
        frame.change = change;
        frame.delay_ms = delay_ms;
        const T top_left = canvas_.front();
        if constexpr (kCodes)
            frame.key_colour = colour_of(pic_.colours[top_left]);
        else
            frame.key_colour = colour_of(top_left);
        std::vector<T>& out = stored(frame);
        out.reserve(std::size_t(change.w) * change.h);
        for (int y = 0; y < change.h; ++y) {
            const T* from = row(change.y + y) + change.x;
            out.insert(out.end(), from, from + change.w);
        }
        if (pic_.frames.size() > 1) pic_.wrap_change = unite(pic_.wrap_change, change);
        return true;
    }

private:
    static T uncovered() {
        if constexpr (kCodes)
            return 0;
        else
            return kUncovered;
    }

    static std::vector<T>& stored(Frame& f) {
        if constexpr (kCodes)
            return f.codes;
        else
            return f.pixels;
    }

    T* row(int y) { return canvas_.data() + std::size_t(y) * width_; }

    // Where the canvas differs from the frame before, within what was drawn or restored since.
    Rect changed_area() const {
        const Rect& t = touched_;
        int x0 = t.x + t.w, x1 = t.x, y0 = -1, y1 = -1;
        for (int y = t.y; y < t.y + t.h; ++y) {
            const T* a = canvas_.data() + std::size_t(y) * width_ + t.x;
            const T* b = before_.data() + std::size_t(y - t.y) * t.w;
            if (std::memcmp(a, b, std::size_t(t.w) * sizeof(T)) == 0) continue;
            // Only as far as the columns found so far: a difference within them moves nothing.
            x0 = t.x + first_difference(a, b, x0 - t.x);
            x1 = t.x + t.w - first_difference_from_end(a + t.w, b + t.w, t.w - (x1 - t.x));
            if (y0 < 0) y0 = y;
            y1 = y + 1;
        }
        if (y0 < 0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // The count of leading elements of a and b that are equal, at most limit.
    static int first_difference(const T* a, const T* b, int limit) {
        int i = 0;
        for (; i + kPerWord <= limit && word(a + i) == word(b + i); i += kPerWord) {
        }
        while (i < limit && a[i] == b[i]) ++i;
        return i;
    }

    // The same for the elements before a_end and b_end, counted backwards.
    static int first_difference_from_end(const T* a_end, const T* b_end, int limit) {
        int i = 0;
        for (; i + kPerWord <= limit && word(a_end - i - kPerWord) == word(b_end - i - kPerWord);
             i += kPerWord) {
        }
        while (i < limit && a_end[-i - 1] == b_end[-i - 1]) ++i;
        return i;
    }

    static constexpr int kPerWord = int(8 / sizeof(T));
    static std::uint64_t word(const T* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }

    // Draws a row whose codes are its indexes; entries passed over leave the canvas.
    void copy_row(const std::uint8_t* src, std::uint8_t* dst, int n, const bool* skip) const {
        if (skipped_ == 0) {
            std::memcpy(dst, src, std::size_t(n));
            return;
        }
        int x = 0;
        if (skipped_ == 1) {
            // Sixteen at a time: bytes equal to the transparent index keep what lies under them.
            Lanes transparent;
            std::memset(&transparent, skipped_index_, sizeof transparent);
            auto sixteen = [&](int at) {
                Lanes drawn, under;
                std::memcpy(&drawn, src + at, 16);
                std::memcpy(&under, dst + at, 16);
                const Lanes keep = Lanes(drawn == transparent);
                under = (drawn & ~keep) | (under & keep);
                std::memcpy(dst + at, &under, 16);
            };
            for (; x + 16 <= n; x += 16) sixteen(x);
            // The last sixteen again cover the rest: drawing a byte twice gives the same byte.
            if (x < n && n >= 16) {
                sixteen(n - 16);
                return;
            }
        }
        for (; x < n; ++x)
            if (!skip[src[x]]) dst[x] = src[x];
    }

    // Renumbers every code held so far into a table of the pixels they stand for, which later
    // images then grow entry by entry.
    void leave_identity() {
        bool used[256] = {};
        auto mark = [&used](const std::vector<std::uint8_t>& v) {
            for (const std::uint8_t c : v) used[c] = true;
        };
        mark(canvas_);
        mark(before_);
        mark(saved_);
        for (const Frame& f : pic_.frames) mark(f.codes);
        std::uint8_t renumbered[256] = {};
        std::vector<Pixel> colours;
        table_.clear();
        for (int c = 0; c < 256; ++c) {
            if (!used[c]) continue;
            const Pixel p = pic_.colours[std::size_t(c)];
            auto [at, added] = table_.emplace(p, std::uint8_t(colours.size()));
            if (added) colours.push_back(p);
            renumbered[c] = at->second;
        }
        auto apply = [&renumbered](std::vector<std::uint8_t>& v) {
            for (std::uint8_t& c : v) c = renumbered[c];
        };
        apply(canvas_);
        apply(before_);
        apply(saved_);
        for (Frame& f : pic_.frames) apply(f.codes);
        pic_.colours = std::move(colours);
        identity_ = false;
        reserved_ = -1;
        complete_ = false;
    }

    void start_table() {
        pic_.colours = {kUncovered};
        table_.emplace(kUncovered, 0);
    }

    void draw_row(const std::uint8_t* src, T* dst, int n, const T* code, const bool* skip) const {
        if (skipped_ == 0) {
            for (int x = 0; x < n; ++x) dst[x] = code[src[x]];
            return;
        }
        const std::uint64_t run =
            skipped_ == 1 ? 0x0101010101010101ull * std::uint64_t(skipped_index_) : 0;
        int x = 0;
        if (skipped_ == 1)
            for (; x + 8 <= n; x += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, src + x, 8);
                if (eight == run) continue;
                // No byte of the eight is the transparent index: all are drawn.
                const std::uint64_t v = eight ^ run;
                if (((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) == 0) {
                    for (int k = x; k < x + 8; ++k) dst[k] = code[src[k]];
                    continue;
                }
                for (int k = x; k < x + 8; ++k) dst[k] = skip[src[k]] ? dst[k] : code[src[k]];
            }
        for (; x < n; ++x) dst[x] = skip[src[x]] ? dst[x] : code[src[x]];
    }

    // Gives the entries a row draws codes of their own, when the table could not take every
    // entry of the map at once. False when it is full.
    bool assign_codes(const std::uint8_t* src, int n, T* code) {
        if constexpr (kCodes) {
            for (int x = 0; x < n; ++x) {
                const std::uint8_t e = src[x];
                if (skip_[e] || assigned_[e]) continue;
                auto found = table_.find(colour_[e]);
                if (found == table_.end()) {
                    if (pic_.colours.size() == 256) return false;
                    found = table_.emplace(colour_[e], std::uint8_t(pic_.colours.size())).first;
                    pic_.colours.push_back(colour_[e]);
                }
                code[e] = code_[e] = found->second;
                assigned_[e] = true;
            }
        }
        return true;
    }

    // Sets code_, skip_ and skipped_ for an image's colour map and transparency.
    void prepare(const ColorMapObject* map, bool global_map, const Control& control) {
        const int count = map != nullptr ? std::min(map->ColorCount, 256) : 0;
        // A transparent index that names no entry of the map makes no pixel transparent.
        const bool transparent = control.transparent && control.transparent_index < count;
        const int transparent_index = transparent ? control.transparent_index : -1;
        if (complete_ && global_map && map == last_map_ && transparent_index == last_transparent_)
            return;
        for (int i = 0; i < 256; ++i) colour_[i] = make_pixel(0, 0);  // beyond the map: black
        for (int i = 0; i < count; ++i) {
            const GifColorType& c = map->Colors[i];
            colour_[i] = make_pixel((std::uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue, 0);
        }
        skipped_ = 0;
        for (int i = 0; i < 256; ++i) {
            skip_[i] = transparent && colour_[i] == colour_[transparent_index];
            skipped_ += skip_[i];
        }
        skipped_index_ = std::uint8_t(std::max(transparent_index, 0));
        last_map_ = global_map ? map : nullptr;
        last_transparent_ = transparent_index;
        if constexpr (kCodes) {
            if (identity_ && map != identity_map_) leave_identity();
            if (identity_) {
                complete_ = true;
                for (int i = 0; i < 256; ++i) code_[i] = std::uint8_t(i);
                return;
            }
            // Codes for every entry that can be drawn; when the table cannot take them all, each
            // row assigns the ones it draws.
            bool wanted[256];
            for (int i = 0; i < 256; ++i) wanted[i] = !skip_[i];
            complete_ = fits(colour_, wanted);
            for (int i = 0; i < 256; ++i) {
                assigned_[i] = false;
                if (!complete_ || !wanted[i]) continue;
                auto [at, added] = table_.emplace(colour_[i], std::uint8_t(pic_.colours.size()));
                if (added) pic_.colours.push_back(colour_[i]);
                code_[i] = at->second;
            }
        } else {
            complete_ = true;
            for (int i = 0; i < 256; ++i) code_[i] = colour_[i];
        }
    }

    // Whether the table can take the colours of the wanted entries.
    bool fits(const Pixel* colour, const bool* wanted) const {
        std::vector<Pixel> added;
        for (int i = 0; i < 256; ++i)
            if (wanted[i] && table_.count(colour[i]) == 0) added.push_back(colour[i]);
        std::sort(added.begin(), added.end());
        const auto distinct = std::unique(added.begin(), added.end()) - added.begin();
        return pic_.colours.size() + std::size_t(distinct) <= 256;
    }

    int width_;
    int height_;
    Picture& pic_;
    std::vector<T> canvas_;
    Rect touched_;         // what the image and the restore before it draw
    std::vector<T> before_;  // the canvas there as the last frame showed it
    std::vector<T> saved_;
    Rect saved_rect_;
    bool restore_pending_ = false;
    std::int64_t held_ = 0;

    std::unordered_map<Pixel, std::uint8_t> table_;  // pixel to its code
    static constexpr int kReadBytes = 16384;
    std::vector<std::uint8_t> line_;  // the rows being read
    Pixel colour_[256] = {};
    T code_[256] = {};
    bool skip_[256] = {};
    bool assigned_[256] = {};
    int skipped_ = 0;
    std::uint8_t skipped_index_ = 0;
    // What code_ was last built for; complete when it holds every entry that can be drawn.
    const ColorMapObject* last_map_ = nullptr;
    int last_transparent_ = -2;
    bool complete_ = false;
    // Codes are the global map's indexes; reserved_ is the one that stands for the never-drawn
    // pixel, or -1.
    bool identity_ = false;
    const ColorMapObject* identity_map_ = nullptr;
    int reserved_ = -1;
};

// Reads the file with frames of T; nullopt when T is codes and the picture needs more.
template <typename T>
std::optional<std::unique_ptr<Picture>> read_gif_as(const std::uint8_t* data, std::size_t size) {
    MemoryInput input{data, size};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, read_memory, &error));
    if (!gif) return nullptr;
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (!within_limits(width, height)) return nullptr;

    auto pic = std::make_unique<Picture>();
    pic->width = width;
    pic->height = height;
    Composer<T> composer(width, height, *pic);
    Control control;
    bool started = false;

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
            const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
            const Rect area = composer.clip(desc);
            if (!started) {
                composer.start(map, desc.ColorMap == nullptr, control, area);
                started = true;
            }
            composer.keep_before(area);
            composer.restore_previous();
            if (control.disposal == 2 || control.disposal == 3) composer.save(area);
            const auto drawn = composer.draw(gif.get(), desc, area, map, desc.ColorMap == nullptr, control);
            if (drawn == Composer<T>::Drawn::kTableFull) return std::nullopt;
            if (drawn == Composer<T>::Drawn::kCut) break;
            if (!composer.add_frame(control.delay_cs == 0 ? 50 : control.delay_cs * 10))
                return nullptr;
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

}  // namespace

std::unique_ptr<Picture> read_gif(const std::uint8_t* data, std::size_t size) {
    if (auto pic = read_gif_as<std::uint8_t>(data, size)) return std::move(*pic);
    return *read_gif_as<Pixel>(data, size);
}

}  // namespace picture::detail
