// The units a form is built from: the form itself, the timer, the animation object (a template the
// animation box makes objects from), the animation box and the balloon tip. Names and types are GBK
// texts as the form description gives them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/desktop.h"
#include "runtime/runtime.h"

namespace rt {

class Form;

// A unit's settings as the form description gives them: key (GBK) to value (GBK text).
using Settings = std::map<std::string, std::string>;

class Unit {
public:
    Unit(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings);
    virtual ~Unit() = default;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    const std::string& name() const { return name_; }
    Form* form() const { return form_; }
    const platform::Rect& rect() const { return rect_; }
    bool shown() const { return shown_; }

    // Binds an event (its name in the description) to a handler.
    void bind(const std::string& event, Handler handler) { events_[event] = handler; }
    const Handler* handler_for(const std::string& event) const;

    // Called once all units of the form exist; false when the unit cannot be created.
    virtual bool create() { return true; }

protected:
    std::int64_t setting_number(const std::string& key, std::int64_t fallback) const;
    bool setting_bool(const std::string& key, bool fallback) const;
    std::string setting_text(const std::string& key, const std::string& fallback) const;

    Form* form_;
    std::string name_;
    platform::Rect rect_;
    bool shown_;
    Settings settings_;
    std::map<std::string, Handler> events_;
};

class Timer : public Unit {
public:
    using Unit::Unit;
    ~Timer() override;
    std::int32_t period() const { return period_; }
    void set_period(std::int32_t period);

private:
    void on_tick();
    std::int32_t period_ = 0;
    platform::TimerId timer_ = 0;
};

class AnimationObject : public Unit {
public:
    AnimationObject(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings);

    // 图片: decodes a copy of the bytes, dropping the previous picture first.
    void set_picture(const ByteSet& bytes);
    // 缩放比, in thousandths; negative values are stored as 0.
    void set_zoom(std::int32_t zoom) { zoom_ = zoom < 0 ? 0 : zoom; }

    const picture::PicturePtr& picture() const { return picture_; }
    std::int32_t zoom() const { return zoom_; }
    bool plays() const { return plays_; }
    int auto_destroy_passes() const { return auto_destroy_; }
    int interval_ms() const { return interval_; }
    int opacity_percent() const { return opacity_; }
    int layer() const { return layer_; }
    int flip() const { return flip_; }

private:
    picture::PicturePtr picture_;
    // The last pictures decoded with the bytes they came from: the idle picture, shown at every
    // return, is decoded once.
    static constexpr std::size_t kDecodeBudget = 16u << 20;
    picture::DecodeCache decodes_{kDecodeBudget};
    std::int32_t zoom_ = 1000;
    bool auto_key_ = false;
    std::int64_t key_colour_ = 0xFF000000;  // 透明色; 0xFF000000 = none
    bool plays_ = false;
    int auto_destroy_ = 0;
    int interval_ = 0;
    int opacity_ = 0;
    int layer_ = 0;
    int flip_ = 0;
};

class AnimationBox : public Unit {
public:
    AnimationBox(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings);
    ~AnimationBox() override;
    bool create() override;

    void destroy_all_objects();
    int create_object(const AnimationObject& from, int left, int top, bool visible, const Text& name);
    void set_object_flip(int id, int mode);
    void play_object_animation(int id, int times, bool destroy_after, int extra_per_frame, int extra_first);

    // Mouse input inside the box (client coordinates); true when it was consumed.
    bool on_mouse(const platform::Input& input, int x, int y);

    // Draws the box's part of area (form coordinates) into the form's buffer.
    // Draws what lies inside area (form coordinates) into pixels, which stand for the form's point
    // origin_x, origin_y.
    void paint(const platform::Rect& area, std::uint32_t* pixels, int stride, int origin_x, int origin_y) const;

    struct Object {
        int id = 0;
        int left = 0;
        int top = 0;
        bool visible = true;
        int layer = 0;
        int opacity = 0;
        std::int32_t zoom = 1000;
        int flip = 0;
        picture::PicturePtr source;
        picture::DisplayedPtr displayed;
        picture::FrameCanvas canvas;  // the current frame's pixels
        bool animating = false;
        int passes_left = 0;
        bool destroy_after = false;
        int extra_per_frame = 0;
        int extra_first = 0;
        int frame = 0;
        std::optional<std::int64_t> frame_start;
        std::string name;
    };
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }

private:
    Object* find(int id);
    picture::DisplayedPtr displayed_for(const picture::PicturePtr& source, int flip, std::int32_t zoom);
    void invalidate_object(const Object& object);
    // Invalidates the given area of the object's displayed picture.
    void invalidate_part(const Object& object, const picture::Rect& area);
    bool takes_part(const Object& object) const;
    void tick(std::int64_t at);  // the grid time the tick was armed for
    void schedule();

    std::uint32_t background_ = 0xFFFFFFFF;  // 0xAARRGGBB
    std::vector<std::unique_ptr<Object>> objects_;
    // The last displayed picture built, for the next object that shows the same one.
    struct Displayed {
        picture::PicturePtr source;
        int flip = 0;
        std::int32_t zoom = 0;
        picture::DisplayedPtr displayed;
    } last_displayed_;
    int next_id_ = 1;
    std::int64_t created_at_ = 0;
    std::int64_t last_tick_ = -1;
    std::int64_t armed_for_ = -1;
    platform::TimerId timer_ = 0;
};

class Balloon : public Unit {
public:
    Balloon(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings);
    ~Balloon() override;
    bool create() override;

    bool show(std::int32_t x, std::int32_t y, const Text& text, int icon, bool auto_hide);
    void hide();
    bool showing() const { return showing_; }
    platform::WindowId window() const { return window_; }
    // The window's place and the tail's tip while a balloon shows.
    std::optional<platform::Rect> window_rect() const;
    std::optional<std::pair<int, int>> tip() const;
    // Where the text starts, in screen coordinates.
    std::optional<std::pair<int, int>> text_origin() const;
    // The markup that shows, or nullptr.
    const Text* text() const;

    // Sees every input of the program's windows before its target does.
    void hook(platform::WindowId window, const platform::Input& input);
    // Input meant for the balloon's own window (hover over links).
    void on_own_input(const platform::Input& input);
    // Presents the shown balloon's pixels again.
    void expose();

    struct Shown;

private:
    void render();
    void patch_beneath(const platform::Rect& window, std::vector<platform::Argb>& beneath) const;
    int link_at(int x, int y) const;
    void act_on_link(int index);

    platform::WindowId window_ = 0;
    bool showing_ = false;
    platform::TimerId hide_timer_ = 0;
    std::uint32_t fill_ = 0x00E1FFFF;    // 0x00BBGGRR
    std::uint32_t border_ = 0x00000000;  // 0x00BBGGRR
    std::string style_sheet_;
    std::unique_ptr<Shown> current_;
    // What lay beneath the balloon last hidden: right after a hide the screen may still show the
    // balloon itself until the windows beneath have drawn again.
    struct Hidden {
        platform::Rect window;
        std::vector<platform::Argb> beneath;
        std::int64_t at = 0;
    };
    std::optional<Hidden> last_hidden_;
};

class Form : public Unit {
public:
    Form(std::string name, platform::Rect rect, bool shown, Settings settings);
    ~Form() override;
    bool create() override;

    // The form's place on the screen now, also in the middle of a move.
    std::int32_t left() const;
    std::int32_t top() const;
    void set_always_on_top(std::int32_t value);
    std::int32_t always_on_top() const { return top_most_ ? 1 : 0; }
    platform::WindowId window() const { return window_; }

    std::vector<std::unique_ptr<Unit>>& units() { return units_; }
    Unit* find_unit(std::string_view name);

    // Marks an area of the form (form coordinates) to be drawn again at the next pass of the loop.
    void invalidate(const platform::Rect& area);
    // Draws and presents what was invalidated.
    void paint_now();
    // The window lost its pixels inside area: they are drawn again.
    void expose(const platform::Rect& area) { invalidate(area); }

    // The window's extended style and layered attributes, as user32 would keep them.
    std::uint32_t ex_style() const { return ex_style_; }
    std::uint32_t set_ex_style(std::uint32_t style);
    bool set_layered_attributes(std::uint32_t key, std::uint8_t alpha, std::uint32_t flags);
    std::optional<std::uint32_t> colour_key() const { return colour_key_; }

    void moved_to(int x, int y) { rect_.x = x; rect_.y = y; }
    void show_window();
    void on_input(const platform::Input& input);

private:
    // Draws a band of the form into band_, from its top-left corner.
    void paint_band(const platform::Rect& band);
    // Gives the band's pixels their alpha (key pixels 0, others opaque); with spans, the band's
    // spans of the shape are found again in its columns.
    void key_band(const platform::Rect& band, bool spans);
    // Sends the shape when it changed.
    void send_shape();

    static constexpr std::uint32_t kLayered = 0x00080000;  // WS_EX_LAYERED

    platform::WindowId window_ = 0;
    bool top_most_ = false;
    bool shaped_ = false;
    platform::TimerId paint_timer_ = 0;
    std::uint32_t background_ = 0xFFFFFFFF;  // 0xAARRGGBB
    // The form keeps no picture of itself: what changed is drawn again in bands of rows, each
    // presented as it is done.
    std::vector<std::uint32_t> band_;
    bool window_shown_ = false;
    platform::Rect dirty_;
    std::uint32_t ex_style_ = 0;
    std::optional<std::uint32_t> colour_key_;  // 0xRRGGBB
    std::vector<std::vector<platform::Rect>> row_spans_;
    std::vector<platform::Rect> shape_;  // as last handed to the desktop
    std::vector<std::unique_ptr<Unit>> units_;
};

// Unit commands, named as the program names them.
void destroy_all_objects(AnimationBox& box);
int create_object(AnimationBox& box, const AnimationObject& from, int left, int top, bool visible = true,
                  const Text& name = {});
void set_object_flip(AnimationBox& box, int id, int mode);
void play_object_animation(AnimationBox& box, int id, int times, bool destroy_after = false,
                           int extra_per_frame = 0, int extra_first = 0);
bool show_balloon(Balloon& balloon, std::int32_t x, std::int32_t y, const Text& text, int icon,
                  bool auto_hide = false);
std::uintptr_t get_window_handle(const Unit& unit);

// The program's form and a unit of it by name (GBK); a missing one is a fatal error.
Form& main_form();
Unit& unit_named(std::string_view gbk_name);
template <class T>
T& unit(std::string_view gbk_name) {
    auto* found = dynamic_cast<T*>(&unit_named(gbk_name));
    if (found == nullptr) fatal_error(gbk_from_utf8("组件类型不符"), gbk_name);
    return *found;
}

}  // namespace rt
