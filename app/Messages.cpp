/*
 * Sends messages to a replaceable handler, or to a modal box while none is set; errors are turned
 * into text and take the same way.
 */
#include "app/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace kanorive {
namespace {

MessageHandler& CurrentHandler() {
    static MessageHandler handler;
    return handler;
}

void ShowMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Messages quote catalogue text, which is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void ShowMessage(const QString& text) {
    if (const MessageHandler& handler = CurrentHandler()) {
        handler(text);
        return;
    }
    ShowMessageBox(text);
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    // The old handler is handed back so that the caller can restore it later.
    MessageHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

void ShowError(std::exception_ptr error) {
    try {
        // Rethrowing is the way to reach the exception's type and text; the pointer must not be
        // null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowMessage(QString());
    }
}

}  // namespace kanorive
