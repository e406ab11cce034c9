// Any bytes as balloon markup, as a dialogue line reaches the balloon: the reader never fails and
// every link it writes names a listed link; then the program's own balloon shows the line on the
// virtual desktop (layout, placement, shape and pixels), the pointer passes over it so that links
// are drawn hovered, and a left press acts on what lies under it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_program.h"
#include "markup/markup.h"
#include "runtime/units.h"

namespace {

using platform::virt::VirtualDesktop;

using fuzzing::check;

void check_document(std::string_view bytes, int hovered) {
    const markup::Document doc = markup::read_balloon_markup(bytes, hovered);
    check(doc.html.starts_with("<body>") && doc.html.ends_with("</body>"));
    constexpr std::string_view kHref = "<a href=\"";  // "<" is escaped everywhere but in tags
    for (std::size_t at = doc.html.find(kHref); at != std::string::npos; at = doc.html.find(kHref, at + 1)) {
        std::size_t start = at + kHref.size();
        std::size_t end = doc.html.find('"', start);
        check(end != std::string::npos);
        int index = markup::link_index_of_anchor(std::string_view(doc.html).substr(start, end - start));
        check(index >= 0 && static_cast<std::size_t>(index) < doc.links.size());
    }
}

// The balloon's window holds a pixel for each of its points, and its shape lies inside it.
void check_window(const VirtualDesktop& d) {
    const VirtualDesktop::Window* w = d.window(companion::balloon().window());
    check(w != nullptr && w->visible);
    check(w->pixels.size() == static_cast<std::size_t>(w->rect.w) * static_cast<std::size_t>(w->rect.h));
    for (const platform::Rect& r : w->shape)
        check(!r.empty() && r.x >= 0 && r.y >= 0 && r.right() <= w->rect.w && r.bottom() <= w->rect.h);
}

void show_in_balloon(const rt::Text& line) {
    VirtualDesktop desktop;
    desktop.script = [&line](VirtualDesktop& d) {
        rt::Balloon& balloon = companion::balloon();
        if (!rt::show_balloon(balloon, 600, 400, line, -1, true) || !balloon.showing()) return;
        check_window(d);
        // Across the balloon on a grid of a few dozen points, each at least a character apart.
        const platform::Rect r = *balloon.window_rect();
        const int step_x = std::max(8, r.w / 8), step_y = std::max(16, r.h / 4);
        for (int y = r.y + step_y / 2; y < r.bottom(); y += step_y)
            for (int x = r.x + step_x / 2; x < r.right(); x += step_x) d.move_pointer(x, y);
        check_window(d);
        const auto origin = balloon.text_origin();
        if (origin) d.click(platform::Button::Left, origin->first + 4, origin->second + 8);
        d.advance(5000);
    };
    static const rt::ProgramRecords records = fuzzing::small_program(false);
    fuzzing::run(desktop, records, "/nonexistent-fuzz-run-directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int hovered : {-1, 0, 1, 1000}) check_document(bytes, hovered);
    show_in_balloon(rt::Text(bytes));
    return 0;
}
