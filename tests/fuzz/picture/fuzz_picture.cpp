// Any bytes as a picture file, taken the way the program takes data/play(1).gif: decoded and drawn
// through the picture API in every view an object can have, then shown by the program itself on the
// virtual desktop (the template's write, the object as drawn, mirrored, zoomed), every frame played
// through the box and the form's shape checked against its pixels.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_program.h"
#include "pixel_checks.h"
#include "picture/picture.h"
#include "runtime/units.h"

namespace {

using platform::virt::VirtualDesktop;

using fuzzing::check;

// ---- The picture API alone ----

constexpr std::uint32_t kOutside = 0x12345678;    // never written: outside the clip
constexpr std::uint32_t kBackground = 0xFF808080;  // opaque, as the form's buffer is

// A buffer a little larger than w x h: the clip holds an opaque background, the rest a mark that
// drawing must leave alone.
struct Canvas {
    int width, height;
    picture::ClipRect clip;
    std::vector<std::uint32_t> pixels;

    Canvas(int w, int h, picture::ClipRect c) : width(w + 3), height(h + 2), clip(c) {
        pixels.assign(std::size_t(width) * height, kOutside);
        for (int y = clip.y; y < clip.y + clip.h; ++y)
            std::fill_n(pixels.data() + std::ptrdiff_t(y) * width + clip.x, clip.w, kBackground);
    }
    picture::Target target() { return {pixels.data(), width, height, width}; }
    // Drawing never leaves the clip and leaves the buffer opaque.
    void check_untouched_outside() const {
        check(only_clip_written(pixels.data(), width, height, {clip.x, clip.y, clip.w, clip.h}, kOutside));
    }
};

void draw_every_view(const picture::PicturePtr& pic) {
    struct View {
        int flip, zoom, opacity;
    };
    static constexpr View kViews[] = {{0, 1000, 0}, {1, 1000, 0}, {1, 500, 30}, {3, 1500, 0}, {2, 1, 100}, {0, 0, 60}};
    Canvas target(64, 48, {1, 1, 58, 44});
    for (const View& v : kViews) {
        const picture::DisplayedPtr shown = picture::make_displayed(pic, v.flip, v.zoom);
        if (!shown) continue;
        check(shown->width > 0 && shown->height > 0 && !shown->frames.empty());
        picture::FrameCanvas frames(pic);
        for (int k = 0; k < int(shown->frames.size()); ++k) {
            frames.show(k);
            picture::draw_frame(target.target(), target.clip, *shown, frames, -3, -2, v.opacity);
        }
    }
    target.check_untouched_outside();
}

// Unscaled, the mirrored picture draws as the mirror image of the picture, frame by frame.
void check_mirror(const picture::PicturePtr& pic) {
    const picture::DisplayedPtr plain = picture::make_displayed(pic, 0, 1000);
    const picture::DisplayedPtr mirrored = picture::make_displayed(pic, 1, 1000);
    check(plain && mirrored);
    check(mirrored->width == plain->width && mirrored->height == plain->height);
    check(mirrored->frames.size() == plain->frames.size());
    const int w = std::min(plain->width, 96), h = std::min(plain->height, 64);
    picture::FrameCanvas frames(pic);
    for (int i = 0; i < int(plain->frames.size()) && i < 16; ++i) {
        frames.show(i);
        Canvas a(w, h, {0, 0, w, h}), b(w, h, {0, 0, w, h});
        picture::draw_frame(a.target(), a.clip, *plain, frames, 0, 0, 0);
        picture::draw_frame(b.target(), b.clip, *mirrored, frames, w - plain->width, 0, 0);
        check(mirror_images(a.pixels.data(), b.pixels.data(), a.width, w, h));
    }
}

// ---- The program ----

// A run directory with the settings and the picture, removed again when the input is done.
class RunDirectory {
public:
    explicit RunDirectory(const std::uint8_t* data, std::size_t size) {
        char name[] = "/tmp/fuzz-picture-XXXXXX";
        check(mkdtemp(name) != nullptr);
        root_ = name;
        check(mkdir((root_ + "/data").c_str(), 0700) == 0);
        const std::string settings = rt::gbk_from_utf8("[总配置]\r\n默认图片=1\r\n图片大小=1000\r\n[1]\r\nx=40\r\ny=30\r\n");
        write(settings_file(), reinterpret_cast<const std::uint8_t*>(settings.data()), settings.size());
        write(picture_file(), data, size);
    }
    ~RunDirectory() {
        unlink(settings_file().c_str());
        unlink(picture_file().c_str());
        rmdir((root_ + "/data").c_str());
        rmdir(root_.c_str());
    }
    const std::string& root() const { return root_; }

private:
    static void write(const std::string& path, const std::uint8_t* data, std::size_t size) {
        FILE* f = std::fopen(path.c_str(), "wb");
        check(f != nullptr);
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string settings_file() const { return root_ + "/data/配置.ini"; }
    std::string picture_file() const { return root_ + "/data/play(1).gif"; }
    std::string root_;
};

// Every pixel of the form is clickable exactly when it is not the key colour, white.
void check_shape(const VirtualDesktop& d) {
    const VirtualDesktop::Window* w = d.window(rt::main_form().window());
    check(w != nullptr && w->shaped);
    check(shape_matches_pixels(w->shape, w->pixels.data(), w->rect.w, w->rect.h, 0xFFFFFF));
}

// Plays the object on the box through its frames, checking the shape after the first change and at
// the end; a picture of many frames or long delays is followed for its first few hundred ticks.
void play_through(VirtualDesktop& d) {
    const rt::AnimationBox& box = companion::box();
    int checks = 0;
    for (int step = 0; step < 300; ++step) {
        if (box.objects().empty() || !box.objects().front()->animating) break;
        const int frame = box.objects().front()->frame;
        d.advance(5);
        if (checks < 1 && !box.objects().empty() && box.objects().front()->frame != frame) {
            check_shape(d);
            ++checks;
        }
    }
    check_shape(d);
}

void show_in_program(const std::uint8_t* data, std::size_t size) {
    const RunDirectory dir(data, size);
    VirtualDesktop desktop;
    desktop.script = [](VirtualDesktop& d) {
        using companion::state;
        d.settle();
        play_through(d);  // as drawn, unscaled
        state.facing = 2;
        companion::show_picture();  // the mirrored replay, unscaled
        d.settle();
        play_through(d);
        companion::template_object().set_zoom(1500);
        companion::show_picture();  // mirrored and zoomed
        d.settle();
        play_through(d);
        state.facing = 1;
        companion::show_picture();  // zoomed
        d.settle();
        play_through(d);
    };
    static const rt::ProgramRecords records = fuzzing::small_program(true);
    fuzzing::run(desktop, records, dir.root());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const picture::PicturePtr pic = picture::decode(data, size);
    if (pic) {
        check(pic->width > 0 && pic->height > 0 && !pic->frames.empty());
        check(pic->frames.front().change == picture::Rect{0, 0, pic->width, pic->height});
        // Each frame holds exactly its change, inside the picture, in codes of its colour table.
        for (const picture::Frame& f : pic->frames) {
            const picture::Rect& c = f.change;
            check(c.empty() || (c.x >= 0 && c.y >= 0 && c.x + c.w <= pic->width && c.y + c.h <= pic->height));
            const std::size_t area = c.empty() ? 0 : std::size_t(c.w) * std::size_t(c.h);
            check((pic->colours.empty() ? f.pixels.size() : f.codes.size()) == area);
            for (std::uint8_t code : f.codes) check(code < pic->colours.size());
        }
        draw_every_view(pic);
        check_mirror(pic);
    }
    show_in_program(data, size);
    return 0;
}
