#pragma once
// A project's runs held for the length of one restore: no backup of it starts and its schedule
// waits. Let go when the hold goes, on every way out of the restore, telling the run control
// whether the restore loaded the project's settings anew.

#include <memory>
#include <utility>

class CBkRunControl;

namespace engine {

class RestoreRunHold {
public:
    // Takes a hold the control granted (CBkRunControl::HoldForRestore).
    explicit RestoreRunHold(std::shared_ptr<CBkRunControl> control) : m_control(std::move(control)) {}
    ~RestoreRunHold();
    RestoreRunHold(const RestoreRunHold&) = delete;
    RestoreRunHold& operator=(const RestoreRunHold&) = delete;

    // The restore loaded the project's settings from the restored project.cfg.
    void SetReloaded() { m_reloaded = true; }

private:
    std::shared_ptr<CBkRunControl> m_control;
    bool m_reloaded = false;
};

}  // namespace engine
