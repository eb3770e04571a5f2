// A stand-in for logind on a private bus: answers org.freedesktop.login1.Manager.PowerOff like
// logind does, without powering anything off. Each call is appended to a file as
// "PowerOff <interactive>"; with --refuse it answers with logind's access error instead.
// Usage: qb_fake_logind BUS_ADDRESS CALLS_FILE [--refuse]; prints "READY" once it owns the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QObject>
#include <QTextStream>

#include <cstdio>

class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeManager(QString callsFile, bool refuse) : m_callsFile(std::move(callsFile)), m_refuse(refuse) {}

public slots:
    void PowerOff(bool interactive) {
        QFile file(m_callsFile);
        if (file.open(QIODevice::Append | QIODevice::Text))
            QTextStream(&file) << "PowerOff " << (interactive ? "true" : "false") << "\n";
        if (m_refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Access denied to power off"));
    }

private:
    QString m_callsFile;
    bool m_refuse;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("fake"));
    FakeManager manager(QString::fromLocal8Bit(argv[2]), argc > 3 && QByteArray(argv[3]) == "--refuse");
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fake logind: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakeLogind.moc"
