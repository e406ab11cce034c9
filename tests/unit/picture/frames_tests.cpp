// Frames kept as their changes, put together on a canvas and drawn flipped and zoomed, against a
// reference written here straight from the rules: giflib's DGifSlurp with a plain composition of
// whole frames, and a drawing that maps, keys and blends one pixel at a time.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures.h"
#include "picture/picture.h"

namespace {

using fixtures::Bytes;
using fixtures::GifControl;
using fixtures::GifImage;
using fixtures::image;
using picture::make_pixel;
using picture::Pixel;

// A screen place that no image has painted: white, with transparency 255, where 0 is solid.
// Drawing leaves the buffer alone there, yet the white still becomes the key colour when it is the
// top-left pixel.
constexpr Pixel kUncovered = make_pixel(0xFFFFFF, 255);

struct WholeFrame {
    std::vector<Pixel> pixels;
    std::uint32_t key;
    int delay_ms;
};

// An empty frames list is how a file that giflib can't read is reported, so callers check it
// before indexing.
struct Reference {
    int width = 0, height = 0;
    std::vector<WholeFrame> frames;
};

struct MemoryInput {
    const Bytes* bytes;
    std::size_t pos = 0;
};

// Serves giflib's read callback with what is asked for or what is left, whichever is less. With 5
// bytes left and 8 wanted it gives 5, then 0 from there on, and giflib takes the short count as a
// failed read.
int read_memory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(wanted), in->bytes->size() - in->pos);
    std::memcpy(out, in->bytes->data() + in->pos, n);
    in->pos += n;
    return int(n);
}

// Every frame whole, composed from what DGifSlurp read.
Reference reference_gif(const Bytes& bytes) {
    MemoryInput in{&bytes};
    int error = 0;
    GifFileType* g = DGifOpen(&in, read_memory, &error);
    Reference ref;
    if (g == nullptr) return ref;
    if (DGifSlurp(g) != GIF_OK) {
        DGifCloseFile(g, &error);
        return ref;
    }
    ref.width = g->SWidth;
    ref.height = g->SHeight;
    std::vector<Pixel> canvas(std::size_t(ref.width) * ref.height, kUncovered);
    std::vector<Pixel> saved;
    // Transparency, its index and the delay live outside the loop because an image without a
    // control extension goes on with the values last set. Disposal is declared inside it instead
    // and falls back to 0 for such an image.
    bool transparent = false;
    int transparent_index = 0, delay_cs = 0, previous_disposal = 0;
    int px0 = 0, py0 = 0, px1 = 0, py1 = 0;  // the previous image's area on the screen
    for (int i = 0; i < g->ImageCount; ++i) {
        const SavedImage& im = g->SavedImages[i];
        int disposal = 0;
        for (int e = 0; e < im.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = im.ExtensionBlocks[e];
            if (b.Function != GRAPHICS_EXT_FUNC_CODE || b.ByteCount < 4) continue;
            // The control block holds a packed byte, the delay with its low byte first, and the
            // index. A packed byte of 9 gives disposal 2 and transparent on; delay bytes 44 and 1
            // give 300 hundredths.
            disposal = (b.Bytes[0] >> 2) & 7;
            transparent = b.Bytes[0] & 1;
            delay_cs = b.Bytes[1] | (b.Bytes[2] << 8);
            transparent_index = b.Bytes[3];
        }
        // The previous image is taken back only now, so the frame stored for it still shows it.
        // Methods 2 and 3 are treated alike: both bring back what lay beneath, not a background
        // colour.
        if (previous_disposal == 2 || previous_disposal == 3)
            for (int y = py0; y < py1; ++y)
                for (int x = px0; x < px1; ++x)
                    canvas[std::size_t(y) * ref.width + x] = saved[std::size_t(y) * ref.width + x];
        const GifImageDesc& d = im.ImageDesc;
        const int x0 = std::clamp(d.Left, 0, ref.width), x1 = std::clamp(d.Left + d.Width, 0, ref.width);
        const int y0 = std::clamp(d.Top, 0, ref.height), y1 = std::clamp(d.Top + d.Height, 0, ref.height);
        // The copy has to come after the previous image's area is restored and before this image
        // is painted; otherwise it would hold pixels that are due to vanish.
        if (disposal == 2 || disposal == 3) saved = canvas;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
        auto colour = [map](int index) -> Pixel {
            if (map == nullptr || index >= map->ColorCount) return make_pixel(0, 0);
            const GifColorType& c = map->Colors[index];
            return make_pixel((std::uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue, 0);
        };
        // An index outside the map switches transparency off. Without this check colour() would
        // return black for it, and real black pixels would be skipped.
        const bool keyed = transparent && map != nullptr && transparent_index < map->ColorCount;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The raster keeps the image's full width and its own origin, so the unclipped
                // Left, Top and Width find the index. DGifSlurp has already put interlaced rows in
                // display order.
                const Pixel p = colour(im.RasterBits[std::size_t(y - d.Top) * d.Width + (x - d.Left)]);
                // Transparency goes by colour, not index: with entries 2 and 5 both red and 2
                // transparent, pixels of index 5 are skipped as well.
                if (keyed && p == colour(transparent_index)) continue;
                canvas[std::size_t(y) * ref.width + x] = p;
            }
        // The key is read after painting, so it follows the composed screen even where this image
        // doesn't reach the corner. A delay of 0 becomes 50 ms, and 3 becomes 30.
        ref.frames.push_back({canvas, picture::colour_of(canvas[0]), delay_cs == 0 ? 50 : delay_cs * 10});
        previous_disposal = disposal;
        px0 = x0, px1 = x1, py0 = y0, py1 = y1;
    }
    DGifCloseFile(g, &error);
    return ref;
}

// A frame drawn as an object with the given flip, zoom and opacity shows it.
void reference_draw(std::vector<std::uint32_t>& buffer, int buffer_width, const Reference& ref,
                    int frame, int left, int top, int flip, int zoom, int opacity) {
    const bool scaled = zoom > 0 && zoom != 1000;
    const int w = scaled ? picture::mul_div(ref.width, zoom, 1000) : ref.width;
    const int h = scaled ? picture::mul_div(ref.height, zoom, 1000) : ref.height;
    const int buffer_height = int(buffer.size()) / buffer_width;
    const WholeFrame& f = ref.frames[std::size_t(frame)];
    for (int y = std::max(top, 0); y < std::min(top + h, buffer_height); ++y)
        for (int x = std::max(left, 0); x < std::min(left + w, buffer_width); ++x) {
            // Samples at the middle of each shown pixel. With 12 columns shown as 6, shown columns
            // 0, 1 and 5 read source columns 1, 3 and 11; at full size the formula gives the
            // column itself.
            int sx = int((2 * std::int64_t(x - left) + 1) * ref.width / (2 * std::int64_t(w)));
            int sy = int((2 * std::int64_t(y - top) + 1) * ref.height / (2 * std::int64_t(h)));
            // The bit of value 1 mirrors left to right, that of value 2 top to bottom. The order
            // matters when zoomed: with 12 columns shown as 6, shown column 0 reads 10, where
            // flipping before sampling would read 11.
            if (flip & 1) sx = ref.width - 1 - sx;
            if (flip & 2) sy = ref.height - 1 - sy;
            const Pixel p = f.pixels[std::size_t(sy) * ref.width + sx];
            // The key colour is left out only at full size; once zoomed, pixels of that colour are
            // drawn like the others.
            if (!scaled && picture::colour_of(p) == f.key) continue;
            // The sum counts transparency, so 0 is solid and 255 or more draws nothing. An opacity
            // of 40 gives 102 and 100 hides everything; an uncovered pixel adds 255 and stays
            // hidden at any opacity from 0 up.
            const int o = picture::mul_div(opacity, 255, 100) + int(picture::transparency_of(p));
            std::uint32_t& dst = buffer[std::size_t(y) * buffer_width + x];
            if (o <= 0) {
                dst = 0xFF000000u | picture::colour_of(p);
            } else if (o < 255) {
                std::uint32_t out = 0xFF000000u;
                for (int shift : {0, 8, 16}) {
                    const int beneath = int(dst >> shift) & 0xFF, mine = int(p >> shift) & 0xFF;
                    // Moves from the colour beneath towards the picture's by the solid share. With
                    // o at 102, 0 beneath and 255 on top give 153. The signed difference lets a
                    // channel go down as well as up.
                    out |= std::uint32_t(beneath + picture::mul_div(mine - beneath, 255 - o, 255)) << shift;
                }
                dst = out;
            }
        }
}

// The scattered colours make a shifted or wrongly skipped pixel stand out. The same size gives the
// same pixels on each call, so drawings from two steps can be compared directly.
std::vector<std::uint32_t> background(int w, int h) {
    std::vector<std::uint32_t> b(std::size_t(w) * h);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    return b;
}

// Plays the picture frame by frame, around twice and then back to a middle frame, drawing each
// as the object shows it; every drawing must match the reference, and must differ from the one
// before only inside the displayed change.
void expect_drawn_like_reference(const Bytes& bytes, const std::string& name) {
    const Reference ref = reference_gif(bytes);
    ASSERT_FALSE(ref.frames.empty()) << name;
    const picture::PicturePtr pic = picture::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(pic) << name;
    ASSERT_EQ(pic->frames.size(), ref.frames.size()) << name;
    const int n = int(ref.frames.size());
    std::vector<int> order;
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < n; ++k) order.push_back(k);
    // This last entry jumps backwards: seven frames play 0 to 6, 0 to 6, then 3. The order so
    // tries the wrap from last to first and a move to a frame that is not next.
    order.push_back(n / 2);
    struct View {
        int flip, zoom, opacity, left, top;
    };
    const View views[] = {{0, 1000, 0, 3, 2},  {1, 1000, 0, -5, 4}, {2, 1000, 0, 0, -3},
                          {3, 1000, 30, 1, 1}, {0, 1500, 0, -2, 0}, {1, 500, 0, 4, 4},
                          {3, 733, 0, 0, 0},   {1, 1250, 45, -7, -1}};
    for (const View& v : views) {
        SCOPED_TRACE(name + " flip " + std::to_string(v.flip) + " zoom " + std::to_string(v.zoom));
        const picture::DisplayedPtr shown = picture::make_displayed(pic, v.flip, v.zoom);
        ASSERT_TRUE(shown);
        // The margin exceeds the largest offsets, 4 and 4, so background shows past the picture's
        // right and bottom edges and stray drawing there would be caught.
        const int bw = shown->width + 12, bh = shown->height + 9;
        picture::FrameCanvas canvas(pic);
        std::vector<std::uint32_t> last;
        int last_frame = 0;
        for (std::size_t step = 0; step < order.size(); ++step) {
            const int k = order[step];
            const picture::Rect change = canvas.show(k);
            ASSERT_EQ(canvas.frame(), k);
            EXPECT_EQ(pic->frames[std::size_t(k)].delay_ms, ref.frames[std::size_t(k)].delay_ms);
            std::vector<std::uint32_t> drawn = background(bw, bh), expected = drawn;
            picture::draw_frame({drawn.data(), bw, bh, bw}, {0, 0, bw, bh}, *shown, canvas, v.left, v.top,
                                v.opacity);
            reference_draw(expected, bw, ref, k, v.left, v.top, v.flip, v.zoom, v.opacity);
            ASSERT_EQ(drawn, expected) << "frame " << k << " at step " << step;
            if (step > 0 && k != last_frame) {
                // The result is measured from the object's corner, flipped and zoomed. A new key
                // colour can show or hide pixels that the composed change leaves alone, and the
                // area has to cover those too.
                const picture::Rect area = shown->changed(change, last_frame, k);
                for (int y = 0; y < bh; ++y)
                    for (int x = 0; x < bw; ++x) {
                        const std::size_t i = std::size_t(y) * bw + x;
                        // The check is one-sided: an area larger than needed passes, one too small
                        // fails.
                        if (drawn[i] == last[i]) continue;
                        const int dx = x - v.left, dy = y - v.top;
                        ASSERT_TRUE(dx >= area.x && dx < area.x + area.w && dy >= area.y && dy < area.y + area.h)
                            << "frame " << last_frame << " to " << k << " changed " << x << "," << y
                            << " outside its change";
                    }
            }
            last = std::move(drawn);
            last_frame = k;
        }
    }
}

// Indices that vary over the image, from a seed.
std::vector<std::uint8_t> pattern(int w, int h, int seed, int colours) {
    std::vector<std::uint8_t> v(std::size_t(w) * h);
    // The remainder keeps indices below colours. With 7 colours the i * 7 term drops out and each
    // row has one index: seed 0 gives rows of 0, 3, 6, 2, 5, 1. With 256 the index changes along
    // the row too.
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::uint8_t((i * 7 + std::size_t(seed) * 13 + (i / std::size_t(w)) * 3) % std::size_t(colours));
    return v;
}

TEST(Frames, FixturesAreDrawnAsTheReferenceDrawsThem) {
    const std::vector<std::uint32_t> colours = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x808080};
    std::vector<std::uint32_t> many(256), others(256);
    for (int i = 0; i < 256; ++i) {
        many[std::size_t(i)] = 0x010203u * std::uint32_t(i);
        others[std::size_t(i)] = 0xFF0000u - 0x000103u * std::uint32_t(i);
    }
    GifImage local = image(2, 1, 9, 6, pattern(9, 6, 3, 256), GifControl{2, true, 5, 3});
    local.local_colours = others;
    GifImage interlaced = image(0, 0, 12, 9, pattern(12, 9, 4, 7));
    interlaced.interlaced = true;
    // Rows without index 2 over rows with it, so that an image starts drawing it part-way down.
    Bytes late_two = pattern(10, 7, 5, 2);
    // The image is 10 wide, so 40 is the start of row 4: rows 0 to 3 hold 0 and 1, the later ones
    // 2 to 6 repeated.
    for (std::size_t i = 40; i < late_two.size(); ++i) late_two[i] = std::uint8_t(2 + i % 5);
    const std::pair<std::string, Bytes> cases[] = {
        {"disposals over a partly covered screen",
         fixtures::gif(12, 9, colours,
                       {image(1, 1, 8, 6, pattern(8, 6, 0, 7)),
                        image(3, 2, 5, 5, pattern(5, 5, 1, 7), GifControl{2, true, 2, 4}),
                        image(0, 0, 4, 4, pattern(4, 4, 2, 7), GifControl{3, false, 0, 0}),
                        image(6, 5, 8, 8, pattern(8, 8, 3, 7), GifControl{1, true, 0, 2}),
                        image(2, 2, 2, 2, {1, 1, 1, 1}),
                        image(-3, -2, 6, 6, pattern(6, 6, 5, 7), GifControl{2, true, 6, 1}),
                        image(0, 0, 12, 9, pattern(12, 9, 6, 7), GifControl{0, true, 1, 5})})},
        {"frames that change nothing, and one that takes a change back",
         fixtures::gif(6, 4, colours,
                       {image(0, 0, 6, 4, pattern(6, 4, 0, 7)), image(0, 0, 6, 4, Bytes(24, 0), GifControl{0, true, 0, 0}),
                        image(1, 1, 2, 2, {2, 2, 2, 2}, GifControl{2, false, 0, 0}), image(5, 3, 1, 1, {3}),
                        image(0, 0, 1, 1, {4})})},
        {"the top-left pixel's colour changes from frame to frame",
         fixtures::gif(5, 5, colours,
                       {image(0, 0, 5, 5, pattern(5, 5, 1, 7)), image(0, 0, 1, 1, {1}), image(0, 0, 2, 1, {0, 1}),
                        image(0, 0, 5, 5, pattern(5, 5, 2, 7), GifControl{2, true, 3, 0})})},
        {"more than 256 pixels in all", fixtures::gif(14, 8, many,
                                                      {image(0, 0, 14, 8, pattern(14, 8, 0, 256)), local,
                                                       image(4, 0, 10, 8, pattern(10, 8, 9, 256), GifControl{0, true, 7, 0})})},
        {"interlaced", fixtures::gif(12, 9, colours, {interlaced, image(3, 3, 3, 3, pattern(3, 3, 1, 7))})},
        {"the first image's transparent index drawn later, part-way through an image",
         fixtures::gif(12, 9, colours,
                       {image(1, 1, 8, 6, pattern(8, 6, 0, 7), GifControl{0, true, 2, 0}),
                        image(2, 0, 5, 4, pattern(5, 4, 1, 7), GifControl{3, true, 2, 0}),
                        image(1, 2, 10, 7, late_two, GifControl{3, true, 6, 0}),
                        image(0, 0, 6, 6, pattern(6, 6, 2, 7), GifControl{2, true, 4, 0}),
                        image(3, 3, 4, 4, pattern(4, 4, 3, 7))})},
        {"a whole first image given back at its end",
         fixtures::gif(6, 4, colours,
                       {image(0, 0, 6, 4, pattern(6, 4, 3, 7), GifControl{2, false, 0, 0}), image(1, 1, 2, 2, {1, 1, 1, 1})})},
        {"codes renumbered part-way through an image that changes its last row",
         fixtures::gif(6, 4, colours,
                       {image(0, 0, 6, 4, {6, 6, 6, 6, 6, 6, 1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3},
                              GifControl{0, true, 6, 0}),
                        image(0, 0, 6, 4, {5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5},
                              GifControl{0, false, 0, 0})})},
        {"a partly covered screen of 256 colours, then every index and a local map",
         fixtures::gif(14, 8, many,
                       {image(2, 1, 9, 5, pattern(9, 5, 1, 256)),
                        image(0, 0, 14, 8, pattern(14, 8, 2, 256), GifControl{3, true, 9, 0}),
                        image(0, 0, 14, 8, pattern(14, 8, 3, 256)), local})},
        {"a single image", fixtures::gif(7, 3, colours, {image(1, 0, 5, 3, pattern(5, 3, 2, 7))})},
    };
    for (const auto& [name, bytes] : cases) expect_drawn_like_reference(bytes, name);
}

TEST(Frames, DemoPicturesAreDrawnAsTheReferenceDrawsThem) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DEMO_DATA_DIR)) {
        if (entry.path().extension() != ".gif") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expect_drawn_like_reference(bytes, entry.path().filename().string());
        ++seen;
    }
    // Guards against passing without comparing anything when the directory holds no .gif files;
    // the extension is matched by exact case.
    EXPECT_GT(seen, 0);
}

TEST(DecodeCache, SameBytesShareTheirPictureWhileTheBudgetHoldsThem) {
    const Bytes one = fixtures::gif(4, 4, {0xFF0000, 0x00FF00}, {image(0, 0, 4, 4, Bytes(16, 1))});
    const Bytes two = fixtures::gif(4, 4, {0xFF0000, 0x00FF00}, {image(0, 0, 4, 4, Bytes(16, 0))});
    picture::DecodeCache roomy(1 << 20);
    const auto first = roomy.decode(one.data(), one.size());
    ASSERT_TRUE(first);
    const auto other = roomy.decode(two.data(), two.size());
    ASSERT_TRUE(other);
    EXPECT_NE(first, other);
    // Pointers are compared, not pixels: a hit has to return the very same picture, even after
    // another was decoded in between.
    EXPECT_EQ(roomy.decode(one.data(), one.size()), first);
    EXPECT_EQ(roomy.decode(two.data(), two.size()), other);
    // Bytes that differ in one place are another picture.
    Bytes changed = one;
    // The length stays the same, so only the content tells the two apart. The check holds whether
    // the altered file gives another picture or none.
    changed[changed.size() - 4] ^= 1;
    EXPECT_NE(roomy.decode(changed.data(), changed.size()), first);

    // A budget for one picture keeps only the newest.
    picture::DecodeCache tight(1);
    const auto kept = tight.decode(one.data(), one.size());
    EXPECT_EQ(tight.decode(one.data(), one.size()), kept);
    tight.decode(two.data(), two.size());
    const auto again = tight.decode(one.data(), one.size());
    ASSERT_TRUE(again);
    // kept is still alive, so the new picture can't reuse its address and unequal pointers prove a
    // second decoding.
    EXPECT_NE(again, kept);
    EXPECT_EQ(picture::frame_pixels(*again, 0), picture::frame_pixels(*kept, 0));
    EXPECT_LE(tight.bytes_held(), one.size() + again->bytes_held());
}

}  // namespace
