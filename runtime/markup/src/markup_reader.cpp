// Reads balloon markup with the balloon's own attribute rules and writes HTML that a layout engine
// reads the same way. The layout engine ignores the sheet's link states and its sizes in %, and sizes
// headings, big and small after its own default font, so the output carries their effect inline:
// every link is blue and not underlined (the hovered one underlined), and every size the sheet or the
// markup gives is written in points.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "markup/gbk.h"
#include "markup/markup.h"

namespace markup {

namespace {

constexpr double kBodyPoints = 10.0;
constexpr double kMinPoints = 1.0;
constexpr double kMaxPoints = 144.0;
constexpr std::size_t kMaxDepth = 100;      // open elements; deeper start tags are dropped
constexpr std::size_t kMaxAttributes = 32;  // per tag; further ones are read and dropped
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = to_lower(c);
    return r;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Length of the character reference at s[0] == '&' ("&lt;", "&#60;", "&#x3C;"), or 0 when the "&"
// starts none and stands for itself.
std::size_t entity_length(std::string_view s) {
    std::size_t i = 1;
    if (i < s.size() && s[i] == '#') {
        ++i;
        bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        std::size_t start = i;
        unsigned long value = 0;
        while (i < s.size() && i - start < 8) {
            char c = s[i];
            int d = is_digit(c) ? c - '0'
                    : (hex && to_lower(c) >= 'a' && to_lower(c) <= 'f') ? to_lower(c) - 'a' + 10
                                                                         : -1;
            if (d < 0) break;
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            ++i;
        }
        bool valid = i > start && i < s.size() && s[i] == ';' && value > 0 && value <= 0x10FFFF &&
                     !(value >= 0xD800 && value <= 0xDFFF);
        return valid ? i + 1 : 0;
    }
    if (i >= s.size() || !is_alpha(s[i])) return 0;
    while (i < s.size() && i < 33 && (is_alpha(s[i]) || is_digit(s[i]))) ++i;
    return (i < s.size() && s[i] == ';') ? i + 1 : 0;
}

// Decodes GBK text and escapes it for HTML; character references in it are kept as written.
void append_escaped(std::string_view gbk, GbkDecoder& decoder, std::string& out) {
    std::size_t run = 0;
    auto flush = [&](std::size_t end) {
        decoder.append(gbk.substr(run, end - run), out);
    };
    for (std::size_t i = 0; i < gbk.size();) {
        char c = gbk[i];
        std::string_view replacement;
        std::size_t length = 1;
        if (c == '&') {
            length = entity_length(gbk.substr(i));
            if (length == 0) {
                replacement = "&amp;";
                length = 1;
            } else {
                flush(i);
                out.append(gbk.substr(i, length));
                i += length;
                run = i;
                continue;
            }
        } else if (c == '<') {
            replacement = "&lt;";
        } else if (c == '>') {
            replacement = "&gt;";
        } else if (c == '"') {
            replacement = "&quot;";
        } else if (c == '\0') {
            replacement = kReplacement;
        }
        if (replacement.empty()) {
            ++i;
            continue;
        }
        flush(i);
        out.append(replacement);
        i += length;
        run = i;
    }
    flush(gbk.size());
}

struct Attribute {
    std::string name;  // lower case
    std::string_view value;
    bool has_value = false;
};

struct Tag {
    std::string name;  // lower case
    bool end = false;
    std::vector<Attribute> attributes;

    const Attribute* find(std::string_view attribute) const {
        for (const Attribute& a : attributes)
            if (a.name == attribute) return &a;
        return nullptr;
    }
};

// Reads the tag at s[pos] == '<' into tag. Returns the position after its ">", or npos when the input
// ends inside the tag. A quoted value runs to its closing quote; an unquoted one to the next blank or
// to the ">" that closes the tag, so a "/" right before that ">" belongs to the value.
std::size_t read_tag(std::string_view s, std::size_t pos, Tag& tag) {
    std::size_t i = pos + 1;
    if (s[i] == '/') {
        tag.end = true;
        ++i;
    }
    std::size_t name_start = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != '/' && s[i] != '>') ++i;
    tag.name = lower(s.substr(name_start, i - name_start));
    for (;;) {
        while (i < s.size() && (is_space(s[i]) || s[i] == '/')) ++i;
        if (i >= s.size()) return std::string_view::npos;
        if (s[i] == '>') return i + 1;
        std::size_t attr_start = i++;
        while (i < s.size() && !is_space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=') ++i;
        Attribute attribute;
        attribute.name = lower(s.substr(attr_start, i - attr_start));
        std::size_t after_name = i;
        while (i < s.size() && is_space(s[i])) ++i;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && is_space(s[i])) ++i;
            if (i >= s.size()) return std::string_view::npos;
            attribute.has_value = true;
            if (s[i] == '"' || s[i] == '\'') {
                std::size_t close = s.find(s[i], i + 1);
                if (close == std::string_view::npos) return std::string_view::npos;
                attribute.value = s.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                std::size_t value_start = i;
                while (i < s.size() && !is_space(s[i]) && s[i] != '>') ++i;
                attribute.value = s.substr(value_start, i - value_start);
            }
        } else {
            i = after_name;
        }
        if (tag.attributes.size() < kMaxAttributes && !tag.find(attribute.name))
            tag.attributes.push_back(std::move(attribute));
    }
}

enum class SizeRule { None, Points, Percent };

struct Element {
    std::string_view name;
    SizeRule size = SizeRule::None;
    double amount = 0;  // points, or percent of the enclosing size
    bool is_void = false;
    // The layout sizes headings, big and small relative to its own default font whatever size they are
    // given, so they are written as plain elements with the sheet's declarations inline.
    std::string_view written_as = {};
    std::string_view style = {};
};

// The elements passed on to the layout, with the font sizes the balloon's sheet gives them.
constexpr std::array kElements = {
    Element{"a"},
    Element{"address"},
    Element{"b"},
    Element{"big", SizeRule::Percent, 125, false, "span"},
    Element{"blockquote"},
    Element{"br", SizeRule::None, 0, true},
    Element{"caption"},
    Element{"center"},
    Element{"cite"},
    Element{"code"},
    Element{"dd"},
    Element{"dfn"},
    Element{"div"},
    Element{"dl"},
    Element{"dt"},
    Element{"em"},
    Element{"font"},
    Element{"h1", SizeRule::Points, 14, false, "div",
            "color:black; font-family:Verdana; font-weight:bold; margin-top:18px; margin-bottom:12px"},
    Element{"h2", SizeRule::Points, 13, false, "div",
            "color:#ff9900; font-family:Verdana; font-weight:bold; margin-top:16px; margin-bottom:12px"},
    Element{"h3", SizeRule::Points, 12, false, "div",
            "color:#ff9900; font-family:Arial; font-weight:bold; margin-top:14px; margin-bottom:12px"},
    Element{"h4", SizeRule::Points, 10, false, "div",
            "color:black; font-family:Verdana; font-weight:bold; margin-top:12px; margin-bottom:12px"},
    Element{"h5", SizeRule::Points, 9, false, "div",
            "color:#ff9900; font-family:Verdana; font-weight:bold; margin-top:12px; margin-bottom:4px"},
    Element{"h6", SizeRule::Percent, 65, false, "div",
            "color:#626262; font-family:Verdana; font-weight:normal; margin-top:12px; margin-bottom:4px"},
    Element{"hr", SizeRule::None, 0, true},
    Element{"i"},
    Element{"kbd"},
    Element{"li"},
    Element{"nobr"},
    Element{"ol"},
    Element{"p", SizeRule::Points, 10},
    Element{"pre", SizeRule::Points, 9},
    Element{"s"},
    Element{"samp"},
    Element{"small", SizeRule::Percent, 75, false, "span"},
    Element{"span"},
    Element{"strong"},
    Element{"sub", SizeRule::Percent, 65},
    Element{"sup", SizeRule::Percent, 65},
    Element{"table"},
    Element{"tbody"},
    Element{"td"},
    Element{"tfoot"},
    Element{"th"},
    Element{"thead"},
    Element{"tr"},
    Element{"tt"},
    Element{"u"},
    Element{"ul"},
    Element{"var"},
};

// The layout draws sub- and superscripts at 2/3 of the size they are given.
constexpr double kScriptScale = 1.5;

// Attributes passed on; the layout ignores those that do not apply to an element.
constexpr std::array<std::string_view, 18> kAttributes = {
    "align", "bgcolor", "border", "cellpadding", "cellspacing", "class", "color", "colspan", "dir",
    "face", "height", "nowrap", "rowspan", "start", "type", "valign", "width", "value",
};

const Element* find_element(std::string_view name) {
    for (const Element& e : kElements)
        if (e.name == name) return &e;
    return nullptr;
}

double clamp_points(double pt) { return std::clamp(pt, kMinPoints, kMaxPoints); }

std::optional<double> parse_number(std::string_view s) {
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A CSS font size in points, relative sizes taken of the enclosing size; nullopt for a form the reader
// does not compute (keywords), which is then passed on as written.
std::optional<double> css_points(std::string_view value, double enclosing) {
    value = trim(value);
    std::size_t unit_start = value.size();
    while (unit_start > 0 && (is_alpha(value[unit_start - 1]) || value[unit_start - 1] == '%')) --unit_start;
    const std::string unit = lower(value.substr(unit_start));
    std::optional<double> n = parse_number(trim(value.substr(0, unit_start)));
    if (!n || *n < 0) return std::nullopt;
    if (unit == "%") return clamp_points(enclosing * *n / 100);
    if (unit == "pt") return clamp_points(*n);
    if (unit == "px") return clamp_points(*n * 0.75);
    if (unit == "em") return clamp_points(enclosing * *n);
    return std::nullopt;
}

// <font size>: 1 to 7 on the usual scale around 3, the body's size; "+n"/"-n" from 3; also % and pt.
std::optional<double> font_size_points(std::string_view value, double enclosing) {
    static constexpr std::array<double, 7> kScale = {0.625, 0.8125, 1.0, 1.125, 1.5, 2.0, 3.0};
    value = trim(value);
    if (value.empty()) return std::nullopt;
    if (value.back() == '%' || is_alpha(value.back())) return css_points(value, enclosing);
    int sign = 0;
    if (value.front() == '+' || value.front() == '-') {
        sign = value.front() == '+' ? 1 : -1;
        value.remove_prefix(1);
    }
    if (value.empty() || value.size() > 3 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return is_digit(c); }))
        return std::nullopt;
    int n = std::stoi(std::string(value));
    int size = std::clamp(sign == 0 ? n : 3 + sign * n, 1, 7);
    return kBodyPoints * kScale[static_cast<std::size_t>(size - 1)];
}

std::string points_text(double pt) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, pt, std::chars_format::fixed, 2);
    std::string s(buffer, end);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + "pt";
}

struct Open {
    std::string source;        // the tag name as the markup writes it
    std::string_view emitted;  // the tag name written out
    double points;
    bool script;  // inside a sub- or superscript
};

class Reader {
public:
    Reader(std::string_view markup, int hovered) : markup_(markup), hovered_(hovered) {}

    Document run() {
        doc_.html = "<body>";
        stack_.push_back({"body", "body", kBodyPoints, false});
        std::size_t text_start = 0;
        std::size_t i = 0;
        for (;;) {
            std::size_t lt = markup_.find('<', i);
            if (lt == std::string_view::npos || lt + 1 >= markup_.size()) break;
            std::string_view rest = markup_.substr(lt);
            if (rest[1] == '!' || rest[1] == '?') {
                // A comment, declaration or processing instruction shows nothing.
                text(text_start, lt);
                bool comment = rest.starts_with("<!--");
                std::size_t end = comment ? rest.find("-->", 4) : rest.find('>');
                if (end == std::string_view::npos) return finish();
                i = text_start = lt + end + (comment ? 3 : 1);
                continue;
            }
            bool starts_tag = is_alpha(rest[1]) || (rest[1] == '/' && rest.size() > 2 && is_alpha(rest[2]));
            if (!starts_tag) {  // a "<" that starts no tag is text
                i = lt + 1;
                continue;
            }
            Tag tag;
            std::size_t after = read_tag(markup_, lt, tag);
            text(text_start, lt);
            if (after == std::string_view::npos) return finish();  // cut off inside a tag: dropped
            handle(tag);
            i = text_start = after;
        }
        text(text_start, markup_.size());
        return finish();
    }

private:
    Document finish() {
        while (stack_.size() > 1) close_top();
        doc_.html += "</body>";
        return std::move(doc_);
    }

    void text(std::size_t from, std::size_t to) {
        if (to > from) append_escaped(markup_.substr(from, to - from), decoder_, doc_.html);
    }

    void close_top() {
        doc_.html += "</";
        doc_.html += stack_.back().emitted;
        doc_.html += '>';
        stack_.pop_back();
    }

    // Closes the innermost open element named name and everything opened inside it.
    void close(std::string_view name) {
        for (std::size_t k = stack_.size(); k-- > 1;) {
            if (stack_[k].source != name) continue;
            while (stack_.size() > k) close_top();
            return;
        }
    }

    void handle(const Tag& tag) {
        const Element* element = find_element(tag.name);
        if (!element) return;
        if (tag.end) {
            if (!element->is_void) close(tag.name);
            return;
        }
        if (tag.name == "a") close("a");  // links do not nest
        if (!element->is_void && stack_.size() > kMaxDepth) return;

        double enclosing = stack_.back().points;
        std::optional<double> points;
        if (element->size == SizeRule::Points) points = element->amount;
        if (element->size == SizeRule::Percent) points = clamp_points(enclosing * element->amount / 100);
        if (tag.name == "font")
            if (const Attribute* size = tag.find("size"))
                if (auto pt = font_size_points(size->value, enclosing)) points = pt;
        std::string declarations;
        if (const Attribute* s = tag.find("style")) declarations = rewrite_style(s->value, enclosing, points);

        const bool script = stack_.back().script || tag.name == "sub" || tag.name == "sup";
        std::string& out = doc_.html;
        std::string_view emitted = element->written_as.empty() ? element->name : element->written_as;
        std::string style;
        out += '<';
        if (tag.name == "a") {
            int index = add_link(tag);
            if (index < 0) {
                emitted = "span";  // an <a> that is no link
                out += emitted;
            } else {
                out += "a href=\"lnk:" + std::to_string(index) + '"';
                style = index == hovered_ ? "color:blue; text-decoration:underline"
                                          : "color:blue; text-decoration:none";
            }
        } else {
            out += emitted;
        }
        if (points) append_declaration(style, "font-size:" + points_text(*points * (script ? kScriptScale : 1)));
        if (!element->style.empty()) append_declaration(style, element->style);
        if (!declarations.empty()) append_declaration(style, declarations);

        for (const Attribute& a : tag.attributes) {
            if (std::find(kAttributes.begin(), kAttributes.end(), a.name) == kAttributes.end()) continue;
            out += ' ';
            out += a.name;
            out += "=\"";
            append_escaped(a.value, decoder_, out);
            out += '"';
        }
        if (!style.empty()) {
            out += " style=\"";
            out += style;
            out += '"';
        }
        out += '>';
        if (!element->is_void) stack_.push_back({tag.name, emitted, points.value_or(enclosing), script});
    }

    // Lists the link of an <a> by its first "href" or "event" attribute; -1 when it has neither.
    int add_link(const Tag& tag) {
        for (const Attribute& a : tag.attributes) {
            if (a.name != "href" && a.name != "event") continue;
            doc_.links.push_back({a.name == "href" ? Link::Kind::Address : Link::Kind::Event, std::string(a.value)});
            return static_cast<int>(doc_.links.size()) - 1;
        }
        return -1;
    }

    static void append_declaration(std::string& style, std::string_view declaration) {
        if (!style.empty()) style += "; ";
        style += declaration;
    }

    // The style attribute's declarations, escaped, with a computable font size taken out into points.
    std::string rewrite_style(std::string_view value, double enclosing, std::optional<double>& points) {
        std::string result;
        while (!value.empty()) {
            std::size_t semicolon = value.find(';');
            std::string_view declaration = value.substr(0, semicolon);
            value = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
            std::size_t colon = declaration.find(':');
            if (colon == std::string_view::npos) continue;
            std::string name = lower(trim(declaration.substr(0, colon)));
            std::string_view property = trim(declaration.substr(colon + 1));
            if (name.empty() || property.empty()) continue;
            if (name == "font-size")
                if (auto pt = css_points(property, enclosing)) {
                    points = pt;
                    continue;
                }
            if (!result.empty()) result += "; ";
            append_escaped(name, decoder_, result);
            result += ':';
            append_escaped(property, decoder_, result);
        }
        return result;
    }

    std::string_view markup_;
    int hovered_;
    GbkDecoder decoder_;
    Document doc_;
    std::vector<Open> stack_;
};

}  // namespace

Document read_balloon_markup(std::string_view gbk_markup, int hovered_link) {
    return Reader(gbk_markup, hovered_link).run();
}

int link_index_of_anchor(std::string_view anchor) {
    constexpr std::string_view kPrefix = "lnk:";
    if (!anchor.starts_with(kPrefix)) return -1;
    anchor.remove_prefix(kPrefix.size());
    if (anchor.empty() || anchor.size() > 9 || (anchor.size() > 1 && anchor[0] == '0')) return -1;
    int index = 0;
    auto [end, ec] = std::from_chars(anchor.data(), anchor.data() + anchor.size(), index);
    return (ec == std::errc() && end == anchor.data() + anchor.size()) ? index : -1;
}

}  // namespace markup
