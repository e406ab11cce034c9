// The unit base, the timer and the animation object (the template objects are made from), and the
// lookups of the program's form and its units.
#include <charconv>

#include "core.h"

namespace rt {

Unit::Unit(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings)
    : form_(form), name_(std::move(name)), rect_(rect), shown_(shown), settings_(std::move(settings)) {}

// Returns null when the event has no handler. The pointer leads into events_, so it must not be
// kept past the removal of that entry.
const Handler* Unit::handler_for(const std::string& event) const {
    auto it = events_.find(event);
    return it == events_.end() ? nullptr : &it->second;
}

// Reads decimal, or hexadecimal after a 0x prefix: "0x1F" gives 31 and "-5" gives -5. Parsing
// stops at the first character that is no digit, so "12px" gives 12. The fallback stands in for a
// missing key, a text that does not begin with a number, and a number too large for 64 bits.
std::int64_t Unit::setting_number(const std::string& key, std::int64_t fallback) const {
    auto it = settings_.find(key);
    if (it == settings_.end()) return fallback;
    const std::string& v = it->second;
    std::int64_t value = 0;
    bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    const char* begin = v.data() + (hex ? 2 : 0);
    auto [end, ec] = std::from_chars(begin, v.data() + v.size(), value, hex ? 16 : 10);
    return ec == std::errc() ? value : fallback;
}

// The match is exact and case-sensitive: a key that is present with any other text, such as
// "True", gives false even when the fallback is true.
bool Unit::setting_bool(const std::string& key, bool fallback) const {
    auto it = settings_.find(key);
    if (it == settings_.end()) return fallback;
    return it->second == "true" || it->second == "1";
}

std::string Unit::setting_text(const std::string& key, const std::string& fallback) const {
    auto it = settings_.find(key);
    return it == settings_.end() ? fallback : it->second;
}

// ---- Timer ----

Timer::~Timer() {
    // The timer's callback holds this object's address, so it must be stopped before the object
    // goes. The check covers an object destroyed when there is no runtime left to ask.
    if (runtime_exists()) runtime().stop_timer(timer_);
}

void Timer::set_period(std::int32_t period) {
    if (period < 0) period = 0;
    if (period == period_) return;  // the count in progress goes on undisturbed
    period_ = period;
    // The old timer is stopped before its id is overwritten; otherwise it would go on ticking with
    // no way to stop it. A period of 0 ends here, with nothing started.
    runtime().stop_timer(timer_);
    if (period_ > 0) timer_ = runtime().start_timer(period_, true, [this] { on_tick(); });
}

void Timer::on_tick() { runtime().raise(*this, "周期事件"); }

// ---- Animation object ----

AnimationObject::AnimationObject(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings)
    : Unit(form, std::move(name), rect, shown, std::move(settings)) {
    auto_key_ = setting_bool("自动取透明色", false);
    key_colour_ = setting_number("透明色", 0xFF000000);
    plays_ = setting_bool("播放动画", false);
    set_zoom(static_cast<std::int32_t>(setting_number("缩放比", 1000)));
    auto_destroy_ = static_cast<int>(setting_number("动画自动销毁", 0));
    interval_ = static_cast<int>(setting_number("动画间隔时间", 0));
    opacity_ = static_cast<int>(setting_number("透明度", 0));
    layer_ = static_cast<int>(setting_number("层次", 0));
    flip_ = static_cast<int>(setting_number("翻转", 0));
}

// The old picture is dropped first, so empty bytes or bytes that cannot be decoded leave the
// object without one.
void AnimationObject::set_picture(const ByteSet& bytes) {
    picture_.reset();
    if (bytes.empty()) return;
    picture::PicturePtr decoded = decodes_.decode(bytes.data(), bytes.size());
    if (decoded && !auto_key_) {
        // Without the automatic key the frames are keyed by 透明色, or not at all.
        auto keyed = std::make_shared<picture::Picture>(*decoded);
        // Any bit set in the top byte means no key colour. The default 0xFF000000 therefore keys
        // nothing, while 0x000000 keys black.
        bool none = (key_colour_ & 0xFF000000) != 0;
        for (auto& f : keyed->frames) {
            f.has_key = !none;
            f.key_colour = rgb_from_bgr(static_cast<std::uint32_t>(key_colour_));
        }
        decoded = keyed;
    }
    picture_ = decoded;
}

// ---- Lookups and commands ----

Form& main_form() {
    Runtime& r = runtime();
    if (!r.form) fatal_error(gbk_from_utf8("窗口不存在"));
    return *r.form;
}

Unit& unit_named(std::string_view gbk_name) {
    // The lookup takes the name in GBK, so a caller with a UTF-8 literal converts it first. The
    // dereference below relies on fatal_error not returning.
    Unit* u = main_form().find_unit(gbk_name);
    if (u == nullptr) fatal_error(gbk_from_utf8("找不到组件"), gbk_name);
    return *u;
}

// Of the units, forms and balloons have a window of their own here; other kinds give 0.
std::uintptr_t get_window_handle(const Unit& unit) {
    if (auto* f = dynamic_cast<const Form*>(&unit)) return f->window();
    if (auto* b = dynamic_cast<const Balloon*>(&unit)) return b->window();
    return 0;
}

void destroy_all_objects(AnimationBox& box) { box.destroy_all_objects(); }

int create_object(AnimationBox& box, const AnimationObject& from, int left, int top, bool visible, const Text& name) {
    return box.create_object(from, left, top, visible, name);
}

void set_object_flip(AnimationBox& box, int id, int mode) { box.set_object_flip(id, mode); }

void play_object_animation(AnimationBox& box, int id, int times, bool destroy_after, int extra_per_frame,
                           int extra_first) {
    box.play_object_animation(id, times, destroy_after, extra_per_frame, extra_first);
}

bool show_balloon(Balloon& balloon, std::int32_t x, std::int32_t y, const Text& text, int icon, bool auto_hide) {
    return balloon.show(x, y, text, icon, auto_hide);
}

}  // namespace rt
