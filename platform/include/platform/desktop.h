// What the runtime needs from a desktop. Two implementations: the real one on Qt (platform/qt) and
// a virtual desktop for tests (platform/virtual). The runtime composes every window's pixels itself
// and hands the desktop finished rectangles; the desktop never draws on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Pixels handed to the desktop are 0xAARRGGBB, not premultiplied. Where the desktop is composited
// (Desktop::composited) a window shows its pixels blended by their alpha over what lies beneath;
// elsewhere alpha is ignored and windows are opaque unless a shape cuts them.
using Argb = std::uint32_t;

using WindowId = std::uint32_t;  // 0 names no window
using TimerId = std::uint32_t;   // 0 names no timer

enum class Button { None, Left, Right, Middle };

enum class InputKind {
    ButtonDown,
    ButtonDoubleClick,
    ButtonUp,
    Move,
    Wheel,
    KeyDown,
    SysKeyDown,  // a key pressed with Alt held, or F10
    Leave,       // the pointer left the window
};

struct Input {
    InputKind kind = InputKind::Move;
    Button button = Button::None;
    int x = 0;  // window coordinates
    int y = 0;
    int keys = 0;  // 1 Ctrl, 2 Shift, 4 Alt
    bool non_client = false;  // on the window's frame rather than inside it
};

enum class WindowKind {
    Form,     // an ordinary top-level window without frame or taskbar entry
    Balloon,  // a top-most tool window that never takes the activation
};

struct WindowOptions {
    WindowKind kind = WindowKind::Form;
    Rect rect;  // screen coordinates
};

enum class BoxIcon { None, Error, Warning, Information, Question };

struct MessageBoxRequest {
    std::string text;   // UTF-8
    std::string title;  // UTF-8
    BoxIcon icon = BoxIcon::None;
    int buttons = 0;         // the low four style bits: 0 OK, 1 OK/Cancel, 2..5 as Windows numbers them
    bool application_modal = true;  // the program's own windows take no input while it is up
};

// Button results, numbered as Windows numbers them.
enum BoxResult { kBoxOk = 1, kBoxCancel = 2, kBoxAbort = 3, kBoxRetry = 4, kBoxIgnore = 5, kBoxYes = 6, kBoxNo = 7 };

// Laid-out rich text (HTML subset with links). Made once per content; drawing and hit tests reuse it.
class MarkupLayout {
public:
    virtual ~MarkupLayout() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Draws the text with a transparent background into an ARGB buffer (premultiplied not required:
    // the buffer receives text pixels over whatever it holds, alpha-blended).
    virtual void draw(Argb* pixels, int stride, int width, int height, int x, int y) const = 0;
    // The href of the link under the point (layout coordinates), or "" when there is none.
    virtual std::string anchor_at(int x, int y) const = 0;
};

// What the desktop delivers into the runtime. All calls come on the UI thread, from whichever loop runs
// (the main loop, a message box's, a window move's).
class Sink {
public:
    virtual ~Sink() = default;
    virtual void on_input(WindowId window, const Input& input) = 0;
    virtual void on_close_request(WindowId window) = 0;
    virtual void on_timer(TimerId timer) = 0;
    // The window now stands at x, y in screen coordinates (a move the window manager or the user made).
    virtual void on_moved(WindowId window, int x, int y) = 0;
    // The window's pixels inside area are to be presented again (it was mapped, or uncovered where
    // the desktop keeps no copy of them).
    virtual void on_expose(WindowId window, const Rect& area) = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual void set_sink(Sink* sink) = 0;

    // Monotonic milliseconds.
    virtual std::int64_t now_ms() = 0;
    // A timer that fires every period_ms (repeating) or once (single shot). A period of 0 fires at the
    // next pass of the loop.
    virtual TimerId start_timer(int period_ms, bool repeating) = 0;
    virtual void stop_timer(TimerId timer) = 0;

    // Returns 0 when the window cannot be made.
    virtual WindowId create_window(const WindowOptions& options) = 0;
    virtual void destroy_window(WindowId window) = 0;
    virtual void set_visible(WindowId window, bool visible) = 0;
    virtual void move_window(WindowId window, int x, int y) = 0;
    // Where the window's top-left corner stands on the screen now, also in the middle of a move.
    virtual std::pair<int, int> window_origin(WindowId window) = 0;
    virtual void resize_window(WindowId window, int w, int h) = 0;
    virtual void set_top_most(WindowId window, bool top_most) = 0;
    // The window's clickable area as rectangles in window coordinates; whole = no shape. Where the
    // desktop is not composited it is also the visible area.
    virtual void set_shape(WindowId window, const std::vector<Rect>& rects, bool whole) = 0;
    // The window's pixels changed inside area: pixels holds area's pixels from its top-left corner,
    // stride in pixels. The desktop need keep nothing of them: what a hidden window is given may be
    // dropped, and on_expose asks for what it needs again.
    virtual void present(WindowId window, const Argb* pixels, int stride, const Rect& area) = 0;
    // A left press at window point x, y asks to move the whole window with the pointer. The desktop
    // starts the move once the pointer has travelled past the drag distance; a press without movement
    // keeps its release. A release that ends a move is not delivered.
    virtual void begin_move(WindowId window, int x, int y) = 0;

    virtual Rect primary_screen() = 0;
    virtual Rect virtual_screen() = 0;
    // Whether a compositing manager shows the windows' alpha now; it may come and go while the
    // program runs.
    virtual bool composited() = 0;
    // What the screen shows under the rectangle, row by row; opaque 0xFFRRGGBB.
    virtual std::vector<Argb> grab_screen(const Rect& area) = 0;

    // Runs a modal message box; timers keep firing meanwhile. Returns a BoxResult.
    virtual int message_box(const MessageBoxRequest& request) = 0;

    // Opens an address with the desktop's URL opener; false when that failed.
    virtual bool open_url(const std::string& address) = 0;
    // Hands the address as the single argument to the program registered for HTML documents.
    virtual bool open_with_html_viewer(const std::string& address) = 0;

    // Lays out HTML (UTF-8) with a default style sheet. max_width 0 = no limit.
    virtual std::unique_ptr<MarkupLayout> layout_markup(const std::string& html,
                                                        const std::string& style_sheet,
                                                        int max_width) = 0;

    // Runs the main loop until quit_loop; returns its code.
    virtual int run_loop() = 0;
    virtual void quit_loop(int code) = 0;
    // Ends the process at once with the code.
    [[noreturn]] virtual void exit_process(int code) = 0;
};

}  // namespace platform
