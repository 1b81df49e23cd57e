#include "app/Entry.h"

#include <memory>

#include <QApplication>
#include <QStyleFactory>

#include "app/Messages.h"
#include "app/Unit1.h"

namespace kanorive {

int RunKanorive() {
    // The command line is not read: Qt gets only the program's name.
    static int argc = 1;
    static char programName[] = "kanorive";
    static char* argv[] = {programName, nullptr};
    std::unique_ptr<QApplication> ownApplication;
    if (QApplication::instance() == nullptr) {
        ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    try {
        QApplication::setApplicationDisplayName(QStringLiteral("Kanorive"));
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(style);
        } else {
            ShowMessage(QStringLiteral("Style 'Fusion' not found"));
        }
        auto form = std::make_unique<TForm1>();
        form->show();
        QApplication::exec();
    } catch (...) {
        ShowError(std::current_exception());
    }
    return 0;
}

}  // namespace kanorive
