#include "markup/gbk.h"

#include <cerrno>

namespace markup {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

GbkDecoder::GbkDecoder() : cd_(iconv_open("UTF-8", "GBK")) {}

GbkDecoder::~GbkDecoder() {
    if (cd_ != kNoConverter) iconv_close(cd_);
}

bool GbkDecoder::append_utf8(std::string_view gbk, std::string& out) {
    bool lossless = true;
    if (cd_ == kNoConverter) {
        // Without a converter only ASCII can be trusted.
        for (unsigned char c : gbk) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                out.append(kReplacement);
                lossless = false;
            }
        }
        return lossless;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(gbk.data());
    size_t in_left = gbk.size();
    char buffer[1024];
    while (in_left > 0) {
        char* o = buffer;
        size_t o_left = sizeof buffer;
        size_t r = iconv(cd_, &in, &in_left, &o, &o_left);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: replace its first byte and go on after it.
            out.append(kReplacement);
            lossless = false;
            ++in;
            --in_left;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return lossless;
}

}  // namespace markup
