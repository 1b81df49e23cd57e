#pragma once

#include <optional>

#include <QString>
#include <QTemporaryDir>

#include "support/ShellFixture.h"

namespace kanorive::test {

// HOME, for one scope, in a directory whose .asoundrc sends ALSA's default device to a null sink: libvlc
// plays there without a sound card.
class NullAudioHome {
public:
    NullAudioHome();                             // a fresh temporary directory
    explicit NullAudioHome(const QString& dir);  // e.g. the test's working directory
    NullAudioHome(const NullAudioHome&) = delete;
    NullAudioHome& operator=(const NullAudioHome&) = delete;

    QString path() const { return path_; }

private:
    void Setup();

    std::optional<QTemporaryDir> temporary_;
    QString path_;
    std::optional<ScopedEnv> home_;
};

}  // namespace kanorive::test
