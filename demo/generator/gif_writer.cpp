#include "gif_writer.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace demo {
namespace {

constexpr int kUncovered = -1;

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

void check(int status, const std::string& what) {
    if (status != GIF_OK) throw std::runtime_error("giflib failed to write " + what);
}

std::vector<uint8_t> render(const Frame& frame, Palette& palette) {
    Raster raster(kCanvasSize, kCanvasSize, kSupersample);
    frame.draw(raster);
    std::vector<Rgb> pixels = raster.resolve();
    std::vector<uint8_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out[i] = pixels[i] == colour::white ? Palette::white : palette.nearest(pixels[i]);
    return out;
}

bool same(int canvas, uint8_t target) {
    return canvas == target || (canvas == kUncovered && target == Palette::white);
}

}  // namespace

void write_gif(const std::string& path, const std::vector<Frame>& frames, Palette& palette) {
    int error = 0;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    GifPtr gif(EGifOpenFileHandle(fd, &error));  // owns fd from here on
    if (!gif) {
        close(fd);
        throw std::runtime_error("cannot create " + path);
    }
    EGifSetGifVersion(gif.get(), true);

    std::vector<GifColorType> colours;
    for (const Rgb& c : palette.entries()) colours.push_back({c.r, c.g, c.b});
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    int status = EGifPutScreenDesc(gif.get(), kCanvasSize, kCanvasSize, 8, Palette::transparent, map);
    GifFreeMapObject(map);
    check(status, "the screen descriptor of " + path);

    unsigned char loop[] = {1, 0, 0};
    check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), path);
    check(EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0"), path);
    check(EGifPutExtensionBlock(gif.get(), sizeof loop, loop), path);
    check(EGifPutExtensionTrailer(gif.get()), path);

    const int n = kCanvasSize;
    std::vector<int> canvas(static_cast<size_t>(n) * n, kUncovered);
    for (const Frame& frame : frames) {
        std::vector<uint8_t> target = render(frame, palette);
        if (target[0] != Palette::white) throw std::runtime_error(path + ": a frame covers the top-left pixel");

        int x0 = n, y0 = n, x1 = -1, y1 = -1;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                size_t i = static_cast<size_t>(y) * n + x;
                if (same(canvas[i], target[i])) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) x0 = x1 = y0 = y1 = n - 1;  // nothing changed: one transparent pixel

        if (frame.disposal == 2) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (canvas[static_cast<size_t>(y) * n + x] != kUncovered)
                        throw std::runtime_error(path + ": a restored frame lies over covered canvas");
        }

        GraphicsControlBlock gcb{};
        gcb.DisposalMode = frame.disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = frame.delay_ms / 10;
        gcb.TransparentColor = Palette::transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext), path);

        int w = x1 - x0 + 1, h = y1 - y0 + 1;
        check(EGifPutImageDesc(gif.get(), x0, y0, w, h, false, nullptr), path);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                size_t i = static_cast<size_t>(y) * n + x;
                bool changed = !same(canvas[i], target[i]);
                line[x - x0] = changed ? target[i] : Palette::transparent;
                if (changed && frame.disposal != 2) canvas[i] = target[i];
            }
            check(EGifPutLine(gif.get(), line.data(), w), path);
        }
    }
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) != GIF_OK) throw std::runtime_error("cannot finish " + path);
}

}  // namespace demo
