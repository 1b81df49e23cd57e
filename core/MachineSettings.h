#pragma once

#include <QString>

namespace kanorive {

// What differs per machine, from the environment: the web API host ("host" or "host:port") and a PEM file of
// trusted roots used instead of the system's store (empty: the system's store). Read once at start.
struct MachineSettings {
    QString apiHost = QStringLiteral("www.nhk.or.jp");
    bool apiHostGiven = false;  // the host was set: it serves every document, those of other hosts too
    QString caFile;
    QString area;  // the live radio area, e.g. "osaka"; empty: the default
};

// KANORIVE_API_HOST (when set), KANORIVE_CA_FILE and KANORIVE_AREA.
MachineSettings ReadMachineSettings();

}  // namespace kanorive
