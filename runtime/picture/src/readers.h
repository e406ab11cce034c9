// The format readers behind picture::decode. Each reads bytes in memory and returns a picture with
// its frames, their changes and key colours, or nullptr; decode turns the keys on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/picture.h"

namespace picture::detail {

std::unique_ptr<Picture> read_gif(const std::uint8_t* data, std::size_t size);
std::unique_ptr<Picture> read_png(const std::uint8_t* data, std::size_t size);
std::unique_ptr<Picture> read_bmp(const std::uint8_t* data, std::size_t size);
std::unique_ptr<Picture> read_jpeg(const std::uint8_t* data, std::size_t size);
std::unique_ptr<Picture> read_ico(const std::uint8_t* data, std::size_t size);

// A device-independent bitmap (info header, masks, palette, pixel rows) starting at data.
// bits_offset is where the pixel rows start, counted from data; 0 means right after the palette. An
// icon's bitmap stores twice its height and an AND mask after its colour rows: its masked pixels
// get transparency 255.
std::unique_ptr<Picture> read_dib(const std::uint8_t* data, std::size_t size,
                                  std::size_t bits_offset, bool icon);

// Bytes a frame holding the given bytes of pixels or codes is counted as, against kMaxTotalBytes:
// those bytes and the bookkeeping that comes with every frame, so that many tiny frames are
// bounded too.
constexpr std::int64_t frame_cost(std::int64_t bytes) {
    return bytes + 128;
}

// Whether a width x height picture stays within the pixel limit.
constexpr bool within_limits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxCanvasPixels;
}

// A picture of one still frame of pixels.
std::unique_ptr<Picture> single_frame(int width, int height, std::vector<Pixel> pixels);

inline std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace picture::detail
