#pragma once
// libdbus, loaded when the computer is to be powered off rather than with the program. With it
// (and Qt's D-Bus module, which it replaces here) come libsystemd, libgcrypt, liblzma and others
// that every process would otherwise map and relocate at start, about 1 MB of every backup run's
// memory, for a power-off that few runs ask for.

#include <dbus/dbus.h>

#include "platform/core/Error.h"

namespace platform::power {

// The functions the power-off calls, named as libdbus names them.
struct BusFunctions {
    decltype(&::dbus_error_init) error_init = nullptr;
    decltype(&::dbus_error_free) error_free = nullptr;
    decltype(&::dbus_bus_get_private) bus_get_private = nullptr;
    decltype(&::dbus_connection_open_private) connection_open_private = nullptr;
    decltype(&::dbus_bus_register) bus_register = nullptr;
    decltype(&::dbus_connection_set_exit_on_disconnect) connection_set_exit_on_disconnect = nullptr;
    decltype(&::dbus_connection_close) connection_close = nullptr;
    decltype(&::dbus_connection_unref) connection_unref = nullptr;
    decltype(&::dbus_message_new_method_call) message_new_method_call = nullptr;
    decltype(&::dbus_message_append_args) message_append_args = nullptr;
    decltype(&::dbus_connection_send_with_reply_and_block) connection_send_with_reply_and_block = nullptr;
    decltype(&::dbus_message_unref) message_unref = nullptr;
};

// libdbus loaded and made safe for threads once for the process (the first call; any thread),
// kept until the process ends (see LibraryOnDemand.h).
Result<const BusFunctions*> Bus();

}  // namespace platform::power
