// Reading one value from an INI file the way Windows' GetPrivateProfileStringA does: lines end at CR,
// LF or CR LF; a line starting with "[" and holding a "]" starts a section named up to its last "]"
// (one without "]" is an ordinary line); key=value lines, where a line without "=" is a key with no
// value; names compared without ASCII case, blanks around keys and values trimmed, one pair of
// matching quotes around a value removed, comment lines ignored, the first matching section and key
// win. The file is read anew on every call, in chunks, so a changed file is seen at once and a huge
// file costs time, not memory.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core.h"
#include "files.h"

namespace rt {
namespace {

constexpr size_t kValueBuffer = 10240;    // the caller's buffer, terminating zero included
constexpr size_t kLineKept = 64 * 1024;   // longer lines are cut: no key or value needs more

std::string_view skip_control(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x01 && static_cast<unsigned char>(s[i]) <= 0x20) ++i;
    return s.substr(i);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Compares two GBK names without ASCII case; the trail byte of a double-byte character is compared
// exactly, since it may fall in the ASCII letter range.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80) {
            if (x != y) return false;
            if (i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i]) return false;
            }
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

class Lookup {
public:
    Lookup(std::string_view section, std::string_view key) : section_(section), key_(key) {}

    // Returns false once the answer is known and the rest of the file need not be read.
    bool line(std::string_view text) {
        std::string_view s = trim(text);
        if (s.empty() || s.front() == ';') return true;
        // The last "]": a double-byte name may hold 0x5D as its second byte.
        const size_t close = s.front() == '[' ? s.rfind(']') : std::string_view::npos;
        if (close != std::string_view::npos) {
            if (in_section_) return false;  // the first matching section has ended
            in_section_ = same_name(trim(s.substr(1, close - 1)), section_);
            return true;
        }
        if (!in_section_) return true;
        const size_t eq = s.find('=');
        if (!same_name(trim(s.substr(0, eq)), key_)) return true;
        // The key's first line decides; one without "=" holds no value and gives the default.
        if (eq == std::string_view::npos) return false;
        std::string_view value = trim(s.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        value = value.substr(0, value.find('\0'));  // texts end at their first zero byte
        if (value.size() > kValueBuffer - 1) value = value.substr(0, kValueBuffer - 1);
        value_ = std::string(value);
        return false;
    }

    OptText result() const { return value_; }

private:
    std::string_view section_;
    std::string_view key_;
    bool in_section_ = false;
    OptText value_;
};

}  // namespace

OptText read_ini_value(std::string_view file, std::string_view section, std::string_view key) {
    file = skip_control(file);
    section = skip_control(section);
    key = skip_control(key);
    if (file.empty() || section.empty() || key.empty()) return std::nullopt;

    std::int64_t size = 0;
    int fd = open_regular_file(native_path(file), size);
    if (fd < 0) return std::nullopt;

    Lookup lookup(section, key);
    std::string line;
    bool line_cut = false;
    bool going = true;
    char chunk[64 * 1024];
    while (going) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const char* p = chunk;
        const char* end = chunk + n;
        while (p < end && going) {
            const char* nl = std::find_if(p, end, [](char c) { return c == '\n' || c == '\r'; });
            if (nl == end) nl = nullptr;
            const char* stop = nl ? nl : end;
            if (!line_cut) {
                size_t take = std::min(static_cast<size_t>(stop - p), kLineKept - line.size());
                line.append(p, take);
                line_cut = line.size() >= kLineKept;
            }
            if (nl) {
                going = lookup.line(line);
                line.clear();
                line_cut = false;
            }
            p = nl ? nl + 1 : end;
        }
    }
    if (going && !line.empty()) lookup.line(line);
    ::close(fd);

    OptText value = lookup.result();
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace rt
