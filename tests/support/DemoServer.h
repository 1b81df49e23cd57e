#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "support/LoopbackServer.h"

class QProcess;

namespace kanorive::test {

// scripts/demo-server in a child process: the fixture catalogue over HTTPS and its episodes' audio over HTTP.
class DemoServer {
public:
    DemoServer();
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    QString apiHost() const { return apiHost_; }  // for KANORIVE_API_HOST
    QString caFile() const { return caFile_; }    // for KANORIVE_CA_FILE
    QString streamsBase() const { return streamsBase_; }
    QString logsDir() const { return logsDir_; }  // this run's routes and request logs

    bool waitForStreamRequest(const std::function<bool(const RequestRecord&)>& pred, int timeoutMs) const;

private:
    std::unique_ptr<QProcess> process_;
    QString apiHost_, caFile_, streamsBase_, logsDir_;
};

}  // namespace kanorive::test
