#pragma once

#include <memory>
#include <string>

#include <QString>

#include "net/HttpSession.h"

namespace kanorive {

// A new session of the HTTP library, which is opened at the first call and stays open for the run; or, when
// it cannot be opened, the loader's reason. A failed opening is tried again at the next call. Any thread.
struct OpenedHttpSession {
    std::unique_ptr<HttpSession> session;
    QString reason;
};
OpenedHttpSession OpenHttpSession();

// Tests only: the file the next opening loads instead of the program's own library; empty: that one again.
// Sessions already made keep working.
void SetHttpLibraryFileForTests(const std::string& file);

}  // namespace kanorive
