// JPEG through libjpeg-turbo, from memory, straight into 32-bit pixels.
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "readers.h"

namespace picture::detail {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture; real files
// have a dozen, so this many means a hostile file.
constexpr int kMaxScans = 500;

struct JpegState {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
};

[[noreturn]] void on_error(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegState*>(c->client_data)->jump, 1);
}
void on_message(j_common_ptr) {}

void on_progress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxScans) on_error(c);
}

// Every libjpeg call that can fail is here, under the one setjmp; everything the read builds stays
// in s.
bool read_pixels(JpegState& s, const std::uint8_t* data, std::size_t size) {
    if (setjmp(s.jump)) return false;
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (!within_limits(s.cinfo.image_width, s.cinfo.image_height)) return false;
    // The pixel bytes B, G, R, X on a little-endian machine make 0xXXRRGGBB.
    s.cinfo.out_color_space =
        std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    s.cinfo.mem->max_memory_to_use = kMaxTotalBytes;
    jpeg_start_decompress(&s.cinfo);
    if (s.cinfo.output_components != 4) return false;
    s.width = int(s.cinfo.output_width);
    s.height = int(s.cinfo.output_height);
    s.pixels.resize(std::size_t(s.width) * s.height);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(s.pixels.data() +
                                                  std::size_t(s.cinfo.output_scanline) * s.width);
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Picture> read_jpeg(const std::uint8_t* data, std::size_t size) {
    JpegState s;
    s.cinfo.err = jpeg_std_error(&s.err);
    s.err.error_exit = on_error;
    s.err.output_message = on_message;
    s.cinfo.client_data = &s;
    s.progress.progress_monitor = on_progress;
    if (setjmp(s.jump)) return nullptr;
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.progress = &s.progress;
    const bool ok = read_pixels(s, data, size);
    jpeg_destroy_decompress(&s.cinfo);
    if (!ok) return nullptr;
    for (Pixel& p : s.pixels) p &= 0xFFFFFFu;
    return single_frame(s.width, s.height, std::move(s.pixels));
}

}  // namespace picture::detail
