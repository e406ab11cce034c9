// A small client of the desktop interface, used as the runtime will use it, for the desktop tests.
// It prints one line per event it receives on standard output.
//
//   desktop_probe [--credit]        the form: a disc on white, colour-keyed, top-most, draggable by the
//                                   disc; a right press toggles top-most, a right double click hides
//                                   the form and shows it again 300 ms later
//   desktop_probe --balloon         the form, where a right press instead shows a balloon window of
//                                   200x80 centred on the disc, after grabbing the screen beneath it
//   desktop_probe --under X Y W H   a plain blue window, to lie beneath the form
//   desktop_probe --box STYLE       a message box titled "box STYLE" with the buttons of STYLE
//   desktop_probe --open ADDRESS [MS]  opens the address, then quits after MS milliseconds (default
//                                   2000); meanwhile prints "beat T" every 100 ms, T the desktop's
//                                   clock, so a UI thread held up shows as a gap
//   desktop_probe --take-focus WIN  offers window WIN the focus, as a window manager does on a click
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform_qt/qt_desktop.h"

namespace {

using platform::Argb;
using platform::Desktop;
using platform::Input;
using platform::InputKind;
using platform::Rect;
using platform::WindowId;

constexpr int kFormW = 860;
constexpr int kFormH = 501;
constexpr int kDiscX = 430;
constexpr int kDiscY = 250;
constexpr int kDiscR = 100;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kDisc = 0xFFC81E3C;       // 200, 30, 60
constexpr Argb kNearWhite = 0xFFFEFFFF;  // 254, 255, 255
constexpr Rect kNearWhiteBlock{60, 60, 40, 40};

void say(const char* format, auto... args) {
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

const char* kind_name(InputKind kind) {
    switch (kind) {
        case InputKind::ButtonDown: return "down";
        case InputKind::ButtonDoubleClick: return "dblclick";
        case InputKind::ButtonUp: return "up";
        case InputKind::Move: return "move";
        case InputKind::Wheel: return "wheel";
        case InputKind::KeyDown: return "key";
        case InputKind::SysKeyDown: return "syskey";
        case InputKind::Leave: return "leave";
    }
    return "?";
}

const char* button_name(platform::Button button) {
    switch (button) {
        case platform::Button::Left: return "left";
        case platform::Button::Right: return "right";
        case platform::Button::Middle: return "middle";
        case platform::Button::None: break;
    }
    return "none";
}

bool in_disc(int x, int y) {
    const int dx = x - kDiscX;
    const int dy = y - kDiscY;
    return dx * dx + dy * dy <= kDiscR * kDiscR;
}

std::vector<Argb> form_pixels() {
    std::vector<Argb> pixels(kFormW * kFormH, kWhite);
    for (int y = 0; y < kFormH; ++y) {
        for (int x = 0; x < kFormW; ++x) {
            if (in_disc(x, y)) pixels[y * kFormW + x] = kDisc;
            if (kNearWhiteBlock.contains(x, y)) pixels[y * kFormW + x] = kNearWhite;
        }
    }
    return pixels;
}

// Row spans of every pixel that is not pure white.
std::vector<Rect> shape_of(const std::vector<Argb>& pixels, int w, int h) {
    std::vector<Rect> rects;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            if ((pixels[y * w + x] & 0xFFFFFF) == 0xFFFFFF) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && (pixels[y * w + x] & 0xFFFFFF) != 0xFFFFFF) ++x;
            rects.push_back(Rect{start, y, x - start, 1});
        }
    }
    return rects;
}

// What each window was given, for its exposures: the desktop keeps none of it.
struct Kept {
    std::vector<Argb> pixels;
    int width = 0;
};
std::map<WindowId, Kept> kept;

void present_kept(Desktop& desktop, WindowId window, std::vector<Argb> pixels, int w, int h) {
    Kept& k = kept[window];
    k.pixels = std::move(pixels);
    k.width = w;
    desktop.present(window, k.pixels.data(), w, Rect{0, 0, w, h});
}

class Probe final : public platform::Sink {
public:
    Probe(Desktop& desktop, bool drags) : desktop_(desktop), drags_(drags) {}

    void on_input(WindowId window, const Input& input) override {
        say("%sinput %s %s %d %d %d", window == balloon_ ? "balloon " : "", kind_name(input.kind),
            button_name(input.button), input.x, input.y, input.keys);
        if (drags_ && input.kind == InputKind::ButtonDoubleClick && input.button == platform::Button::Right) {
            desktop_.set_visible(window, false);
            hidden_ = window;
            reshow_timer_ = desktop_.start_timer(300, false);
        }
        if (!drags_ || window == balloon_ || input.kind != InputKind::ButtonDown) return;
        if (input.button == platform::Button::Left && in_disc(input.x, input.y)) {
            desktop_.begin_move(window, input.x, input.y);
        } else if (input.button == platform::Button::Right && with_balloon) {
            show_balloon();
        } else if (input.button == platform::Button::Right) {
            top_most_ = !top_most_;
            desktop_.set_top_most(window, top_most_);
            say("top_most %d", top_most_ ? 1 : 0);
        }
    }

    void on_close_request(WindowId window) override {
        say("close");
        desktop_.destroy_window(window);
        desktop_.quit_loop(0);
    }

    void on_timer(platform::TimerId timer) override {
        if (timer == reshow_timer_) {
            desktop_.set_visible(hidden_, true);
            say("reshown");
            return;
        }
        if (timer == beat_timer) {
            say("beat %lld", static_cast<long long>(desktop_.now_ms()));
            return;
        }
        say("tick");
        if (timer == quit_timer) desktop_.quit_loop(0);
    }

    void on_moved(WindowId, int x, int y) override { say("moved %d %d", x, y); }

    void on_expose(WindowId window, const Rect& area) override {
        const auto it = kept.find(window);
        if (it == kept.end()) return;
        const Kept& k = it->second;
        desktop_.present(window, k.pixels.data() + static_cast<std::ptrdiff_t>(area.y) * k.width + area.x, k.width,
                         area);
    }

    platform::TimerId quit_timer = 0;
    platform::TimerId beat_timer = 0;
    bool with_balloon = false;

private:
    // A balloon centred on the disc, grabbing first what lies beneath it; also a grab that runs
    // past the screen's corner, which comes back white there.
    void show_balloon() {
        if (balloon_) return;
        const Rect screen = desktop_.primary_screen();
        const Rect rect{screen.x + (screen.w - kFormW) / 2 + kDiscX - 100, screen.y + (screen.h - kFormH) / 2 + kDiscY - 40,
                        200, 80};
        const std::vector<Argb> beneath = desktop_.grab_screen(rect);
        say("grab %06X %06X", beneath[40 * 200 + 100] & 0xFFFFFF, beneath[0] & 0xFFFFFF);
        const std::vector<Argb> corner = desktop_.grab_screen(Rect{screen.right() - 20, screen.bottom() - 20, 40, 40});
        say("corner %06X %06X", corner[0] & 0xFFFFFF, corner[39 * 40 + 39] & 0xFFFFFF);

        balloon_ = desktop_.create_window({platform::WindowKind::Balloon, rect});
        present_kept(desktop_, balloon_, std::vector<Argb>(200 * 80, 0xFFFFFFE1), 200, 80);
        desktop_.set_visible(balloon_, true);
        say("balloon %d %d", rect.x, rect.y);
    }

    WindowId balloon_ = 0;
    WindowId hidden_ = 0;
    platform::TimerId reshow_timer_ = 0;
    Desktop& desktop_;
    const bool drags_;
    bool top_most_ = true;
};

int show_form(Desktop& desktop, bool credit) {
    if (credit) {
        const platform::TimerId ticks = desktop.start_timer(100, true);
        platform::MessageBoxRequest box;
        box.title = "信息：";
        box.text = "Desktop probe, made by the companion's developers.";
        say("box %d", desktop.message_box(box));
        desktop.stop_timer(ticks);
    }
    const Rect screen = desktop.primary_screen();
    const Rect rect{screen.x + (screen.w - kFormW) / 2, screen.y + (screen.h - kFormH) / 2, kFormW, kFormH};
    const WindowId form = desktop.create_window({platform::WindowKind::Form, rect});
    const std::vector<Argb> pixels = form_pixels();
    desktop.set_shape(form, shape_of(pixels, kFormW, kFormH), false);
    present_kept(desktop, form, pixels, kFormW, kFormH);
    desktop.set_top_most(form, true);
    desktop.set_visible(form, true);
    say("shown %d %d", rect.x, rect.y);
    return desktop.run_loop();
}

int show_under(Desktop& desktop, const Rect& rect) {
    const WindowId window = desktop.create_window({platform::WindowKind::Form, rect});
    present_kept(desktop, window, std::vector<Argb>(static_cast<std::size_t>(rect.w) * rect.h, 0xFF0000FF), rect.w,
                 rect.h);
    desktop.set_visible(window, true);
    say("shown %d %d", rect.x, rect.y);
    return desktop.run_loop();
}

int show_box(Desktop& desktop, int style) {
    platform::MessageBoxRequest box;
    box.title = "box " + std::to_string(style);
    box.text = "Which one?";
    box.icon = platform::BoxIcon::Question;
    box.buttons = style;
    say("box %d", desktop.message_box(box));
    return 0;
}

int open_address(Desktop& desktop, Probe& probe, const std::string& address, int quit_after_ms) {
    probe.beat_timer = desktop.start_timer(100, true);
    say("open_url %d", desktop.open_url(address) ? 1 : 0);
    probe.quit_timer = desktop.start_timer(quit_after_ms, false);
    return desktop.run_loop();
}

// A WM_TAKE_FOCUS message of the current time, sent to the window alone.
int offer_focus(const char* window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(std::strtoul(window, nullptr, 0));
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_TAKE_FOCUS");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event)));
    const bool sent = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--take-focus") return offer_focus(args[1].c_str());
    std::unique_ptr<Desktop> desktop = platform::qt::make_desktop(argc, argv);
    if (!desktop) return 1;

    const bool under = !args.empty() && args[0] == "--under";
    Probe probe(*desktop, !under);
    desktop->set_sink(&probe);

    int code = 0;
    if (under && args.size() == 5) {
        code = show_under(*desktop, Rect{std::atoi(args[1].c_str()), std::atoi(args[2].c_str()),
                                         std::atoi(args[3].c_str()), std::atoi(args[4].c_str())});
    } else if (args.size() == 2 && args[0] == "--box") {
        code = show_box(*desktop, std::atoi(args[1].c_str()));
    } else if ((args.size() == 2 || args.size() == 3) && args[0] == "--open") {
        code = open_address(*desktop, probe, args[1], args.size() == 3 ? std::atoi(args[2].c_str()) : 2000);
    } else if (args.empty() || (args.size() == 1 && (args[0] == "--credit" || args[0] == "--balloon"))) {
        probe.with_balloon = !args.empty() && args[0] == "--balloon";
        code = show_form(*desktop, !args.empty() && args[0] == "--credit");
    } else {
        std::fprintf(stderr, "usage: desktop_probe [--credit | --balloon | --under X Y W H | --box STYLE | --open ADDRESS [MS] | --take-focus WINDOW]\n");
        code = 2;
    }
    desktop->exit_process(code);
}
