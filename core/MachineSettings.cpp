#include "core/MachineSettings.h"

#include <QtGlobal>

namespace kanorive {

MachineSettings ReadMachineSettings() {
    MachineSettings settings;
    if (qEnvironmentVariableIsSet("KANORIVE_API_HOST")) {
        settings.apiHost = qEnvironmentVariable("KANORIVE_API_HOST");
    }
    settings.caFile = qEnvironmentVariable("KANORIVE_CA_FILE");
    return settings;
}

}  // namespace kanorive
