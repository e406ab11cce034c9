// One top-level window of the runtime: it shows the pixels the runtime presents, cut by its shape,
// and hands every mouse and key event to the sink before acting on it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <vector>

#include "platform/desktop.h"

namespace platform::qt {

class DesktopWindow final : public QWidget {
public:
    // sink points at the desktop's current sink, which may change after the window exists.
    DesktopWindow(Sink* const* sink, WindowId id, const WindowOptions& options);

    // The window stops delivering anything; used when the runtime destroys it.
    void detach() { sink_ = nullptr; }

    void present(const Argb* pixels, int stride, const Rect& area);
    void set_shape(const std::vector<Rect>& rects, bool whole);
    void set_top_most(bool top_most);
    void move_to(int x, int y);
    void resize_to(int w, int h);
    void begin_move(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where a drag of the whole window stands. Pending: begin_move came with a press, the pointer has
    // not yet passed the drag distance. System: the window manager moves it. Manual: we move it.
    enum class Drag { None, Pending, System, Manual };

    // Hands the input to the sink; false when the window was destroyed or detached meanwhile.
    bool deliver(const Input& input);
    void follow_pointer(const QPoint& global);

    Sink* const* sink_;
    const WindowId id_;
    const WindowKind kind_;
    bool top_most_;
    QImage image_;
    QPoint last_position_;
    Drag drag_ = Drag::None;
    QPoint drag_press_global_;
    QPoint drag_press_position_;
};

}  // namespace platform::qt
