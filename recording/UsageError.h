#pragma once

#include "core/Errors.h"

namespace kanorive {

// A command line or setting the recorder cannot work with; it exits with status 2 and this message.
class UsageError : public Error {
    using Error::Error;
};

}  // namespace kanorive
