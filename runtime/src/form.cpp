// The form: a borderless top-level window whose pixels the runtime composes itself. With a colour key
// set, every pixel of exactly that colour is left out of the window's shape: see-through and
// click-through.
#include <algorithm>
#include <cstring>

#include "core.h"

namespace rt {
namespace {

using Four = std::uint32_t __attribute__((vector_size(16)));

// Whether the four pixels at p are all of the key colour (key) or all not (!key).
inline bool all_of_kind(const std::uint32_t* p, std::uint32_t colour, bool key) {
    Four v;
    std::memcpy(&v, p, sizeof v);
    const Four same = (v & 0xFFFFFFu) == colour;  // all ones where equal
    const std::uint32_t want = key ? 0xFFFFFFFFu : 0u;
    return same[0] == want && same[1] == want && same[2] == want && same[3] == want;
}

inline void set_alpha(std::uint32_t* p, std::uint32_t keep, std::uint32_t add) {
    Four v;
    std::memcpy(&v, p, sizeof v);
    v = (v & keep) | add;
    std::memcpy(p, &v, sizeof v);
}

// A band of the form drawn at once holds this many pixels at most (256 KB): a frame change of the
// character is one band.
constexpr std::size_t kBandPixels = 64 * 1024;

platform::Rect unite(const platform::Rect& a, const platform::Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.right(), b.right()), y1 = std::max(a.bottom(), b.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

platform::Rect intersect(const platform::Rect& a, const platform::Rect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Form::Form(std::string name, platform::Rect rect, bool shown, Settings settings)
    : Unit(nullptr, std::move(name), rect, shown, std::move(settings)) {
    form_ = this;
    background_ = background_pixel(setting_number("背景颜色", 0xFF000000));
}

Form::~Form() {
    units_.clear();
    if (!runtime_exists()) return;
    runtime().stop_timer(paint_timer_);
    if (window_ != 0) runtime().desktop.destroy_window(window_);
}

bool Form::create() {
    platform::Desktop& d = runtime().desktop;
    platform::Rect screen = d.primary_screen();
    // Centred on the primary screen; the position in the description gives way.
    rect_.x = screen.x + (screen.w - rect_.w) / 2;
    rect_.y = screen.y + (screen.h - rect_.h) / 2;
    window_ = d.create_window({platform::WindowKind::Form, rect_});
    if (window_ == 0) return false;
    row_spans_.assign(static_cast<size_t>(rect_.h), {});
    // Drawn at the first paint, when the form shows or its units change: the start-up handler's
    // message box comes up before any of it is needed.
    dirty_ = {0, 0, rect_.w, rect_.h};
    return true;
}

std::int32_t Form::left() const {
    return window_ != 0 ? runtime().desktop.window_origin(window_).first : rect_.x;
}

std::int32_t Form::top() const {
    return window_ != 0 ? runtime().desktop.window_origin(window_).second : rect_.y;
}

Unit* Form::find_unit(std::string_view name) {
    if (name == name_) return this;
    for (auto& u : units_)
        if (u->name() == name) return u.get();
    return nullptr;
}

void Form::set_always_on_top(std::int32_t value) {
    top_most_ = value == 1;
    runtime().desktop.set_top_most(window_, top_most_);
}

void Form::invalidate(const platform::Rect& area) {
    platform::Rect clipped = intersect(area, {0, 0, rect_.w, rect_.h});
    if (clipped.empty()) return;
    dirty_ = unite(dirty_, clipped);
    if (paint_timer_ == 0) {
        // Painting waits for the loop, as a window's paint message does: a handler's steps never show
        // half done.
        paint_timer_ = runtime().start_timer(0, false, [this] {
            paint_timer_ = 0;
            paint_now();
        });
    }
}

void Form::paint_now() {
    runtime().stop_timer(paint_timer_);
    const platform::Rect area = dirty_;
    dirty_ = {};
    if (area.empty()) return;
    const int rows = std::max(1, static_cast<int>(kBandPixels / static_cast<std::size_t>(area.w)));
    auto band_at = [&](int y) { return platform::Rect{area.x, y, area.w, std::min(rows, area.bottom() - y)}; };
    platform::Desktop& d = runtime().desktop;
    // A window not shown yet drops what it is given: only its shape is found, for its first map.
    if (!window_shown_) {
        for (int y = area.y; y < area.bottom(); y += rows) {
            paint_band(band_at(y));
            key_band(band_at(y), true);
        }
        send_shape();
        return;
    }
    if (rows >= area.h) {
        paint_band(area);
        key_band(area, true);
        send_shape();
        d.present(window_, band_.data(), area.w, area);
        return;
    }
    // More than one band: the shape goes first, from every band, so that no band is put through
    // the shape of before; then the bands are drawn again and presented.
    for (int y = area.y; y < area.bottom(); y += rows) {
        paint_band(band_at(y));
        key_band(band_at(y), true);
    }
    send_shape();
    for (int y = area.y; y < area.bottom(); y += rows) {
        const platform::Rect band = band_at(y);
        paint_band(band);
        key_band(band, false);
        d.present(window_, band_.data(), band.w, band);
    }
}

void Form::paint_band(const platform::Rect& band) {
    band_.resize(static_cast<std::size_t>(band.w) * static_cast<std::size_t>(band.h));
    // The box paints its own background: the form fills only what no box covers.
    bool covered = false;
    for (auto& u : units_) {
        auto* box = dynamic_cast<AnimationBox*>(u.get());
        covered |= box && box->shown() && box->rect().x <= band.x && box->rect().y <= band.y &&
                   box->rect().right() >= band.right() && box->rect().bottom() >= band.bottom();
    }
    if (!covered) std::fill(band_.begin(), band_.end(), background_);
    for (auto& u : units_)
        if (auto* box = dynamic_cast<AnimationBox*>(u.get())) box->paint(band, band_.data(), band.w, band.x, band.y);
}

void Form::key_band(const platform::Rect& band, bool spans) {
    std::optional<std::uint32_t> keyed = (ex_style_ & kLayered) ? colour_key_ : std::nullopt;
    if (!keyed) {
        for (std::uint32_t& p : band_) p |= 0xFF000000u;
        return;
    }
    const std::uint32_t key = *keyed;
    const int x0 = band.x, x1 = band.right();
    std::vector<platform::Rect> next;
    // Spans that touch are one span.
    auto append = [&next](int from, int to, int y) {
        if (!next.empty() && next.back().right() == from)
            next.back().w = to - next.back().x;
        else
            next.push_back({from, y, to - from, 1});
    };
    // Only the changed columns are scanned again; the spans beside them are kept. Key pixels get
    // alpha 0, so that a compositor shows what lies beneath them; all others are opaque.
    for (int y = band.y; y < band.bottom(); ++y) {
        std::uint32_t* row = band_.data() + static_cast<std::size_t>(y - band.y) * band.w;
        auto is_key = [&](int x) { return (row[x - x0] & 0xFFFFFF) == key; };
        if (!spans) {
            for (int x = x0; x < x1; ++x) row[x - x0] = is_key(x) ? row[x - x0] & 0x00FFFFFFu : row[x - x0] | 0xFF000000u;
            continue;
        }
        auto& old = row_spans_[static_cast<size_t>(y)];
        next.clear();
        for (const auto& span : old)
            if (span.x < x0) append(span.x, std::min(span.right(), x0), y);
        int x = x0;
        while (x < x1) {
            // Runs of key and of other pixels, four at a time while all four are of one kind.
            for (; x + 4 <= x1 && all_of_kind(row + (x - x0), key, true); x += 4)
                set_alpha(row + (x - x0), 0x00FFFFFFu, 0);
            for (; x < x1 && is_key(x); ++x) row[x - x0] &= 0x00FFFFFFu;
            int start = x;
            for (; x + 4 <= x1 && all_of_kind(row + (x - x0), key, false); x += 4)
                set_alpha(row + (x - x0), 0xFFFFFFFFu, 0xFF000000u);
            for (; x < x1 && !is_key(x); ++x) row[x - x0] |= 0xFF000000u;
            if (x > start) append(start, x, y);
        }
        for (const auto& span : old)
            if (span.right() > x1) append(std::max(span.x, x1), span.right(), y);
        old.swap(next);
    }
}

void Form::send_shape() {
    if (!((ex_style_ & kLayered) && colour_key_)) {
        if (shaped_) runtime().desktop.set_shape(window_, {}, true);
        shaped_ = false;
        shape_.clear();
        return;
    }
    // Rows with the same spans merge into taller rectangles.
    std::vector<platform::Rect> rects;
    size_t open_from = 0;
    int prev_row = -2;
    for (int y = 0; y < rect_.h; ++y) {
        const auto& spans = row_spans_[static_cast<size_t>(y)];
        bool same = prev_row == y - 1 && rects.size() - open_from == spans.size();
        for (size_t i = 0; same && i < spans.size(); ++i)
            same = rects[open_from + i].x == spans[i].x && rects[open_from + i].w == spans[i].w;
        if (same && !spans.empty()) {
            for (size_t i = 0; i < spans.size(); ++i) ++rects[open_from + i].h;
        } else {
            open_from = rects.size();
            rects.insert(rects.end(), spans.begin(), spans.end());
        }
        prev_row = y;
    }
    // Frames that keep the silhouette (a blink) leave the shape alone: no new mask, no expose.
    if (shaped_ && rects == shape_) return;
    shaped_ = true;
    shape_ = rects;
    runtime().desktop.set_shape(window_, shape_, false);
}

std::uint32_t Form::set_ex_style(std::uint32_t style) {
    std::uint32_t old = ex_style_;
    ex_style_ = style;
    if ((old ^ style) & kLayered) invalidate({0, 0, rect_.w, rect_.h});
    return old;
}

bool Form::set_layered_attributes(std::uint32_t key, std::uint8_t, std::uint32_t flags) {
    if ((ex_style_ & kLayered) == 0) return false;
    constexpr std::uint32_t kColourKey = 1;
    if (flags & kColourKey)
        colour_key_ = rgb_from_bgr(key);
    else
        colour_key_.reset();
    invalidate({0, 0, rect_.w, rect_.h});
    return true;
}

void Form::show_window() {
    paint_now();
    window_shown_ = true;
    runtime().desktop.set_visible(window_, true);
}

void Form::on_input(const platform::Input& input) {
    for (auto& u : units_) {
        auto* box = dynamic_cast<AnimationBox*>(u.get());
        if (box == nullptr || !box->shown() || !box->rect().contains(input.x, input.y)) continue;
        box->on_mouse(input, input.x - box->rect().x, input.y - box->rect().y);
        return;
    }
    // Drag to move: a left press on the form itself moves the whole form.
    if (input.kind == platform::InputKind::ButtonDown && input.button == platform::Button::Left)
        runtime().desktop.begin_move(window_, input.x, input.y);
}

}  // namespace rt
