#include "platform/power/PowerControl.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>

#include <atomic>

namespace platform {

namespace {

constexpr const char* kAction = "asking logind to power the computer off";

class BusConnection {
public:
    explicit BusConnection(const std::string& address)
        : m_name(address.empty() ? QString()
                                 : QStringLiteral("quentobackup-power-%1").arg(++s_counter)),
          m_connection(address.empty() ? QDBusConnection::systemBus()
                                       : QDBusConnection::connectToBus(QString::fromStdString(address), m_name)) {}
    ~BusConnection() {
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
    }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    QDBusConnection& Get() { return m_connection; }

private:
    static inline std::atomic<int> s_counter{0};
    QString m_name;
    QDBusConnection m_connection;
};

}  // namespace

LogindPowerControl::LogindPowerControl(std::string busAddress) : m_busAddress(std::move(busAddress)) {}

Status LogindPowerControl::PowerOff() {
    BusConnection bus(m_busAddress);
    if (!bus.Get().isConnected())
        return Error(kAction, "", "no connection to the bus: " + bus.Get().lastError().message().toStdString());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false;  // interactive
    const QDBusMessage reply = bus.Get().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Error(kAction, "", (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    return {};
}

}  // namespace platform
