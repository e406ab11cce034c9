/*
 * Converts text between encodings with iconv, appending to the caller's string; input that cannot
 * be converted becomes a replacement, and append then returns false.
 */
#include "markup/gbk.h"

#include <cerrno>

namespace markup {

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
}  // namespace

// The replacement is written out unconverted, so it must already be in the target encoding.
TextConverter::TextConverter(const char* to, const char* from, std::string_view replacement)
    : cd_(iconv_open(to, from)), replacement_(replacement) {}

TextConverter::~TextConverter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
}

bool TextConverter::append(std::string_view text, std::string& out) {
    bool lossless = true;
    if (cd_ == kNoConverter) {
        // Without a converter only ASCII can be trusted.
        for (unsigned char c : text) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                out.append(replacement_);
                lossless = false;
            }
        }
        return lossless;
    }
    // Puts the descriptor back in its initial state, so nothing carries over from an earlier call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char buffer[1024];
    while (in_left > 0) {
        char* o = buffer;
        size_t o_left = sizeof buffer;
        size_t r = iconv(cd_, &in, &in_left, &o, &o_left);
        out.append(buffer, static_cast<size_t>(o - buffer));
        // E2BIG only means the buffer is full: in and in_left have already moved, so the next pass
        // resumes there.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: replace its first byte and go on after it.
            out.append(replacement_);
            lossless = false;
            // iconv stops in front of the bad sequence, so without this step the loop would never
            // end.
            ++in;
            --in_left;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return lossless;
}

}  // namespace markup
