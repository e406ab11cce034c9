// Opening an address with the desktop's URL opener, and with the program registered for HTML
// documents when the opener could not open it.
#pragma once

#include <cstdint>
#include <string>

class QObject;

namespace platform::qt {

// How long xdg-open has to report that it could not open an address. With a desktop environment it
// hands the address on and ends at once; without one it runs a browser and waits for it, so an end
// after this time is the browser's, which had the address already.
constexpr std::int64_t kOpenerVerdictMs = 5000;

// Whether the opener's end says it could not open the address: a crash or a non-zero exit code
// within the verdict time.
bool opener_failed(bool normal_exit, int exit_code, std::int64_t ran_ms);

// Starts xdg-open with the address as its single argument; false when it could not be started.
// When it fails as opener_failed tells, the address goes to open_with_html_viewer, once. The
// opener's process belongs to parent.
bool open_url(QObject* parent, const std::string& address);

// Looks up the program that xdg-mime names for text/html and starts it with the address, on a
// thread of its own so that the look-up never holds up the caller; false when that thread could not
// be started. An address without such a program is dropped.
bool open_with_html_viewer(const std::string& address);

}  // namespace platform::qt
