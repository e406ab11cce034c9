// Makes a window layered with a colour key, through the table of functions called by name.
#include "companion.h"

namespace companion {
namespace {
constexpr int kSetWindowLongA = 0;
constexpr int kSetLayeredWindowAttributes = 1;
constexpr std::intptr_t kGwlExStyle = -20;
constexpr std::intptr_t kWsExLayered = 0x00080000;
constexpr std::intptr_t kLwaColorKey = 1;
}  // namespace

void make_window_color_keyed(std::uintptr_t window, std::uint32_t colour) {
    auto handle = static_cast<std::intptr_t>(window);
    rt::call_imported(kSetWindowLongA, {handle, kGwlExStyle, kWsExLayered});
    rt::call_imported(kSetLayeredWindowAttributes, {handle, static_cast<std::intptr_t>(colour), 255, kLwaColorKey});
}

}  // namespace companion
