// What the program's windows need from the X server, found out once on Qt's own connection: the
// visual (32-bit ARGB under a compositor) and its colormap, the extensions (SHAPE, MIT-SHM, XFIXES), the atoms, the key
// map, and whether a compositing manager runs (followed as its selection changes hands).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::qt::x11 {

struct Atoms {
    xcb_atom_t wm_protocols, wm_delete_window, wm_take_focus, wm_state;
    xcb_atom_t net_wm_state, net_wm_state_skip_taskbar, net_wm_state_skip_pager, net_wm_state_above;
    xcb_atom_t net_wm_window_type, net_wm_window_type_utility, net_wm_window_type_normal,
        net_wm_window_type_tooltip;
    xcb_atom_t net_wm_pid, net_wm_name, utf8_string, motif_wm_hints, compton_shadow;
    xcb_atom_t compositor_selection;  // _NET_WM_CM_S<screen>
    xcb_atom_t net_supporting_wm_check;
};

// True for a window manager, named as it names itself on its _NET_SUPPORTING_WM_CHECK window,
// that puts a managed window where it likes and draws a shadow of its own around its whole
// rectangle: weston 10 keeps every frame at 0,0 on the X side and shows it elsewhere, so no
// position a client asks for or reads back is where the window shows. Only an override-redirect
// window is shown at its X coordinates there, in a layer above the managed windows.
bool places_managed_windows_itself(const std::string& wm_name);

class Server {
public:
    // Connects to what Qt opened. ready() is false off X11.
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ready() const { return c_ != nullptr; }
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }
    // The visual, depth and colormap windows are made with: 32-bit ARGB when the server has it and a
    // compositor runs when the first window is made, the root's otherwise.
    xcb_visualid_t visual() { settle_visual(); return visual_; }
    std::uint8_t depth() { settle_visual(); return depth_; }
    xcb_colormap_t colormap() { settle_visual(); return colormap_; }
    bool argb() { settle_visual(); return depth_ == 32; }
    const Atoms& atoms() const { return atoms_; }

    bool has_shape() const { return shape_; }
    // MIT-SHM with segments passed as file descriptors (local connections only).
    bool has_shm() const { return shm_; }

    // A compositing manager shows the windows' alpha: true while _NET_WM_CM_S<screen> has an owner
    // and the windows are ARGB.
    bool composited() { return argb() && compositor_owned_; }
    // Takes an XFIXES selection event; true when composited() changed with it.
    bool take_selection_event(const xcb_generic_event_t* event);

    // The key symbol of a key code in its first column, 0 when unknown.
    std::uint32_t keysym(xcb_keycode_t code) const;

    std::uint32_t max_request_bytes() const { return max_request_bytes_; }

    // The running window manager's name, empty without one (or one that does not say). Asked again
    // while empty: a compositor that starts its X server for our connection may set up its window
    // manager just after we connected.
    const std::string& wm_name();
    // The form is made override-redirect and placed, raised and moved by the program itself.
    bool form_unmanaged() { return places_managed_windows_itself(wm_name()); }

private:
    void settle_visual();

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_visualid_t visual_ = 0;
    std::uint8_t depth_ = 24;
    xcb_colormap_t colormap_ = XCB_NONE;
    bool own_colormap_ = false;
    Atoms atoms_{};
    bool shape_ = false;
    bool shm_ = false;
    bool xfixes_ = false;
    std::uint8_t xfixes_event_ = 0;
    bool compositor_owned_ = false;
    xcb_keycode_t min_keycode_ = 0;
    int keysyms_per_code_ = 0;
    std::vector<std::uint32_t> keysyms_;
    std::uint32_t max_request_bytes_ = 0;
    std::string wm_name_;
};

// Interns an atom (a round trip).
xcb_atom_t intern(xcb_connection_t* c, const std::string& name);

}  // namespace platform::qt::x11
