/*
 * Looks up and changes window-manager state of X11 windows over the connection Qt already holds.
 * Each public function fetches that connection anew and gives up quietly, with false, zero or an
 * empty result where it returns one, when there is no connection or the window id is zero.
 * Requests to the window manager are built as zeroed client messages and sent to the root window,
 * while the remaining functions write a property or query the server directly. Queries wait for
 * the server's reply, so each costs a round trip, and every reply is freed here.
 */
#include "x11_window_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform::qt::x11 {
namespace {

// Null before the QGuiApplication exists and when Qt runs on a platform other than X11, so callers
// must test it.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The zero argument makes the server create a missing atom, so XCB_ATOM_NONE comes back only when
// the request itself fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

xcb_window_t root_of(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!reply) return XCB_WINDOW_NONE;
    const xcb_window_t root = reply->root;
    std::free(reply);
    return root;
}

// The length limit of 4096 counts 32-bit units, hence atoms, while the value length comes back in
// bytes: 40 bytes divided by 4 gives 10 atoms to compare.
bool wm_supports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply) return false;
    bool found = false;
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
    }
    std::free(reply);
    return found;
}

// The window manager holds substructure redirect on the root, so this mask is what brings the
// message to it.
void send_to_root(xcb_connection_t* c, xcb_window_t root, const xcb_client_message_event_t& event) {
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

xcb_client_message_event_t client_message(xcb_window_t window, xcb_atom_t type) {
    xcb_client_message_event_t event;
    // Callers fill only the data words they need and rely on the others being zero.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    return event;
}

}  // namespace

// True means the request was sent, not that a move has begun. The press position must be in root
// coordinates.
bool start_system_move(WId window, QPoint press_root) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_window_t root = root_of(c, id);
    const xcb_atom_t move_resize = atom(c, "_NET_WM_MOVERESIZE");
    if (root == XCB_WINDOW_NONE || !wm_supports(c, root, move_resize)) return false;

    xcb_client_message_event_t event = client_message(id, move_resize);
    event.data.data32[0] = static_cast<std::uint32_t>(press_root.x());
    event.data.data32[1] = static_cast<std::uint32_t>(press_root.y());
    event.data.data32[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    event.data.data32[3] = XCB_BUTTON_INDEX_1;
    event.data.data32[4] = 1;  // the request comes from an ordinary application
    // The window manager can only grab the pointer once our implicit grab of the press is gone.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    send_to_root(c, root, event);
    return true;
}

// Replaces the whole state list, dropping any other state already there. Once the window is mapped
// the window manager owns this property, and changes go through request_above instead.
void write_state_before_map(WId window, bool above) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    xcb_atom_t states[3] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER"),
                            atom(c, "_NET_WM_STATE_ABOVE")};
    // ABOVE stands last in the array so that a count of 2 leaves it out.
    const std::uint32_t count = above ? 3 : 2;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), atom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, count, states);
    xcb_flush(c);
}

void request_above(WId window, bool above) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_window_t root = root_of(c, id);
    if (root == XCB_WINDOW_NONE) return;

    xcb_client_message_event_t event = client_message(id, atom(c, "_NET_WM_STATE"));
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
    // Word 2, a possible second state to change, stays zero, so this request touches ABOVE alone.
    event.data.data32[1] = atom(c, "_NET_WM_STATE_ABOVE");
    event.data.data32[3] = 1;  // the request comes from an ordinary application
    send_to_root(c, root, event);
}

std::optional<QPoint> origin_on_screen(WId window) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == 0) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window), root, 0, 0), nullptr);
    if (reply == nullptr) return std::nullopt;
    const QPoint origin(reply->dst_x, reply->dst_y);
    std::free(reply);
    return origin;
}

// Climbs from the window to the ancestor directly below the root. With a client inside a frame,
// the first pass moves to the frame and the second finds the root as its parent and returns the
// frame; an unmanaged window returns itself. After 8 steps the ancestor reached so far is
// returned.
WId frame_of(WId window) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == 0) return 0;
    xcb_window_t current = static_cast<xcb_window_t>(window);
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (tree == nullptr) return 0;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_NONE) return current;
        current = parent;
    }
    return current;
}

// Blocks until the window is no longer viewable or the time runs out, without telling the caller
// which. Qt events are processed meanwhile, so other handlers can run inside this call.
void wait_until_unmapped(WId window, int timeout_ms) {
    xcb_connection_t* c = connection();
    if (c == nullptr || window == 0) return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr);
        // A failed query, as for a destroyed window, counts as not viewable and ends the wait.
        const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

}  // namespace platform::qt::x11
