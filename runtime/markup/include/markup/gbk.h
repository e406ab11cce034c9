// GBK <-> UTF-8, for the texts the balloon shows and the runtime's other edges.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace markup {

// One converter for a run of conversions in one direction. A byte that does not convert becomes the
// replacement and the conversion goes on after it; never throws.
class TextConverter {
public:
    TextConverter(const char* to, const char* from, std::string_view replacement);
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    // Appends the converted form of text to out; false when some bytes were replaced.
    bool append(std::string_view text, std::string& out);

private:
    iconv_t cd_;
    std::string replacement_;
};

// GBK to UTF-8, bytes that are not GBK becoming U+FFFD.
class GbkDecoder final : public TextConverter {
public:
    GbkDecoder() : TextConverter("UTF-8", "GBK", "\xEF\xBF\xBD") {}
};

// UTF-8 to GBK, characters GBK cannot hold becoming '?'.
class GbkEncoder final : public TextConverter {
public:
    GbkEncoder() : TextConverter("GBK", "UTF-8", "?") {}
};

}  // namespace markup
