// Runs the demo generator and checks what it writes: reproducible bytes, animated
// GIFs that obey the program's picture rules, and a complete GBK settings file.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The last test checks the settings' coordinates against these: a picture must fit the box from
// its x and y, and the balloon's point must lie inside the window.
constexpr int kBoxWidth = 700, kBoxHeight = 500;
constexpr int kWindowWidth = 860, kWindowHeight = 501;
constexpr uint32_t kUncovered = 0xFF000000u;  // canvas pixel no image has drawn
constexpr uint32_t kWhite = 0x00FFFFFFu;

// Gives the generator's exit code, or -1 when a signal ended it. The child leaves through _exit if
// execl returns, so it doesn't run the exit handlers or flush the stream buffers it copied from
// the test process. Code 127 therefore means that the generator could not be started.
int run_generator(const fs::path& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(DEMO_GENERATOR, DEMO_GENERATOR, dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened reads as an empty string, so a caller that needs content has to
// check for it.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string picture_name(int n) { return "play(" + std::to_string(n) + ").gif"; }

// Closing also frees the colour maps and saved images, so pointers taken from a GifFileType are
// valid only while its Gif lives.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using Gif = std::unique_ptr<GifFileType, GifCloser>;

// Opening reads just the header; DGifSlurp then loads all images into SavedImages. A failure in
// either step gives null, and a half-read file is closed on the way out by its Gif.
Gif slurp(const fs::path& path) {
    int error = 0;
    Gif gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK) return nullptr;
    return gif;
}

// An image without a graphic control extension comes out with unspecified disposal, no transparent
// index and a delay of 0. The cast is there because giflib takes a non-const pointer, though it
// only reads the file's data here.
GraphicsControlBlock control_of(const GifFileType* gif, int image) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), image, &gcb);
    return gcb;
}

// The top byte stays 0, so a drawn black pixel (0x00000000) can't be mistaken for kUncovered
// (0xFF000000). The index must lie within the map.
uint32_t rgb_of(const ColorMapObject* map, int index) {
    const GifColorType& c = map->Colors[index];
    return (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
}

// Every frame as a full canvas. With `restore_previous`, disposal 2 puts back what lay
// under the image (as the program decodes); otherwise it clears to the uncovered
// canvas, as most decoders do. Transparent pixels are those of the transparent
// entry's colour.
std::vector<std::vector<uint32_t>> compose(const GifFileType* gif, bool restore_previous) {
    const int w = gif->SWidth, h = gif->SHeight;
    // The canvas has the size of the logical screen. Images are drawn at their own offsets without
    // a bounds check, so each rectangle must lie inside it.
    std::vector<uint32_t> canvas(static_cast<size_t>(w) * h, kUncovered), saved;
    std::vector<std::vector<uint32_t>> frames;
    const SavedImage* previous = nullptr;
    int previous_disposal = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& img = gif->SavedImages[i];
        const GifImageDesc& d = img.ImageDesc;
        // An image's disposal takes effect just before the next image is drawn, so the frame
        // stored for it still shows it.
        if (previous && previous_disposal == DISPOSE_BACKGROUND) {
            const GifImageDesc& p = previous->ImageDesc;
            for (int y = 0; y < p.Height; ++y)
                for (int x = 0; x < p.Width; ++x) {
                    size_t at = static_cast<size_t>(p.Top + y) * w + p.Left + x;
                    // The two modes differ only where something was already drawn. If image 0
                    // stays, and image 1 with disposal 2 covers a red pixel of it, image 2 starts
                    // from red in one mode and from kUncovered in the other.
                    canvas[at] = restore_previous ? saved[at] : kUncovered;
                }
        }
        GraphicsControlBlock gcb = control_of(gif, i);
        // The copy must be made after the previous image's disposal and before this image is
        // drawn; otherwise the restore would bring back the wrong pixels.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) saved = canvas;
        // An image's own colour map takes precedence over the file's shared one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        bool keyed = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
        uint32_t key = keyed ? rgb_of(map, gcb.TransparentColor) : 0;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                uint32_t c = rgb_of(map, img.RasterBits[static_cast<size_t>(y) * d.Width + x]);
                // The test is on colour, not index: if the transparent entry 0 is white and entry
                // 5 is white too, pixels of both are skipped and keep what the canvas held.
                if (keyed && c == key) continue;
                canvas[static_cast<size_t>(d.Top + y) * w + d.Left + x] = c;
            }
        frames.push_back(canvas);
        previous = &img;
        previous_disposal = gcb.DisposalMode;
    }
    return frames;
}

// Undrawn and white pixels count alike as background, so a picture may leave its surroundings
// transparent or paint them white.
bool see_through(uint32_t c) { return c == kUncovered || c == kWhite; }

// A two-byte GBK character becomes at most three UTF-8 bytes, so twice the input size is room
// enough. With invalid or cut-off input `ok` is false and the result holds what was converted
// before that point.
std::string gbk_to_utf8(const std::string& gbk, bool& ok) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string in = gbk, out(gbk.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t src_left = in.size(), dst_left = out.size();
    ok = cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1);
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    // dst_left is the unused rest of the buffer; dropping it leaves exactly the bytes written.
    out.resize(out.size() - dst_left);
    return out;
}

using Ini = std::map<std::string, std::map<std::string, std::string>>;

// A strict reader for the generator's own output: lines end in CRLF, blanks are kept, a repeated
// key keeps its last value, and keys ahead of any section go under the empty name.
Ini parse_ini(const std::string& text) {
    Ini ini;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // After a last line without CRLF this lies past the end of the text, which ends the loop.
        pos = end + 2;
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Indexing alone creates the entry, so a section without keys still counts as present.
            ini[section];
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            // The split is at the first "=", so `1=<a href=x>` gives key `1` and value `<a
            // href=x>`, with the second "=" kept.
            ini[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return ini;
}

// The generator runs once for the whole suite. The tests share its output directory, the parsed
// settings and the picture count, and treat all three as read-only.
class DemoData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path temp = make_temp_dir();
        ASSERT_FALSE(temp.empty());
        // The directory doesn't exist yet, so the generator has to create it. The path is stored
        // before the run so that the teardown removes the temporary directory even when the run
        // fails.
        data_ = temp / "data";
        ASSERT_EQ(run_generator(data_), 0);
        bool decoded = false;
        ini_ = parse_ini(gbk_to_utf8(read_bytes(data_ / "配置.ini"), decoded));
        // Counting stops at the first gap: with pictures 1, 2 and 4 the count is 2. The file count
        // in TwoRunsWriteTheSameBytes then fails, as it finds four files where three are expected.
        for (int n = 1; fs::exists(data_ / picture_name(n)); ++n) picture_count_ = n;
    }
    static void TearDownTestSuite() {
        // data_ is empty if no temporary directory could be made. Otherwise its parent is that
        // directory, and removing it takes the data along.
        if (!data_.empty()) fs::remove_all(data_.parent_path());
    }

    // mkdtemp replaces the X's in the string itself, so `pattern` holds the real name afterwards.
    // An empty path reports failure.
    static fs::path make_temp_dir() {
        std::string pattern = (fs::temp_directory_path() / "demo_data_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return {};
        return pattern;
    }

    // A missing section or key gives -1, which fails the callers' lower bounds and equality
    // checks. Text that doesn't start with a number gives 0.
    static int number(const std::string& section, const std::string& key) {
        auto s = ini_.find(section);
        if (s == ini_.end()) return -1;
        auto k = s->second.find(key);
        return k == s->second.end() ? -1 : std::atoi(k->second.c_str());
    }

    static fs::path data_;
    static Ini ini_;
    static int picture_count_;
};

fs::path DemoData::data_;
Ini DemoData::ini_;
int DemoData::picture_count_ = 0;

TEST_F(DemoData, TwoRunsWriteTheSameBytes) {
    const fs::path temp = make_temp_dir();
    ASSERT_FALSE(temp.empty());
    const fs::path second = temp / "data";
    ASSERT_EQ(run_generator(second), 0);
    std::set<std::string> names_first, names_second;
    for (const auto& e : fs::directory_iterator(data_)) names_first.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(second)) names_second.insert(e.path().filename().string());
    // The name sets must match before the loop below, which takes its names from the first run
    // only.
    ASSERT_EQ(names_first, names_second);
    // The one file besides the pictures is the settings file; a stray extra file fails here.
    EXPECT_EQ(names_first.size(), static_cast<size_t>(picture_count_) + 1);
    EXPECT_TRUE(names_first.count("配置.ini"));
    for (const std::string& name : names_first)
        EXPECT_EQ(read_bytes(data_ / name), read_bytes(second / name)) << name;
    fs::remove_all(temp);
}

TEST_F(DemoData, WithoutAnOutputDirectoryTheGeneratorRefusesToRun) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(DEMO_GENERATOR, DEMO_GENERATOR, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Being killed by a signal is not a refusal, so a normal exit is required first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    // Without this check, a generator that could not be started would pass as one that refused.
    EXPECT_NE(WEXITSTATUS(status), 127);
}

TEST_F(DemoData, EveryPictureIsAnAnimationWithTransparencyAndShortDelays) {
    ASSERT_GE(picture_count_, 20);
    std::set<int> disposals;
    for (int n = 1; n <= picture_count_; ++n) {
        SCOPED_TRACE(picture_name(n));
        Gif gif = slurp(data_ / picture_name(n));
        ASSERT_TRUE(gif);
        EXPECT_GE(gif->ImageCount, 2);
        EXPECT_GE(gif->SWidth, 200);
        EXPECT_LE(gif->SWidth, 260);
        EXPECT_EQ(gif->SWidth, gif->SHeight);
        ASSERT_NE(gif->SColorMap, nullptr);
        bool transparent_used = false;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& img = gif->SavedImages[i];
            const GifImageDesc& d = img.ImageDesc;
            // These four bounds are what compose() relies on when it writes to its canvas.
            EXPECT_GE(d.Left, 0);
            EXPECT_GE(d.Top, 0);
            EXPECT_LE(d.Left + d.Width, gif->SWidth);
            EXPECT_LE(d.Top + d.Height, gif->SHeight);
            GraphicsControlBlock gcb = control_of(gif.get(), i);
            // GIF delays are in hundredths of a second, so the times in milliseconds allow stored
            // values from 8 to 40.
            EXPECT_GE(gcb.DelayTime * 10, 80) << "image " << i;
            EXPECT_LE(gcb.DelayTime * 10, 400) << "image " << i;
            disposals.insert(gcb.DisposalMode);
            ASSERT_NE(gcb.TransparentColor, NO_TRANSPARENT_COLOR) << "image " << i;
            const GifByteType* bits = img.RasterBits;
            // find returns the end pointer when no pixel has the transparent index. One image
            // using it is enough for the picture.
            transparent_used |= std::find(bits, bits + static_cast<size_t>(d.Width) * d.Height,
                                          gcb.TransparentColor) != bits + static_cast<size_t>(d.Width) * d.Height;
        }
        EXPECT_TRUE(transparent_used);
    }
    // The set is gathered over all pictures: both modes must occur somewhere, and no other mode
    // may occur.
    EXPECT_EQ(disposals, (std::set<int>{DISPOSE_DO_NOT, DISPOSE_BACKGROUND}));
}

TEST_F(DemoData, FramesKeepTheTopLeftWhiteAndLookAlikeInEveryDecoder) {
    for (int n = 1; n <= picture_count_; ++n) {
        SCOPED_TRACE(picture_name(n));
        Gif gif = slurp(data_ / picture_name(n));
        ASSERT_TRUE(gif);
        auto restored = compose(gif.get(), true);
        auto cleared = compose(gif.get(), false);
        ASSERT_EQ(restored.size(), cleared.size());
        for (size_t f = 0; f < restored.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_TRUE(see_through(restored[f][0]));
            // Equal frames mean that disposal 2 is used only where restoring and clearing lead to
            // the same picture.
            EXPECT_TRUE(restored[f] == cleared[f]);
            EXPECT_TRUE(std::any_of(restored[f].begin(), restored[f].end(),
                                    [](uint32_t c) { return !see_through(c); }));
        }
    }
}

TEST_F(DemoData, SettingsAreGbkWithCrlfLineEnds) {
    std::string bytes = read_bytes(data_ / "配置.ini");
    ASSERT_FALSE(bytes.empty());
    // Both directions are needed: the first check finds an LF without its CR, the second a CR
    // without its LF.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }
        if (bytes[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    bool ok = false;
    gbk_to_utf8(bytes, ok);
    // Valid GBK alone proves little, because UTF-8 bytes can also happen to form GBK pairs; hence
    // the byte searches below.
    EXPECT_TRUE(ok);
    // GBK, not UTF-8: 总 is D7 DC in GBK.
    EXPECT_NE(bytes.find("\xD7\xDC"), std::string::npos);
    EXPECT_EQ(bytes.find("\xE6\x80\xBB"), std::string::npos);
}

TEST_F(DemoData, SettingsHoldEveryKey) {
    const std::string general = "总配置";
    EXPECT_EQ(number(general, "图片数量"), picture_count_);
    EXPECT_GE(number(general, "对话数量"), 8);
    EXPECT_EQ(number(general, "默认图片"), 1);
    EXPECT_EQ(number(general, "图片大小"), 1000);
    // A missing minimum reads as -1 and fails the first bound; a missing maximum fails the
    // comparison with the minimum.
    int lo = number(general, "随机事件最小值"), hi = number(general, "随机事件最大值");
    EXPECT_GE(lo, 1000);
    EXPECT_LT(lo, hi);
    EXPECT_LE(hi, 20000);
    // Each picture has a section named by its number, holding its position.
    for (int n = 1; n <= picture_count_; ++n) {
        EXPECT_GE(number(std::to_string(n), "x"), 0) << n;
        EXPECT_GE(number(std::to_string(n), "y"), 0) << n;
    }
}

TEST_F(DemoData, DialogueLinesAreBalloonMarkup) {
    const std::string script = "对话脚本";
    int lines = number("总配置", "对话数量");
    ASSERT_TRUE(ini_.count(script));
    const auto& keys = ini_.at(script);
    int bold = 0, links = 0, breaks = 0;
    for (int n = 1; n <= lines; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        ASSERT_TRUE(keys.count(std::to_string(n)));
        const std::string& line = keys.at(std::to_string(n));
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find("event"), std::string::npos);
        // The cast matters where char is signed: a byte such as 0xE4 would be negative there and
        // fail the comparison.
        EXPECT_TRUE(std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
        bold += line.find("<b>") != std::string::npos && line.find("</b>") != std::string::npos;
        links += line.find("<a href=https://example.org/") != std::string::npos && line.find("</a>") != std::string::npos;
        breaks += line.find("<br>") != std::string::npos;
    }
    EXPECT_GE(bold, 1);
    EXPECT_GE(links, 1);
    EXPECT_GE(breaks, 2);
    // The declared count must be exact: with 8 lines declared, a key "9" may not exist.
    EXPECT_FALSE(keys.count(std::to_string(lines + 1)));
}

TEST_F(DemoData, PicturesShareOneSpotInTheBoxAndTheBalloonPointsAtTheHead) {
    Gif idle = slurp(data_ / picture_name(1));
    ASSERT_TRUE(idle);
    const int left = number("1", "x"), top = number("1", "y");
    for (int n = 1; n <= picture_count_; ++n) {
        Gif gif = slurp(data_ / picture_name(n));
        ASSERT_TRUE(gif);
        EXPECT_EQ(number(std::to_string(n), "x"), left) << n;
        EXPECT_EQ(number(std::to_string(n), "y"), top) << n;
        EXPECT_EQ(gif->SWidth, idle->SWidth) << n;
        EXPECT_LE(left + gif->SWidth, kBoxWidth) << n;
        EXPECT_LE(top + gif->SHeight, kBoxHeight) << n;
    }
    // The character stands in the middle-lower part of the box.
    EXPECT_NEAR(left + idle->SWidth / 2, kBoxWidth / 2, 40);
    // The vertical centre must lie below row 250 of the box.
    EXPECT_GT(top + idle->SHeight / 2, kBoxHeight / 2);

    // The highest drawn row of the idle picture, and the columns drawn there.
    auto frames = compose(idle.get(), true);
    // Starting at the picture's height lets any drawn row count as higher. Once row 30 is found,
    // later frames are searched only in rows 0 to 29.
    int head = idle->SHeight, head_x0 = 0, head_x1 = 0;
    for (const auto& frame : frames)
        for (int y = 0; y < idle->SHeight && y < head; ++y)
            for (int x = 0; x < idle->SWidth; ++x)
                if (!see_through(frame[static_cast<size_t>(y) * idle->SWidth + x])) {
                    // This holds only at the first drawn pixel of a new highest row, which makes
                    // head_x0 its leftmost column.
                    if (y < head) {
                        head = y;
                        head_x0 = x;
                    }
                    head_x1 = std::max(head_x1, x);
                }
    // Adding the picture's position turns its rows and columns into box coordinates. With top 200
    // and head 30, y must lie from 210 to 230: at the head or up to 20 pixels above it.
    const int bx = number("对话脚本", "x"), by = number("对话脚本", "y");
    EXPECT_GE(bx, left + head_x0 - 10);
    EXPECT_LE(bx, left + head_x1 + 10);
    EXPECT_LE(by, top + head);
    EXPECT_GE(by, top + head - 20);
    EXPECT_LT(bx, kWindowWidth);
    EXPECT_LT(by, kWindowHeight);
}

}  // namespace
