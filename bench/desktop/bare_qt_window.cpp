// The floor for the companion's start-up: a bare Qt widget of the form's size, shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(860, 501);
    window.show();
    return app.exec();
}
