#include "platform/power/BusLibrary.h"

#include <memory>
#include <mutex>

#include "platform/core/SharedLibrary.h"

namespace platform::power {

namespace {

// The name of libdbus's binary interface, the same since 2006 whatever its version.
constexpr const char* kBusLibrary = "libdbus-1.so.3";

struct LoadedBus {
    SharedLibrary library;
    BusFunctions functions;
};

Result<LoadedBus*> Load() {
    auto loaded = std::make_unique<LoadedBus>();
    SharedLibrary& library = loaded->library;
    if (!library.Open(kBusLibrary))
        return library.GetError();
    BusFunctions& f = loaded->functions;
    decltype(&::dbus_threads_init_default) threadsInit = nullptr;
    if (!library.Symbol("dbus_threads_init_default", threadsInit) ||
        !library.Symbol("dbus_error_init", f.error_init) || !library.Symbol("dbus_error_free", f.error_free) ||
        !library.Symbol("dbus_bus_get_private", f.bus_get_private) ||
        !library.Symbol("dbus_connection_open_private", f.connection_open_private) ||
        !library.Symbol("dbus_bus_register", f.bus_register) ||
        !library.Symbol("dbus_connection_set_exit_on_disconnect", f.connection_set_exit_on_disconnect) ||
        !library.Symbol("dbus_connection_close", f.connection_close) ||
        !library.Symbol("dbus_connection_unref", f.connection_unref) ||
        !library.Symbol("dbus_message_new_method_call", f.message_new_method_call) ||
        !library.Symbol("dbus_message_append_args", f.message_append_args) ||
        !library.Symbol("dbus_connection_send_with_reply_and_block", f.connection_send_with_reply_and_block) ||
        !library.Symbol("dbus_message_unref", f.message_unref))
        return library.GetError();
    // Any thread may ask for the power-off.
    if (!threadsInit())
        return Error("setting up", kBusLibrary, "no memory for its locks");
    return loaded.release();
}

}  // namespace

Result<const BusFunctions*> Bus() {
    static std::mutex mutex;
    // Never unloaded: libdbus keeps process-wide state (its locks, shared connections) until the
    // process ends, as a library linked with the program would.
    static LoadedBus* loaded = nullptr;
    std::lock_guard lock(mutex);
    if (!loaded) {
        Result<LoadedBus*> made = Load();
        if (!made)
            return made.GetError();
        loaded = *made;
    }
    const BusFunctions* functions = &loaded->functions;
    return functions;
}

}  // namespace platform::power
