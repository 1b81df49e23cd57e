#include "app/WaitOffThread.h"

#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QSignalBlocker>

#include "window/HandlerWait.h"

namespace kanorive {
namespace {

bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // The window system's close button; a close the program asks for itself goes through.
            return event->spontaneous();
        default:
            return false;
    }
}

// Swallows input while installed. QEventLoop::ExcludeUserInputEvents would only defer it, and a click made
// during the wait would then start its handler afterwards.
class InputDropper : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (!IsUserInput(event)) {
            return false;
        }
        event->ignore();
        return true;
    }
};

}  // namespace

void WaitOffThread(const std::function<void()>& work, WaitCursor cursor,
                   std::initializer_list<QObject*> silenced) {
    QCoreApplication* application = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (application == nullptr || dispatcher == nullptr) {
        work();
        return;
    }

    const HandlerWait handlerWait;
    InputDropper dropper;
    application->installEventFilter(&dropper);
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(silenced.size());
    for (QObject* object : silenced) {
        blockers.emplace_back(object);
    }
    const bool showCursor = cursor == WaitCursor::Shown && qobject_cast<QGuiApplication*>(application);
    if (showCursor) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }

    std::atomic<bool> done = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true);
        dispatcher->wakeUp();
    });
    // Not a QEventLoop: an application quit requested meanwhile would end that loop before the work has.
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    // Input the window system hands over only now was made during the wait: drop it too.
    QCoreApplication::processEvents();

    if (showCursor) {
        QGuiApplication::restoreOverrideCursor();
    }
    application->removeEventFilter(&dropper);
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace kanorive
