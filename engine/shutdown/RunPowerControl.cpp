#include "engine/shutdown/RunPowerControl.h"

#include <mutex>

namespace engine {

namespace {

std::mutex g_powerMutex;
std::shared_ptr<platform::PowerControl> g_power;

}  // namespace

std::shared_ptr<platform::PowerControl> CurrentPowerControl() {
    std::lock_guard lock(g_powerMutex);
    if (!g_power)
        g_power = std::make_shared<platform::LogindPowerControl>();
    return g_power;
}

std::shared_ptr<platform::PowerControl> InstallPowerControl(std::shared_ptr<platform::PowerControl> power) {
    std::lock_guard lock(g_powerMutex);
    std::swap(g_power, power);
    return power;
}

}  // namespace engine
