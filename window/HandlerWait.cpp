/*
 * A nesting counter decides whether work runs at once or joins a list, which the outermost
 * HandlerWait empties into Qt's event queue as it ends.
 */
#include "window/HandlerWait.h"

#include <utility>
#include <vector>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace kanorive {
namespace {

struct HeldWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

int& WaitDepth() {
    static int depth = 0;
    return depth;
}

std::vector<HeldWork>& Held() {
    static std::vector<HeldWork> held;
    return held;
}

}  // namespace

HandlerWait::HandlerWait() {
    ++WaitDepth();
}

HandlerWait::~HandlerWait() {
    // With two nested waits, the inner one leaves the depth at 1 and returns, so held work stays
    // held.
    if (--WaitDepth() > 0) {
        return;
    }
    // Queued, not run here: the handler that waited has not returned yet.
    for (HeldWork& held : std::exchange(Held(), {})) {
        if (QObject* context = held.context.data()) {
            // The queued call passes through RunBetweenHandlers again because another wait may
            // have begun before delivery; the work is then held once more.
            QMetaObject::invokeMethod(
                context,
                [context, work = std::move(held.work)]() mutable { RunBetweenHandlers(context, work); },
                Qt::QueuedConnection);
        }
    }
}

bool HandlerWait::Active() {
    return WaitDepth() > 0;
}

void RunBetweenHandlers(QObject* context, std::function<void()> work) {
    if (HandlerWait::Active()) {
        Held().push_back({context, std::move(work)});
        return;
    }
    work();
}

}  // namespace kanorive
