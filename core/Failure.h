#pragma once

#include <utility>

#include <QString>

namespace kanorive {

// Why something failed, and whether another try may go better: a cause that passes (no answer, a server
// error) or one that stays (a refusal, a full disk, a stream shorter than the programme).
class Failure {
public:
    Failure() = default;  // none: it succeeded
    static Failure Passing(QString reason) { return Failure(std::move(reason), true); }
    static Failure Lasting(QString reason) { return Failure(std::move(reason), false); }
    static Failure Of(QString reason, bool mayPass) { return Failure(std::move(reason), mayPass); }

    explicit operator bool() const { return !reason_.isEmpty(); }
    const QString& Reason() const { return reason_; }
    bool MayPass() const { return mayPass_; }

private:
    Failure(QString reason, bool mayPass) : reason_(std::move(reason)), mayPass_(mayPass) {}

    QString reason_;
    bool mayPass_ = false;
};

}  // namespace kanorive
