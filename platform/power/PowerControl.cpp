/*
 * Sends logind a single PowerOff call over D-Bus and turns the outcome into a Status. PowerOff
 * first gets the function table from power::Bus, then opens a private connection, builds the
 * message, and blocks until a reply or an error arrives. BusError and BusConnection free their
 * libdbus resources on every return path, whereas the messages are released by hand.
 */
#include "platform/power/PowerControl.h"

#include "platform/power/BusLibrary.h"

namespace platform {

namespace {

constexpr const char* kAction = "asking logind to power the computer off";

// A libdbus error, freed with its texts.
class BusError {
public:
    // libdbus expects an initialised error before it writes to one, and freeing an error that was
    // never set is harmless, so the destructor needs no check.
    explicit BusError(const power::BusFunctions& bus) : m_bus(bus) { m_bus.error_init(&m_error); }
    ~BusError() { m_bus.error_free(&m_error); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;

    DBusError* Get() { return &m_error; }
    // "name: message", as the bus reports a refused call.
    std::string Text() const {
        // Both texts are null while no error is set, and a std::string must not be built from a
        // null pointer.
        const std::string name = m_error.name ? m_error.name : "";
        const std::string message = m_error.message ? m_error.message : "";
        return name.empty() ? message : name + ": " + message;
    }
    std::string Message() const { return m_error.message ? m_error.message : ""; }

private:
    const power::BusFunctions& m_bus;
    DBusError m_error;
};

// A private connection to the system bus, or to the bus at an address; closed and let go at the
// end. Null when none could be made (the reason in the error).
class BusConnection {
public:
    BusConnection(const power::BusFunctions& bus, const std::string& address, BusError& error) : m_bus(bus) {
        if (address.empty()) {
            m_connection = m_bus.bus_get_private(DBUS_BUS_SYSTEM, error.Get());
        } else {
            m_connection = m_bus.connection_open_private(address.c_str(), error.Get());
            // Unlike bus_get_private, opening by address does not register with the bus, and the
            // bus accepts no other calls before that. A failed registration releases the
            // connection, so Get() returns null as it does for a failed open.
            if (m_connection && !m_bus.bus_register(m_connection, error.Get()))
                Release();
        }
        // A bus that goes away ends the call, not the program.
        if (m_connection)
            m_bus.connection_set_exit_on_disconnect(m_connection, FALSE);
    }
    ~BusConnection() { Release(); }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    DBusConnection* Get() const { return m_connection; }

private:
    void Release() {
        if (!m_connection)
            return;
        // A private connection has to be closed before its last reference is dropped; unref alone
        // does not disconnect it.
        m_bus.connection_close(m_connection);
        m_bus.connection_unref(m_connection);
        m_connection = nullptr;
    }

    const power::BusFunctions& m_bus;
    DBusConnection* m_connection = nullptr;
};

}  // namespace

LogindPowerControl::LogindPowerControl(std::string busAddress) : m_busAddress(std::move(busAddress)) {}

Status LogindPowerControl::PowerOff() {
    const Result<const power::BusFunctions*> loaded = power::Bus();
    if (!loaded)
        return Error(kAction, "", "no connection to the bus: " + loaded.GetError().Text());
    const power::BusFunctions& bus = **loaded;
    // Declared before the connection, which writes its failure here while it is being constructed.
    BusError connectError(bus);
    BusConnection connection(bus, m_busAddress, connectError);
    if (!connection.Get())
        return Error(kAction, "", "no connection to the bus: " + connectError.Message());

    DBusMessage* call = bus.message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                    "org.freedesktop.login1.Manager", "PowerOff");
    if (!call)
        return Error(kAction, "", "no memory for the call");
    // libdbus reads a 32-bit dbus_bool_t through this address, so a C++ bool would not do.
    const dbus_bool_t interactive = FALSE;
    if (!bus.message_append_args(call, DBUS_TYPE_BOOLEAN, &interactive, DBUS_TYPE_INVALID)) {
        bus.message_unref(call);
        return Error(kAction, "", "no memory for the call");
    }
    BusError callError(bus);
    // Waits up to kCallTimeoutMs, 30 seconds. An error reply, a time-out or a lost connection
    // gives null with callError filled in. The call message stays ours in either case, hence the
    // unref before the result is checked.
    DBusMessage* reply = bus.connection_send_with_reply_and_block(connection.Get(), call, kCallTimeoutMs, callError.Get());
    bus.message_unref(call);
    if (!reply)
        return Error(kAction, "", callError.Text());
    bus.message_unref(reply);
    return {};
}

}  // namespace platform
