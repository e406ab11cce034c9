// GBK <-> UTF-8 at the platform's edges, with glibc's iconv. Bytes that do not convert become '?'
// (towards GBK) or U+FFFD (towards UTF-8), so no input can make a conversion fail.
#include <iconv.h>

#include <cerrno>

#include "core.h"
#include "markup/gbk.h"

namespace rt {
namespace {

std::string to_gbk(std::string_view utf8, bool& lossless) {
    lossless = true;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        lossless = false;
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    char* src = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character GBK cannot hold, or a broken sequence: replace one byte and go on.
            lossless = false;
            out.push_back('?');
            ++src;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

Text gbk_from_utf8(std::string_view utf8) {
    bool lossless = true;
    return to_gbk(utf8, lossless);
}

bool gbk_from_utf8_exact(std::string_view utf8, Text& out) {
    bool lossless = true;
    out = to_gbk(utf8, lossless);
    return lossless;
}

std::string utf8_from_gbk(std::string_view gbk) {
    std::string out;
    markup::GbkDecoder().append_utf8(gbk, out);
    return out;
}

bool utf8_from_gbk_exact(std::string_view gbk, std::string& out) {
    out.clear();
    return markup::GbkDecoder().append_utf8(gbk, out);
}

}  // namespace rt
