// The least a Qt Widgets program does to show a window: the yardstick for Kanorive's start-up.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.show();
    return QApplication::exec();
}
