/*
 * Keeps the process's current power control behind an installed service whose default is logind.
 */
#include "engine/shutdown/RunPowerControl.h"

#include "platform/core/InstalledService.h"

namespace engine {

namespace {

platform::InstalledService<platform::PowerControl> g_power(
    [] { return std::shared_ptr<platform::PowerControl>(std::make_shared<platform::LogindPowerControl>()); });

}  // namespace

// The caller shares ownership, so a control replaced meanwhile stays alive until the caller lets
// go.
std::shared_ptr<platform::PowerControl> CurrentPowerControl() { return g_power.Current(); }

std::shared_ptr<platform::PowerControl> InstallPowerControl(std::shared_ptr<platform::PowerControl> power) {
    return g_power.Install(std::move(power));
}

}  // namespace engine
