// GBK <-> UTF-8 at the platform's edges. Bytes that do not convert become '?' (towards GBK) or U+FFFD
// (towards UTF-8), so no input can make a conversion fail.
#include "core.h"
#include "markup/gbk.h"

namespace rt {

Text gbk_from_utf8(std::string_view utf8) {
    Text out;
    markup::GbkEncoder().append(utf8, out);
    return out;
}

std::string utf8_from_gbk(std::string_view gbk) {
    std::string out;
    markup::GbkDecoder().append(gbk, out);
    return out;
}

bool utf8_from_gbk_exact(std::string_view gbk, std::string& out) {
    out.clear();
    return markup::GbkDecoder().append(gbk, out);
}

}  // namespace rt
