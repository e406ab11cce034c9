// Writes a few small pictures of every format into the directory given, among them a progressive
// JPEG and one whose last scan repeats past the reader's scan cap, and copies the demo's two
// smallest pictures from the demo's data directory.
#include <png.h>

#include <fstream>
#include <string>

#include "fixtures.h"

namespace {

// The file with its last scan (from the last start-of-scan marker to the end marker) written again
// and again: a decoder sees that many scans.
fixtures::Bytes with_repeated_last_scan(const fixtures::Bytes& jpeg, int times) {
    // Each match overwrites the position, so the search ends on the last FF DA. Entropy-coded JPEG
    // data follows an FF byte with 00 or a restart marker, so scan data gives no false match.
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    // Stops two bytes short to leave the end marker out of the repeated part; the input must hold
    // a scan and end exactly at that marker.
    const fixtures::Bytes scan(jpeg.begin() + std::ptrdiff_t(last), jpeg.end() - 2);
    // Everything before the last scan, earlier scans of a progressive file included, is kept once.
    fixtures::Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(last));
    for (int i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string demo = argv[1], dir = argv[2];
    for (const char* name : {"play(12).gif", "play(20).gif"}) {
        std::ifstream in(demo + "/" + name, std::ios::binary);
        // A missing demo picture ends the run before any of the made pictures is written.
        if (!in) return 1;
        std::ofstream(dir + "/demo-" + name, std::ios::binary) << in.rdbuf();
    }
    auto write = [&](const std::string& name, const fixtures::Bytes& b) {
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    const std::vector<std::uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    fixtures::GifImage a;
    a.width = 4;
    a.height = 4;
    a.indices.assign(16, 1);
    a.control = fixtures::GifControl{2, true, 0, 5};
    // Starts as a copy, so whatever is not set below stays as in the first image.
    fixtures::GifImage b = a;
    b.left = 1;
    b.top = 1;
    b.width = 3;
    b.height = 3;
    b.indices = {0, 2, 3, 3, 2, 0, 1, 1, 1};
    b.interlaced = true;
    b.local_colours = {0x123456, 0x654321, 0xFFFFFF, 0x000000};
    b.control = fixtures::GifControl{3, false, 0, 0};
    // The 4 x 4 image covers columns and rows 0 to 3 and the 3 x 3 one at (1, 1) covers 1 to 3, so
    // the last column and row of the 5 x 5 picture belong to no frame.
    write("anim.gif", fixtures::gif(5, 5, colours, {a, b, a}));
    // The four alphas differ: 255, 128, 0 and 9, from opaque through partly to fully clear.
    write("rgba.png", fixtures::png({2,
                                     2,
                                     PNG_COLOR_TYPE_RGBA,
                                     8,
                                     {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9},
                                     {},
                                     {}}));
    // Two alpha values for three colours: PNG takes palette entries beyond the alpha list as
    // opaque.
    write("palette.png", fixtures::png({3,
                                        1,
                                        PNG_COLOR_TYPE_PALETTE,
                                        8,
                                        {0, 1, 2},
                                        {0x112233, 0x445566, 0x778899},
                                        {255, 0}}));
    write("grey16.png", fixtures::png({2, 1, PNG_COLOR_TYPE_GRAY, 16, {0xFF, 0xFF, 0, 0}, {}, {}}));
    write("rgb.jpg", fixtures::jpeg(8, 8, std::vector<std::uint32_t>(64, 0xC86432)));
    std::vector<std::uint32_t> gradient(16 * 8);
    for (std::size_t i = 0; i < gradient.size(); ++i) gradient[i] = std::uint32_t(i * 0x030507);
    const fixtures::Bytes progressive = fixtures::jpeg(16, 8, gradient, true);
    write("progressive.jpg", progressive);
    write("many-scans.jpg", with_repeated_last_scan(progressive, 520));
    // A negative height stores the top row first; each row is two codes and two bytes of padding
    // to reach a multiple of four.
    write("pal8.bmp",
          fixtures::bmp({2, -2, 8, 0, 40, {}, {0x112233, 0x445566}, {1, 0, 0, 0, 0, 1, 0, 0}}));
    write("rgb24.bmp", fixtures::bmp({1, 2, 24, 0, 40, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}));
    // Little-endian pixels under 5-6-5 masks: 00 F8 is 0xF800, full red, and 1F 00 is 0x001F, full
    // blue.
    write(
        "fields16.bmp",
        fixtures::bmp({2, 1, 16, 3, 108, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0x1F, 0x00}}));
    // An icon's bitmap states twice its height, 4 for 2 rows, because a one-bit mask follows the
    // colours: two 8-byte colour rows, then two 4-byte mask rows. Rows run bottom up, so 0x40
    // masks out the right pixel of the bottom row.
    const fixtures::Bytes entry =
        fixtures::dib({2, 4, 24, 0, 40, {}, {}, {1, 2, 3, 4, 5,    6, 0, 0, 7, 8, 9, 1,
                                                 2, 3, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0}});
    write("bitmap.ico", fixtures::icon(1, {{2, 2, 24, entry}}));
    write(
        "png.cur",
        fixtures::icon(
            2,
            {{2, 1, 0,
              fixtures::png({2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 4, 5, 6, 100}, {}, {}})}}));
    return 0;
}
