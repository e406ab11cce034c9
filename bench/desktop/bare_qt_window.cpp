// The floors for the companion's start-up and memory: a bare Qt widget of the form's size, shown at
// once; or, with --message-box, a bare Qt message box with the companion's first message (text
// drawn in a CJK font and a standard button, as the companion's first window has).
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--message-box") == 0) {
        QMessageBox box;
        box.setWindowTitle(QString::fromUtf8("信息："));
        box.setText(QString::fromUtf8("Lumiq 桌面伙伴 —— 由 Lumiq 桌面伙伴开发组制作"));
        box.addButton(QMessageBox::Ok);
        box.show();
        return app.exec();
    }
    QWidget window;
    window.resize(860, 501);
    window.show();
    return app.exec();
}
