// GBK <-> UTF-8 at the platform's edges, with glibc's iconv. Bytes that do not convert become U+FFFD
// (towards UTF-8) or '?' (towards GBK), so no input can make a conversion fail.
#include <iconv.h>

#include <cerrno>

#include "runtime/runtime.h"

namespace rt {
namespace {

std::string convert(std::string_view in, const char* to, const char* from, std::string_view replacement,
                    bool& lossless) {
    lossless = true;
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        lossless = false;
        return std::string(in);
    }
    out.reserve(in.size() * 3 / 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, dst - buffer);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or cut-short sequence: replace one byte and go on.
            lossless = false;
            out.append(replacement);
            ++src;
            --left;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

}  // namespace

Text gbk_from_utf8(std::string_view utf8) {
    bool lossless = true;
    return convert(utf8, "GBK", "UTF-8", "?", lossless);
}

std::string utf8_from_gbk(std::string_view gbk) {
    bool lossless = true;
    return convert(gbk, "UTF-8", "GBK", "\xEF\xBF\xBD", lossless);
}

bool gbk_from_utf8_exact(std::string_view utf8, Text& out) {
    bool lossless = true;
    out = convert(utf8, "GBK", "UTF-8", "?", lossless);
    return lossless;
}

bool utf8_from_gbk_exact(std::string_view gbk, std::string& out) {
    bool lossless = true;
    out = convert(gbk, "UTF-8", "GBK", "\xEF\xBF\xBD", lossless);
    return lossless;
}

}  // namespace rt
