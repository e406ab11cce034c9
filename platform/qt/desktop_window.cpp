/*
 * Backs a top-level window with an in-memory image: the runtime's pixels are copied into it, and
 * painting copies the exposed parts to the screen. Mouse, wheel and key events are turned into
 * Input values and passed to the sink through deliver(), while close requests and moves go to the
 * sink directly. Dragging the window is a small state machine that begin_move() arms and the mouse
 * handlers advance. A sink call may detach or destroy the window, so code that runs after one must
 * check deliver()'s result before touching members.
 */
#include "desktop_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWheelEvent>
#include <QWindow>

#include "x11_window_state.h"

namespace platform::qt {
namespace {

// A form never carries Qt's stays-on-top flag: Qt 6.4 re-creates the native window at the next show
// after that flag changes, which drops the taskbar state written beforehand. Top-most is kept in
// _NET_WM_STATE by this class instead.
Qt::WindowFlags flags_for(WindowKind kind) {
    // A balloon relies on this flag alone to stay on top: set_top_most() ignores balloons and
    // showEvent() writes state only for forms.
    if (kind == WindowKind::Balloon) {
        return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint;
    }
    return Qt::Window | Qt::FramelessWindowHint;
}

// Packs the modifiers into bits, so Ctrl+Alt gives 1 | 4 = 5.
int keys_of(Qt::KeyboardModifiers modifiers) {
    int keys = 0;
    if (modifiers & Qt::ControlModifier) keys |= 1;
    if (modifiers & Qt::ShiftModifier) keys |= 2;
    if (modifiers & Qt::AltModifier) keys |= 4;
    return keys;
}

Button button_of(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return Button::Left;
        case Qt::RightButton: return Button::Right;
        case Qt::MiddleButton: return Button::Middle;
        default: return Button::None;
    }
}

Input mouse_input(InputKind kind, const QMouseEvent& event) {
    Input input;
    input.kind = kind;
    input.button = kind == InputKind::Move ? Button::None : button_of(event.button());
    const QPoint p = event.position().toPoint();
    input.x = p.x();
    input.y = p.y();
    input.keys = keys_of(event.modifiers());
    return input;
}

}  // namespace

DesktopWindow::DesktopWindow(Sink* const* sink, WindowId id, const WindowOptions& options)
    : QWidget(nullptr, flags_for(options.kind)),
      sink_(sink),
      id_(id),
      kind_(options.kind),
      top_most_(options.kind == WindowKind::Balloon),
      image_(std::max(options.rect.w, 1), std::max(options.rect.h, 1), QImage::Format_RGB32),
      last_position_(options.rect.x, options.rect.y) {
    image_.fill(Qt::white);
    // paintEvent() fills the whole exposed region from image_, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    if (kind_ == WindowKind::Balloon) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(Qt::StrongFocus);
    }
    setGeometry(options.rect.x, options.rect.y, std::max(options.rect.w, 1), std::max(options.rect.h, 1));
}

// pixels is the origin of the whole window's buffer, not of area, and stride counts pixels, not
// bytes. With stride 100 and an area at (10, 5), reading starts at index 5 * 100 + 10 = 510. The
// area is clipped to the image first, so it may reach past the edges.
void DesktopWindow::present(const Argb* pixels, int stride, const Rect& area) {
    const QRect r = QRect(area.x, area.y, area.w, area.h).intersected(image_.rect());
    if (r.isEmpty() || !pixels) return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* dst = reinterpret_cast<Argb*>(image_.scanLine(y)) + r.left();
        const Argb* src = pixels + static_cast<std::ptrdiff_t>(y) * stride + r.left();
        for (int x = 0; x < r.width(); ++x) dst[x] = src[x] | 0xFF000000u;
    }
    update(r);
}

void DesktopWindow::set_shape(const std::vector<Rect>& rects, bool whole) {
    if (whole) {
        clearMask();
        return;
    }
    std::vector<QRect> qrects;
    qrects.reserve(rects.size());
    for (const Rect& r : rects) {
        if (!r.empty()) qrects.emplace_back(r.x, r.y, r.w, r.h);
    }
    if (qrects.empty()) {
        // An empty region would clear the shape; a pixel outside the window shows nothing instead.
        qrects.emplace_back(-1, -1, 1, 1);
    }
    QRegion region;
    // setRects() takes the list as it stands: the rectangles must not overlap and must come sorted
    // by top, then left, with equal heights in each row. Nothing here sorts them, so the caller's
    // order matters.
    region.setRects(qrects.data(), static_cast<int>(qrects.size()));
    setMask(region);
}

void DesktopWindow::set_top_most(bool top_most) {
    if (kind_ == WindowKind::Balloon || top_most == top_most_) return;
    top_most_ = top_most;
    // A hidden window gets the state when it is next shown.
    if (isVisible()) x11::request_above(winId(), top_most_);
}

void DesktopWindow::move_to(int x, int y) {
    // Recorded before move(), so that moveEvent() finds the position unchanged and does not report
    // the runtime's own move back to it.
    last_position_ = QPoint(x, y);
    move(x, y);
}

void DesktopWindow::resize_to(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w == image_.width() && h == image_.height()) return;
    // The old picture stays at the top left. Going from 100x50 to 120x40 leaves 20 white columns
    // on the right and drops the bottom 10 rows.
    QImage resized(w, h, QImage::Format_RGB32);
    resized.fill(Qt::white);
    QPainter(&resized).drawImage(0, 0, image_);
    image_ = std::move(resized);
    resize(w, h);
}

void DesktopWindow::begin_move(int x, int y) {
    drag_ = Drag::Pending;
    drag_press_position_ = geometry().topLeft();
    // x and y are relative to the window: with the window at (200, 100), a press at (30, 10) is
    // (230, 110) on the screen.
    drag_press_global_ = drag_press_position_ + QPoint(x, y);
}

void DesktopWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), image_, r);
}

void DesktopWindow::showEvent(QShowEvent* event) {
    // Shown in a QShowEvent before the window maps; a hide drops the state, so write it each time.
    if (kind_ == WindowKind::Form) x11::write_state_before_map(winId(), top_most_);
    QWidget::showEvent(event);
}

void DesktopWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // the runtime destroys the window itself when it agrees
    if (sink_ && *sink_) (*sink_)->on_close_request(id_);
}

void DesktopWindow::moveEvent(QMoveEvent* event) {
    const QPoint p = geometry().topLeft();
    if (p == last_position_) return;
    last_position_ = p;
    if (sink_ && *sink_) (*sink_)->on_moved(id_, p.x(), p.y());
}

bool DesktopWindow::deliver(const Input& input) {
    if (!sink_ || !*sink_) return false;
    // The sink may delete this window during the call, so alive has to be tested before sink_ is
    // read.
    QPointer<DesktopWindow> alive(this);
    (*sink_)->on_input(id_, input);
    return alive && sink_;
}

void DesktopWindow::mousePressEvent(QMouseEvent* event) {
    if (button_of(event->button()) == Button::None) return;
    // Must precede deliver(): the sink may call begin_move() while handling the press, and a later
    // reset would wipe out the pending drag.
    drag_ = Drag::None;  // a move the window manager ran ends without a release we see
    deliver(mouse_input(InputKind::ButtonDown, *event));
}

void DesktopWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (button_of(event->button()) == Button::None) return;
    deliver(mouse_input(InputKind::ButtonDoubleClick, *event));
}

void DesktopWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (button_of(event->button()) == Button::None) return;
    if (event->button() == Qt::LeftButton && (drag_ == Drag::Manual || drag_ == Drag::System)) {
        drag_ = Drag::None;  // the release that ends a move belongs to the move
        return;
    }
    // A drag still pending never passed the drag distance, so the release is delivered as an
    // ordinary click's.
    if (event->button() == Qt::LeftButton) drag_ = Drag::None;
    deliver(mouse_input(InputKind::ButtonUp, *event));
}

void DesktopWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!deliver(mouse_input(InputKind::Move, *event))) return;
    const QPoint global = event->globalPosition().toPoint();
    if (drag_ == Drag::Manual) {
        follow_pointer(global);
        return;
    }
    if (drag_ != Drag::Pending) return;
    // The button went up without a release arriving here, so the pending drag is dropped.
    if (!(event->buttons() & Qt::LeftButton)) {
        drag_ = Drag::None;
        return;
    }
    if ((global - drag_press_global_).manhattanLength() < QApplication::startDragDistance()) return;
    // Qt's startSystemMove() starts from where the pointer is now and would lose the distance travelled
    // so far; on X11 the window manager is given the press point instead.
    const bool system = x11::available() ? x11::start_system_move(winId(), drag_press_global_)
                                         : windowHandle() && windowHandle()->startSystemMove();
    if (system) {
        drag_ = Drag::System;
    } else {
        drag_ = Drag::Manual;
        // Catches up at once with the distance covered while the drag was pending.
        follow_pointer(global);
    }
}

void DesktopWindow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    Input input;
    input.kind = InputKind::Leave;
    deliver(input);
}

void DesktopWindow::follow_pointer(const QPoint& global) {
    // Measured from the press rather than the previous event, so rounding or skipped moves cannot
    // add up. With the window at (200, 100), a press at (230, 110) and the pointer at (250, 105),
    // the target is (220, 95). last_position_ is left alone, so moveEvent() reports these moves to
    // the sink.
    const QPoint target = drag_press_position_ + (global - drag_press_global_);
    if (target != geometry().topLeft()) move(target);
}

void DesktopWindow::wheelEvent(QWheelEvent* event) {
    // Purely horizontal scrolling is not reported.
    if (event->angleDelta().y() == 0) return;
    Input input;
    input.kind = InputKind::Wheel;
    const QPoint p = event->position().toPoint();
    input.x = p.x();
    input.y = p.y();
    input.keys = keys_of(event->modifiers());
    deliver(input);
}

void DesktopWindow::keyPressEvent(QKeyEvent* event) {
    Input input;
    // Alt combinations and F10 count as system keys, as on Windows. The Input filled here holds
    // the kind and modifiers, not which key it was.
    const bool system = (event->modifiers() & Qt::AltModifier) || event->key() == Qt::Key_F10;
    input.kind = system ? InputKind::SysKeyDown : InputKind::KeyDown;
    input.keys = keys_of(event->modifiers());
    deliver(input);
}

}  // namespace platform::qt
