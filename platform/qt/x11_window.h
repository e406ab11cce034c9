// One top-level window of the runtime, made with xcb on Qt's connection: a window on the server's
// visual (32-bit ARGB under a compositor) that puts each changed rectangle straight to the server
// through a small shared-memory image, keeps its shape in the SHAPE extension, and turns the X
// events of the window into the runtime's input; exposures ask the runtime for the pixels again.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/desktop.h"
#include "x11_server.h"

namespace platform::qt::x11 {

class Window {
public:
    // sink points at the desktop's current sink, which may change after the window exists.
    Window(Server& server, Sink* const* sink, WindowId id, const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // XCB_WINDOW_NONE until the window is first shown.
    xcb_window_t xid() const { return xid_; }
    // Called once the X window exists, to route its events here.
    void on_realised(std::function<void(Window&)> f) { on_realised_ = std::move(f); }
    bool visible() const { return visible_; }
    // The window stops delivering anything; used when the runtime destroys it.
    void detach() { sink_ = nullptr; }

    void set_visible(bool visible);
    void present(const Argb* pixels, int stride, const Rect& area);
    void set_shape(const std::vector<Rect>& rects, bool whole);
    // The compositing manager came or went: the shape moves between the input and bounding regions.
    void compositing_changed();
    void set_top_most(bool top_most);
    void move_to(int x, int y);
    void resize_to(int w, int h);
    void begin_move(int x, int y);
    // Where the window was last placed or reported.
    int x() const { return x_; }
    int y() const { return y_; }

    // An event of this window; input is dropped while blocked (a modal box is up).
    void handle(const xcb_generic_event_t* event, bool blocked);

private:
    // Where a drag of the whole window stands. Pending: begin_move came with a press, the pointer has
    // not yet passed the drag distance. Asked: the window manager was asked to move it. Taken: the
    // window manager moves it. Manual: we move it ourselves, following the pointer.
    enum class Drag { None, Pending, Asked, Taken, Manual };

    // Makes the X window, at the first show: a window that is never shown never exists on the server.
    void realise();
    void write_properties();
    void write_size_hints();
    void allocate_image();
    void free_image();
    void put(const Rect& area);
    void wait_for_put();
    void apply_shape();
    void send_input_region();
    bool deliver(const Input& input);
    void on_button(const xcb_button_press_event_t* e, bool press);
    void on_motion(const xcb_motion_notify_event_t* e);
    void on_key(const xcb_key_press_event_t* e);
    void on_configure(const xcb_configure_notify_event_t* e);
    void on_expose(const xcb_expose_event_t* e);
    void take_focus(xcb_timestamp_t time);
    void on_reparent(const xcb_reparent_notify_event_t* e);
    void start_manual_move(std::int16_t root_x, std::int16_t root_y);
    void follow_pointer(int root_x, int root_y);

    Server& server_;
    xcb_connection_t* const c_;
    std::function<void(Window&)> on_realised_;
    Sink* const* sink_;
    const WindowId id_;
    const WindowKind kind_;
    // Override-redirect: the balloon always; the form where the window manager would not show it
    // where it is placed (decided when the X window is made).
    bool unmanaged_;
    xcb_window_t xid_ = XCB_WINDOW_NONE;
    xcb_gcontext_t gc_ = XCB_NONE;
    int x_, y_, w_, h_;
    bool visible_ = false;
    bool top_most_;

    // The rows being put, packed, as the server wants them (premultiplied on ARGB): in shared memory
    // when the server has MIT-SHM, otherwise in plain memory sent with PutImage.
    std::uint32_t* image_ = nullptr;
    std::size_t image_pixels_ = 0;
    std::uint32_t segment_ = 0;
    bool shared_ = false;
    std::vector<std::uint32_t> plain_;
    // The last put: the server may still read the segment until the reply to put_done_ comes.
    bool put_pending_ = false;
    xcb_get_input_focus_cookie_t put_done_{};
    // The area of the last present.
    Rect put_area_;
    // The exposures of a series not yet drawn.
    Rect exposed_;
    // The bounding shape changed since the last put; that put came after such a change, so the
    // exposures the change causes are drawn by it.
    bool shape_changed_ = false;
    bool shape_put_ = false;

    bool shaped_ = false;
    std::vector<xcb_rectangle_t> shape_;
    bool banded_ = false;
    // Under a compositor: the input region last sent lacked its one pixel; an input region has
    // been sent since the last put.
    bool odd_input_ = false;
    bool input_sent_ = false;

    Drag drag_ = Drag::None;
    int press_root_x_ = 0, press_root_y_ = 0;
    int press_window_x_ = 0, press_window_y_ = 0;
    xcb_timestamp_t asked_at_ = 0;
    bool grabbed_ = false;

    // The last press, to tell a double click.
    std::uint8_t last_button_ = 0;
    xcb_timestamp_t last_press_time_ = 0;
    int last_press_x_ = 0, last_press_y_ = 0;
    bool last_was_double_ = false;
};

}  // namespace platform::qt::x11
