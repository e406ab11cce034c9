/*
 * Turns encoded bytes into a Picture and keeps recent results. The leading bytes choose the
 * reader: GIF and PNG are tested first, then BMP, JPEG and icon or cursor files, and unknown data
 * gives null. Whichever reader ran, decode marks the frames as having a key colour before handing
 * the picture out. The cache puts a list ordered by last use in front of that, with held_ as the
 * running sum of its entries' costs.
 */
#include <algorithm>
#include <cstring>

#include "readers.h"

namespace picture {

namespace detail {

std::unique_ptr<Picture> single_frame(int width, int height, std::vector<Pixel> pixels) {
    auto pic = std::make_unique<Picture>();
    pic->width = width;
    pic->height = height;
    Frame& f = pic->frames.emplace_back();
    f.change = {0, 0, width, height};
    // The top-left pixel gives the key colour; it must be read before the move below empties the
    // vector.
    f.key_colour = pixels.empty() ? 0 : colour_of(pixels.front());
    f.pixels = std::move(pixels);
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
    // These signatures contain zero bytes, so the length is passed explicitly; a string length
    // would stop at the first one.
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
    for (Frame& f : pic->frames) f.has_key = true;
    return PicturePtr(std::move(pic));
}

std::size_t Picture::bytes_held() const {
    std::size_t n = sizeof(Picture) + colours.capacity() * sizeof(Pixel) +
                    frames.capacity() * sizeof(Frame);
    for (const Frame& f : frames) n += f.codes.capacity() + f.pixels.capacity() * sizeof(Pixel);
    return n;
}

PicturePtr DecodeCache::decode(const std::uint8_t* data, std::size_t size) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->bytes.size() != size || !std::equal(it->bytes.begin(), it->bytes.end(), data))
            continue;
        // Splicing relinks the node without copying its bytes, so the hit becomes the front entry
        // returned next.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().picture;
    }
    PicturePtr pic = picture::decode(data, size);
    // A failed decode is cached too, as a null picture costing only its input bytes, so the same
    // bad data is not parsed again.
    const std::size_t cost = size + (pic ? pic->bytes_held() : 0);
    entries_.push_front({std::vector<std::uint8_t>(data, data + size), pic, cost});
    held_ += cost;
    // The oldest go first; the newest stays even alone over the budget.
    while (held_ > budget_ && entries_.size() > 1) {
        held_ -= entries_.back().cost;
        entries_.pop_back();
    }
    return pic;
}

}  // namespace picture
