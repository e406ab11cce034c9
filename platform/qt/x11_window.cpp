#include "x11_window.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "x11_window_state.h"

namespace platform::qt::x11 {
namespace {

constexpr std::uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                  XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                  XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                  XCB_EVENT_MASK_LEAVE_WINDOW;
// A move the window manager was asked for but has not taken within this time was refused.
constexpr xcb_timestamp_t kMoveRefusedMs = 150;
// The shared image holds this many pixels at most (256 KB): a frame change of the character fits
// in one put, and larger areas (a first show, a whole exposure) go in bands of rows.
constexpr std::size_t kImagePixels = 64 * 1024;

// X pixels on an ARGB visual are premultiplied by their alpha.
inline std::uint32_t premultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    std::uint32_t rb = (p & 0xFF00FFu) * a + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    std::uint32_t g = (p & 0xFF00u) * a + 0x8000u;
    g = ((g + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
    return (a << 24) | rb | g;
}

// Rows of a colour-keyed form hold only alpha 0 and 255, which four pixels at a time turn into
// 0 and the pixel itself; a row with any other alpha is then done pixel by pixel.
using Four = std::uint32_t __attribute__((vector_size(16)));

void premultiply_row(const Argb* src, std::uint32_t* dst, int n) {
    Four other4 = {};
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Four p;
        std::memcpy(&p, src + x, sizeof p);
        other4 |= ((p >> 24) + 1) & 0xFEu;  // zero for alpha 0 and 255
        const Four out = p & (0u - (p >> 31));
        std::memcpy(dst + x, &out, sizeof out);
    }
    std::uint32_t other = other4[0] | other4[1] | other4[2] | other4[3];
    for (; x < n; ++x) {
        other |= ((src[x] >> 24) + 1) & 0xFEu;
        dst[x] = src[x] & (0u - (src[x] >> 31));
    }
    if (other != 0)
        for (x = 0; x < n; ++x) dst[x] = premultiplied(src[x]);
}

// Rectangles in rows of equal top and height, rows from the top down, each row from the left and
// not overlapping: the server takes such a region as it stands instead of sorting it.
bool yx_banded(const std::vector<xcb_rectangle_t>& rects) {
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const xcb_rectangle_t& a = rects[i - 1];
        const xcb_rectangle_t& b = rects[i];
        const bool same_band = b.y == a.y && b.height == a.height;
        if (same_band ? b.x < a.x + a.width : b.y < a.y + a.height) return false;
    }
    return true;
}

int keys_of(std::uint16_t state) {
    int keys = 0;
    if (state & XCB_MOD_MASK_CONTROL) keys |= 1;
    if (state & XCB_MOD_MASK_SHIFT) keys |= 2;
    if (state & XCB_MOD_MASK_1) keys |= 4;
    return keys;
}

// A modifier key's own press already counts the modifier as held.
int own_modifier(std::uint32_t keysym) {
    switch (keysym) {
        case 0xFFE3: case 0xFFE4: return 1;                          // Control_L, Control_R
        case 0xFFE1: case 0xFFE2: return 2;                          // Shift_L, Shift_R
        case 0xFFE9: case 0xFFEA: case 0xFFE7: case 0xFFE8: return 4;  // Alt and Meta
        default: return 0;
    }
}

constexpr std::uint32_t kF10 = 0xFFC7;

Rect bounding(const Rect& a, const Rect& b) {
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return Rect{x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

Button button_of(std::uint8_t detail) {
    switch (detail) {
        case 1: return Button::Left;
        case 2: return Button::Middle;
        case 3: return Button::Right;
        default: return Button::None;
    }
}

}  // namespace

Window::Window(Server& server, Sink* const* sink, WindowId id, const WindowOptions& options)
    : server_(server),
      c_(server.connection()),
      sink_(sink),
      id_(id),
      kind_(options.kind),
      unmanaged_(options.kind == WindowKind::Balloon),
      x_(options.rect.x),
      y_(options.rect.y),
      w_(std::max(options.rect.w, 1)),
      h_(std::max(options.rect.h, 1)),
      top_most_(options.kind == WindowKind::Balloon) {}

void Window::realise() {
    if (xid_ != XCB_WINDOW_NONE) return;
    if (kind_ == WindowKind::Form) unmanaged_ = server_.form_unmanaged();
    xid_ = xcb_generate_id(c_);
    // No background: nothing is painted by the server between an expose and our put. The border
    // pixel and colormap are required for a visual other than the root's.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, unmanaged_ ? 1u : 0u, kEvents,
                                    server_.colormap()};
    xcb_create_window(c_, server_.depth(), xid_, server_.root(), static_cast<std::int16_t>(x_),
                      static_cast<std::int16_t>(y_), static_cast<std::uint16_t>(w_), static_cast<std::uint16_t>(h_), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, server_.visual(),
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP,
                      values);
    gc_ = xcb_generate_id(c_);
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(c_, gc_, xid_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
    write_properties();
    if (shaped_) apply_shape();
    if (on_realised_) on_realised_(*this);
}

Window::~Window() {
    free_image();
    if (xid_ == XCB_WINDOW_NONE) return;
    xcb_free_gc(c_, gc_);
    xcb_destroy_window(c_, xid_);
    xcb_flush(c_);
}

void Window::write_properties() {
    const Atoms& a = server_.atoms();
    // The form takes the focus itself when the window manager offers it (WM_TAKE_FOCUS, no input
    // hint): a click that went through a see-through pixel to the window beneath is declined.
    const xcb_atom_t protocols[] = {a.wm_delete_window, a.wm_take_focus};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, a.wm_protocols, XCB_ATOM_ATOM, 32,
                        kind_ == WindowKind::Form ? 2 : 1, protocols);
    const char wm_class[] = "desktop-companion\0desktop-companion";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wm_class, wm_class);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, a.net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(std::strlen(host)), host);
    // Compositors draw no shadow of their own under these windows: the form's see-through area
    // stays clear, and the balloon draws its own.
    const std::uint32_t no_shadow = 0;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, a.compton_shadow, XCB_ATOM_CARDINAL, 32, 1, &no_shadow);

    if (kind_ == WindowKind::Balloon) {
        const xcb_atom_t type[] = {a.net_wm_window_type_tooltip};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, a.net_wm_window_type, XCB_ATOM_ATOM, 32, 1, type);
        return;
    }
    // A utility window without decorations, of fixed size: tiling window managers float it.
    const xcb_atom_t type[] = {a.net_wm_window_type_utility, a.net_wm_window_type_normal};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, a.net_wm_window_type, XCB_ATOM_ATOM, 32, 2, type);
    const std::uint32_t motif[5] = {2, 0, 0, 0, 0};  // decorations given: none
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, a.motif_wm_hints, a.motif_wm_hints, 32, 5, motif);
    const std::uint32_t hints[9] = {1 | 2, 0, 1, 0, 0, 0, 0, 0, 0};  // input given by WM_TAKE_FOCUS, starts normal
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    write_size_hints();
}

void Window::write_size_hints() {
    if (kind_ != WindowKind::Form || xid_ == XCB_WINDOW_NONE) return;
    // The place is the program's own, the size fixed: minimum and maximum equal.
    constexpr std::uint32_t kUSPosition = 1, kPPosition = 4, kPSize = 8, kPMinSize = 16, kPMaxSize = 32;
    std::uint32_t hints[18] = {};
    hints[0] = kUSPosition | kPPosition | kPSize | kPMinSize | kPMaxSize;
    hints[1] = static_cast<std::uint32_t>(x_);
    hints[2] = static_cast<std::uint32_t>(y_);
    hints[3] = hints[5] = hints[7] = static_cast<std::uint32_t>(w_);
    hints[4] = hints[6] = hints[8] = static_cast<std::uint32_t>(h_);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, xid_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
}

void Window::allocate_image() {
    const std::size_t pixels =
        std::min(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), std::max<std::size_t>(kImagePixels, w_));
    if (image_ && pixels <= image_pixels_) return;
    free_image();
    const std::size_t bytes = pixels * 4;
    if (server_.has_shm()) {
        const int fd = memfd_create("desktop-companion", MFD_CLOEXEC);
        void* memory = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0)
            memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED) {
            segment_ = xcb_generate_id(c_);
            // xcb hands the descriptor to the server and closes it.
            xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_fd_checked(c_, segment_, fd, 1));
            if (!error) {
                image_ = static_cast<std::uint32_t*>(memory);
                image_pixels_ = pixels;
                shared_ = true;
                return;
            }
            std::free(error);
            munmap(memory, bytes);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    // Without MIT-SHM: as many rows as one PutImage request holds.
    const std::size_t request_pixels = std::max<std::size_t>(w_, (server_.max_request_bytes() - 64) / 4);
    plain_.assign(std::min(pixels, request_pixels), 0);
    image_ = plain_.data();
    image_pixels_ = plain_.size();
    shared_ = false;
}

void Window::free_image() {
    if (shared_) {
        wait_for_put();
        xcb_shm_detach(c_, segment_);
        munmap(image_, image_pixels_ * 4);
    }
    plain_.clear();
    plain_.shrink_to_fit();
    image_ = nullptr;
    image_pixels_ = 0;
    shared_ = false;
}

void Window::wait_for_put() {
    if (!put_pending_) return;
    // The reply to the request sent after the put: by then the server has read the segment. It has
    // mostly come long before, so this rarely waits.
    std::free(xcb_get_input_focus_reply(c_, put_done_, nullptr));
    put_pending_ = false;
}

void Window::set_visible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    if (visible) realise();
    if (visible) {
        if (!unmanaged_) {
            write_state_before_map(xid_, top_most_);
        } else {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c_, xid_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
        xcb_map_window(c_, xid_);
    } else {
        drag_ = Drag::None;
        // The exposures of the next map are the whole window's, drawn by no put yet.
        shape_changed_ = shape_put_ = false;
        xcb_unmap_window(c_, xid_);
        if (!unmanaged_) {
            // A window manager withdraws the window on this synthetic unmap.
            xcb_unmap_notify_event_t unmap{};
            unmap.response_type = XCB_UNMAP_NOTIFY;
            unmap.event = server_.root();
            unmap.window = xid_;
            xcb_send_event(c_, 0, server_.root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&unmap));
        }
    }
    xcb_flush(c_);
}

void Window::present(const Argb* pixels, int stride, const Rect& area) {
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.right(), w_), y1 = std::min(area.bottom(), h_);
    // Nothing is kept of a hidden window's pixels: the exposures of its next map ask for them.
    if (!pixels || x1 <= x0 || y1 <= y0 || !visible_ || xid_ == XCB_WINDOW_NONE) return;
    // The image is made at the first present: a window made at start-up costs nothing before it is
    // needed.
    allocate_image();
    if (!image_) return;
    const bool argb = server_.argb();
    const int w = x1 - x0;
    const int rows = static_cast<int>(std::max<std::size_t>(1, image_pixels_ / static_cast<std::size_t>(w)));
    for (int y = y0; y < y1; y += rows) {
        const int n = std::min(rows, y1 - y);
        wait_for_put();
        for (int r = 0; r < n; ++r) {
            const Argb* src = pixels + static_cast<std::ptrdiff_t>(y + r - area.y) * stride + (x0 - area.x);
            std::uint32_t* dst = image_ + static_cast<std::ptrdiff_t>(r) * w;
            if (argb) {
                premultiply_row(src, dst, w);
            } else {
                std::copy(src, src + w, dst);
            }
        }
        put(Rect{x0, y, w, n});
    }
    put_area_ = Rect{x0, y0, w, y1 - y0};
    shape_put_ = shape_changed_;
    shape_changed_ = false;
    xcb_flush(c_);
}

void Window::put(const Rect& area) {
    if (shaped_ && server_.has_shape() && server_.composited()) {
        // The server's notice of the input region must reach the compositor before the new pixels:
        // mutter (43) drops an Xwayland window's input region at each new buffer and puts it back
        // only when the region has changed since. So every put follows an input region that differs
        // from the one before, and a round trip sends its notice ahead of the put's damage.
        if (!input_sent_) send_input_region();
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        input_sent_ = false;
    }
    if (!shared_) {
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, xid_, gc_, static_cast<std::uint16_t>(area.w),
                      static_cast<std::uint16_t>(area.h), static_cast<std::int16_t>(area.x),
                      static_cast<std::int16_t>(area.y), 0, server_.depth(),
                      static_cast<std::uint32_t>(area.w) * static_cast<std::uint32_t>(area.h) * 4,
                      reinterpret_cast<const std::uint8_t*>(image_));
        return;
    }
    xcb_shm_put_image(c_, xid_, gc_, static_cast<std::uint16_t>(area.w), static_cast<std::uint16_t>(area.h), 0, 0,
                      static_cast<std::uint16_t>(area.w), static_cast<std::uint16_t>(area.h),
                      static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y), server_.depth(),
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // No completion event, which would wake the program once more per put: a request with a reply
    // after it says when the put is done, and its reply is read only before the next write.
    if (put_pending_) xcb_discard_reply(c_, put_done_.sequence);
    put_done_ = xcb_get_input_focus(c_);
    put_pending_ = true;
}

void Window::set_shape(const std::vector<Rect>& rects, bool whole) {
    shaped_ = !whole;
    shape_.clear();
    if (!whole) {
        shape_.reserve(rects.size());
        for (const Rect& r : rects) {
            if (r.empty()) continue;
            shape_.push_back({static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                              static_cast<std::uint16_t>(r.w), static_cast<std::uint16_t>(r.h)});
        }
    }
    banded_ = yx_banded(shape_);
    // Sent with the present that follows, or when the loop next waits.
    apply_shape();
}

void Window::compositing_changed() {
    if (!server_.has_shape() || xid_ == XCB_WINDOW_NONE) return;
    // The region no longer in use goes back to the whole window.
    xcb_shape_mask(c_, XCB_SHAPE_SO_SET, server_.composited() ? XCB_SHAPE_SK_BOUNDING : XCB_SHAPE_SK_INPUT, xid_, 0,
                   0, XCB_PIXMAP_NONE);
    apply_shape();
    xcb_flush(c_);
}

void Window::apply_shape() {
    if (!server_.has_shape() || xid_ == XCB_WINDOW_NONE) return;
    // Where a compositor shows the alpha, see-through pixels need only be click-through: the input
    // region. Without one, the bounding region cuts them out (alpha alone would show black there).
    const xcb_shape_kind_t kind = server_.composited() ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING;
    if (!shaped_) {
        xcb_shape_mask(c_, XCB_SHAPE_SO_SET, kind, xid_, 0, 0, XCB_PIXMAP_NONE);
        return;
    }
    if (kind == XCB_SHAPE_SK_INPUT) {
        send_input_region();
        return;
    }
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, kind, banded_ ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED,
                         xid_, 0, 0, static_cast<std::uint32_t>(shape_.size()), shape_.data());
    shape_changed_ = visible_;
}

void Window::send_input_region() {
    // Every other time the region lacks one pixel of the window's clickable area (its first
    // rectangle's top-left corner; a pixel in the corner when nothing is clickable), so that no two
    // regions in a row are the same.
    odd_input_ = !odd_input_;
    std::vector<xcb_rectangle_t> rects;
    const std::vector<xcb_rectangle_t>* region = &shape_;
    if (odd_input_) {
        rects.reserve(shape_.size() + 1);
        if (shape_.empty()) {
            rects.push_back({0, 0, 1, 1});
        } else {
            const xcb_rectangle_t& first = shape_.front();
            if (first.width > 1)
                rects.push_back({static_cast<std::int16_t>(first.x + 1), first.y,
                                 static_cast<std::uint16_t>(first.width - 1), 1});
            if (first.height > 1)
                rects.push_back({first.x, static_cast<std::int16_t>(first.y + 1), first.width,
                                 static_cast<std::uint16_t>(first.height - 1)});
            rects.insert(rects.end(), shape_.begin() + 1, shape_.end());
        }
        region = &rects;
    }
    const bool banded = banded_ && region == &shape_;
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         banded ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED, xid_, 0, 0,
                         static_cast<std::uint32_t>(region->size()), region->data());
    input_sent_ = true;
}

void Window::set_top_most(bool top_most) {
    if (kind_ == WindowKind::Balloon || top_most == top_most_) return;
    top_most_ = top_most;
    // A hidden window gets the state when it is next shown.
    if (!visible_) return;
    if (!unmanaged_) {
        request_above(xid_, top_most_);
        return;
    }
    const std::uint32_t mode = top_most_ ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
    xcb_configure_window(c_, xid_, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    xcb_flush(c_);
}

void Window::move_to(int x, int y) {
    x_ = x;
    y_ = y;
    if (xid_ == XCB_WINDOW_NONE) return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c_, xid_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    write_size_hints();
    xcb_flush(c_);
}

void Window::resize_to(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w == w_ && h == h_) return;
    w_ = w;
    h_ = h;
    if (xid_ == XCB_WINDOW_NONE) return;
    write_size_hints();
    const std::uint32_t values[] = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    xcb_configure_window(c_, xid_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c_);
}

void Window::begin_move(int x, int y) {
    drag_ = Drag::Pending;
    press_window_x_ = x_;
    press_window_y_ = y_;
    press_root_x_ = x_ + x;
    press_root_y_ = y_ + y;
}

bool Window::deliver(const Input& input) {
    if (!sink_ || !*sink_) return false;
    (*sink_)->on_input(id_, input);
    return sink_ != nullptr;
}

void Window::handle(const xcb_generic_event_t* event, bool blocked) {
    const std::uint8_t type = event->response_type & 0x7F;
    switch (type) {
        case XCB_EXPOSE: on_expose(reinterpret_cast<const xcb_expose_event_t*>(event)); return;
        case XCB_CONFIGURE_NOTIFY: on_configure(reinterpret_cast<const xcb_configure_notify_event_t*>(event)); return;
        case XCB_REPARENT_NOTIFY: on_reparent(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)); return;
        case XCB_CLIENT_MESSAGE: {
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (e->type != server_.atoms().wm_protocols) return;
            if (e->data.data32[0] == server_.atoms().wm_take_focus) take_focus(e->data.data32[1]);
            if (e->data.data32[0] == server_.atoms().wm_delete_window && sink_ && *sink_)
                (*sink_)->on_close_request(id_);
            return;
        }
        default: break;
    }
    if (blocked) {
        drag_ = Drag::None;
        return;
    }
    switch (type) {
        case XCB_BUTTON_PRESS: on_button(reinterpret_cast<const xcb_button_press_event_t*>(event), true); return;
        case XCB_BUTTON_RELEASE: on_button(reinterpret_cast<const xcb_button_press_event_t*>(event), false); return;
        case XCB_MOTION_NOTIFY: on_motion(reinterpret_cast<const xcb_motion_notify_event_t*>(event)); return;
        case XCB_KEY_PRESS: on_key(reinterpret_cast<const xcb_key_press_event_t*>(event)); return;
        case XCB_LEAVE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
            if (e->detail == XCB_NOTIFY_DETAIL_INFERIOR) return;
            Input input;
            input.kind = InputKind::Leave;  // where it went is not the window's business
            deliver(input);
            return;
        }
        default: return;
    }
}

void Window::take_focus(xcb_timestamp_t time) {
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, server_.root()), nullptr);
    if (!pointer) return;
    const int x = pointer->root_x - x_, y = pointer->root_y - y_;
    std::free(pointer);
    // Offered while the pointer rests on a see-through pixel: the click that made the window manager
    // offer it went to the window beneath. Offers at map time or from the keyboard are taken.
    const bool over_window = x >= 0 && y >= 0 && x < w_ && y < h_;
    const bool on_pixel = std::any_of(shape_.begin(), shape_.end(), [x, y](const xcb_rectangle_t& r) {
        return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
    });
    if (shaped_ && over_window && !on_pixel) return;
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, xid_, time);
    xcb_flush(c_);
}

void Window::on_reparent(const xcb_reparent_notify_event_t* e) {
    if (e->window != xid_ || e->parent == server_.root()) return;
    // A compositor reads the shadow property from the top-level window it paints: under a
    // reparenting window manager that is the frame, which the manager leaves without one. The
    // frame may be gone again by the time the request arrives; that error is of no interest.
    const WId frame = frame_of(xid_);
    if (frame == 0 || frame == xid_) return;
    const std::uint32_t no_shadow = 0;
    xcb_discard_reply(c_, xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(frame),
                                                      server_.atoms().compton_shadow, XCB_ATOM_CARDINAL, 32, 1,
                                                      &no_shadow)
                              .sequence);
    xcb_flush(c_);
}

void Window::on_expose(const xcb_expose_event_t* e) {
    const Rect area{e->x, e->y, e->width, e->height};
    // The server sends the exposures of a shape change after the put that followed it, which
    // already drew them.
    const bool drawn = shape_put_ && area.x >= put_area_.x && area.y >= put_area_.y &&
                       area.right() <= put_area_.right() && area.bottom() <= put_area_.bottom();
    if (!drawn) exposed_ = exposed_.empty() ? area : bounding(exposed_, area);
    if (e->count > 0) return;
    // One put of the box around a series' rectangles: puts are clipped by the shape anyway, and
    // what lies between them is drawn with the same pixels.
    shape_put_ = false;
    const Rect box = exposed_;
    exposed_ = Rect{};
    if (box.empty() || !sink_ || !*sink_) return;
    (*sink_)->on_expose(id_, Rect{box.x, box.y, std::min(box.w, w_ - box.x), std::min(box.h, h_ - box.y)});
}

void Window::on_configure(const xcb_configure_notify_event_t* e) {
    int x = e->x, y = e->y;
    // A window manager's synthetic notice gives root coordinates; a real one is relative to the
    // parent, which may be the manager's frame.
    if ((e->response_type & 0x80) == 0) {
        if (const std::optional<QPoint> origin = origin_on_screen(xid_)) {
            x = origin->x();
            y = origin->y();
        }
    }
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    // The window moves while the move is asked for: the window manager has taken it. Some (sway)
    // hand the pointer back before the release; a move of our own then would undo theirs.
    if (drag_ == Drag::Asked) drag_ = Drag::Taken;
    if (sink_ && *sink_) (*sink_)->on_moved(id_, x, y);
}

void Window::on_button(const xcb_button_press_event_t* e, bool press) {
    Input input;
    input.x = e->event_x;
    input.y = e->event_y;
    input.keys = keys_of(e->state);
    if (e->detail == 4 || e->detail == 5) {  // the vertical wheel, one press per notch
        if (!press) return;
        input.kind = InputKind::Wheel;
        deliver(input);
        return;
    }
    input.button = button_of(e->detail);
    if (input.button == Button::None) return;
    if (!press) {
        if (input.button == Button::Left && drag_ != Drag::None && drag_ != Drag::Pending) {
            if (grabbed_) xcb_ungrab_pointer(c_, e->time);
            grabbed_ = false;
            drag_ = Drag::None;  // the release that ends a move belongs to the move
            xcb_flush(c_);
            return;
        }
        if (input.button == Button::Left) drag_ = Drag::None;
        input.kind = InputKind::ButtonUp;
        deliver(input);
        return;
    }
    drag_ = Drag::None;  // a move the window manager ran ends without a release we see
    // The second press of a double click comes as a double click, as Windows sends it.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const int distance = hints->mouseDoubleClickDistance();
    const bool twice = !last_was_double_ && e->detail == last_button_ &&
                       e->time - last_press_time_ < static_cast<xcb_timestamp_t>(hints->mouseDoubleClickInterval()) &&
                       std::abs(e->root_x - last_press_x_) <= distance && std::abs(e->root_y - last_press_y_) <= distance;
    last_button_ = e->detail;
    last_press_time_ = e->time;
    last_press_x_ = e->root_x;
    last_press_y_ = e->root_y;
    last_was_double_ = twice;
    input.kind = twice ? InputKind::ButtonDoubleClick : InputKind::ButtonDown;
    deliver(input);
}

void Window::on_motion(const xcb_motion_notify_event_t* e) {
    Input input;
    input.kind = InputKind::Move;
    input.x = e->event_x;
    input.y = e->event_y;
    input.keys = keys_of(e->state);
    if (!deliver(input)) return;
    const bool left_held = (e->state & XCB_BUTTON_MASK_1) != 0;
    switch (drag_) {
        case Drag::None:
        case Drag::Taken: return;
        case Drag::Manual: follow_pointer(e->root_x, e->root_y); return;
        case Drag::Asked:
            // Still our pointer, button held, long after the request: the window manager refused.
            if (left_held && e->time - asked_at_ > kMoveRefusedMs) start_manual_move(e->root_x, e->root_y);
            return;
        case Drag::Pending: break;
    }
    if (!left_held) {
        drag_ = Drag::None;
        return;
    }
    const int travelled = std::abs(e->root_x - press_root_x_) + std::abs(e->root_y - press_root_y_);
    if (travelled < QGuiApplication::styleHints()->startDragDistance()) return;
    if (!unmanaged_ && start_system_move(xid_, QPoint(press_root_x_, press_root_y_))) {
        drag_ = Drag::Asked;
        asked_at_ = e->time;
        return;
    }
    start_manual_move(e->root_x, e->root_y);
}

void Window::start_manual_move(std::int16_t root_x, std::int16_t root_y) {
    drag_ = Drag::Manual;
    // Keep the pointer while the window follows it, also where it runs off the clickable pixels.
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(
        c_,
        xcb_grab_pointer(c_, 0, xid_, XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    grabbed_ = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    follow_pointer(root_x, root_y);
}

void Window::follow_pointer(int root_x, int root_y) {
    const int x = press_window_x_ + (root_x - press_root_x_);
    const int y = press_window_y_ + (root_y - press_root_y_);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c_, xid_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c_);
}

void Window::on_key(const xcb_key_press_event_t* e) {
    const std::uint32_t keysym = server_.keysym(e->detail);
    Input input;
    input.keys = keys_of(e->state) | own_modifier(keysym);
    input.kind = (input.keys & 4) || keysym == kF10 ? InputKind::SysKeyDown : InputKind::KeyDown;
    deliver(input);
}

}  // namespace platform::qt::x11
