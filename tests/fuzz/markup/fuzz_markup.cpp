// Any bytes as balloon markup: the reader never fails, and every link it writes names a listed link.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "markup/markup.h"

namespace {

void check(std::string_view bytes, int hovered) {
    const markup::Document doc = markup::read_balloon_markup(bytes, hovered);
    if (!doc.html.starts_with("<body>") || !doc.html.ends_with("</body>")) std::abort();
    constexpr std::string_view kHref = "<a href=\"";  // "<" is escaped everywhere but in tags
    for (std::size_t at = doc.html.find(kHref); at != std::string::npos; at = doc.html.find(kHref, at + 1)) {
        std::size_t start = at + kHref.size();
        std::size_t end = doc.html.find('"', start);
        if (end == std::string::npos) std::abort();
        int index = markup::link_index_of_anchor(std::string_view(doc.html).substr(start, end - start));
        if (index < 0 || static_cast<std::size_t>(index) >= doc.links.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int hovered : {-1, 0, 1, 1000}) check(bytes, hovered);
    return 0;
}
