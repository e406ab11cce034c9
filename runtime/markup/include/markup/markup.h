// The balloon's markup: our own tag reader turns the program's balloon markup (GBK bytes, a small
// HTML subset with "href" and "event" links) into normalised HTML that a layout engine reads the same
// way: quoted attributes, links of a private scheme, sizes in points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace markup {

// The balloon's style sheet text, byte for byte.
extern const std::string_view kBalloonStyleSheet;
// The sheet to hand the layout with read_balloon_markup's output: the balloon's rules without the link
// states, the headings and the sizes in %, whose effect that output carries inline.
extern const std::string_view kLayoutStyleSheet;

struct Link {
    enum class Kind { Address, Event };
    Kind kind = Kind::Address;
    std::string value;  // the attribute's value as written, GBK bytes
};

struct Document {
    std::string html;         // UTF-8, wrapped in <body>, links as href="lnk:N"
    std::vector<Link> links;  // N indexes this list
};

// hovered_link: index of the link drawn underlined (the mouse is over it), -1 for none.
Document read_balloon_markup(std::string_view gbk_markup, int hovered_link = -1);

// The link index named by an anchor the layout reports ("lnk:N"), or -1.
int link_index_of_anchor(std::string_view anchor);

}  // namespace markup
