/*
 * Checks that HTML from the markup reader is laid out, hit-tested and drawn properly through Qt.
 * Each test lays out a short text and then asks for its size or anchors, or draws it on white and
 * measures the pixels that changed. Comparisons are relative or loose, as exact sizes depend on
 * the fonts at hand. The QGuiApplication made in main has to exist before the first layout and
 * outlive the last.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "gbk_text.h"
#include "markup/markup.h"
#include "platform_qt/qt_desktop.h"

namespace {

// Two lines with one link each, which lets the tests tell the links apart by halving the height.
const std::string kMenu = "<a href=http://bbs.lumiq.example/>Lumiq论坛</a><br><a event=退出>退 出</a>";

// A hovered index of -1 underlines no link, and a max_width of 0 lays the text out without
// wrapping.
std::unique_ptr<platform::MarkupLayout> lay_out(const std::string& utf8_markup, int hovered = -1, int max_width = 260) {
    const markup::Document doc = markup::read_balloon_markup(gbk(utf8_markup), hovered);
    return platform::qt::layout_markup(doc.html, std::string(markup::kLayoutStyleSheet), max_width);
}

std::vector<platform::Argb> render(const platform::MarkupLayout& layout) {
    // Starts opaque white, so any other value counts as ink. Rows are packed without padding,
    // which is why the width is also passed as the stride.
    std::vector<platform::Argb> pixels(static_cast<std::size_t>(layout.width()) * layout.height(), 0xFFFFFFFFu);
    layout.draw(pixels.data(), layout.width(), layout.width(), layout.height(), 0, 0);
    return pixels;
}

// The bounding box of the pixels that are not white, within rows [top, bottom).
struct Ink {
    // Without ink, left stays huge and right stays -1, so right - left is far below zero and fails
    // any minimum width. The field rows counts rows that have ink, not the height of the box.
    int left = 1 << 30, right = -1, rows = 0;
};
Ink ink(const std::vector<platform::Argb>& pixels, int w, int top, int bottom) {
    Ink r;
    for (int y = top; y < bottom; ++y) {
        bool any = false;
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<std::size_t>(y) * w + x] != 0xFFFFFFFFu) {
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x);
                any = true;
            }
        r.rows += any;
    }
    return r;
}

// The longest horizontal run of ink within rows [top, bottom): an underline spans its whole word.
int longest_run(const std::vector<platform::Argb>& pixels, int w, int top, int bottom) {
    int longest = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0, run = 0; x < w; ++x) {
            // A white pixel resets the run, and each row starts again at 0, so runs never join
            // across rows.
            run = pixels[static_cast<std::size_t>(y) * w + x] != 0xFFFFFFFFu ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

TEST(QtMarkupLayout, MenuLinksAreFoundAtTheirText) {
    const auto layout = lay_out(kMenu);
    ASSERT_GT(layout->width(), 0);
    ASSERT_GT(layout->height(), 0);
    EXPECT_LE(layout->width(), 260);
    // With a height of 40, say, line is 20 and the probes fall at y 10 and 30, the middle of each
    // line.
    const int line = layout->height() / 2;
    EXPECT_EQ(layout->anchor_at(3, line / 2), "lnk:0");
    EXPECT_EQ(layout->anchor_at(3, line + line / 2), "lnk:1");
    EXPECT_EQ(markup::link_index_of_anchor(layout->anchor_at(3, line + line / 2)), 1);
    EXPECT_EQ(layout->anchor_at(layout->width() + 20, line / 2), "");
}

TEST(QtMarkupLayout, ChineseTextHasInk) {
    const auto chinese = lay_out("你好，世界");
    EXPECT_GT(chinese->width(), 20);
    const Ink drawn = ink(render(*chinese), chinese->width(), 0, chinese->height());
    EXPECT_GT(drawn.rows, 3);
    EXPECT_GT(drawn.right - drawn.left, 20);
}

TEST(QtMarkupLayout, WrapsAtTheMaximumWidth) {
    std::string longer;
    for (int i = 0; i < 40; ++i) longer += "word ";
    const auto wrapped = lay_out(longer, -1, 120);
    const auto unbounded = lay_out(longer, -1, 0);
    EXPECT_LE(wrapped->width(), 120);
    EXPECT_GT(unbounded->width(), 120);
    EXPECT_GT(wrapped->height(), unbounded->height());
}

TEST(QtMarkupLayout, HoveredLinkIsUnderlinedAndOthersAreNot) {
    const auto plain = lay_out(kMenu);
    const auto first = lay_out(kMenu, 0);
    // The buffers are compared at equal offsets below, which only makes sense if the underline
    // leaves the size unchanged.
    ASSERT_EQ(plain->width(), first->width());
    ASSERT_EQ(plain->height(), first->height());
    const std::vector<platform::Argb> a = render(*plain);
    const std::vector<platform::Argb> b = render(*first);
    const int w = plain->width();
    const int half = plain->height() / 2;
    // Only the first line changes: a line runs under its whole caption.
    EXPECT_EQ(std::vector<platform::Argb>(a.begin() + half * w, a.end()), std::vector<platform::Argb>(b.begin() + half * w, b.end()));
    // Measured on the plain picture, so the underline cannot influence the width it is judged
    // against. For a caption spanning 60 pixels, the longest run must stay under 30 when plain and
    // reach at least 54 when hovered.
    const Ink caption = ink(a, w, 0, half);
    EXPECT_LT(longest_run(a, w, 0, half), (caption.right - caption.left) / 2);
    EXPECT_GE(longest_run(b, w, 0, half), (caption.right - caption.left) * 9 / 10);
    // Links are blue.
    bool blue = false;
    // One pixel with little red and strong blue is enough. White fails the test on its red, so the
    // background cannot satisfy it.
    for (platform::Argb v : a) blue = blue || (((v >> 16) & 0xFF) < 0x60 && (v & 0xFF) > 0xC0);
    EXPECT_TRUE(blue);
}

TEST(QtMarkupLayout, RelativeSizesTakeEffect) {
    const auto normal = lay_out("x");
    // Three nested steps multiply to 10 x 1.25 x 1.25 x 1.25, about 19.5pt, which leaves a clear
    // difference in height.
    const auto big = lay_out("<big><big><big>x</big></big></big>");
    const auto small = lay_out("<small>x</small>");
    EXPECT_GT(big->height(), normal->height());
    EXPECT_LT(small->height(), normal->height());
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform while the application object is constructed, so this must come first.
    // The last argument replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Created after InitGoogleTest, which has by then removed its own flags from argv.
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
