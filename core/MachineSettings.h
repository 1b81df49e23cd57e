#pragma once

#include <QString>

namespace kanorive {

// What differs per machine, from the environment: the web API host ("host" or "host:port") and a PEM file of
// trusted roots used instead of the system's store (empty: the system's store). Read once at start.
struct MachineSettings {
    QString apiHost = QStringLiteral("www.nhk.or.jp");
    QString caFile;
};

// KANORIVE_API_HOST (when set) and KANORIVE_CA_FILE.
MachineSettings ReadMachineSettings();

}  // namespace kanorive
