#pragma once

#include <functional>

#include <QString>

namespace kanorive {

// Shows one message to the user: the window's message box, or what a test puts in its place.
using MessageFn = std::function<void(const QString&)>;

}  // namespace kanorive
