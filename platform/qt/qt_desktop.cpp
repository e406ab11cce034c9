#include "platform_qt/qt_desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <map>

#include "desktop_window.h"
#include "url_opener.h"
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

class QtDesktop final : public Desktop {
public:
    QtDesktop(int& argc, char** argv) : app_(argc, argv) {
        QApplication::setQuitOnLastWindowClosed(false);
        clock_.start();
    }

    ~QtDesktop() override {
        timers_.clear();
        for (auto& [id, window] : windows_) window->detach();
        windows_.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void set_sink(Sink* sink) override { sink_ = sink; }

    std::int64_t now_ms() override { return clock_.elapsed(); }

    TimerId start_timer(int period_ms, bool repeating) override {
        const TimerId id = next_timer_++;
        auto timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!repeating);
        timer->setInterval(std::max(period_ms, 0));
        QObject::connect(timer.get(), &QTimer::timeout, [this, id, repeating] {
            if (!repeating) stop_timer(id);
            if (sink_) sink_->on_timer(id);
        });
        timer->start();
        timers_.emplace(id, std::move(timer));
        return id;
    }

    void stop_timer(TimerId timer) override {
        const auto it = timers_.find(timer);
        if (it == timers_.end()) return;
        it->second->stop();
        it->second.release()->deleteLater();  // it may be the timer whose signal is running
        timers_.erase(it);
    }

    WindowId create_window(const WindowOptions& options) override {
        const WindowId id = next_window_++;
        windows_.emplace(id, std::make_unique<DesktopWindow>(&sink_, id, options));
        return id;
    }

    void destroy_window(WindowId window) override {
        const auto it = windows_.find(window);
        if (it == windows_.end()) return;
        DesktopWindow* w = it->second.release();
        windows_.erase(it);
        w->detach();
        w->hide();
        w->deleteLater();  // the runtime may destroy a window from inside one of its own events
    }

    void set_visible(WindowId window, bool visible) override {
        if (DesktopWindow* w = find(window)) w->setVisible(visible);
    }

    void move_window(WindowId window, int x, int y) override {
        if (DesktopWindow* w = find(window)) w->move_to(x, y);
    }

    std::pair<int, int> window_origin(WindowId window) override {
        DesktopWindow* w = find(window);
        if (w == nullptr) return {0, 0};
        const std::optional<QPoint> origin = w->isVisible() ? x11::origin_on_screen(w->winId()) : std::nullopt;
        const QPoint p = origin ? *origin : w->pos();
        return {p.x(), p.y()};
    }

    void resize_window(WindowId window, int w, int h) override {
        if (DesktopWindow* win = find(window)) win->resize_to(w, h);
    }

    void set_top_most(WindowId window, bool top_most) override {
        if (DesktopWindow* w = find(window)) w->set_top_most(top_most);
    }

    void set_shape(WindowId window, const std::vector<Rect>& rects, bool whole) override {
        if (DesktopWindow* w = find(window)) w->set_shape(rects, whole);
    }

    void present(WindowId window, const Argb* pixels, int stride, const Rect& area) override {
        if (DesktopWindow* w = find(window)) w->present(pixels, stride, area);
    }

    void begin_move(WindowId window, int x, int y) override {
        if (DesktopWindow* w = find(window)) w->begin_move(x, y);
    }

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
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(request.text));
        box.setIcon(icon_of(request.icon));
        for (QMessageBox::StandardButton b : set.buttons) box.addButton(b);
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
    DesktopWindow* find(WindowId window) {
        const auto it = windows_.find(window);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    QApplication app_;
    QElapsedTimer clock_;
    Sink* sink_ = nullptr;
    TimerId next_timer_ = 1;
    WindowId next_window_ = 1;
    std::map<TimerId, std::unique_ptr<QTimer>> timers_;
    std::map<WindowId, std::unique_ptr<DesktopWindow>> windows_;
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

std::unique_ptr<Desktop> make_desktop(int& argc, char** argv) {
    if (!env_set("QT_QPA_PLATFORM")) {
        if (!env_set("DISPLAY")) {
            std::fputs("This program needs an X11 desktop (or XWayland): DISPLAY is not set.\n", stderr);
            return nullptr;
        }
        // On a Wayland session this picks XWayland, where windows can place themselves and stay on top.
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb") && !x_display_reachable()) {
        std::fprintf(stderr, "This program needs an X11 desktop (or XWayland): cannot open the display \"%s\".\n",
                     qgetenv("DISPLAY").constData());
        return nullptr;
    }
    // The runtime works in screen pixels: one window pixel is one screen pixel.
    if (!env_set("QT_ENABLE_HIGHDPI_SCALING")) qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    return std::make_unique<QtDesktop>(argc, argv);
}

}  // namespace platform::qt
