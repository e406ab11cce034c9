// The animation box: an ordered list of objects made from a template object, drawn in list order, each
// animated by the box's tick. The tick is a rule about when frame changes land: on the first 5 ms tick
// of the box at or after the frame is due. Only that tick is woken, and none while nothing animates.
// A timer that fires late still runs the tick it was armed for, and frames start at that tick's time,
// so a late wake-up is never carried into later frames.
#include <algorithm>

#include "core.h"

namespace rt {
namespace {

constexpr int kTickMs = 5;
// A wake-up later than this is a stalled process rather than a late timer: the time is lost, and
// the tick runs as the latest one of the grid instead of replaying every frame it missed.
constexpr std::int64_t kMaxLateMs = 100;

}  // namespace

AnimationBox::AnimationBox(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings)
    : Unit(form, std::move(name), rect, shown, std::move(settings)) {
    background_ = background_pixel(setting_number("背景颜色", 0xFF000000));
}

AnimationBox::~AnimationBox() {
    if (runtime_exists()) runtime().stop_timer(timer_);
}

bool AnimationBox::create() {
    created_at_ = runtime().desktop.now_ms();
    return true;
}

AnimationBox::Object* AnimationBox::find(int id) {
    for (auto& o : objects_)
        if (o->id == id) return o.get();
    return nullptr;
}

picture::DisplayedPtr AnimationBox::displayed_for(const picture::PicturePtr& source, int flip, std::int32_t zoom) {
    Displayed& d = last_displayed_;
    if (!source || d.source != source || d.flip != flip || d.zoom != zoom)
        d = {source, flip, zoom, picture::make_displayed(source, flip, zoom)};
    return d.displayed;
}

void AnimationBox::invalidate_object(const Object& o) {
    if (!o.displayed) return;
    invalidate_part(o, {0, 0, o.displayed->width, o.displayed->height});
}

void AnimationBox::invalidate_part(const Object& o, const picture::Rect& area) {
    if (!o.displayed || area.empty()) return;
    // Clipped to the box: what lies outside it is not drawn. Positions may lie anywhere in 32 bits.
    const std::int64_t left = std::int64_t(rect_.x) + o.left + area.x;
    const std::int64_t top = std::int64_t(rect_.y) + o.top + area.y;
    const std::int64_t x0 = std::max<std::int64_t>(left, rect_.x), y0 = std::max<std::int64_t>(top, rect_.y);
    const std::int64_t x1 = std::min<std::int64_t>(left + area.w, rect_.right());
    const std::int64_t y1 = std::min<std::int64_t>(top + area.h, rect_.bottom());
    if (x1 > x0 && y1 > y0) form_->invalidate({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
}

void AnimationBox::destroy_all_objects() {
    for (auto& o : objects_) invalidate_object(*o);
    objects_.clear();
    schedule();
}

int AnimationBox::create_object(const AnimationObject& from, int left, int top, bool visible, const Text& name) {
    auto o = std::make_unique<Object>();
    o->id = next_id_++;
    o->left = left;
    o->top = top;
    o->visible = visible;
    o->layer = from.layer();
    o->opacity = from.opacity_percent();
    o->zoom = from.zoom();
    o->flip = std::clamp(from.flip(), 0, 3);
    o->source = from.picture();
    o->displayed = displayed_for(o->source, o->flip, o->zoom);
    if (o->displayed) o->canvas = picture::FrameCanvas(o->source);
    o->animating = from.plays();
    o->passes_left = from.auto_destroy_passes() > 0 ? from.auto_destroy_passes() : 0;
    o->destroy_after = from.auto_destroy_passes() > 0;
    o->extra_first = from.interval_ms();
    o->name = name;
    // Before the first object of a higher layer, so it is drawn over every object of its own layer.
    auto at = std::find_if(objects_.begin(), objects_.end(), [&](const auto& other) { return other->layer > o->layer; });
    Object& placed = **objects_.insert(at, std::move(o));
    if (placed.visible) invalidate_object(placed);
    schedule();
    return placed.id;
}

void AnimationBox::set_object_flip(int id, int mode) {
    Object* o = find(id);
    if (o == nullptr) return;
    mode = std::clamp(mode, 0, 3);
    if (mode == o->flip) return;
    if (o->visible) invalidate_object(*o);
    o->flip = mode;
    o->displayed = displayed_for(o->source, o->flip, o->zoom);
    if (o->displayed && !o->canvas.picture()) o->canvas = picture::FrameCanvas(o->source);
    if (o->visible) invalidate_object(*o);
    schedule();
}

void AnimationBox::play_object_animation(int id, int times, bool destroy_after, int extra_per_frame, int extra_first) {
    Object* o = find(id);
    if (o == nullptr) return;
    if (times < 0) {
        o->animating = false;
    } else {
        o->passes_left = times;
        o->animating = true;
        o->destroy_after = destroy_after;
        o->extra_per_frame = extra_per_frame;
        o->extra_first = extra_first;
    }
    schedule();
}

bool AnimationBox::takes_part(const Object& o) const {
    return o.visible && o.animating && o.displayed && o.displayed->width > 0 && o.displayed->height > 0 &&
           o.displayed->frames.size() >= 2;
}

void AnimationBox::schedule() {
    platform::Desktop& d = runtime().desktop;
    std::int64_t now = d.now_ms();
    std::optional<std::int64_t> due;
    for (const auto& o : objects_) {
        if (!takes_part(*o)) continue;
        std::int64_t at = now;
        if (o->frame_start) {
            const auto& frame = o->displayed->frames[static_cast<size_t>(o->frame)];
            std::int64_t wait = frame.delay_ms + o->extra_per_frame + (o->frame == 0 ? o->extra_first : 0);
            at = *o->frame_start + wait;
        }
        due = due ? std::min(*due, at) : at;
    }
    if (!due) {
        runtime().stop_timer(timer_);
        armed_for_ = -1;
        return;
    }
    // The first tick of the box's 5 ms grid at or after the due time that has not run yet; one that
    // is already past runs at once.
    std::int64_t next = created_at_ + ((*due - created_at_ + kTickMs - 1) / kTickMs) * kTickMs;
    if (next <= last_tick_) next = last_tick_ + kTickMs;
    if (timer_ != 0 && armed_for_ == next) return;
    runtime().stop_timer(timer_);
    armed_for_ = next;
    timer_ = runtime().start_timer(static_cast<int>(std::max<std::int64_t>(next - now, 0)), false, [this] {
        const std::int64_t at = armed_for_;
        timer_ = 0;
        armed_for_ = -1;
        tick(at);
    });
}

void AnimationBox::tick(std::int64_t at) {
    const std::int64_t real = runtime().desktop.now_ms();
    const std::int64_t now = real - at > kMaxLateMs ? created_at_ + (real - created_at_) / kTickMs * kTickMs : at;
    last_tick_ = now;
    for (size_t i = 0; i < objects_.size(); ++i) {
        Object* o = objects_[i].get();
        if (!takes_part(*o)) continue;
        if (!o->frame_start) o->frame_start = now;
        const auto& frames = o->displayed->frames;
        std::int64_t wait = frames[static_cast<size_t>(o->frame)].delay_ms + o->extra_per_frame +
                            (o->frame == 0 ? o->extra_first : 0);
        if (now - *o->frame_start < wait) continue;
        if (static_cast<size_t>(o->frame) + 1 < frames.size()) {
            ++o->frame;
        } else {
            o->frame = 0;
            if (o->passes_left > 0 && --o->passes_left == 0) {
                o->animating = false;
                const int id = o->id;
                const bool destroy_after = o->destroy_after;
                runtime().raise_id(*this, "动画播放完毕", id);
                // The handler may have removed or replaced the object: go on with whatever stands at
                // this place in the list now.
                if (i >= objects_.size() || objects_[i]->id != id) {
                    --i;
                    continue;
                }
                o = objects_[i].get();
                if (destroy_after) {
                    invalidate_object(*o);
                    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
                    --i;
                    continue;
                }
            }
        }
        o->frame_start = now;
        // Only what this frame changed is drawn again.
        const int from = o->canvas.frame();
        const picture::Rect changed = o->canvas.show(o->frame);
        if (o->visible) invalidate_part(*o, o->displayed->changed(changed, from, o->frame));
    }
    schedule();
}

bool AnimationBox::on_mouse(const platform::Input& input, int x, int y) {
    using platform::Button;
    using platform::InputKind;
    if (input.kind == InputKind::ButtonDown && input.button == Button::Left) {
        // The box moves its form: the press is consumed and raises no event.
        runtime().desktop.begin_move(form_->window(), input.x + rect_.x, input.y + rect_.y);
        return true;
    }
    if (input.kind == InputKind::ButtonDown && input.button == Button::Right)
        return runtime().raise_mouse(*this, "右键按下", x, y, input.keys);
    if (input.kind == InputKind::ButtonUp && input.button == Button::Left)
        return runtime().raise_mouse(*this, "左键弹起", x, y, input.keys);
    return false;
}

void AnimationBox::paint(const platform::Rect& area, std::uint32_t* pixels, int stride, int origin_x,
                         int origin_y) const {
    int x0 = std::max(area.x, rect_.x), y0 = std::max(area.y, rect_.y);
    int x1 = std::min(area.right(), rect_.right()), y1 = std::min(area.bottom(), rect_.bottom());
    if (x1 <= x0 || y1 <= y0) return;
    for (int y = y0; y < y1; ++y)
        std::fill_n(pixels + static_cast<size_t>(y - origin_y) * stride + (x0 - origin_x), x1 - x0, background_);
    picture::Target target{pixels, form_->rect().w, form_->rect().h, stride, origin_x, origin_y};
    picture::ClipRect clip{x0, y0, x1 - x0, y1 - y0};
    for (const auto& o : objects_) {
        if (!o->visible || !o->displayed) continue;
        picture::draw_frame(target, clip, *o->displayed, o->canvas, std::int64_t(rect_.x) + o->left,
                            std::int64_t(rect_.y) + o->top, o->opacity);
    }
}

}  // namespace rt
