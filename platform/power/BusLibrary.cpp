/*
 * Fills a table of libdbus function pointers from the library loaded at run time and hands out one
 * shared table. Bus passes Fill to a static LibraryOnDemand; Fill looks up the symbols and then
 * sets up libdbus's locking, so a successful result means both steps are done.
 */
#include "platform/power/BusLibrary.h"

#include "platform/core/LibraryOnDemand.h"

namespace platform::power {

namespace {

Status Fill(SharedLibrary& library, BusFunctions& f) {
    decltype(&::dbus_threads_init_default) threadsInit = nullptr;
    // The chain stops at the first missing symbol and leaves the later pointers null. Keep names
    // and fields paired by hand: error_init and error_free have the same type, so swapping them
    // would still compile.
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
        return Error("setting up", "libdbus", "no memory for its locks");
    return {};
}

}  // namespace

Result<const BusFunctions*> Bus() {
    // The name of libdbus's binary interface, the same since 2006 whatever its version.
    static LibraryOnDemand<BusFunctions> bus("libdbus-1.so.3", Fill);
    return bus.Get();
}

}  // namespace platform::power
