// PNG through libpng's read-from-memory interface. libpng's transforms bring every kind of PNG to
// 8-bit red, green, blue and alpha; transparency is 255 minus alpha.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "readers.h"

namespace picture::detail {

namespace {

struct PngState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    std::vector<png_bytep> rows;
};

void read_memory(png_structp png, png_bytep out, png_size_t wanted) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (wanted > s->size - s->pos) png_error(png, "unexpected end of data");
    std::memcpy(out, s->data + s->pos, wanted);
    s->pos += wanted;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// Every libpng call that can fail is here, under the one setjmp; nothing with a destructor lives in
// this frame, and everything the read builds stays in s.
bool read_rgba(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s, read_memory);
    png_read_info(s.png, s.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    if (!within_limits(w, h)) return false;
    s.width = int(w);
    s.height = int(h);

    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    const bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    if (trns) png_set_tRNS_to_alpha(s.png);
    if (depth == 16) png_set_scale_16(s.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    if (!trns && (type & PNG_COLOR_MASK_ALPHA) == 0) png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != std::size_t(w) * 4) return false;

    s.pixels.resize(std::size_t(w) * h);
    s.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        s.rows[y] = reinterpret_cast<png_bytep>(s.pixels.data() + std::size_t(y) * w);
    png_read_image(s.png, s.rows.data());
    return true;
}

}  // namespace

std::unique_ptr<Picture> read_png(const std::uint8_t* data, std::size_t size) {
    PngState s;
    s.data = data;
    s.size = size;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (s.png == nullptr) return nullptr;
    s.info = png_create_info_struct(s.png);
    const bool ok = s.info != nullptr && read_rgba(s);
    png_destroy_read_struct(&s.png, s.info != nullptr ? &s.info : nullptr, nullptr);
    if (!ok) return nullptr;

    // The rows hold the bytes R, G, B, A of each pixel.
    for (Pixel& p : s.pixels) {
        std::uint8_t b[4];
        std::memcpy(b, &p, 4);
        p = make_pixel((std::uint32_t(b[0]) << 16) | (b[1] << 8) | b[2], 255u - b[3]);
    }
    return single_frame(s.width, s.height, std::move(s.pixels));
}

}  // namespace picture::detail
