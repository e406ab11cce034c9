#include "platform_qt/qt_desktop.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <xcb/xcb.h>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "url_opener.h"
#include "x11_server.h"
#include "x11_window.h"
#include "x11_window_state.h"

namespace platform::qt {
namespace {

Rect to_rect(const QRect& r) { return Rect{r.x(), r.y(), r.width(), r.height()}; }

// A message box that, like the Windows one, cannot be dismissed by Escape or its close button when
// it has neither a Cancel nor a lone OK button.
class CompanionMessageBox final : public QMessageBox {
public:
    explicit CompanionMessageBox(bool dismissable) : dismissable_(dismissable) {
        // A button closes the box right after this signal: take the frame while it still holds the box.
        QObject::connect(this, &QMessageBox::buttonClicked, this, [this] { remember_frame(); });
    }

    // The window manager's frame the box stood in, taken as the box closes.
    WId frame() const { return frame_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        remember_frame();
        if (!dismissable_ && event->matches(QKeySequence::Cancel)) return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        remember_frame();
        if (!dismissable_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    void remember_frame() {
        if (const WId f = x11::frame_of(winId())) frame_ = f;
    }

    const bool dismissable_;
    WId frame_ = 0;
};

// Qt's style looks a box's icon and its buttons' icons up in the icon theme before it takes its own.
// Without a desktop icon theme the theme is the freedesktop fallback, hicolor, which holds programs'
// icons, not these: the look-up finds nothing and reading that theme's index costs more than the
// rest of the box. While a box is made there, the look-up is sent to a theme that does not exist, so
// the style takes its own icons at once, the ones it would have ended with.
class StyleIconsOnly {
public:
    StyleIconsOnly() : active_(QIcon::themeName() == QIcon::fallbackThemeName()) {
        if (!active_) return;
        QIcon::setThemeName(QStringLiteral("desktop-companion-no-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("desktop-companion-no-theme"));
    }
    ~StyleIconsOnly() {
        if (!active_) return;
        // Empty names are the desktop's own again.
        QIcon::setThemeName(QString());
        QIcon::setFallbackThemeName(QString());
    }
    StyleIconsOnly(const StyleIconsOnly&) = delete;
    StyleIconsOnly& operator=(const StyleIconsOnly&) = delete;

private:
    const bool active_;
};

QMessageBox::Icon icon_of(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error: return QMessageBox::Critical;
        case BoxIcon::Warning: return QMessageBox::Warning;
        case BoxIcon::Information: return QMessageBox::Information;
        case BoxIcon::Question: return QMessageBox::Question;
        case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSet {
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;  // NoButton: Escape and closing do nothing
};

ButtonSet buttons_of(int style) {
    using B = QMessageBox;
    switch (style & 0xF) {
        case 1: return {{B::Ok, B::Cancel}, B::Cancel};
        case 2: return {{B::Abort, B::Retry, B::Ignore}, B::NoButton};
        case 3: return {{B::Yes, B::No, B::Cancel}, B::Cancel};
        case 4: return {{B::Yes, B::No}, B::NoButton};
        case 5: return {{B::Retry, B::Cancel}, B::Cancel};
        default: return {{B::Ok}, B::Ok};
    }
}

int result_of(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Cancel: return kBoxCancel;
        case QMessageBox::Abort: return kBoxAbort;
        case QMessageBox::Retry: return kBoxRetry;
        case QMessageBox::Ignore: return kBoxIgnore;
        case QMessageBox::Yes: return kBoxYes;
        case QMessageBox::No: return kBoxNo;
        default: return kBoxOk;
    }
}

// The window an X event is about, or XCB_WINDOW_NONE.
xcb_window_t window_of(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    switch (type) {
        case XCB_EXPOSE: return reinterpret_cast<const xcb_expose_event_t*>(event)->window;
        case XCB_CONFIGURE_NOTIFY: return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        case XCB_CLIENT_MESSAGE: return reinterpret_cast<const xcb_client_message_event_t*>(event)->window;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: return reinterpret_cast<const xcb_button_press_event_t*>(event)->event;
        case XCB_MOTION_NOTIFY: return reinterpret_cast<const xcb_motion_notify_event_t*>(event)->event;
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: return reinterpret_cast<const xcb_key_press_event_t*>(event)->event;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: return reinterpret_cast<const xcb_leave_notify_event_t*>(event)->event;
        case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        case XCB_UNMAP_NOTIFY: return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        case XCB_REPARENT_NOTIFY: return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
        case XCB_DESTROY_NOTIFY: return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        case XCB_GRAVITY_NOTIFY: return reinterpret_cast<const xcb_gravity_notify_event_t*>(event)->window;
        default: break;
    }
    return XCB_WINDOW_NONE;
}

// Runs a function on each of its Qt timers.
class TimerHost final : public QObject {
public:
    explicit TimerHost(std::function<void(int)> fire) : fire_(std::move(fire)) {}

protected:
    void timerEvent(QTimerEvent* event) override { fire_(event->timerId()); }

private:
    std::function<void(int)> fire_;
};

// Fonts are the longest part of the first window's start. fontconfig reads its configuration on a
// thread of its own while Qt starts; once Qt is up, the same thread fills Qt's font database (the
// system's fonts and their styles) and loads the image format plugins, through which the box's icons
// are read, while the program goes on with its start. The font database and the plugins are shared
// by all threads and locked while they change; font files are opened by each thread for itself, so
// opening them here would not spare the box anything.
class StartThread {
public:
    StartThread() : thread_([this] { run(); }) {}
    ~StartThread() {
        if (!qt_signalled_) qt_up_.set_value(false);
        thread_.join();
    }
    StartThread(const StartThread&) = delete;
    StartThread& operator=(const StartThread&) = delete;

    // Called once Qt's application exists: returns when fontconfig has its configuration, which Qt
    // reads at its first font, and lets the thread go on with Qt's part.
    void qt_started() {
        configured_.wait();
        qt_signalled_ = true;
        qt_up_.set_value(true);
    }

private:
    void run() {
        FcInit();
        configured_promise_.set_value();
        if (!qt_up_future_.get()) return;
        QFontDatabase::families();
        QImageReader::supportedImageFormats();
    }

    std::promise<void> configured_promise_;
    std::future<void> configured_ = configured_promise_.get_future();
    std::promise<bool> qt_up_;
    std::future<bool> qt_up_future_ = qt_up_.get_future();
    bool qt_signalled_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

class QtDesktop final : public Desktop, private QAbstractNativeEventFilter {
public:
    // Qt reads no arguments: the program takes none, and options such as -platform must not reach it.
    explicit QtDesktop(std::unique_ptr<StartThread> beside) : app_(argc_, argv_), beside_(std::move(beside)) {
        beside_->qt_started();
        QApplication::setQuitOnLastWindowClosed(false);
        clock_.start();
        app_.installNativeEventFilter(this);
        // Requests not yet sent leave before the loop sleeps.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &timer_host_, [this] {
                if (server_.ready()) xcb_flush(server_.connection());
            });
    }

    ~QtDesktop() override {
        beside_.reset();
        app_.removeNativeEventFilter(this);
        for (auto& [qt_id, timer] : timers_) timer_host_.killTimer(qt_id);
        timers_.clear();
        for (auto& [id, window] : windows_) window->detach();
        windows_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void set_sink(Sink* sink) override { sink_ = sink; }

    std::int64_t now_ms() override { return clock_.elapsed(); }

    // Timers are Qt's own timer ids on one object: no timer object is made per tick or per paint.
    TimerId start_timer(int period_ms, bool repeating) override {
        const int qt_id = timer_host_.startTimer(std::max(period_ms, 0), Qt::PreciseTimer);
        if (qt_id == 0) return 0;
        const TimerId id = next_timer_++;
        timers_.emplace(qt_id, Timer{id, repeating});
        timer_ids_.emplace(id, qt_id);
        return id;
    }

    void stop_timer(TimerId timer) override {
        const auto it = timer_ids_.find(timer);
        if (it == timer_ids_.end()) return;
        timer_host_.killTimer(it->second);
        timers_.erase(it->second);
        timer_ids_.erase(it);
    }

    WindowId create_window(const WindowOptions& options) override {
        if (!server_.ready()) return 0;
        const WindowId id = next_window_++;
        auto window = std::make_shared<x11::Window>(server_, &sink_, id, options);
        window->on_realised([this, id](x11::Window& w) {
            if (const auto it = windows_.find(id); it != windows_.end()) by_xid_.emplace(w.xid(), it->second);
        });
        windows_.emplace(id, std::move(window));
        return id;
    }

    void destroy_window(WindowId window) override {
        const auto it = windows_.find(window);
        if (it == windows_.end()) return;
        // An event of the window may be running: the object lives on until that returns.
        it->second->detach();
        by_xid_.erase(it->second->xid());
        windows_.erase(it);
    }

    void set_visible(WindowId window, bool visible) override {
        if (x11::Window* w = find(window)) w->set_visible(visible);
    }

    void move_window(WindowId window, int x, int y) override {
        if (x11::Window* w = find(window)) w->move_to(x, y);
    }

    std::pair<int, int> window_origin(WindowId window) override {
        x11::Window* w = find(window);
        if (w == nullptr) return {0, 0};
        const std::optional<QPoint> origin = w->visible() ? x11::origin_on_screen(w->xid()) : std::nullopt;
        return origin ? std::pair{origin->x(), origin->y()} : std::pair{w->x(), w->y()};
    }

    void resize_window(WindowId window, int w, int h) override {
        if (x11::Window* win = find(window)) win->resize_to(w, h);
    }

    void set_top_most(WindowId window, bool top_most) override {
        if (x11::Window* w = find(window)) w->set_top_most(top_most);
    }

    void set_shape(WindowId window, const std::vector<Rect>& rects, bool whole) override {
        if (x11::Window* w = find(window)) w->set_shape(rects, whole);
    }

    void present(WindowId window, const Argb* pixels, int stride, const Rect& area) override {
        if (x11::Window* w = find(window)) w->present(pixels, stride, area);
    }

    void begin_move(WindowId window, int x, int y) override {
        if (x11::Window* w = find(window)) w->begin_move(x, y);
    }

    bool composited() override { return server_.composited(); }

    Rect primary_screen() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? to_rect(screen->geometry()) : Rect{};
    }

    Rect virtual_screen() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? to_rect(screen->virtualGeometry()) : Rect{};
    }

    std::vector<Argb> grab_screen(const Rect& area) override {
        constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
        if (area.empty() || std::int64_t{area.w} * area.h > kMaxPixels) return {};
        std::vector<Argb> pixels(static_cast<std::size_t>(area.w) * area.h, 0xFFFFFFFFu);
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return pixels;
        // Qt fills what lies off the screens with black; the parts off the screens stay white here.
        const QRect on_screen = QRect(area.x, area.y, area.w, area.h).intersected(screen->virtualGeometry());
        if (on_screen.isEmpty()) return pixels;
        const QPoint origin = screen->geometry().topLeft();
        const QImage image = screen
                                 ->grabWindow(0, on_screen.x() - origin.x(), on_screen.y() - origin.y(),
                                              on_screen.width(), on_screen.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const int w = std::min(on_screen.width(), image.width());
        const int h = std::min(on_screen.height(), image.height());
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const Argb*>(image.constScanLine(y));
            Argb* dst = pixels.data() + static_cast<std::size_t>(on_screen.y() - area.y + y) * area.w +
                        (on_screen.x() - area.x);
            for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
        }
        return pixels;
    }

    int message_box(const MessageBoxRequest& request) override {
        const ButtonSet set = buttons_of(request.buttons);
        CompanionMessageBox box(set.escape != QMessageBox::NoButton);
        box.setWindowTitle(QString::fromStdString(request.title));
        // A Windows box's text cannot be selected. Qt's style lets the mouse select it, and a label
        // that allows this lays its text out as a text document, about a tenth of the box's start.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setTextInteractionFlags(Qt::NoTextInteraction);
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(request.text));
        {
            const StyleIconsOnly style_icons;
            box.setIcon(icon_of(request.icon));
            for (QMessageBox::StandardButton b : set.buttons) box.addButton(b);
        }
        box.setDefaultButton(set.buttons.front());
        if (set.escape != QMessageBox::NoButton) box.setEscapeButton(set.escape);
        box.setWindowModality(request.application_modal ? Qt::ApplicationModal : Qt::NonModal);

        QEventLoop loop;
        QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
        box.show();
        loop.exec();
        // What lay beneath the box shows again only once the window manager has taken its frame
        // down; a balloon that grabs the screen right after would see the box otherwise.
        x11::wait_until_unmapped(box.frame(), 300);

        if (QAbstractButton* clicked = box.clickedButton()) return result_of(box.standardButton(clicked));
        // The loop ended without an answer (the program is quitting): answer as Escape would.
        return result_of(set.escape != QMessageBox::NoButton ? set.escape : set.buttons.front());
    }

    bool open_url(const std::string& address) override { return platform::qt::open_url(&app_, address); }

    bool open_with_html_viewer(const std::string& address) override {
        return platform::qt::open_with_html_viewer(address);
    }

    std::unique_ptr<MarkupLayout> layout_markup(const std::string& html, const std::string& style_sheet,
                                                int max_width) override {
        return platform::qt::layout_markup(html, style_sheet, max_width);
    }

    int run_loop() override { return QApplication::exec(); }

    void quit_loop(int code) override { QCoreApplication::exit(code); }

    [[noreturn]] void exit_process(int code) override {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }

private:
    struct Timer {
        TimerId id;
        bool repeating;
    };

    x11::Window* find(WindowId window) {
        const auto it = windows_.find(window);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    void fire(int qt_id) {
        const auto it = timers_.find(qt_id);
        if (it == timers_.end()) return;
        const Timer timer = it->second;
        if (!timer.repeating) stop_timer(timer.id);
        if (sink_) sink_->on_timer(timer.id);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !server_.ready()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (server_.take_selection_event(event)) {
            for (auto& [id, window] : windows_) window->compositing_changed();
            return false;
        }
        const auto it = by_xid_.find(window_of(event));
        if (it == by_xid_.end()) return false;
        // The program's windows take no input while an application-modal box is up.
        const std::shared_ptr<x11::Window> window = it->second;
        window->handle(event, QApplication::activeModalWidget() != nullptr);
        return true;
    }

    static inline int argc_ = 1;
    static inline char program_name_[] = "desktop-companion";
    static inline char* argv_[] = {program_name_, nullptr};

    QApplication app_;
    std::unique_ptr<StartThread> beside_;  // joined before Qt goes
    x11::Server server_;
    TimerHost timer_host_{[this](int qt_id) { fire(qt_id); }};
    QElapsedTimer clock_;
    Sink* sink_ = nullptr;
    TimerId next_timer_ = 1;
    WindowId next_window_ = 1;
    std::map<int, Timer> timers_;  // by Qt's timer id
    std::map<TimerId, int> timer_ids_;
    std::map<WindowId, std::shared_ptr<x11::Window>> windows_;
    std::map<xcb_window_t, std::shared_ptr<x11::Window>> by_xid_;
};

bool env_set(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

// Qt aborts when it cannot open the display; find that out first and say it plainly.
bool x_display_reachable() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

}  // namespace

std::unique_ptr<Desktop> make_desktop(int&, char**) {
    // Always X11: on a Wayland session this is XWayland, where windows can place themselves and stay
    // on top, whatever QT_QPA_PLATFORM asks for.
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!env_set("DISPLAY")) {
        std::fputs("This program needs an X11 desktop (or XWayland): DISPLAY is not set.\n", stderr);
        return nullptr;
    }
    if (!x_display_reachable()) {
        std::fprintf(stderr, "This program needs an X11 desktop (or XWayland): cannot open the display \"%s\".\n",
                     qgetenv("DISPLAY").constData());
        return nullptr;
    }
    // The runtime works in screen pixels: one window pixel is one screen pixel.
    if (!env_set("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    return std::make_unique<QtDesktop>(std::make_unique<StartThread>());
}

}  // namespace platform::qt
