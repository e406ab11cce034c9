/*
 * Asks the X server, over the connection Qt already holds, for what the program's windows need,
 * and keeps the answers for Server's accessors. The constructor asks for most of it and interns
 * the atoms early, because watching and querying the compositor selection need one of them. The
 * visual is chosen at its first use and then stays, while the window manager's name is asked for
 * until one is found. take_selection_event keeps the compositor's state current afterwards. Off
 * X11 the connection stays null and the constructor stops at once.
 */
#include "x11_server.h"

#include <QGuiApplication>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace platform::qt::x11 {
namespace {

// Owns one xcb reply, which the caller has to release with free, and may hold null when the
// request failed. Build it in place and do not copy it, since both copies would free the same
// reply.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// The screen DISPLAY names, and its number.
xcb_screen_t* screen_of(xcb_connection_t* c, int& number) {
    number = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        char* host = nullptr;
        int display_number = 0;
        // A result of 0 means that DISPLAY could not be parsed. For ":1.2" the screen number is 2.
        if (xcb_parse_display(display, &host, &display_number, &number) == 0) number = 0;
        std::free(host);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    xcb_screen_t* first = it.data;
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i)
        if (i == number) return it.data;
    // No screen has that number, so the first one is used. The number goes back to 0 with it,
    // because the compositor selection's name is built from it and must match the screen.
    number = 0;
    return first;
}

// Looks for a 32-bit visual whose colour masks match the layout of the program's pixels, with red,
// green and blue in the lower three bytes, so that no channels need reordering. 0 means none, and
// settle_visual then takes the root's.
xcb_visualid_t argb_visual(xcb_screen_t* screen) {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
        if (d.data->depth != 32) continue;
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            const xcb_visualtype_t* t = v.data;
            if (t->_class == XCB_VISUAL_CLASS_TRUE_COLOR && t->red_mask == 0xFF0000 && t->green_mask == 0xFF00 &&
                t->blue_mask == 0xFF)
                return t->visual_id;
        }
    }
    return 0;
}

// File-descriptor passing works over a local socket only.
bool local_display() {
    const char* display = std::getenv("DISPLAY");
    // ":0" and "unix:0" count as local, "host:0" does not.
    return display && (display[0] == ':' || std::strncmp(display, "unix:", 5) == 0 || display[0] == '/');
}

// A window's property as text, empty when it has none.
std::string text_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    // The length is in units of four bytes, so at most 1024 bytes are fetched.
    Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr)};
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.reply)));
}

xcb_window_t window_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr)};
    // A missing property comes back with format 0. The length check makes sure that a whole window
    // id is there before it is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) < 4) return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.reply));
}

// The name the window manager gives itself: _NET_WM_NAME on the check window the root names, when
// that window names itself too (a stale property of a manager that has gone does not).
std::string wm_name_of(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    const xcb_window_t check = window_property(c, root, atoms.net_supporting_wm_check);
    if (check == XCB_WINDOW_NONE || window_property(c, check, atoms.net_supporting_wm_check) != check) return {};
    std::string name = text_property(c, check, atoms.net_wm_name);
    if (name.empty()) name = text_property(c, check, XCB_ATOM_WM_NAME);
    return name;
}

}  // namespace

// An empty name, from a manager that does not say, gives false, so the form stays managed.
bool places_managed_windows_itself(const std::string& wm_name) { return wm_name == "Weston WM"; }

xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
    // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes
    // back only when the request fails.
    Freed<xcb_intern_atom_reply_t> reply{
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Server::Server() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    c_ = x11->connection();
    int number = 0;
    xcb_screen_t* screen = screen_of(c_, number);
    root_ = screen->root;
    screen_ = screen;

    const std::string cm = "_NET_WM_CM_S" + std::to_string(number);
    // The order must be that of the members of Atoms, because the replies are written into the
    // struct as if it were an array. The assertion below catches a differing count but not two
    // names swapped.
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "_NET_WM_STATE",
                           "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE",
                           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING",
                           "_MOTIF_WM_HINTS", "_COMPTON_SHADOW", cm.c_str(), "_NET_SUPPORTING_WM_CHECK"};
    constexpr std::size_t kCount = sizeof names / sizeof names[0];
    static_assert(kCount * sizeof(xcb_atom_t) == sizeof(Atoms));
    xcb_intern_atom_cookie_t cookies[kCount];
    // All requests go out before the first reply is read, so the 19 atoms cost about one round
    // trip instead of 19.
    for (std::size_t i = 0; i < kCount; ++i)
        cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    auto* out = reinterpret_cast<xcb_atom_t*>(&atoms_);
    for (std::size_t i = 0; i < kCount; ++i) {
        Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c_, cookies[i], nullptr)};
        out[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shape_id); ext && ext->present)
        shape_ = true;
    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_shm_id);
        ext && ext->present && local_display()) {
        Freed<xcb_shm_query_version_reply_t> version{xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr)};
        // Passing descriptors came with version 1.2: 1.1 is refused, 1.2 and 2.0 are accepted.
        shm_ = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
    }
    if (const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_xfixes_id); ext && ext->present) {
        // XFIXES expects a client to negotiate the version before it sends other requests of the
        // extension.
        Freed<xcb_xfixes_query_version_reply_t> version{
            xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr)};
        if (version) {
            xfixes_ = true;
            // The server assigns extension event codes at run time, so take_selection_event needs
            // this base to recognise its event.
            xfixes_event_ = ext->first_event;
            xcb_xfixes_select_selection_input(c_, root_, atoms_.compositor_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    // Asked after the events were selected, so that an owner changing in between still shows up as
    // an event.
    Freed<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atoms_.compositor_selection), nullptr)};
    compositor_owned_ = owner && owner->owner != XCB_WINDOW_NONE;


    const xcb_setup_t* setup = xcb_get_setup(c_);
    min_keycode_ = setup->min_keycode;
    // Both ends count: key codes 8 to 255 make 248.
    const int codes = setup->max_keycode - setup->min_keycode + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> map{xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(codes)), nullptr)};
    if (map) {
        keysyms_per_code_ = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.reply);
        // Copied, because the reply is freed at the end of the constructor. The table is flat,
        // with keysyms_per_code_ entries for each key code in turn.
        keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.reply));
    }
    // The server states the length in units of four bytes: 65535 units are 262140 bytes.
    max_request_bytes_ = xcb_get_maximum_request_length(c_) * 4;
    xcb_flush(c_);
}

Server::~Server() {
    // Only a colormap created here is freed; the screen's default one is not ours. The connection
    // is Qt's and is not closed, but it must still be open at this point.
    if (c_ && own_colormap_) xcb_free_colormap(c_, colormap_);
}

void Server::settle_visual() {
    // A visual of 0 stands for not settled yet; after the first choice each further call returns
    // here, so all windows share one visual, depth and colormap.
    if (visual_ != 0 || !c_) return;
    // The ARGB visual only where a compositor shows alpha: without one, the server would redirect
    // every ARGB window into a pixmap of its own and copy it to the screen at each change, and the
    // bounding shape alone cuts out the see-through pixels. Settled when the first window is made,
    // after the credit box, by when a compositor that started its X server for our connection has
    // set up its window manager. A compositor that starts later shows the shaped windows as they are.
    if (compositor_owned_) visual_ = argb_visual(screen_);
    if (visual_ != 0) {
        depth_ = 32;
        colormap_ = xcb_generate_id(c_);
        // A window whose visual differs from its parent's cannot inherit the colormap and needs
        // one made for that visual.
        xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap_, root_, visual_);
        own_colormap_ = true;
    } else {
        visual_ = screen_->root_visual;
        depth_ = screen_->root_depth;
        colormap_ = screen_->default_colormap;
    }
}

const std::string& Server::wm_name() {
    // While the name is empty each call costs round trips to the server; once found it is kept.
    if (wm_name_.empty() && c_) wm_name_ = wm_name_of(c_, root_, atoms_);
    return wm_name_;
}

bool Server::take_selection_event(const xcb_generic_event_t* event) {
    // The mask removes the top bit, which marks events sent by another client.
    if (!xfixes_ || (event->response_type & 0x7F) != xfixes_event_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
    const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (e->selection != atoms_.compositor_selection) return false;
    // Before the first window the visual is not settled yet, and nothing has to change.
    const bool was = depth_ == 32 && compositor_owned_;
    // Updated at any depth, since settle_visual reads it later. A destroyed owner window or a
    // closed client counts as no owner. At depth 32 a new owner after none returns true; at depth
    // 24 the result is false either way.
    compositor_owned_ = e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e->owner != XCB_WINDOW_NONE;
    return (depth_ == 32 && compositor_owned_) != was;
}

std::uint32_t Server::keysym(xcb_keycode_t code) const {
    if (keysyms_per_code_ <= 0 || code < min_keycode_) return 0;
    // Picks the first column of the code's row: with a lowest code of 8 and 7 symbols per code,
    // code 38 gives index 210.
    const std::size_t i = static_cast<std::size_t>(code - min_keycode_) * keysyms_per_code_;
    return i < keysyms_.size() ? keysyms_[i] : 0;
}

}  // namespace platform::qt::x11
