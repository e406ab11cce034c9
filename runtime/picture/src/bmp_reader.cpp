// Windows bitmaps: a file header, then a device-independent bitmap with an info header of 40 bytes
// or more (later versions only add fields), or an OS/2 1.x header of 12 bytes with 3-byte palette
// entries. 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed, with bit fields or run-length
// compressed (RLE8, RLE4), rows bottom-up or top-down.
#include <algorithm>
#include <bit>

#include "readers.h"

namespace picture::detail {

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kCoreHeader = 12;

// One colour channel held under a bit mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }
    std::uint32_t operator()(std::uint32_t v) const {
        if (bits == 0) return 0;
        std::uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return x >> (bits - 8);
        return x * 255 / ((1u << bits) - 1);
    }
};

// Runs of palette indexes, bottom row first. A pixel the stream never reaches stays black, as in a
// fresh bitmap; a stream cut short keeps what it decoded.
void decode_rle(const std::uint8_t* p, const std::uint8_t* end, int bpp, const std::uint32_t* palette,
                int w, int h, std::vector<Pixel>& pixels) {
    std::int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](std::uint32_t index) {
        if (x < w && y < h) pixels[std::size_t(h - 1 - y) * w + std::size_t(x)] = palette[index];
        ++x;
    };
    while (end - p >= 2 && y < h) {
        const int count = p[0], value = p[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // delta: right and up
            if (end - p < 2) return;
            x += p[0];
            y += p[1];
            p += 2;
        } else {  // absolute: value indexes, padded to a 16-bit boundary
            const std::size_t bytes = bpp == 8 ? std::size_t(value) : (std::size_t(value) + 1) / 2;
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            const std::size_t readable = std::min<std::size_t>(bytes, std::size_t(end - p));
            for (int i = 0; i < value; ++i) {
                const std::size_t at = bpp == 8 ? std::size_t(i) : std::size_t(i) / 2;
                if (at >= readable) return;
                put(bpp == 8 ? p[at] : (i % 2 == 0 ? p[at] >> 4 : p[at] & 15));
            }
            if (std::size_t(end - p) < padded) return;
            p += padded;
        }
    }
}

}  // namespace

std::unique_ptr<Picture> read_dib(const std::uint8_t* data, std::size_t size,
                                  std::size_t bits_offset, bool icon) {
    if (size < kCoreHeader) return nullptr;
    const std::uint32_t header_size = le32(data);
    const bool core = header_size == kCoreHeader;
    if ((!core && header_size < kInfoHeader) || header_size > size) return nullptr;
    const std::int64_t raw_width =
        core ? std::int64_t(le16(data + 4)) : std::int64_t(std::int32_t(le32(data + 4)));
    std::int64_t raw_height =
        core ? std::int64_t(le16(data + 6)) : std::int64_t(std::int32_t(le32(data + 8)));
    const int bpp = int(le16(data + (core ? 10 : 14)));
    const std::uint32_t compression = core ? kRgb : le32(data + 16);
    const std::uint32_t colours_used = core ? 0 : le32(data + 32);
    const std::size_t entry_size = core ? 3 : 4;
    if (icon) raw_height /= 2;
    const bool top_down = raw_height < 0;
    const std::int64_t height = top_down ? -raw_height : raw_height;
    if (!within_limits(raw_width, height)) return nullptr;
    const int w = int(raw_width);
    const int h = int(height);

    const bool rle = (compression == kRle8 && bpp == 8) || (compression == kRle4 && bpp == 4);
    // Run-length bitmaps are stored bottom-up only.
    if (rle && top_down) return nullptr;
    if (compression != kRgb && !rle && !(compression == kBitFields && (bpp == 16 || bpp == 32)))
        return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;

    // Bit masks sit right after the 40 header bytes: inside a later header, or after a short one.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    std::size_t palette_offset = header_size;
    if (compression == kBitFields) {
        if (kInfoHeader + 12 > size) return nullptr;
        for (int i = 0; i < 3; ++i) masks[i] = le32(data + kInfoHeader + 4 * i);
        if (header_size == kInfoHeader) palette_offset += 12;
    }

    std::uint32_t palette[256] = {};
    std::uint64_t palette_entries = 0;
    if (bpp <= 8) {
        palette_entries = colours_used != 0 ? colours_used : (1u << bpp);
        const std::uint64_t readable = std::min<std::uint64_t>(
            {palette_entries, 1u << bpp,
             palette_offset <= size ? (size - palette_offset) / entry_size : 0});
        for (std::uint64_t i = 0; i < readable; ++i)
            palette[i] = le32(data + palette_offset + entry_size * i) & 0xFFFFFF;
    }
    const std::uint64_t bits =
        bits_offset != 0 ? bits_offset : palette_offset + palette_entries * entry_size;
    if (bits > size) return nullptr;
    std::vector<Pixel> pixels(std::size_t(w) * h);
    if (rle) {
        decode_rle(data + bits, data + size, bpp, palette, w, h, pixels);
        return single_frame(w, h, std::move(pixels));
    }
    const std::uint64_t stride = (std::uint64_t(w) * bpp + 31) / 32 * 4;
    if (stride * h > size - bits) return nullptr;

    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    bool has_alpha = false;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = data + bits + stride * (top_down ? y : h - 1 - y);
        Pixel* dst = pixels.data() + std::size_t(y) * w;
        switch (bpp) {
            case 1:
            case 4:
            case 8: {
                const int per_byte = 8 / bpp;
                const std::uint32_t index_mask = (1u << bpp) - 1;
                for (int x = 0; x < w; ++x) {
                    const int shift = 8 - bpp * (x % per_byte + 1);
                    dst[x] = palette[(src[x / per_byte] >> shift) & index_mask];
                }
                break;
            }
            case 16:
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t v = le16(src + 2 * x);
                    dst[x] = (red(v) << 16) | (green(v) << 8) | blue(v);
                }
                break;
            case 24:
                for (int x = 0; x < w; ++x)
                    dst[x] =
                        (std::uint32_t(src[3 * x + 2]) << 16) | (src[3 * x + 1] << 8) | src[3 * x];
                break;
            case 32:
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t v = le32(src + 4 * x);
                    dst[x] = (red(v) << 16) | (green(v) << 8) | blue(v);
                    // An icon's alpha, when it has one, shows which pixels belong to it.
                    if (icon && compression == kRgb) {
                        has_alpha |= (v >> 24) != 0;
                        dst[x] |= (v >> 24) == 0 ? 0xFF000000u : 0;
                    }
                }
                break;
        }
    }

    if (icon && !has_alpha) {
        for (Pixel& p : pixels) p &= 0xFFFFFF;
        // The AND mask follows the colour rows; a set bit marks a pixel that is not drawn.
        const std::uint64_t mask_bits = bits + stride * h;
        const std::uint64_t mask_stride = (std::uint64_t(w) + 31) / 32 * 4;
        if (mask_stride * h <= size - mask_bits)
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* src =
                    data + mask_bits + mask_stride * (top_down ? y : h - 1 - y);
                Pixel* dst = pixels.data() + std::size_t(y) * w;
                for (int x = 0; x < w; ++x)
                    if ((src[x / 8] >> (7 - x % 8)) & 1) dst[x] |= 0xFF000000u;
            }
    }
    return single_frame(w, h, std::move(pixels));
}

std::unique_ptr<Picture> read_bmp(const std::uint8_t* data, std::size_t size) {
    if (size < kFileHeader + kCoreHeader) return nullptr;
    const std::uint32_t bits_offset = le32(data + 10);
    if (bits_offset < kFileHeader + kCoreHeader) return nullptr;
    return read_dib(data + kFileHeader, size - kFileHeader, bits_offset - kFileHeader, false);
}

}  // namespace picture::detail
