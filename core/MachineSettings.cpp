/*
 * Fills the settings from environment variables. A host variable that is set but empty still
 * counts as given and replaces the default host.
 */
#include "core/MachineSettings.h"

#include <QtGlobal>

namespace kanorive {

MachineSettings ReadMachineSettings() {
    MachineSettings settings;
    if (qEnvironmentVariableIsSet("KANORIVE_API_HOST")) {
        settings.apiHost = qEnvironmentVariable("KANORIVE_API_HOST");
        settings.apiHostGiven = true;
    }
    settings.caFile = qEnvironmentVariable("KANORIVE_CA_FILE");
    settings.area = qEnvironmentVariable("KANORIVE_AREA");
    return settings;
}

}  // namespace kanorive
