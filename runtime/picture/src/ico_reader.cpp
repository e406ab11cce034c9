// Icons and cursors: a directory of images, each a bitmap with its AND mask or a PNG. The largest
// image is shown; a pixel is either drawn or, where the mask or alpha leaves it out, not drawn.
#include <algorithm>
#include <cstring>

#include "readers.h"

namespace picture::detail {

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;

}  // namespace

std::unique_ptr<Picture> read_ico(const std::uint8_t* data, std::size_t size) {
    if (size < kDirectoryHeader) return nullptr;
    const std::uint32_t type = le16(data + 2);
    const std::size_t count = le16(data + 4);
    if (le16(data) != 0 || (type != 1 && type != 2) || count == 0) return nullptr;
    if (kDirectoryHeader + count * kEntrySize > size) return nullptr;

    // The largest entry; among icons of one size, the one with the most bits a pixel (a cursor
    // keeps its hot spot in that field).
    const std::uint8_t* best = nullptr;
    std::uint32_t best_area = 0, best_bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + kDirectoryHeader + i * kEntrySize;
        const std::uint32_t w = e[0] != 0 ? e[0] : 256;
        const std::uint32_t h = e[1] != 0 ? e[1] : 256;
        const std::uint32_t bits = type == 1 ? le16(e + 6) : 0;
        if (best == nullptr || w * h > best_area || (w * h == best_area && bits > best_bits)) {
            best = e;
            best_area = w * h;
            best_bits = bits;
        }
    }
    const std::uint32_t length = le32(best + 8);
    const std::uint32_t offset = le32(best + 12);
    if (offset >= size) return nullptr;
    const std::uint8_t* image = data + offset;
    const std::size_t available = std::min<std::size_t>(length, size - offset);

    if (available > 8 && std::memcmp(image, "\x89PNG\r\n\x1A\n", 8) == 0) {
        auto pic = read_png(image, available);
        if (!pic) return nullptr;
        for (Pixel& p : pic->frames.front().pixels)
            p = make_pixel(colour_of(p), transparency_of(p) == 255 ? 255 : 0);
        return pic;
    }
    return read_dib(image, available, 0, true);
}

}  // namespace picture::detail
