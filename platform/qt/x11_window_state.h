// The window-manager state of our top-level windows, written through xcb. Qt alone cannot keep a
// frameless Qt::Window out of the taskbar, and it re-creates the window when its stays-on-top flag
// changes; both states are therefore kept in _NET_WM_STATE here.
#pragma once

#include <QPoint>
#include <QWidget>

#include <optional>

namespace platform::qt::x11 {

// Replaces _NET_WM_STATE of a window that is not mapped yet with SKIP_TASKBAR, SKIP_PAGER and, when
// above is set, ABOVE. The window manager reads it when the window maps. Does nothing off X11.
void write_state_before_map(WId window, bool above);

// Hands a pointer drag of the window to the window manager, as from the press at press_root (root
// coordinates), so the window keeps the pointer's offset from the press even when the pointer has
// travelled since. False when no window manager that supports _NET_WM_MOVERESIZE runs.
bool start_system_move(WId window, QPoint press_root);

// Asks the window manager to add or remove ABOVE on a mapped window. Does nothing off X11.
void request_above(WId window, bool above);

// Where the window stands on the screen now, asked of the server: during a window manager's move the
// client hears of the new place only at the end. Empty off X11 or when the server does not answer.
std::optional<QPoint> origin_on_screen(WId window);

// The window manager's frame around a mapped client window (the child of the root that holds it), or
// the window itself when it has no frame. 0 off X11.
WId frame_of(WId window);

// Waits, handling events meanwhile, until the window is no longer viewable (a window manager
// takes its frame down after the client has gone), at most timeout_ms.
void wait_until_unmapped(WId window, int timeout_ms);

}  // namespace platform::qt::x11
