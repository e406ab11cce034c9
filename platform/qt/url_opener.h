// Opening an address with the desktop's URL opener, and with the program registered for HTML
// documents when the opener fails.
#pragma once

#include <string>

class QObject;

namespace platform::qt {

// Starts xdg-open with the address as its single argument; false when it could not be started.
// The opener's process belongs to parent.
bool open_url(QObject* parent, const std::string& address);

// Starts the program that xdg-mime names for text/html with the address; false when there is none.
bool open_with_html_viewer(const std::string& address);

}  // namespace platform::qt
