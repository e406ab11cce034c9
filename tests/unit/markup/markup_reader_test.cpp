/*
 * Checks how balloon markup in GBK becomes UTF-8 HTML together with a separate list of link
 * targets. A table of markup, expected body and expected links drives the main test, and smaller
 * tests cover the hovered link, very deep nesting and the parsing of link anchors. The HTML names
 * a link only by its index in the list, so expected anchors are built from that index and the
 * targets are compared separately. HTML is compared as UTF-8, while link values are compared as
 * the GBK bytes of the markup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk_text.h"
#include "markup/markup.h"

namespace {

using markup::Link;

// The percent sign stands for the link index. It has to stay the first one in the string, because
// link_tag replaces the first it finds.
constexpr const char* kLink = R"(<a href="lnk:%" style="color:blue; text-decoration:none">)";

// kLink with its index filled in.
std::string link_tag(int index) {
    std::string tag = kLink;
    // Replaces just the one placeholder character, so index 12 gives lnk:12 and the rest of the
    // tag keeps its exact spacing.
    tag.replace(tag.find('%'), 1, std::to_string(index));
    return tag;
}

struct Case {
    const char* name;
    std::string markup;  // GBK
    std::string html;    // UTF-8, inside <body>
    // In index order: entry 0 belongs to lnk:0 in html. Values are not converted, so the event 退出
    // is expected as the bytes CD CB B3 F6.
    std::vector<Link> links;
};

// The table is built on each call, so a missing GBK converter throws inside the running test and
// not during static initialisation. Malformed GBK is spelt as raw bytes, since gbk() can only
// produce valid text. That literal is split after \xFF because a hex escape would otherwise take
// the following b as another digit.
std::vector<Case> cases() {
    const Link::Kind A = Link::Kind::Address;
    const Link::Kind E = Link::Kind::Event;
    // Relative sizes multiply the enclosing size, starting from 10pt: big gives 12.5pt, and big
    // inside the 9pt h5 gives 11.25pt. Sizes are written with at most two decimals: small within
    // small is 5.625 and appears as 5.62, and big within the 9.75pt sub is 12.1875 and appears as
    // 12.19.
    return {
        {"double_quoted", R"(<a href="http://x.example/a b">go</a>)", link_tag(0) + "go</a>",
         {{A, "http://x.example/a b"}}},
        {"single_quoted_mixed_case", "<A HrEf='q\"r'>go</A>", link_tag(0) + "go</a>", {{A, "q\"r"}}},
        {"unquoted_slash_before_close", gbk("<a href=http://bbs.example/>论坛</a>"), link_tag(0) + "论坛</a>",
         {{A, "http://bbs.example/"}}},
        {"unquoted_ends_at_blank", "<a href=x/y z=1>t</a>", link_tag(0) + "t</a>", {{A, "x/y"}}},
        {"event_link", gbk("<a EVENT=退出>退 出</a>"), link_tag(0) + "退 出</a>", {{E, "\xCD\xCB\xB3\xF6"}}},
        {"empty_values_still_listed", R"(<a href="">x</a><a event=>y</a><a href>z</a>)",
         link_tag(0) + "x</a>" + link_tag(1) + "y</a>" + link_tag(2) + "z</a>", {{A, ""}, {E, ""}, {A, ""}}},
        {"first_target_wins", "<a event=e href=h>t</a>", link_tag(0) + "t</a>", {{E, "e"}}},
        {"anchor_without_target", "<a name=top>t</a>", "<span>t</span>", {}},
        {"links_do_not_nest", "<a href=1>x<a href=2>y</a>", link_tag(0) + "x</a>" + link_tag(1) + "y</a>",
         {{A, "1"}, {A, "2"}}},
        {"gbk_text", gbk("你好，世界"), "你好，世界", {}},
        {"bad_gbk_bytes", "a\xFF" "b\x81", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", {}},
        {"entities_pass_through", "&lt;b&gt; &amp; &#20320;&#x4F60; &nbsp;", "&lt;b&gt; &amp; &#20320;&#x4F60; &nbsp;", {}},
        {"bare_ampersands_escaped", "a & b &#0; &#xD800; &x", "a &amp; b &amp;#0; &amp;#xD800; &amp;x", {}},
        {"stray_less_than", "1 < 2 <3 <= 4 > 0 </ \"<", "1 &lt; 2 &lt;3 &lt;= 4 &gt; 0 &lt;/ &quot;&lt;", {}},
        {"unclosed_tags_closed", "<b>bold<i>both", "<b>bold<i>both</i></b>", {}},
        {"misnested_end_closes_inner", "<b><i>x</b>y</i>", "<b><i>x</i></b>y", {}},
        {"unknown_tags_and_attributes_dropped", "<blink>t</blink><b onclick=y CLASS=c>u</b></q>",
         R"(t<b class="c">u</b>)", {}},
        {"attributes_requoted", "<font color=red face='A\"B'>t</font>", R"(<font color="red" face="A&quot;B">t</font>)", {}},
        {"void_elements", "a<br>b<BR/>c<hr width=50%>", R"(a<br>b<br>c<hr width="50%">)", {}},
        {"tag_cut_off_at_end", "ok<b", "ok", {}},
        {"unterminated_quote_drops_the_rest", "ok<a href=\"x>never", "ok", {}},
        {"comments_show_nothing", "a<!-- <b> -->b<!DOCTYPE html>c<!-- open", "abc", {}},
        {"sheet_sizes_in_points", "<p>a</p><pre>b</pre><big>c</big><small>d</small><sub>e</sub><sup>f</sup>",
         R"(<p style="font-size:10pt">a</p><pre style="font-size:9pt">b</pre><span style="font-size:12.5pt">c</span>)"
         R"(<span style="font-size:7.5pt">d</span><sub style="font-size:9.75pt">e</sub><sup style="font-size:9.75pt">f</sup>)",
         {}},
        {"headings_written_as_blocks", "<h1>a</h1><H6 align=center>b</H6>",
         R"(<div style="font-size:14pt; color:black; font-family:Verdana; font-weight:bold; margin-top:18px; margin-bottom:12px">a</div>)"
         R"(<div align="center" style="font-size:6.5pt; color:#626262; font-family:Verdana; font-weight:normal; margin-top:12px; margin-bottom:4px">b</div>)",
         {}},
        {"nested_relative_sizes", "<h5><big>x</big></h5><small><small>y</small></small><sub><big>z",
         R"(<div style="font-size:9pt; color:#ff9900; font-family:Verdana; font-weight:bold; margin-top:12px; margin-bottom:4px">)"
         R"(<span style="font-size:11.25pt">x</span></div>)"
         R"(<span style="font-size:7.5pt"><span style="font-size:5.62pt">y</span></span>)"
         R"(<sub style="font-size:9.75pt"><span style="font-size:12.19pt">z</span></sub>)", {}},
        {"font_size_attribute", "<font size=5>a</font><font size=+1>b</font><font size='200%'>c</font><font size=x>d</font>",
         R"(<font style="font-size:15pt">a</font><font style="font-size:11.25pt">b</font>)"
         R"(<font style="font-size:20pt">c</font><font>d</font>)", {}},
        {"style_sizes_rewritten", R"(<span style="COLOR: red; font-size:150%;;junk">a</span><span style='font-size:large'>b</span>)",
         R"(<span style="font-size:15pt; color:red">a</span><span style="font-size:large">b</span>)", {}},
        {"link_with_size", "<big><a href=x style='font-size:80%'>t</a></big>",
         R"(<span style="font-size:12.5pt"><a href="lnk:0" style="color:blue; text-decoration:none; font-size:10pt">t</a></span>)",
         {{A, "x"}}},
    };
}

TEST(MarkupReader, ReadsTagsAttributesTextAndLinks) {
    for (const Case& c : cases()) {
        // All cases share the same assertion lines, so the name is what tells a failing case from
        // the others.
        SCOPED_TRACE(c.name);
        markup::Document doc = markup::read_balloon_markup(c.markup);
        // The reader adds the body element itself; the table leaves it out.
        EXPECT_EQ(doc.html, "<body>" + c.html + "</body>");
        // The loop below indexes both lists by the same i, so unequal lengths must stop here. This
        // also ends the test for the cases that follow.
        ASSERT_EQ(doc.links.size(), c.links.size());
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(doc.links[i].kind, c.links[i].kind) << i;
            EXPECT_EQ(doc.links[i].value, c.links[i].value) << i;
        }
    }
}

TEST(MarkupReader, ReadsTheMenuMarkup) {
    // The trailing slash matters: unquoted and directly before the closing bracket, it has to stay
    // part of the address and not be taken for the end of an empty element.
    const std::string address = "http://bbs.lumiq.example/";
    // The address is plain ASCII, which GBK encodes as the same bytes, so it can be compared
    // unconverted below.
    const markup::Document doc =
        markup::read_balloon_markup(gbk("<a href=" + address + ">Lumiq论坛</a><br><a event=退出>退 出</a>"));
    ASSERT_EQ(doc.links.size(), 2u);
    EXPECT_EQ(doc.links[0].kind, Link::Kind::Address);
    EXPECT_EQ(doc.links[0].value, address);
    EXPECT_EQ(doc.links[1].kind, Link::Kind::Event);
    EXPECT_EQ(doc.links[1].value, "\xCD\xCB\xB3\xF6");
    EXPECT_EQ(doc.html, "<body>" + link_tag(0) + "Lumiq论坛</a><br>" + link_tag(1) + "退 出</a></body>");
}

TEST(MarkupReader, UnderlinesOnlyTheHoveredLink) {
    const std::string markup = "<a href=a>one</a> <a event=b>two</a>";
    const std::string plain = "color:blue; text-decoration:none";
    const std::string hover = "color:blue; text-decoration:underline";
    struct HoverCase {
        int hovered;
        std::string first, second;
    };
    // Both -1 and an index past the last link, here 2 with two links, leave every link plain.
    for (const HoverCase& c : std::vector<HoverCase>{{-1, plain, plain}, {0, hover, plain}, {1, plain, hover}, {2, plain, plain}}) {
        SCOPED_TRACE(c.hovered);
        EXPECT_EQ(markup::read_balloon_markup(markup, c.hovered).html,
                  "<body><a href=\"lnk:0\" style=\"" + c.first + "\">one</a> <a href=\"lnk:1\" style=\"" + c.second +
                      "\">two</a></body>");
    }
}

// Opens 5000 elements and closes none. The reader is expected to write 100 of them, close those
// 100 at the end and still keep the text inside.
TEST(MarkupReader, DeepNestingIsBounded) {
    std::string markup;
    for (int i = 0; i < 5000; ++i) markup += "<b>";
    markup += "x";
    const std::string html = markup::read_balloon_markup(markup).html;
    auto count = [&](std::string_view what) {
        std::size_t n = 0;
        // Searching resumes one character after each match. The body tag is not counted, because
        // its b is followed by an o and not by a bracket.
        for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<b>"), 100u);
    EXPECT_EQ(count("</b>"), 100u);
    // The text comes after all the dropped tags, so finding it between two tags shows that passing
    // the limit loses elements but not content.
    EXPECT_NE(html.find(">x<"), std::string::npos);
}

// An anchor has an index only if it is lower-case lnk: followed by a plain decimal number. A sign,
// a leading zero, trailing characters, no digits or a number too large for int all give -1, so
// each index has exactly one spelling.
TEST(MarkupReader, LinkIndexOfAnchor) {
    struct AnchorCase {
        const char* anchor;
        int index;
    };
    for (const AnchorCase& c : std::vector<AnchorCase>{{"lnk:0", 0}, {"lnk:17", 17}, {"", -1}, {"lnk:", -1}, {"lnk:-1", -1},
                                                       {"lnk:+1", -1}, {"lnk:01", -1}, {"lnk:1x", -1}, {"LNK:1", -1},
                                                       {"http://x", -1}, {"lnk:99999999999", -1}}) {
        EXPECT_EQ(markup::link_index_of_anchor(c.anchor), c.index) << c.anchor;
    }
}

}  // namespace
