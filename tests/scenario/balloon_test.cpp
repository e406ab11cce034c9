// Dialogue lines, the balloon's hiding and links, the menu and the exit link.
#include <gtest/gtest.h>

#include <set>

#include "harness.h"

namespace {

using namespace scenario;
using companion::state;
using fixtures::gbk;

constexpr int kLeft = 530, kTop = 289;  // the form's start position on 1920 x 1080
// Works out to (550, 309): the form's corner, the x=10 and y=10 of section [1], then ten pixels
// into the picture.
constexpr int kCharX = kLeft + 10 + 10, kCharY = kTop + 10 + 10;  // a coloured pixel of the character

// GoogleTest builds a new fixture for each test, so settings, picture and desktop start afresh;
// tests that run the companion several times make a further desktop for each run.
struct Balloon : ::testing::Test {
    Balloon() {
        dir.write_settings(
            "[总配置]\n图片数量=1\n对话数量=3\n默认图片=1\n图片大小=1000\n"
            "[对话脚本]\n1=一\n2=二\n3=三\nx=40\ny=-10\n[1]\nx=10\ny=10\n");
        dir.write_picture(1, fixtures::simple_gif(1, 10, 40));
    }
    // Converted to UTF-8 to compare with the literals here; empty when the balloon has no text.
    static std::string shown_text() {
        const rt::Text* t = companion::balloon().text();
        return t ? rt::utf8_from_gbk(*t) : std::string();
    }
    static std::pair<int, int> link_point(int line, int cell) {
        auto origin = *companion::balloon().text_origin();
        return {origin.first + cell * 8 + 4, origin.second + line * 16 + 8};
    }
    fixtures::RunDirectory dir;
    VirtualDesktop desktop;
};

TEST_F(Balloon, AClickOnTheCharacterSaysALineAtTheFormCornerPlusOffsets) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        // Longer than the 3000 a line stays up, so the line said at the start is gone and cannot
        // be taken for the one the click brings.
        d.advance(5000);
        EXPECT_FALSE(companion::balloon().showing());  // the first line has hidden itself
        d.click(platform::Button::Left, kCharX, kCharY);
        ASSERT_TRUE(companion::balloon().showing());
        // The offsets are the x=40 and y=-10 of the dialogue section, so the tip is at (570, 279).
        EXPECT_EQ(companion::balloon().tip(), std::make_pair(kLeft + 40, kTop - 10));
        EXPECT_TRUE(shown_text() == "一" || shown_text() == "二" || shown_text() == "三");
        // A click on a white part goes through to the desktop: no line.
        d.advance(5000);
        d.click(platform::Button::Left, kLeft + 300, kTop + 300);
        EXPECT_FALSE(companion::balloon().showing());
    });
}

TEST_F(Balloon, ADragMovesTheFormAndTheNextLineFollows) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(5000);
        int line_before = state.current_line_number;
        d.press(platform::Button::Left, kCharX, kCharY);
        // Ten steps of (10, 5) leave the pointer, and the form with it, moved by (100, 50).
        for (int i = 1; i <= 10; ++i) d.move_pointer(kCharX + 10 * i, kCharY + 5 * i);
        // A line said while the button is still held shows at the form's place of the moment.
        companion::say_random_line();
        EXPECT_EQ(companion::balloon().tip(), std::make_pair(kLeft + 100 + 40, kTop + 50 - 10));
        // Lets the line said during the drag run out, so that a balloon showing after the release
        // could come from nothing but the release.
        d.advance(3000);
        // Taken after the line said in mid-drag, which has set a number of its own.
        line_before = state.current_line_number;
        d.release(platform::Button::Left, kCharX + 100, kCharY + 50);
        EXPECT_EQ(rt::main_form().left(), kLeft + 100);
        EXPECT_EQ(rt::main_form().top(), kTop + 50);
        EXPECT_FALSE(companion::balloon().showing());  // the drag's own release says nothing
        EXPECT_EQ(state.current_line_number, line_before);
        d.click(platform::Button::Left, kCharX + 100, kCharY + 50);
        EXPECT_EQ(companion::balloon().tip(), std::make_pair(kLeft + 100 + 40, kTop + 50 - 10));
        // The menu opens at the same tip as a line does.
        d.click(platform::Button::Right, kCharX + 100, kCharY + 50);
        EXPECT_EQ(companion::balloon().tip(), std::make_pair(kLeft + 100 + 40, kTop + 50 - 10));
    });
}

TEST_F(Balloon, EachLineGetsItsFullTime) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        companion::say_random_line();
        // The second line starts 2000 into the first one's 3000. Were the first one's timer still
        // running, the balloon would go 1000 later, well before the 2999 checked below.
        d.advance(2000);
        companion::say_random_line();
        d.advance(2999);
        EXPECT_TRUE(companion::balloon().showing());
        d.advance(1);
        EXPECT_FALSE(companion::balloon().showing());
        // The menu does not hide by itself, and a line said over it hides after its own time.
        d.click(platform::Button::Right, kCharX, kCharY);
        d.advance(60000);
        EXPECT_TRUE(companion::balloon().showing());
        companion::say_random_line();
        d.advance(3000);
        EXPECT_FALSE(companion::balloon().showing());
    });
}

TEST_F(Balloon, ALineReplacingAnotherDoesNotSeeItBeneath) {
    desktop.stale_grabs = true;
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.advance(5000);
        companion::say_random_line();
        auto origin = *companion::balloon().text_origin();
        // A point of the body's fill beside the text, over the plain desktop.
        int x = origin.first - 4, y = origin.second - 4;
        std::uint32_t over_desktop = d.screen_pixel(x, y);
        // Guards the comparison below: if the point were bare desktop, it would match without the
        // balloon having been drawn there.
        ASSERT_NE(over_desktop, VirtualDesktop::kBackground);
        companion::say_random_line();  // at once: the old balloon still shows in a grab
        // The settings' lines are one character each, so the balloon keeps its size and place and
        // the same point can be compared.
        ASSERT_EQ(*companion::balloon().text_origin(), origin);
        EXPECT_EQ(d.screen_pixel(x, y), over_desktop);
    });
}

TEST_F(Balloon, PressesWheelAndKeysHideItReleasesAndMovesDoNot) {
    // One input and whether it must hide a showing line; each is tried in a run of its own.
    struct Case {
        const char* what;
        std::function<void(VirtualDesktop&)> act;
        bool hides;
    } cases[] = {
        {"left press", [](VirtualDesktop& d) { d.press(platform::Button::Left, kCharX, kCharY); }, true},
        {"middle press", [](VirtualDesktop& d) { d.press(platform::Button::Middle, kCharX, kCharY); }, true},
        {"wheel", [](VirtualDesktop& d) { d.wheel(kCharX, kCharY); }, true},
        {"key", [](VirtualDesktop& d) { d.key(false); }, true},
        {"system key", [](VirtualDesktop& d) { d.key(true); }, true},
        {"press on the balloon", [](VirtualDesktop& d) {
             auto r = *companion::balloon().window_rect();
             d.press(platform::Button::Right, r.x + r.w / 2, r.y + 10);
         }, true},
        {"move", [](VirtualDesktop& d) { d.move_pointer(kCharX + 3, kCharY); }, false},
        {"release", [](VirtualDesktop& d) { d.release(platform::Button::Left, kCharX, kCharY); }, false},
        {"press outside the program", [](VirtualDesktop& d) { d.press(platform::Button::Left, 5, 5); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new desktop for each case, so a button one case leaves pressed is not still down in
        // the next.
        VirtualDesktop d;
        run_companion(d, dir, [&](VirtualDesktop& d) {
            d.advance(5000);
            companion::say_random_line();
            std::string line = shown_text();
            // Without a line to begin with, the cases that expect hiding would prove nothing.
            ASSERT_FALSE(line.empty());
            c.act(d);
            EXPECT_EQ(companion::balloon().showing(), !c.hides);
        });
    }
}

TEST_F(Balloon, ARightPressHidesTheLineThenOpensTheMenu) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        companion::say_random_line();
        // A single click does both: the line goes and the menu takes its place.
        d.click(platform::Button::Right, kCharX, kCharY);
        EXPECT_EQ(*companion::balloon().text(), companion::texts.menu_markup);
        // The full time of the line, counted from after the menu opened, so the line's own timer
        // has certainly passed.
        d.advance(3000);  // the line's auto-hide does not close the menu
        EXPECT_TRUE(companion::balloon().showing());
        // A right double-click only hides the menu.
        d.double_click(platform::Button::Right, kCharX, kCharY);
        EXPECT_FALSE(companion::balloon().showing());
    });
}

TEST_F(Balloon, TheForumLinkIsOpenedAndTheProgramGoesOn) {
    for (bool opener_works : {true, false}) {
        SCOPED_TRACE(opener_works);
        VirtualDesktop d;
        // When the opener fails, the address is expected at the HTML viewer instead.
        d.url_opener_works = opener_works;
        Outcome outcome = run_companion(d, dir, [&](VirtualDesktop& d) {
            d.click(platform::Button::Right, kCharX, kCharY);
            auto [x, y] = link_point(0, 2);
            d.click(platform::Button::Left, x, y);
            EXPECT_FALSE(companion::balloon().showing());
            // Time for an unwanted end of the program to happen before the outcome is examined.
            d.advance(10000);
        });
        EXPECT_FALSE(outcome.ended);
        std::vector<std::string> expected{companion::forum_address};
        // Compares the whole list, so opening the address twice would fail as well.
        EXPECT_EQ(opener_works ? d.opened_urls() : d.html_viewer_calls(), expected);
    }
}

TEST_F(Balloon, AHoveredLinkIsUnderlinedUntilThePointerLeavesTheBalloon) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.click(platform::Button::Right, kCharX, kCharY);
        const auto [x, y] = link_point(0, 2);
        // The point returned is 8 below the top of the text line; taking that off and adding 14
        // gives a row near the foot of the 16-high cell.
        const int underline_y = y - 8 + 14;  // the row beneath the link's cell
        const auto plain = d.screen_pixel(x, underline_y);
        d.move_pointer(x, y);
        const auto underlined = d.screen_pixel(x, underline_y);
        EXPECT_NE(underlined, plain);
        struct Away {
            const char* where;
            int sx, sy;
        } aways[] = {{"the desktop", 5, 5}, {"the character", kCharX, kCharY}};
        for (const auto& away : aways) {
            SCOPED_TRACE(away.where);
            // Hovers again on each pass, so both ways of leaving start from an underlined link:
            // one to the bare desktop, one to the program's own form.
            d.move_pointer(x, y);
            ASSERT_EQ(d.screen_pixel(x, underline_y), underlined);
            d.move_pointer(away.sx, away.sy);
            EXPECT_EQ(d.screen_pixel(x, underline_y), plain);
        }
        EXPECT_TRUE(companion::balloon().showing());
    });
}

TEST_F(Balloon, LostPixelsOfTheFormAndTheMenuAreDrawnAgain) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.click(platform::Button::Right, kCharX, kCharY);
        // Finishes pending drawing first, so the pixels copied below are final.
        d.settle();
        ASSERT_TRUE(companion::balloon().showing());
        int windows = 0;
        for (platform::WindowId id : d.windows()) {
            const VirtualDesktop::Window* w = d.window(id);
            if (!w->visible) continue;
            SCOPED_TRACE(id);
            ++windows;
            // A copy, because w points at the live window, whose pixels change below.
            const std::vector<platform::Argb> before = w->pixels;
            // The middle half of the window in each direction.
            d.lose_pixels(id, {w->rect.w / 4, w->rect.h / 4, w->rect.w / 2, w->rect.h / 2});
            // Shows that the loss really changed the window, so that the equality after settling
            // means a redraw.
            ASSERT_NE(w->pixels, before);
            d.settle();
            EXPECT_EQ(w->pixels, before);
        }
        // The form and the balloon; the count also keeps the test from passing when the loop finds
        // no visible window.
        EXPECT_EQ(windows, 2);
    });
}

TEST_F(Balloon, AHoverThatCannotBeLaidOutLeavesTheLinksAsTheyShow) {
    run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.click(platform::Button::Right, kCharX, kCharY);
        const auto [x, y] = link_point(0, 2);
        // Switched off after the menu is up, so the layout that fails is the one for the hover.
        // The click must still find the link from the layout already showing.
        d.markup_layout_works = false;
        d.move_pointer(x, y);
        d.click(platform::Button::Left, x, y);
        EXPECT_FALSE(companion::balloon().showing());
        EXPECT_EQ(d.opened_urls(), std::vector<std::string>{companion::forum_address});
    });
}

TEST_F(Balloon, TheExitLinkEndsWithZeroAfterTheExitRoutine) {
    Outcome outcome = run_companion(desktop, dir, [&](VirtualDesktop& d) {
        d.click(platform::Button::Right, kCharX, kCharY);
        // Forty pixels, or five cells, right of cell 2 on the menu's second line: inside the
        // balloon but off the link, so it hides the menu and ends nothing.
        d.click(platform::Button::Left, link_point(1, 2).first + 40, link_point(1, 2).second);  // beside the link
        EXPECT_FALSE(companion::balloon().showing());
        d.click(platform::Button::Right, kCharX, kCharY);
        // Set before the exit, so finding it empty afterwards shows that the exit routine cleared
        // it.
        ASSERT_TRUE(state.ini_path.has_value());
        d.click(platform::Button::Left, link_point(1, 0).first, link_point(1, 0).second);
        // Reached only if the click returns; the exit link is expected to end the run from inside
        // the click.
        ADD_FAILURE() << "the program went on after the exit link";
    });
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(state.ini_path.has_value());  // free_globals ran
    EXPECT_FALSE(state.current_line_text.has_value());
    EXPECT_TRUE(desktop.windows().empty());
}

TEST_F(Balloon, ClosingTheFormEndsWithZeroAfterTheExitRoutine) {
    Outcome outcome = run_companion(desktop, dir, [&](VirtualDesktop& d) {
        // Like the exit link, the close request is not expected to return to the script.
        d.request_close(rt::main_form().window());
        ADD_FAILURE() << "the program went on after the close";
    });
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(state.ini_path.has_value());
}

TEST_F(Balloon, OnlyTheExactExitNameEnds) {
    // The name is compared as GBK bytes. The second row spells those bytes out, so the test does
    // not rest on the conversion alone; added spaces or the UTF-8 form of the same characters must
    // not match.
    struct Case {
        std::string name;
        bool ends;
    } cases[] = {
        {gbk("退出"), true},
        {"\xCD\xCB\xB3\xF6", true},
        {gbk("退 出"), false},
        {gbk(" 退出"), false},
        {gbk("退出 "), false},
        {"退出", false},  // UTF-8 bytes
        {"", false},
        {"exit", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDesktop d;
        // Calls the handler directly, so names that no balloon link carries can be tried too.
        Outcome outcome = run_companion(d, dir, [&](VirtualDesktop&) { companion::on_balloon_link_event(c.name); });
        EXPECT_EQ(outcome.ended, c.ends);
        if (c.ends) {
            EXPECT_EQ(outcome.exit_code, 0);
        }
    }
}

// Global because the handler is a plain function and can capture nothing; the test clears it
// before its run.
std::vector<std::string> g_link_events;

// The companion's link handler, with the names it is given written down first.
void recording_link_handler(const rt::Text& name) {
    // Recorded before passing the name on, because the handler does not return for the exit name.
    g_link_events.push_back(rt::utf8_from_gbk(name));
    companion::on_balloon_link_event(name);
}

TEST_F(Balloon, AnExitLinkInADialogueLineEndsToo) {
    dir.write_settings("[总配置]\n对话数量=1\n默认图片=1\n[对话脚本]\n1=<a event=退出>bye</a> <a event=other>x</a>\n[1]\nx=10\ny=10\n");
    // A copy of the program's records, so the swapped handler stays within this test; the others
    // are left as they are.
    rt::ProgramRecords records = companion::program_records();
    for (rt::NamedHandler& h : records.handlers)
        if (h.name == "on_balloon_link_event") h.handler = rt::TextHandler{recording_link_handler};
    g_link_events.clear();
    bool went_on_after_other = false;
    Outcome outcome = run_companion(
        desktop, dir,
        [&](VirtualDesktop& d) {
            // The line reads "bye x", so the cells are b 0, y 1, e 2, the space 3 and x 4.
            auto [x, y] = link_point(0, 4);  // "x", the other link
            d.click(platform::Button::Left, x, y);
            EXPECT_EQ(g_link_events, std::vector<std::string>{"other"});
            EXPECT_FALSE(companion::balloon().showing());
            // Checked after the run, to tell an end at the exit link from one that came too early,
            // at the other link.
            went_on_after_other = true;
            // The first click hid the balloon, so the line is needed again; with a count of 1 the
            // draw can give no other.
            companion::say_random_line();
            d.click(platform::Button::Left, link_point(0, 1).first, link_point(0, 1).second);
            ADD_FAILURE() << "went on";
        },
        records);
    EXPECT_TRUE(went_on_after_other) << "the other link ended the program";
    EXPECT_EQ(g_link_events, (std::vector<std::string>{"other", "退出"}));
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_TRUE(outcome.ended);
}

TEST_F(Balloon, LineDrawsFollowTheLineCount) {
    struct Case {
        const char* settings;
        int lo, hi;
        std::set<int> present;  // the lines the settings hold
    } cases[] = {
        {"[总配置]\n[对话脚本]\n0=零\n1=一\n2=二\n", 0, 1, {0, 1, 2}},  // no count: only 0 and 1 are read
        {"[总配置]\n对话数量=1\n[对话脚本]\n1=一\n", 1, 1, {1}},
        {"[总配置]\n对话数量=3\n[对话脚本]\n1=一\n3=三\n", 1, 3, {1, 3}},
        {"[总配置]\n对话数量=100000\n", 1, 32768, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        fixtures::RunDirectory run;
        run.write_settings(c.settings);
        VirtualDesktop d;
        run_companion(d, run, [&](VirtualDesktop&) {
            std::set<int> seen;
            // Enough draws that missing one of three equally likely numbers is next to impossible.
            for (int i = 0; i < 400; ++i) {
                companion::say_random_line();
                int n = state.current_line_number;
                ASSERT_GE(n, c.lo);
                ASSERT_LE(n, c.hi);
                seen.insert(n);
                // A missing line hides the balloon and leaves no text.
                bool present = c.present.count(n) > 0;
                EXPECT_EQ(state.current_line_text.has_value(), present) << n;
                EXPECT_EQ(companion::balloon().showing(), present) << n;
            }
            if (c.hi <= 3) {
                EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1));
            }
        });
    }
}

}  // namespace
