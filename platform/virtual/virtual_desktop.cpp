/*
 * Simulates a desktop in memory, so that a test script drives the program and reads back what it
 * shows. Scripted pointer and key calls become Input values that deliver hands to the Sink;
 * advance then fires due timers and queued exposures. The program answers through present,
 * set_shape, set_visible and the like, which change the entries of windows_; compose paints those
 * entries for screen_pixel and grab_screen. The clock now_ moves only when the script advances or
 * stalls it. The program's wish to quit is stored by quit_loop and noticed by check_quit, whose
 * exception unwinds the script back to run_loop.
 */
#include "platform_virtual/virtual_desktop.h"

#include <algorithm>
#include <cstdlib>

namespace platform::virt {
namespace {

// Ends the test's script when the program ends its message loop.
struct QuitLoop {};

// A fixed-metric stand-in for rich-text layout: every character is an 8 x 16 cell, <br> breaks the
// line, lines wrap at the width limit, and links are the cells inside <a href="...">, drawn with a
// line beneath when their style underlines them.
class FixedLayout final : public MarkupLayout {
public:
    // One character's place in layout coordinates. Each cell carries its own copy of the link
    // address, so drawing and hit testing need no separate list of links.
    struct Cell {
        int x, y;
        bool blank;
        std::string anchor;
        bool underlined;
    };
    static constexpr int kCellW = 8;
    static constexpr int kCellH = 16;
    static constexpr int kUnderlineRow = 14;

    FixedLayout(const std::string& html, int max_width) {
        int x = 0, y = 0;
        std::string anchor;
        bool underlined = false;
        // Places one cell and moves the pen. With max_width 20, cells land at x 0 and 8; a third
        // would reach 24, so it wraps to the next row. The x > 0 test keeps one cell per line when
        // the limit is narrower than a cell, and a limit of 0 or less turns wrapping off.
        auto put = [&](bool blank) {
            if (max_width > 0 && x + kCellW > max_width && x > 0) {
                x = 0;
                y += kCellH;
            }
            cells_.push_back({x, y, blank, anchor, underlined});
            x += kCellW;
            width_ = std::max(width_, x);
            height_ = std::max(height_, y + kCellH);
        };
        for (size_t i = 0; i < html.size();) {
            char c = html[i];
            if (c == '<') {
                size_t end = html.find('>', i);
                // A tag that is never closed ends the layout; the cells placed so far stay.
                if (end == std::string::npos) break;
                std::string tag = html.substr(i + 1, end - i - 1);
                // A prefix test, so "br/" and "br /" break the line too.
                if (tag.rfind("br", 0) == 0) {
                    x = 0;
                    y += kCellH;
                    // The new line counts towards the height even if nothing follows: "a<br>" is
                    // 32 high.
                    height_ = std::max(height_, y + kCellH);
                } else if (tag.rfind("a ", 0) == 0) {
                    size_t h = tag.find("href=\"");
                    if (h != std::string::npos) {
                        // The 6 skips the characters of href=" so the search finds the closing
                        // quote; without one, the rest of the tag is the address.
                        size_t q = tag.find('"', h + 6);
                        anchor = tag.substr(h + 6, q == std::string::npos ? std::string::npos : q - h - 6);
                    }
                    underlined = tag.find("text-decoration:underline") != std::string::npos;
                } else if (tag == "/a") {
                    anchor.clear();
                    underlined = false;
                }
                i = end + 1;
            } else if (c == '&') {
                size_t end = html.find(';', i);
                // An entity takes one inked cell whatever character it names. Without a semicolon
                // it swallows the rest of the text.
                i = end == std::string::npos ? html.size() : end + 1;
                put(false);
            } else {
                auto lead = static_cast<unsigned char>(c);
                // The UTF-8 lead byte gives the sequence length, so a character of several bytes
                // still takes one cell: a lead byte of 0xE2 skips 3 bytes.
                size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
                put(c == ' ' || c == '\n');
                i += len;
            }
        }
    }

    int width() const override { return width_; }
    int height() const override { return height_; }

    // Paints the layout with its origin at (ox, oy) into a buffer of w by h pixels. Stride counts
    // pixels, not bytes, and the test on each pixel clips cells that lie partly or wholly outside.
    void draw(Argb* pixels, int stride, int w, int h, int ox, int oy) const override {
        for (const auto& cell : cells_) {
            Argb colour = cell.anchor.empty() ? 0xFF000000 : 0xFF0000FF;
            auto fill = [&](int x0, int x1, int y0, int y1) {
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        int px = ox + cell.x + xx, py = oy + cell.y + yy;
                        if (px >= 0 && py >= 0 && px < w && py < h) pixels[py * stride + px] = colour;
                    }
            };
            // The ink leaves a margin inside the cell, so neighbouring characters stay apart,
            // while the underline spans the full cell width and joins up along a link.
            if (!cell.blank) fill(1, 7, 3, 13);
            if (cell.underlined) fill(0, kCellW, kUnderlineRow, kUnderlineRow + 1);
        }
    }

    // Takes layout coordinates, without the offset given to draw. The result is empty both for
    // plain text and for a point outside the cells.
    std::string anchor_at(int x, int y) const override {
        for (const auto& cell : cells_)
            if (x >= cell.x && x < cell.x + kCellW && y >= cell.y && y < cell.y + kCellH) return cell.anchor;
        return {};
    }

private:
    std::vector<Cell> cells_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

VirtualDesktop::VirtualDesktop(Rect screen) : screen_(screen) {}

// Fires timers one at a time up to the target, with exposures delivered before each. The map is
// searched afresh in every round because a handler may start or stop timers. Equal firing times go
// by order, the one queued earlier first.
void VirtualDesktop::advance(std::int64_t ms) {
    const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
    for (;;) {
        deliver_exposures();
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.fires > target) continue;
            if (next == timers_.end() || it->second.fires < next->second.fires ||
                (it->second.fires == next->second.fires && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers_.end()) break;
        TimerId id = next->first;
        // After a stall the clock is already past the firing time, and it must not be set back to
        // it.
        now_ = std::max(now_, next->second.fires);
        if (record_wakeups) wakeups_.push_back(now_);
        // The timer is rescheduled or erased before its handler runs, so the handler can stop or
        // replace it; the iterator is not used after that.
        if (next->second.repeating) {
            // The next due time counts from the last due time, not from the late firing, so
            // lateness does not add up. A 10 ms timer started at 0 and stalled to 35 fires three
            // times at 35, for 10, 20 and 30, and is next due at 40. The minimum step of 1 lets
            // the loop end for a period of 0.
            next->second.due += std::max(next->second.period, 1);
            next->second.fires = std::max(next->second.due + lateness(), now_);
            // A new order number puts the timer behind others that fire at the same moment, so
            // they take turns.
            next->second.order = timer_order_++;
        } else {
            timers_.erase(next);
        }
        if (sink_) sink_->on_timer(id);
        check_quit();
    }
    now_ = target;
}

// Called after the sink's handlers return, so quit_loop itself does not throw. Outside run_loop
// the code just stays pending.
void VirtualDesktop::check_quit() {
    if (quit_code_ && loop_depth_ > 0) throw QuitLoop{};
}

// Draws 0 to timer_jitter_ms from the upper bits of a linear congruential generator, whose
// unsigned arithmetic may wrap. From the initial state 1 the first draw is 16838; with a jitter of
// 4 that gives 16838 % 5 = 3 ms. Without jitter the state is left alone.
std::int64_t VirtualDesktop::lateness() {
    if (timer_jitter_ms <= 0) return 0;
    jitter_state_ = jitter_state_ * 1103515245u + 12345u;
    return (jitter_state_ >> 16) % static_cast<std::uint32_t>(timer_jitter_ms + 1);
}

// A negative period counts as 0, so such a timer is due at once, yet it fires only from advance,
// not from inside this call. Ids start at 1.
TimerId VirtualDesktop::start_timer(int period_ms, bool repeating) {
    TimerId id = next_timer_++;
    const std::int64_t due = now_ + std::max(period_ms, 0);
    timers_[id] = {due, due + lateness(), period_ms, repeating, timer_order_++};
    return id;
}

void VirtualDesktop::stop_timer(TimerId timer) { timers_.erase(timer); }

int VirtualDesktop::active_timers() const { return static_cast<int>(timers_.size()); }

WindowId VirtualDesktop::create_window(const WindowOptions& options) {
    // Failed calls count too but use up no window id. The default of 0 never matches, because the
    // count is raised before the comparison.
    if (++creations_ == fail_window_creation_at) return 0;
    WindowId id = next_window_++;
    Window w;
    w.options = options;
    w.rect = options.rect;
    w.top_most = options.kind == WindowKind::Balloon;
    w.pixels.assign(static_cast<size_t>(std::max(w.rect.w, 0)) * static_cast<size_t>(std::max(w.rect.h, 0)),
                    0xFFFFFFFF);
    windows_[id] = std::move(w);
    return id;
}

void VirtualDesktop::destroy_window(WindowId window) {
    windows_.erase(window);
    // press and move_pointer look the grabbing window up with at(), which throws for an erased id,
    // so the grab must go with the window. The hover and queued exposures may keep the old id,
    // since their users check for it.
    if (grab_ == window) grab_ = 0;
    if (move_ && move_->window == window) move_.reset();
}

void VirtualDesktop::set_visible(WindowId window, bool visible) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Window& w = it->second;
    if (visible && !w.visible) {
        // Only the change from hidden to visible raises a window; showing a visible one again
        // leaves the stacking as it is.
        w.raised = ++raise_count_;
        // As on X, a window keeps no pixels while unmapped: what shows after the map is what the
        // program presents when the map's exposure asks for it.
        std::fill(w.pixels.begin(), w.pixels.end(), kLostPixel);
        exposures_.push_back({window, Rect{0, 0, w.rect.w, w.rect.h}});
    }
    // The time is noted only when a visible window goes away, so hiding it again later does not
    // make it count as just hidden.
    if (!visible && w.visible) w.hidden_at = now_;
    w.visible = visible;
}

// The area is in window coordinates and is clipped for the pixels. A hidden window queues no
// exposure here, because showing it exposes the whole of it.
void VirtualDesktop::lose_pixels(WindowId window, const Rect& area) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Window& w = it->second;
    for (int y = std::max(area.y, 0); y < std::min(area.bottom(), w.rect.h); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.right(), w.rect.w); ++x)
            w.pixels[static_cast<size_t>(y) * w.rect.w + x] = kLostPixel;
    if (w.visible) exposures_.push_back({window, area});
}

void VirtualDesktop::deliver_exposures() {
    while (!exposures_.empty()) {
        // The entry is copied and removed before the call, since the handler may queue more
        // exposures and move the vector's contents. Those are delivered in this same loop, and
        // entries of windows destroyed meanwhile are dropped.
        const auto [window, area] = exposures_.front();
        exposures_.erase(exposures_.begin());
        if (sink_ && windows_.count(window)) sink_->on_expose(window, area);
        check_quit();
    }
}

void VirtualDesktop::move_window(WindowId window, int x, int y) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    it->second.rect.x = x;
    it->second.rect.y = y;
}

std::pair<int, int> VirtualDesktop::window_origin(WindowId window) {
    auto it = windows_.find(window);
    return it == windows_.end() ? std::pair{0, 0} : std::pair{it->second.rect.x, it->second.rect.y};
}

void VirtualDesktop::resize_window(WindowId window, int w, int h) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    it->second.rect.w = w;
    it->second.rect.h = h;
    // The buffer must always match the new size, as the indexing relies on rect.w as its row
    // length. Old contents are not kept and no exposure is queued.
    it->second.pixels.assign(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0xFFFFFFFF);
}

void VirtualDesktop::set_top_most(WindowId window, bool top_most) {
    auto it = windows_.find(window);
    if (it != windows_.end()) it->second.top_most = top_most;
}

// The rectangles are in window coordinates. An empty list with whole false leaves a window that
// takes no input; whole true drops the list.
void VirtualDesktop::set_shape(WindowId window, const std::vector<Rect>& rects, bool whole) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    it->second.shaped = !whole;
    it->second.shape = whole ? std::vector<Rect>{} : rects;
}

// The source buffer starts at the corner of area, not of the window: for an area at (10, 5),
// window pixel (12, 6) is read from index stride + 2. Clipping to the window leaves that mapping
// unchanged.
void VirtualDesktop::present(WindowId window, const Argb* pixels, int stride, const Rect& area) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    Window& w = it->second;
    ++w.presents;
    // Dropped, as the X desktop drops them: the map's exposure asks again.
    if (!w.visible) return;
    for (int y = std::max(area.y, 0); y < std::min(area.bottom(), w.rect.h); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.right(), w.rect.w); ++x)
            w.pixels[static_cast<size_t>(y) * w.rect.w + x] =
                pixels[static_cast<size_t>(y - area.y) * stride + static_cast<size_t>(x - area.x)];
}

bool VirtualDesktop::in_shape(const Window& w, int sx, int sy) const {
    if (!w.visible || !w.rect.contains(sx, sy)) return false;
    if (!w.shaped) return true;
    int lx = sx - w.rect.x, ly = sy - w.rect.y;
    return std::any_of(w.shape.begin(), w.shape.end(), [&](const Rect& r) { return r.contains(lx, ly); });
}

WindowId VirtualDesktop::window_at(int sx, int sy) const {
    WindowId best = 0;
    std::pair<bool, std::uint64_t> best_rank{false, 0};
    for (const auto& [id, w] : windows_) {
        if (!in_shape(w, sx, sy)) continue;
        // Pairs compare the flag first, so a top-most window beats an ordinary one however
        // recently that was raised. stack sorts by the same rank, which keeps input and picture in
        // agreement.
        std::pair<bool, std::uint64_t> rank{w.top_most, w.raised};
        if (best == 0 || rank > best_rank) {
            best = id;
            best_rank = rank;
        }
    }
    return best;
}

// hidden_at starts at -1, which the clock never equals, so a window that was never shown is not
// taken for one just hidden.
std::vector<const VirtualDesktop::Window*> VirtualDesktop::stack(bool with_just_hidden) const {
    std::vector<const Window*> windows;
    for (const auto& [id, win] : windows_)
        if (win.visible || (with_just_hidden && win.hidden_at == now_)) windows.push_back(&win);
    std::sort(windows.begin(), windows.end(), [](const Window* a, const Window* b) {
        return std::pair{a->top_most, a->raised} < std::pair{b->top_most, b->raised};
    });
    return windows;
}

Argb VirtualDesktop::screen_pixel(int sx, int sy) const { return compose(stack(false), {sx, sy, 1, 1})[0]; }

const VirtualDesktop::Window* VirtualDesktop::window(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

std::vector<WindowId> VirtualDesktop::windows() const {
    std::vector<WindowId> ids;
    for (const auto& [id, w] : windows_) ids.push_back(id);
    return ids;
}

// Paints from the bottom of the stack up over an opaque background, so later windows cover or
// blend with earlier ones. The result has area.w pixels to a row and starts at the area's corner.
std::vector<Argb> VirtualDesktop::compose(const std::vector<const Window*>& windows, const Rect& area) const {
    const int w = std::max(area.w, 0), h = std::max(area.h, 0);
    std::vector<Argb> out(static_cast<size_t>(w) * static_cast<size_t>(h), kBackground);
    auto draw = [&](const Window& win, Rect r) {  // r in window coordinates
        // The screen area is brought into window coordinates and cut to the window. For a window
        // at x 100 that is 50 wide and an area from 120 to 220, columns 20 to 49 are drawn.
        int x0 = std::max({r.x, area.x - win.rect.x, 0}), y0 = std::max({r.y, area.y - win.rect.y, 0});
        int x1 = std::min({r.right(), area.right() - win.rect.x, win.rect.w});
        int y1 = std::min({r.bottom(), area.bottom() - win.rect.y, win.rect.h});
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Argb p = win.pixels[static_cast<size_t>(y) * win.rect.w + x];
                Argb& under = out[static_cast<size_t>(y + win.rect.y - area.y) * w + (x + win.rect.x - area.x)];
                if (!compositing) {
                    under = p | 0xFF000000u;  // alpha counts for nothing
                    continue;
                }
                const std::uint32_t a = p >> 24;
                Argb blended = 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const std::uint32_t top = (p >> shift) & 0xFF, low = (under >> shift) & 0xFF;
                    // The colours are not premultiplied by alpha, and adding 127 rounds to the
                    // nearest value: white at alpha 128 over black gives (255 * 128 + 127) / 255 =
                    // 128.
                    blended |= ((top * a + low * (255 - a) + 127) / 255) << shift;
                }
                under = blended;
            }
    };
    for (const Window* win : windows) {
        // Under a compositor the shape cuts only the input; the pixels' alpha decides what shows.
        if (!win->shaped || compositing) {
            draw(*win, {0, 0, win->rect.w, win->rect.h});
        } else {
            for (const Rect& r : win->shape) draw(*win, r);
        }
    }
    return out;
}

std::vector<Argb> VirtualDesktop::grab_screen(const Rect& area) { return compose(stack(stale_grabs), area); }

// Every scripted input ends with a pass at the current time, so timers due now and pending
// exposures run before the script goes on, even if the input reached no window.
void VirtualDesktop::deliver(WindowId w, const Input& input) {
    // An application-modal box takes the program's input: its windows get none while it is up.
    if (modal_boxes_ == 0 && w != 0 && sink_) sink_->on_input(w, input);
    check_quit();
    advance(0);
}

// The pointer position is stored first because begin_move, when called from the button handler,
// starts from it. Further buttons pressed during a grab go to the window that holds it.
void VirtualDesktop::press(Button b, int sx, int sy, int keys) {
    pointer_x_ = sx;
    pointer_y_ = sy;
    move_.reset();
    track_pointer(sx, sy);
    WindowId target = grab_ ? grab_ : window_at(sx, sy);
    if (target == 0) return;
    // The grab is set before delivery, so that a handler which destroys the window also clears it.
    grab_ = target;
    const Window& w = windows_.at(target);
    deliver(target, {InputKind::ButtonDown, b, sx - w.rect.x, sy - w.rect.y, keys, false});
}

// The coordinates passed in are not used; the last scripted pointer position is the start. Nothing
// moves until move_pointer passes the drag distance.
void VirtualDesktop::begin_move(WindowId window, int, int) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    move_ = Move{window, pointer_x_, pointer_y_, it->second.rect.x, it->second.rect.y, false};
}

void VirtualDesktop::move_pointer(int sx, int sy) {
    pointer_x_ = sx;
    pointer_y_ = sy;
    if (move_) {
        if (!move_->moving &&
            (std::abs(sx - move_->start_x) >= kDragDistance || std::abs(sy - move_->start_y) >= kDragDistance))
            move_->moving = true;
        // The place is worked out from the start of the drag, so the distance below the threshold
        // is not lost. Started at x 100 with the window at 50, a pointer at 103 moves nothing, and
        // one at 110 puts the window at 60. Until the threshold is passed, ordinary Move inputs
        // are delivered.
        if (move_->moving) {
            int x = move_->window_x + (sx - move_->start_x);
            int y = move_->window_y + (sy - move_->start_y);
            // As under a window manager's move, the program hears of the new place only at the end.
            move_window(move_->window, x, y);
            advance(0);
            return;
        }
    }
    track_pointer(sx, sy);
    WindowId target = grab_ ? grab_ : window_at(sx, sy);
    if (target == 0) return;
    const Window& w = windows_.at(target);
    deliver(target, {InputKind::Move, Button::None, sx - w.rect.x, sy - w.rect.y, 0, false});
}

void VirtualDesktop::track_pointer(int sx, int sy) {
    if (grab_ != 0) return;  // a window that holds the pointer keeps it until the release
    const WindowId under = window_at(sx, sy);
    const WindowId left = hover_;
    // The hover is updated before Leave is delivered, so input handled meanwhile does not report
    // the same departure twice.
    hover_ = under;
    if (left != 0 && left != under && windows_.count(left) != 0)
        deliver(left, {InputKind::Leave, Button::None, 0, 0, 0, false});
}

// A release elsewhere first moves the pointer there, so a drag ends at the release point. The
// order then is on_moved, end of the grab, ButtonUp if no move took place, and last the Leave that
// the grab held back.
void VirtualDesktop::release(Button b, int sx, int sy, int keys) {
    if (sx != pointer_x_ || sy != pointer_y_) move_pointer(sx, sy);
    bool moved = move_ && move_->moving;
    if (moved && sink_ && windows_.count(move_->window)) {
        const Rect& r = windows_.at(move_->window).rect;
        sink_->on_moved(move_->window, r.x, r.y);
    }
    move_.reset();
    WindowId target = grab_ ? grab_ : window_at(sx, sy);
    // This must come before the final track_pointer, which does nothing while a window holds the
    // pointer.
    grab_ = 0;
    if (!moved && target != 0 && windows_.count(target) != 0) {  // the release that ends a move is not delivered
        const Window& w = windows_.at(target);
        deliver(target, {InputKind::ButtonUp, b, sx - w.rect.x, sy - w.rect.y, keys, false});
    }
    track_pointer(sx, sy);
}

void VirtualDesktop::click(Button b, int sx, int sy, int keys) {
    press(b, sx, sy, keys);
    release(b, sx, sy, keys);
}

// The window sees down, up, double click, up: the double click takes the place of the second down.
// The target is looked up again because the first click may have closed or moved windows.
void VirtualDesktop::double_click(Button b, int sx, int sy) {
    click(b, sx, sy);
    WindowId target = window_at(sx, sy);
    if (target == 0) return;
    const Window& w = windows_.at(target);
    deliver(target, {InputKind::ButtonDoubleClick, b, sx - w.rect.x, sy - w.rect.y, 0, false});
    release(b, sx, sy);
}

// Goes to the window at the point even while another holds the pointer, and leaves the stored
// pointer position alone.
void VirtualDesktop::wheel(int sx, int sy) {
    WindowId target = window_at(sx, sy);
    if (target == 0) return;
    const Window& w = windows_.at(target);
    deliver(target, {InputKind::Wheel, Button::None, sx - w.rect.x, sy - w.rect.y, 0, false});
}

void VirtualDesktop::key(bool system) {
    // Keys go to the first form window: the program's window with the keyboard focus.
    for (const auto& [id, w] : windows_) {
        if (w.options.kind != WindowKind::Form || !w.visible) continue;
        deliver(id, {system ? InputKind::SysKeyDown : InputKind::KeyDown, Button::None, 0, 0, system ? 4 : 0, false});
        // Leaving at once also matters because the handler may have changed windows_, which the
        // loop walks.
        return;
    }
}

// Unlike input sent through deliver, a close request reaches the sink even while an
// application-modal box is up.
void VirtualDesktop::request_close(WindowId w) {
    if (sink_) sink_->on_close_request(w);
    check_quit();
    advance(0);
}

// The box is recorded before it is answered, so the script's answer can already see it in boxes().
// Without answer_box it returns OK at once and no time passes.
int VirtualDesktop::message_box(const MessageBoxRequest& request) {
    bool visible = std::any_of(windows_.begin(), windows_.end(), [](const auto& kv) { return kv.second.visible; });
    boxes_.push_back({request, now_, visible});
    if (!answer_box) return kBoxOk;
    // Lowers the count on leaving by any path, including the QuitLoop that advance may throw
    // inside the answer; otherwise the program's windows would get no more input. Counting allows
    // nested boxes.
    struct Up {
        int& count;
        int add;
        ~Up() { count -= add; }
    } up{modal_boxes_, request.application_modal ? 1 : 0};
    modal_boxes_ += up.add;
    return answer_box(request);
}

// A failed call leaves no record, so opened_urls lists only addresses that were opened.
bool VirtualDesktop::open_url(const std::string& address) {
    if (!url_opener_works) return false;
    opened_.push_back(address);
    return true;
}

bool VirtualDesktop::open_with_html_viewer(const std::string& address) {
    viewer_.push_back(address);
    return true;
}

// The style sheet is ignored; only a style inside the link tag itself can underline.
std::unique_ptr<MarkupLayout> VirtualDesktop::layout_markup(const std::string& html, const std::string&,
                                                            int max_width) {
    if (!markup_layout_works) return nullptr;
    return std::make_unique<FixedLayout>(html, max_width);
}

// Runs the script in place of an event loop. The loop ends either by QuitLoop or by the script
// returning with a quit code still pending, as when the script's last step calls quit_loop itself.
// Either way the code is cleared, so that it does not end a later loop.
int VirtualDesktop::run_loop() {
    ++loop_depth_;
    try {
        if (script) script(*this);
    } catch (const QuitLoop&) {
        --loop_depth_;
        int code = *quit_code_;
        quit_code_.reset();
        return code;
    }
    --loop_depth_;
    if (quit_code_) {
        int code = *quit_code_;
        quit_code_.reset();
        return code;
    }
    throw ScriptEnded{};
}

// Only stores the code, so the calling handler runs on; a second call before the check replaces
// the first code.
void VirtualDesktop::quit_loop(int code) { quit_code_ = code; }

void VirtualDesktop::exit_process(int code) { throw ProcessExit{code}; }

}  // namespace platform::virt
