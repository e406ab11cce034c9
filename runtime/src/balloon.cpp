// The balloon tip: a top-level window of its own that shows laid-out markup with its tail's tip on a
// point, hides itself after its time when asked, hides on any press, wheel turn or key in the
// program's windows, and acts on its links.
#include <algorithm>

#include "core.h"
#include "markup/balloon_shape.h"
#include "markup/markup.h"

namespace rt {
namespace {

constexpr int kAutoHideMs = 3000;
constexpr int kMaxTextWidth = 300;

bool hides_balloon(const platform::Input& input) {
    using platform::InputKind;
    switch (input.kind) {
        case InputKind::ButtonDown:
        case InputKind::ButtonDoubleClick:
            return input.button != platform::Button::None;
        case InputKind::Wheel:
        case InputKind::KeyDown:
        case InputKind::SysKeyDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

struct Balloon::Shown {
    Text text;
    markup::Document document;
    std::unique_ptr<platform::MarkupLayout> layout;
    markup::BalloonPlacement placement;
    bool composited = false;
    std::vector<platform::Argb> beneath;
    int hovered = -1;
    // What the window shows, kept for its exposures.
    markup::BalloonImage image;
};

Balloon::Balloon(Form* form, std::string name, platform::Rect rect, bool shown, Settings settings)
    : Unit(form, std::move(name), rect, shown, std::move(settings)) {
    fill_ = static_cast<std::uint32_t>(setting_number("填充色", 0x00E1FFFF));
    border_ = static_cast<std::uint32_t>(setting_number("边框色", 0x00000000));
    // The layout engine cannot read every rule of the balloon's own sheet; the markup reader applies
    // those itself and hands the layout the rules it reads.
    std::string sheet = utf8_from_gbk(setting_text("样式表", std::string(markup::kBalloonStyleSheet)));
    style_sheet_ = sheet == markup::kBalloonStyleSheet ? std::string(markup::kLayoutStyleSheet) : sheet;
}

Balloon::~Balloon() {
    if (!runtime_exists()) return;
    runtime().stop_timer(hide_timer_);
    if (window_ != 0) runtime().desktop.destroy_window(window_);
}

bool Balloon::create() {
    window_ = runtime().desktop.create_window({platform::WindowKind::Balloon, {0, 0, 1, 1}});
    return window_ != 0;
}

void Balloon::hide() {
    runtime().stop_timer(hide_timer_);
    if (showing_) runtime().desktop.set_visible(window_, false);
    showing_ = false;
    if (current_)
        last_hidden_ = Hidden{current_->placement.window, std::move(current_->beneath), runtime().desktop.now_ms()};
    current_.reset();
}

void Balloon::patch_beneath(const platform::Rect& window, std::vector<platform::Argb>& beneath) const {
    constexpr std::int64_t kRepaintMs = 1000;  // time enough for the windows beneath to draw again
    if (!last_hidden_ || runtime().desktop.now_ms() - last_hidden_->at >= kRepaintMs) return;
    const platform::Rect& old = last_hidden_->window;
    if (last_hidden_->beneath.size() != static_cast<size_t>(old.w) * static_cast<size_t>(old.h) ||
        beneath.size() != static_cast<size_t>(window.w) * static_cast<size_t>(window.h))
        return;
    int x0 = std::max(window.x, old.x), y0 = std::max(window.y, old.y);
    int x1 = std::min(window.right(), old.right()), y1 = std::min(window.bottom(), old.bottom());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            beneath[static_cast<size_t>(y - window.y) * window.w + (x - window.x)] =
                last_hidden_->beneath[static_cast<size_t>(y - old.y) * old.w + (x - old.x)];
}

bool Balloon::show(std::int32_t x, std::int32_t y, const Text& text, int, bool auto_hide) {
    hide();
    if (text.empty()) return true;
    platform::Desktop& d = runtime().desktop;
    auto shown = std::make_unique<Shown>();
    shown->text = text;
    shown->document = markup::read_balloon_markup(text, -1);
    shown->layout = d.layout_markup(shown->document.html, style_sheet_, kMaxTextWidth);
    if (!shown->layout) return false;
    int body_w = shown->layout->width() + 2 * markup::kPadding;
    int body_h = shown->layout->height() + 2 * markup::kPadding;
    shown->placement = markup::place_balloon(x, y, body_w, body_h, d.virtual_screen());
    // A compositor blends the balloon over what lies beneath by its alpha. Without one, what lies
    // beneath is taken before the balloon appears, for the see-through blend.
    shown->composited = d.composited();
    if (!shown->composited) {
        shown->beneath = d.grab_screen(shown->placement.window);
        patch_beneath(shown->placement.window, shown->beneath);
    }
    current_ = std::move(shown);
    render();
    d.set_visible(window_, true);
    showing_ = true;
    if (auto_hide) {
        hide_timer_ = runtime().start_timer(kAutoHideMs, false, [this] {
            hide_timer_ = 0;
            hide();
        });
    }
    return true;
}

void Balloon::render() {
    platform::Desktop& d = runtime().desktop;
    const auto& p = current_->placement;
    markup::BalloonImage& image = current_->image;
    image = current_->composited
                ? markup::render_translucent_balloon(p, fill_, border_, current_->layout.get())
                : markup::render_balloon(p, fill_, border_, current_->layout.get(), current_->beneath);
    d.move_window(window_, p.window.x, p.window.y);
    d.resize_window(window_, p.window.w, p.window.h);
    d.set_shape(window_, image.shape, false);
    d.present(window_, image.pixels.data(), p.window.w, {0, 0, p.window.w, p.window.h});
}

void Balloon::expose() {
    if (!current_ || current_->image.pixels.empty()) return;
    const auto& w = current_->placement.window;
    runtime().desktop.present(window_, current_->image.pixels.data(), w.w, {0, 0, w.w, w.h});
}

int Balloon::link_at(int x, int y) const {
    if (!current_) return -1;
    const auto& body = current_->placement.body;
    std::string anchor = current_->layout->anchor_at(x - body.x - markup::kPadding, y - body.y - markup::kPadding);
    int index = markup::link_index_of_anchor(anchor);
    if (index < 0 || static_cast<size_t>(index) >= current_->document.links.size()) return -1;
    return index;
}

void Balloon::act_on_link(int index) {
    // A copy: the link's handler may show something new in this balloon.
    markup::Link link = current_->document.links[static_cast<size_t>(index)];
    if (link.value.empty()) return;
    if (link.kind == markup::Link::Kind::Address) {
        platform::Desktop& d = runtime().desktop;
        std::string address = utf8_from_gbk(link.value);
        if (!d.open_url(address)) d.open_with_html_viewer(address);
    } else {
        runtime().raise_text(*this, "链接事件", link.value);
    }
}

std::optional<platform::Rect> Balloon::window_rect() const {
    if (!current_) return std::nullopt;
    return current_->placement.window;
}

std::optional<std::pair<int, int>> Balloon::tip() const {
    if (!current_) return std::nullopt;
    const auto& p = current_->placement;
    return std::make_pair(p.window.x + p.tip_x, p.window.y + p.tip_y);
}

std::optional<std::pair<int, int>> Balloon::text_origin() const {
    if (!current_) return std::nullopt;
    const auto& p = current_->placement;
    return std::make_pair(p.window.x + p.body.x + markup::kPadding, p.window.y + p.body.y + markup::kPadding);
}

const Text* Balloon::text() const { return current_ ? &current_->text : nullptr; }

void Balloon::hook(platform::WindowId window, const platform::Input& input) {
    if (!showing_ || !hides_balloon(input)) return;
    if (window == window_ && input.kind == platform::InputKind::ButtonDown && input.button == platform::Button::Left) {
        int index = link_at(input.x, input.y);
        if (index >= 0) act_on_link(index);
    }
    hide();
}

void Balloon::on_own_input(const platform::Input& input) {
    using platform::InputKind;
    if (!showing_ || (input.kind != InputKind::Move && input.kind != InputKind::Leave)) return;
    // A pointer that left the balloon hovers over no link.
    int index = input.kind == InputKind::Leave ? -1 : link_at(input.x, input.y);
    if (index == current_->hovered) return;
    // Qt knows no a:hover: the hovered link is drawn underlined by laying the markup out again. When
    // that fails, what shows stays as it is, links and all.
    markup::Document document = markup::read_balloon_markup(current_->text, index);
    auto layout = runtime().desktop.layout_markup(document.html, style_sheet_, kMaxTextWidth);
    if (!layout) return;
    current_->hovered = index;
    current_->document = std::move(document);
    current_->layout = std::move(layout);
    render();
}

}  // namespace rt
