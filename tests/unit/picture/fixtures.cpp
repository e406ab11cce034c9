/*
 * Makes small image files in memory for the picture tests and offers a short way to draw a
 * picture. GIF, PNG and JPEG data comes from giflib, libpng and libjpeg, while the BMP and icon
 * layouts are put together byte by byte with the lowest byte first, so their header fields take
 * the values a test supplies. A bitmap body is built once and then used bare or behind a file
 * header. Pictures made by hand need whole_frames before drawing, which marks every frame as
 * changing the full area.
 */
#include "fixtures.h"

#include <gif_lib.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace fixtures {

namespace {

// giflib treats a return value other than n as a failed write. UserData is the address of the
// output vector, which therefore has to live until the file is closed.
int write_memory(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// An empty list gives null, which giflib takes as no colour map. Otherwise the size is rounded up
// to a power of two, as GIF requires: 5 colours give 8 entries, the last three black.
ColorMapObject* make_map(const std::vector<std::uint32_t>& colours) {
    if (colours.empty()) return nullptr;
    int count = 2;
    while (count < int(colours.size())) count *= 2;
    std::vector<GifColorType> entries(count, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colours.size(); ++i)
        entries[i] = GifColorType{GifByteType(colours[i] >> 16), GifByteType(colours[i] >> 8),
                                  GifByteType(colours[i])};
    // giflib copies the entries, so the local vector may go. The caller frees the returned map.
    return GifMakeMapObject(count, entries.data());
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

// Keeps the low 16 bits only and writes the low byte first: 0x0102 becomes 02 01.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

// Without a control value, gif() writes no control block in front of this image.
GifImage image(int left, int top, int w, int h, std::vector<std::uint8_t> indices,
               std::optional<GifControl> control) {
    GifImage im;
    im.left = left;
    im.top = top;
    im.width = w;
    im.height = h;
    im.indices = std::move(indices);
    im.control = control;
    return im;
}

Bytes gif(int width, int height, const std::vector<std::uint32_t>& global_colours,
          const std::vector<GifImage>& images, bool trailer) {
    Bytes out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, write_memory, &error);
    check(g != nullptr, "EGifOpen");
    // Selects GIF89a, the version that defines the control blocks written below.
    EGifSetGifVersion(g, true);
    ColorMapObject* global = make_map(global_colours);
    check(EGifPutScreenDesc(g, width, height, 8, 0, global) == GIF_OK, "screen");
    // giflib has made its own copy for the screen, so this one is released here.
    GifFreeMapObject(global);
    for (const GifImage& im : images) {
        if (im.control) {
            const GifControl& c = *im.control;
            // The first byte holds the disposal method from bit 2 up and the transparency flag in
            // bit 0, so disposal 2 with transparency gives 9. The delay follows in hundredths of a
            // second, low byte first.
            GifByteType gce[4] = {GifByteType((c.disposal << 2) | (c.transparent ? 1 : 0)),
                                  GifByteType(c.delay_cs), GifByteType(c.delay_cs >> 8),
                                  GifByteType(c.index)};
            // A control block applies to the image after it, so it has to be written before the
            // image descriptor.
            check(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK, "gce");
        }
        ColorMapObject* local = make_map(im.local_colours);
        // giflib's encoder forgets, without freeing it, the previous image's local map when an
        // image has none.
        if (local == nullptr && g->Image.ColorMap != nullptr) {
            GifFreeMapObject(g->Image.ColorMap);
            g->Image.ColorMap = nullptr;
        }
        check(EGifPutImageDesc(g, im.left, im.top, im.width, im.height, im.interlaced, local) ==
                  GIF_OK,
              "image");
        GifFreeMapObject(local);
        std::vector<GifPixelType> row(im.width);
        auto put_row = [&](int y) {
            // The checked access throws if a test supplies fewer indices than width x height.
            for (int x = 0; x < im.width; ++x)
                row[x] = im.indices.at(std::size_t(y) * im.width + x);
            check(EGifPutLine(g, row.data(), im.width) == GIF_OK, "line");
        };
        if (im.interlaced) {
            // The encoder expects the rows in stored order, so interlacing is done here in four
            // passes. An image of 5 rows is written in the order 0, 4, 2, 1, 3.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < im.height; y += step[pass]) put_row(y);
        } else {
            for (int y = 0; y < im.height; ++y) put_row(y);
        }
    }
    check(EGifCloseFile(g, &error) == GIF_OK, "close");
    // Closing the file wrote the one-byte trailer last, so dropping the final byte leaves a GIF
    // that ends without it.
    if (!trailer) out.pop_back();
    return out;
}

Bytes png(const PngSpec& spec) {
    Bytes out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    check(p != nullptr && info != nullptr, "png");
    png_set_write_fn(
        p, &out,
        [](png_structp q, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(q));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(p, info, spec.width, spec.height, spec.bit_depth, spec.colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (std::uint32_t c : spec.palette)
        palette.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    if (!palette.empty()) png_set_PLTE(p, info, palette.data(), int(palette.size()));
    // One alpha value for each palette entry, in palette order. Entries beyond the end of a
    // shorter list stay opaque.
    if (!spec.trns.empty()) png_set_tRNS(p, info, spec.trns.data(), int(spec.trns.size()), nullptr);
    png_write_info(p, info);
    // Rows are given already packed for the bit depth, so their length is derived: 12 bytes over 2
    // rows makes 6 each. The height must not be 0, and rows must divide evenly by it.
    const std::size_t row_bytes = spec.rows.size() / spec.height;
    for (int y = 0; y < spec.height; ++y) png_write_row(p, spec.rows.data() + row_bytes * y);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return out;
}

Bytes jpeg(int width, int height, const std::vector<std::uint32_t>& rgb, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // Has to be in place before jpeg_create_compress, which can already report errors. The
    // standard handler ends the process on a fatal error and does not throw.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and sets both variables by the time compression finishes.
    // It does not free the memory; that happens at the end of this function.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs the input colour space set first and fills in the sampling factors, so the changes to
    // them must come after this call.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    // Full-resolution colour, so that sharp colour edges survive.
    for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = rgb.at(std::size_t(y) * width + x);
            row[3 * x] = JSAMPLE(v >> 16);
            row[3 * x + 1] = JSAMPLE(v >> 8);
            row[3 * x + 2] = JSAMPLE(v);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // Copied while the buffer still exists; the size is final only after jpeg_finish_compress.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Gives the bitmap without its file header, the form that icon entries also hold. A header size of
// 12 selects the old short layout; any other size takes the 40-byte fields, followed by masks and
// padding.
Bytes dib(const BmpSpec& s) {
    Bytes b;
    if (s.header_size == 12) {
        // OS/2 1.x: 16-bit sides and 3-byte palette entries.
        put32(b, 12);
        put16(b, std::uint32_t(s.width));
        put16(b, std::uint32_t(s.height));
        put16(b, 1);
        put16(b, std::uint32_t(s.bpp));
        // Colours are given as 0xRRGGBB and stored as blue, green, red.
        for (std::uint32_t c : s.palette) {
            b.push_back(std::uint8_t(c));
            b.push_back(std::uint8_t(c >> 8));
            b.push_back(std::uint8_t(c >> 16));
        }
        b.insert(b.end(), s.rows.begin(), s.rows.end());
        return b;
    }
    put32(b, s.header_size);
    put32(b, std::uint32_t(s.width));
    // A negative height, which marks rows stored from the top down, is written as its two's
    // complement.
    put32(b, std::uint32_t(s.height));
    put16(b, 1);
    put16(b, std::uint32_t(s.bpp));
    put32(b, s.compression);
    put32(b, std::uint32_t(s.rows.size()));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, std::uint32_t(s.palette.size()));
    put32(b, 0);
    for (std::uint32_t m : s.masks) put32(b, m);
    // After a 40-byte header the masks are extra data, so three of them make 52 bytes and nothing
    // is added. A larger header contains them: with 108 bytes the same 52 are filled up with zeros
    // to 108.
    b.resize(s.header_size + (s.header_size == 40 ? 4 * s.masks.size() : 0), 0);
    // Low byte first turns 0x00RRGGBB into blue, green, red and a zero, the 4-byte palette entry
    // of this layout.
    for (std::uint32_t c : s.palette) put32(b, c);
    b.insert(b.end(), s.rows.begin(), s.rows.end());
    return b;
}

Bytes bmp(const BmpSpec& s) {
    const Bytes body = dib(s);
    // The pixels start after the 14-byte file header, the bitmap header, any masks and the
    // palette. A 40-byte header with two colours gives 14 + 40 + 8 = 62.
    const std::size_t bits = 14 + body.size() - s.rows.size();
    Bytes b = {'B', 'M'};
    put32(b, std::uint32_t(14 + body.size()));
    put32(b, 0);
    put32(b, std::uint32_t(bits));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// In this format type 1 stands for icons and 2 for cursors.
Bytes icon(int type, const std::vector<IconEntry>& entries) {
    Bytes b;
    put16(b, 0);
    put16(b, std::uint32_t(type));
    put16(b, std::uint32_t(entries.size()));
    // Offsets count from the start of the file, past the 6-byte header and 16 bytes for each
    // entry. With two entries the first image begins at 38.
    std::size_t offset = 6 + 16 * entries.size();
    for (const IconEntry& e : entries) {
        // Sides are stored in one byte, so 256 becomes 0, which is how the format spells 256.
        b.push_back(std::uint8_t(e.width));
        b.push_back(std::uint8_t(e.height));
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, std::uint32_t(e.bit_count));
        put32(b, std::uint32_t(e.image.size()));
        put32(b, std::uint32_t(offset));
        offset += e.image.size();
    }
    for (const IconEntry& e : entries) b.insert(b.end(), e.image.begin(), e.image.end());
    return b;
}

picture::PicturePtr whole_frames(picture::Picture pic) {
    // The rectangle spans the whole picture, so no frame depends on what an earlier one left
    // behind.
    for (picture::Frame& f : pic.frames) f.change = {0, 0, pic.width, pic.height};
    return std::make_shared<const picture::Picture>(std::move(pic));
}

void draw(const picture::Target& target, const picture::ClipRect& clip,
          const picture::PicturePtr& pic, int frame, std::int64_t left, std::int64_t top,
          int opacity, int flip, int zoom) {
    const picture::DisplayedPtr shown = picture::make_displayed(pic, flip, zoom);
    // A zoom that leaves no picture draws nothing, and the target keeps its contents.
    if (!shown) return;
    picture::FrameCanvas canvas(pic);
    // The canvas has to be moved to the wanted frame before drawing, as draw_frame is given no
    // frame number.
    canvas.show(frame);
    picture::draw_frame(target, clip, *shown, canvas, left, top, opacity);
}

}  // namespace fixtures
