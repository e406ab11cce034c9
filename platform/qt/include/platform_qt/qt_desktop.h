// The real desktop on Qt 6 (X11, and Wayland sessions through XWayland).
#pragma once

#include <memory>

#include "platform/desktop.h"

namespace platform::qt {

// Makes the desktop, creating the application object. When no graphical desktop can be reached it
// says so on standard error and returns nullptr.
std::unique_ptr<Desktop> make_desktop(int& argc, char** argv);

// Lays out HTML with QTextDocument; usable wherever a QGuiApplication exists.
std::unique_ptr<MarkupLayout> layout_markup(const std::string& html, const std::string& style_sheet,
                                            int max_width);

}  // namespace platform::qt
