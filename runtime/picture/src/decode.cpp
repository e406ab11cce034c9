#include <cstring>

#include "readers.h"

namespace picture {

namespace detail {

std::unique_ptr<Picture> single_frame(int width, int height, std::vector<Pixel> pixels) {
    auto pic = std::make_unique<Picture>();
    pic->width = width;
    pic->height = height;
    pic->frames.emplace_back();
    pic->frames.back().pixels = std::move(pixels);
    return pic;
}

}  // namespace detail

namespace {

bool starts_with(const std::uint8_t* data, std::size_t size, const char* sig, std::size_t n) {
    return size >= n && std::memcmp(data, sig, n) == 0;
}

// The general loader: formats told by their leading bytes, anything else unreadable.
std::unique_ptr<Picture> read_general(const std::uint8_t* data, std::size_t size) {
    if (starts_with(data, size, "BM", 2)) return detail::read_bmp(data, size);
    if (starts_with(data, size, "\xFF\xD8\xFF", 3)) return detail::read_jpeg(data, size);
    if (starts_with(data, size, "\0\0\1\0", 4) || starts_with(data, size, "\0\0\2\0", 4))
        return detail::read_ico(data, size);
    return nullptr;
}

}  // namespace

PicturePtr decode(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return nullptr;
    std::unique_ptr<Picture> pic;
    if (size > 5 && (starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6)))
        pic = detail::read_gif(data, size);
    else if (size > 7 && starts_with(data, size, "\x89PNG\r\n\x1A\n", 8))
        pic = detail::read_png(data, size);
    else
        pic = read_general(data, size);
    if (!pic || pic->frames.empty()) return nullptr;
    for (Frame& f : pic->frames) {
        f.has_key = true;
        f.key_colour = colour_of(f.pixels.front());
    }
    return PicturePtr(std::move(pic));
}

}  // namespace picture
