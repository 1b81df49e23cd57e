#pragma once

#include <string>

#include <sys/types.h>

namespace kanorive::test {

// An X server of one's own: Xvfb on a free display, listening on its local socket only. Ready once it has
// written that display's number; stopped and reaped when this goes away.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& Name() const { return name_; }
    // Why the server did not come up; empty when it did.
    const std::string& Error() const { return error_; }

private:
    void Stop();

    pid_t pid_ = 0;
    std::string name_;
    std::string error_;
};

}  // namespace kanorive::test
