#pragma once
// Turning the computer off after a backup run. The program asks logind (org.freedesktop.login1
// PowerOff on the system bus), which lets polkit decide whether this user may; tests talk to a
// stand-in service behind the same D-Bus interface on a private bus, so nothing here ever powers
// a test machine off.

#include <string>

#include "platform/core/Error.h"

namespace platform {

class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Asks for the power-off and returns once it was accepted (the system then goes down on its
    // own) or refused, with the reason.
    virtual Status PowerOff() = 0;
};

class LogindPowerControl : public PowerControl {
public:
    static constexpr int kCallTimeoutMs = 30000;

    // The system bus; a bus address ("unix:path=...") for a private bus.
    explicit LogindPowerControl(std::string busAddress = std::string());
    // Non-interactive: nobody is asked for a password at the end of an unattended run.
    Status PowerOff() override;

private:
    std::string m_busAddress;
};

}  // namespace platform
