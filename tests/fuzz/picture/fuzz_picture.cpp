// Decodes any bytes, then shows the picture the ways an object can: flipped, zoomed, drawn.
#include <cstdint>
#include <vector>

#include "picture/picture.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void check_shape(const picture::Picture& pic) {
    check(pic.width > 0 && pic.height > 0 && !pic.frames.empty());
    for (const picture::Frame& f : pic.frames)
        check(f.pixels.size() == std::size_t(pic.width) * std::size_t(pic.height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const picture::PicturePtr pic = picture::decode(data, size);
    if (!pic) return 0;
    check_shape(*pic);
    struct View {
        int flip, zoom, opacity;
    };
    static constexpr View kViews[] = {{0, 1000, 0}, {1, 500, 30}, {3, 1500, 0}, {2, 1, 100}};
    std::vector<std::uint32_t> buffer(64 * 48, 0xFFFFFFFFu);
    const picture::Target target{buffer.data(), 60, 48, 64};
    for (const View& v : kViews) {
        const picture::PicturePtr shown = picture::make_displayed(pic, v.flip, v.zoom);
        if (!shown) continue;
        check_shape(*shown);
        picture::draw_frame(target, {1, 1, 58, 46}, *shown, shown->frames.back(), -3, -2,
                            v.opacity);
    }
    for (std::size_t i = 0; i < buffer.size(); ++i) check(buffer[i] >> 24 == 0xFF);
    return 0;
}
