#pragma once

#include <exception>
#include <functional>

#include <QString>

#include "core/MessageFn.h"

namespace kanorive {

// The program's one message box: modal, one OK button, returns when the user has closed it. Tests replace
// what it does with SetMessageHandler to see every message and answer it at once.
void ShowMessage(const QString& text);
MessageFn SetMessageHandler(MessageFn handler);

// Shows the message of an error that ended a handler (an empty box for anything that is not a
// std::exception).
void ShowError(std::exception_ptr error);

// Runs one event handler. An error it throws is shown by its own message and the program goes on: nothing is
// thrown through Qt's event loop.
template <typename Handler>
void RunGuarded(Handler&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        ShowError(std::current_exception());
    }
}

}  // namespace kanorive
