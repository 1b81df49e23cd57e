// The yardstick for Kanorive's start-up: the least a Qt Widgets program does to show a window with one
// Japanese label, fonts with its glyphs included.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    const QLabel label(QStringLiteral("らじる文庫"), &window);
    window.show();
    return QApplication::exec();
}
