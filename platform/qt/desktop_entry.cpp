/*
 * Finds the desktop file for an id, extracts its command and builds the argument list that opens
 * an address with it. find_desktop_file searches directories in the order given, such as those
 * from xdg_data_dirs, and yields a path; the caller reads that file and passes its text to
 * desktop_entry_exec. The resulting line goes to command_for_address, which splits it through
 * split_exec_line and puts the address in. Backslashes are undone in two layers, string escapes
 * first and quoting second, and the second layer relies on the first having run.
 */
#include "platform_qt/desktop_entry.h"

#include <cstdlib>
#include <filesystem>

namespace platform::qt {
namespace {

std::string_view trim(std::string_view s) {
    // Counting the carriage return as blank lets files with CRLF line ends parse.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Undoes the first layer only: a doubled backslash before $ becomes a single one, which
// split_exec_line then removes. A lone backslash at the end is kept.
std::string unescape_string_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\'; out += next; break;  // not a string escape: the quoting rules see it
        }
    }
    return out;
}

bool regular_file_at(const std::filesystem::path& p) {
    // With an error code, a missing or unreadable path is a plain false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

bool directory_at(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

// "a-b-c.desktop" may be a-b-c.desktop, a/b-c.desktop, a-b/c.desktop or a/b/c.desktop; only existing
// directories are entered, so the search stays small.
std::string find_under(const std::filesystem::path& dir, std::string_view rest) {
    // The undivided name is tried first at each level, so a-b.desktop wins over a/b.desktop.
    if (regular_file_at(dir / rest)) return (dir / rest).string();
    for (std::size_t dash = rest.find('-'); dash != std::string_view::npos; dash = rest.find('-', dash + 1)) {
        // An empty prefix would name dir itself and search it again without the dash.
        if (dash == 0) continue;
        const std::filesystem::path sub = dir / rest.substr(0, dash);
        if (!directory_at(sub)) continue;
        std::string found = find_under(sub, rest.substr(dash + 1));
        if (!found.empty()) return found;
    }
    return "";
}

}  // namespace

std::optional<std::string> desktop_entry_exec(std::string_view text) {
    bool in_entry = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // Moves on before any test, so each continue below already stands at the next line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other header ends the entry, so an Exec line in another group is ignored.
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        if (!in_entry) continue;
        const std::size_t eq = line.find('=');
        // The whole key must match, so TryExec is passed over. The first match wins, and an empty
        // value returns an empty string rather than nullopt.
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != "Exec") continue;
        return unescape_string_value(trim(line.substr(eq + 1)));
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> split_exec_line(std::string_view exec) {
    std::vector<std::string> args;
    std::string current;
    // Kept apart from current being empty, so that a pair of quotes with nothing between them
    // still counts as an argument.
    bool in_arg = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_arg) args.push_back(std::move(current));
            // The move leaves current in an unspecified state, so it is cleared before reuse.
            current.clear();
            in_arg = false;
        } else if (c == '"') {
            quoted = true;
            in_arg = true;
        } else if (c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
            in_arg = true;
        } else {
            current += c;
            in_arg = true;
        }
    }
    // An unclosed quote voids the whole line, which command_for_address turns into an empty
    // command.
    if (quoted) return std::nullopt;
    if (in_arg) args.push_back(std::move(current));
    return args;
}

// Codes are expanded after splitting, so an address with spaces stays one argument and a percent
// sign within it is not read as a code. For example, "viewer --x=%u %i" gives two arguments, the
// second being --x= followed by the address.
std::vector<std::string> command_for_address(std::string_view exec, const std::string& address) {
    const std::optional<std::vector<std::string>> args = split_exec_line(exec);
    if (!args || args->empty()) return {};
    std::vector<std::string> command;
    bool address_used = false;
    for (const std::string& arg : *args) {
        std::string expanded;
        bool had_code = false;
        for (std::size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] != '%' || i + 1 == arg.size()) {
                expanded += arg[i];
                continue;
            }
            const char code = arg[++i];
            if (code == '%') {
                expanded += '%';
                continue;
            }
            // Codes other than the four below add nothing to the argument.
            had_code = true;
            if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
                expanded += address;
                address_used = true;
            }
        }
        if (had_code && expanded.empty()) continue;  // a dropped code standing alone leaves no argument
        command.push_back(std::move(expanded));
    }
    if (command.empty()) return {};
    // A command that has no place for the address gets it as the last argument.
    if (!address_used) command.push_back(address);
    return command;
}

std::string find_desktop_file(const std::string& id, const std::vector<std::string>& data_dirs) {
    // An id is a bare file name; anything that reads as a path matches nothing.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return "";
    for (const std::string& dir : data_dirs) {
        std::string found = find_under(std::filesystem::path(dir) / "applications", id);
        if (!found.empty()) return found;
    }
    return "";
}

std::vector<std::string> xdg_data_dirs() {
    const auto absolute = [](std::string_view p) { return !p.empty() && p.front() == '/'; };
    std::vector<std::string> dirs;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's own directory goes first, so its entries win over system ones in
    // find_desktop_file.
    if (data_home && absolute(data_home)) {
        dirs.emplace_back(data_home);
    } else if (home && absolute(home)) {
        dirs.push_back(std::string(home) + "/.local/share");
    }
    const char* env_dirs = std::getenv("XDG_DATA_DIRS");
    // Unset and empty both select the default list.
    std::string_view list = env_dirs && *env_dirs ? env_dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        // Drops relative entries and the empty ones that doubled colons leave.
        if (absolute(dir)) dirs.emplace_back(dir);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return dirs;
}

}  // namespace platform::qt
