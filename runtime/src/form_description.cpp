// The form description: a UTF-8 text built into the program.
//
//   form <form name>
//   unit <type> <name> <left> <top> <width> <height> shown|hidden
//     set <key> = <value to the end of the line; \r \n \\ as escapes>
//     on <event> <handler name>
//
// The first unit of a form is the form itself. Unit names and setting values are held as GBK.
#include <charconv>
#include <sstream>

#include "core.h"

namespace rt {
namespace {

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool to_int(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool known_handler(const ProgramRecords& records, const std::string& name) {
    for (const auto& h : records.handlers)
        if (h.name == name) return true;
    return false;
}

}  // namespace

bool parse_form_description(const std::string& text, const ProgramRecords& records,
                            std::vector<Runtime::FormDescription>& out) {
    out.clear();
    std::istringstream in(text);
    for (std::string raw; std::getline(in, raw);) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string_view line(raw);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> w = words(line);
        if (w[0] == "form" && w.size() == 2) {
            out.push_back({w[1], {}});
        } else if (w[0] == "unit" && w.size() == 8 && !out.empty()) {
            Runtime::UnitDescription u;
            u.type = w[1];
            u.name = gbk_from_utf8(w[2]);
            if (!to_int(w[3], u.rect.x) || !to_int(w[4], u.rect.y) || !to_int(w[5], u.rect.w) ||
                !to_int(w[6], u.rect.h))
                return false;
            if (w[7] != "shown" && w[7] != "hidden") return false;
            u.shown = w[7] == "shown";
            out.back().units.push_back(std::move(u));
        } else if (w[0] == "set" && !out.empty() && !out.back().units.empty()) {
            size_t eq = line.find('=');
            if (eq == std::string_view::npos || w.size() < 3) return false;
            std::string key = w[1];
            std::string_view value = line.substr(eq + 1);
            if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            out.back().units.back().settings[key] = gbk_from_utf8(unescape(value));
        } else if (w[0] == "on" && w.size() == 3 && !out.empty() && !out.back().units.empty()) {
            if (!known_handler(records, w[2])) return false;
            out.back().units.back().events.emplace_back(w[1], w[2]);
        } else {
            return false;
        }
    }
    return !out.empty();
}

}  // namespace rt
