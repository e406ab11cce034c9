// GBK to UTF-8, for the texts the balloon shows and the runtime's other edges.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace markup {

// One converter for a run of conversions. Bytes that are not GBK become U+FFFD; never throws.
class GbkDecoder {
public:
    GbkDecoder();
    ~GbkDecoder();
    GbkDecoder(const GbkDecoder&) = delete;
    GbkDecoder& operator=(const GbkDecoder&) = delete;

    // Appends the UTF-8 form of gbk to out; false when some bytes were replaced.
    bool append_utf8(std::string_view gbk, std::string& out);

private:
    iconv_t cd_;
};

}  // namespace markup
