#pragma once
// The power control that backup runs use to turn the computer off: logind on the system bus,
// unless another was installed (tests install a stand-in, so that no test powers anything off).

#include <memory>

#include "platform/power/PowerControl.h"

namespace engine {

std::shared_ptr<platform::PowerControl> CurrentPowerControl();
// Installs a power control (null puts logind back) and returns the one it replaces.
std::shared_ptr<platform::PowerControl> InstallPowerControl(std::shared_ptr<platform::PowerControl> power);

}  // namespace engine
