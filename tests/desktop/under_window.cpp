// A plain Qt window to lie beneath the companion in the desktop tests: maximised, painted all over in
// one colour whatever size the desktop gives it, printing "press X Y" (window coordinates) for every
// button press it receives. Run as an X11 client (QT_QPA_PLATFORM=xcb) or as a Wayland client
// (QT_QPA_PLATFORM=wayland), so a test can tell whether a click on the companion's see-through
// pixels reached a window of either kind.
//
//   under_window TITLE R G B
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class UnderWindow : public QWidget {
public:
    explicit UnderWindow(QColor colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        std::printf("press %d %d\n", at.x(), at.y());
        std::fflush(stdout);
    }

private:
    QColor colour_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: under_window TITLE R G B\n");
        return 2;
    }
    UnderWindow window(QColor(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])));
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    window.showMaximized();
    return app.exec();
}
