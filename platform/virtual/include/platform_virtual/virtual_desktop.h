// A virtual desktop for tests: virtual time that the test advances, timers fired in due order, a
// screen that shows what each window presents through its shape, scripted mouse and keys, message
// boxes that the test answers, and a record of opened addresses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace platform::virt {

// Thrown by exit_process: the program ended with this code.
struct ProcessExit {
    int code;
};
// Thrown out of run_loop when the test's script returns while the loop still runs.
struct ScriptEnded {};

class VirtualDesktop final : public Desktop {
public:
    struct Window {
        WindowOptions options;
        Rect rect;
        bool visible = false;
        bool top_most = false;
        bool shaped = false;
        std::vector<Rect> shape;
        std::vector<Argb> pixels;
        std::uint64_t raised = 0;  // stacking: later raised is above
        std::int64_t hidden_at = -1;
        int presents = 0;
    };
    struct BoxRecord {
        MessageBoxRequest request;
        std::int64_t at_ms;
        bool any_window_visible;
    };

    explicit VirtualDesktop(Rect screen = {0, 0, 1920, 1080});

    // ---- driving ----
    // The test's script, run by run_loop.
    std::function<void(VirtualDesktop&)> script;
    // Answers message boxes (may advance time: the box's loop keeps timers running; input made meanwhile
    // reaches no window of the program when the box is application-modal). Default: OK.
    std::function<int(const MessageBoxRequest&)> answer_box;
    // Whether the URL opener succeeds.
    bool url_opener_works = true;
    // Whether markup can be laid out; when not, layout_markup gives no layout.
    bool markup_layout_works = true;
    // Whether a window just hidden still shows in screen grabs until time moves on, as on an X server
    // whose windows beneath have not drawn again yet.
    bool stale_grabs = false;
    // Whether timer wake-ups are recorded (timer_wakeups); off for long runs.
    bool record_wakeups = false;
    // Whether a compositing manager runs: windows then show through their pixels' alpha, and shapes
    // cut only where input goes; without one, shapes cut what shows and alpha is ignored.
    bool compositing = false;
    // Windows that fail to be created: the n-th create_window call (1-based) returns 0.
    int fail_window_creation_at = 0;
    // How late a timer may fire, as a real desktop's timers do: each firing comes 0 to this many
    // milliseconds after it was due, by a fixed pseudo-random sequence, so runs stay repeatable.
    int timer_jitter_ms = 0;

    void advance(std::int64_t ms);  // runs every timer due until now + ms
    void settle() { advance(0); }   // runs what is due now (pending paints)
    // The process stands still for ms (stopped, or swapped out): time passes and no timer fires
    // until it runs again; then every timer due meanwhile fires at once, late.
    // The window's pixels in area are lost (as when a window above it goes away on a desktop that
    // keeps no copy): they show kLostPixel until the program presents them again, which the
    // exposure delivered at the next pass of the loop asks for.
    void lose_pixels(WindowId window, const Rect& area);
    static constexpr Argb kLostPixel = 0xFF00FF00;
    void stall(std::int64_t ms) {
        now_ += std::max<std::int64_t>(ms, 0);
        advance(0);
    }
    std::int64_t now() const { return now_; }

    void press(Button b, int sx, int sy, int keys = 0);
    void release(Button b, int sx, int sy, int keys = 0);
    // Moves the pointer; the window it leaves gets a Leave, unless a pressed button holds the pointer.
    void move_pointer(int sx, int sy);
    void click(Button b, int sx, int sy, int keys = 0);  // press and release at once
    void double_click(Button b, int sx, int sy);
    void wheel(int sx, int sy);
    void key(bool system = false);
    void request_close(WindowId w);

    // ---- looking ----
    Argb screen_pixel(int sx, int sy) const;  // what the screen shows there
    WindowId window_at(int sx, int sy) const;  // the window that takes input there, 0 = none
    const Window* window(WindowId id) const;
    std::vector<WindowId> windows() const;
    const std::vector<BoxRecord>& boxes() const { return boxes_; }
    const std::vector<std::string>& opened_urls() const { return opened_; }
    const std::vector<std::string>& html_viewer_calls() const { return viewer_; }
    int active_timers() const;
    std::vector<std::int64_t> timer_wakeups() const { return wakeups_; }
    static constexpr Argb kBackground = 0xFF336699;

    // ---- Desktop ----
    void set_sink(Sink* sink) override { sink_ = sink; }
    std::int64_t now_ms() override { return now_; }
    TimerId start_timer(int period_ms, bool repeating) override;
    void stop_timer(TimerId timer) override;
    WindowId create_window(const WindowOptions& options) override;
    void destroy_window(WindowId window) override;
    void set_visible(WindowId window, bool visible) override;
    void move_window(WindowId window, int x, int y) override;
    std::pair<int, int> window_origin(WindowId window) override;
    void resize_window(WindowId window, int w, int h) override;
    void set_top_most(WindowId window, bool top_most) override;
    void set_shape(WindowId window, const std::vector<Rect>& rects, bool whole) override;
    void present(WindowId window, const Argb* pixels, int stride, const Rect& area) override;
    void begin_move(WindowId window, int x, int y) override;
    bool composited() override { return compositing; }
    Rect primary_screen() override { return screen_; }
    Rect virtual_screen() override { return screen_; }
    std::vector<Argb> grab_screen(const Rect& area) override;
    int message_box(const MessageBoxRequest& request) override;
    bool open_url(const std::string& address) override;
    bool open_with_html_viewer(const std::string& address) override;
    std::unique_ptr<MarkupLayout> layout_markup(const std::string& html, const std::string& style_sheet,
                                                int max_width) override;
    int run_loop() override;
    void quit_loop(int code) override;
    [[noreturn]] void exit_process(int code) override;

    static constexpr int kDragDistance = 4;

private:
    struct TimerState {
        std::int64_t due;
        std::int64_t fires;  // due, plus the lateness drawn for this firing
        int period;
        bool repeating;
        std::uint64_t order;
    };
    std::int64_t lateness();
    void deliver(WindowId w, const Input& input);
    void track_pointer(int sx, int sy);
    void check_quit();
    bool in_shape(const Window& w, int sx, int sy) const;
    // Visible windows (and those just hidden, when grabs are stale), bottom of the stack first.
    std::vector<const Window*> stack(bool with_just_hidden) const;
    // What the screen shows under the rectangle, from the given stack.
    std::vector<Argb> compose(const std::vector<const Window*>& windows, const Rect& area) const;

    Sink* sink_ = nullptr;
    std::vector<std::pair<WindowId, Rect>> exposures_;
    void deliver_exposures();
    Rect screen_;
    std::int64_t now_ = 0;
    std::map<TimerId, TimerState> timers_;
    TimerId next_timer_ = 1;
    std::uint64_t timer_order_ = 0;
    std::uint32_t jitter_state_ = 1;
    std::map<WindowId, Window> windows_;
    WindowId next_window_ = 1;
    int creations_ = 0;
    std::uint64_t raise_count_ = 0;
    std::vector<BoxRecord> boxes_;
    std::vector<std::string> opened_;
    std::vector<std::string> viewer_;
    std::vector<std::int64_t> wakeups_;
    int loop_depth_ = 0;
    int modal_boxes_ = 0;  // application-modal boxes up now
    std::optional<int> quit_code_;
    // Pointer state: the window that holds the pointer while a button is down, and a pending move.
    WindowId grab_ = 0;
    struct Move {
        WindowId window;
        int start_x, start_y;  // screen point of the press
        int window_x, window_y;
        bool moving = false;
    };
    std::optional<Move> move_;
    int pointer_x_ = 0, pointer_y_ = 0;
    WindowId hover_ = 0;  // the window under the pointer, as last tracked
};

}  // namespace platform::virt
