// A plain Qt window for the desktop tests, meant to run as a Wayland client (QT_QPA_PLATFORM=wayland):
// a maximised window of one colour that prints "press X Y" for every button press it receives, so a
// test can tell whether a click on the companion's see-through pixels reached a Wayland window.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Target : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 160, 60)); }
    void mousePressEvent(QMouseEvent* event) override {
        std::printf("press %d %d\n", event->position().toPoint().x(), event->position().toPoint().y());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Target target;
    target.setWindowTitle("wayland target");
    target.showMaximized();
    return app.exec();
}
