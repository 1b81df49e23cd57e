#pragma once

#include <functional>
#include <initializer_list>

class QObject;

namespace kanorive {

enum class WaitCursor { Unchanged, Shown };

// Runs `work` on a thread of its own and returns once it has ended, rethrowing what it threw: to its caller
// the wait is as blocking as before. Meanwhile this thread goes on painting and resizing the windows but
// takes no input: clicks, keys and close requests made during the wait are dropped, not replayed afterwards.
// Nothing of the program runs meanwhile: the signals of `silenced` (a timer's ticks) are blocked, and work
// handed back by other threads is held until the wait is over (HandlerWait).
void WaitOffThread(const std::function<void()>& work, WaitCursor cursor,
                   std::initializer_list<QObject*> silenced = {});

}  // namespace kanorive
