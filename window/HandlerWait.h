#pragma once

#include <functional>

class QObject;

namespace kanorive {

// Marks a handler that waits for a request or a program while the user-interface thread keeps painting. Work
// handed back by other threads (a recording's end) must not run in the middle of that handler: it is held,
// and handed back again once the outermost wait is over. Use it on the user-interface thread only.
class HandlerWait {
public:
    HandlerWait();
    ~HandlerWait();
    HandlerWait(const HandlerWait&) = delete;
    HandlerWait& operator=(const HandlerWait&) = delete;

    static bool Active();
};

// Runs `work` now, or, while a handler waits, once the wait is over and control is back in `context`'s event
// loop. Work whose context is gone by then is dropped.
void RunBetweenHandlers(QObject* context, std::function<void()> work);

}  // namespace kanorive
