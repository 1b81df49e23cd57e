// Renders Kanorive's real window offscreen into a PNG, optionally after a search, for the README.
//   kanorive-screenshot OUT.png [KEYWORD [CORNER_ROW]]
// Point it at a catalogue with KANORIVE_API_HOST and KANORIVE_CA_FILE (scripts/demo-server does).
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include "app/Messages.h"
#include "app/Unit1.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [KEYWORD [CORNER_ROW]]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    kanorive::SetMessageHandler([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    kanorive::TForm1 form;
    form.AutoPlay->setChecked(false);
    form.show();
    if (argc >= 3) {
        form.ComboBox1->setEditText(QString::fromLocal8Bit(argv[2]));
        kanorive::RunGuarded([&] { form.FilterClick(form.Filter); });
    }
    if (argc >= 4) {
        form.SelectCorner(QString::fromLocal8Bit(argv[3]).toInt());
        kanorive::RunGuarded([&] { form.ListBox2DblClick(form.ListBox2); });
        form.ListBox1->setCurrentRow(form.ListBox1->count() - 1);
    }
    QTimer::singleShot(200, &app, [&] {
        const bool saved = form.grab().save(QString::fromLocal8Bit(argv[1]));
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
