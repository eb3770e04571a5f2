#include "shell/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/core/Processes.h"

namespace shell {
namespace {

constexpr int kLineLimit = 4096;
constexpr int kRetryMs = 50;
// Longer than a look at the lock takes on a busy machine, short beside a person's second start.
constexpr uint32_t kLookGraceMs = 500;

}  // namespace

std::string ReadySocketPath() {
    // The lock's folder is checked for its owner and mode (the runtime folder only when it is the
    // user's own, else a private folder); the socket shares that check by living beside the lock.
    const std::string lock = platform::NamedLock::LockFilePathFor(kInstanceLockName);
    return lock.substr(0, lock.rfind('/') + 1) + kReadySocketName;
}

InstanceServer::InstanceServer(Handler handler, int lineTimeoutMs, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_lineTimeoutMs(lineTimeoutMs) {}

InstanceServer::~InstanceServer() { Close(); }

bool InstanceServer::TakeInstanceLock() { return m_lock.Lock(kLookGraceMs) == platform::WaitResult::Signalled; }

bool InstanceServer::Listen() {
    if (m_server)
        return true;
    const QString path = QString::fromStdString(ReadySocketPath());
    // A socket left by an instance that was killed; this process holds the lock, so it is stale.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
    return true;
}

void InstanceServer::Close() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock.IsLocked())
        m_lock.Unlock();
}

void InstanceServer::OnNewConnection() {
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_openConnections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
        // A line that does not come complete in time is dropped with its connection.
        QTimer::singleShot(m_lineTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (socket->bytesAvailable() > kLineLimit) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (!socket->canReadLine())
                return;
            QByteArray line = socket->readLine(kLineLimit);
            if (line.endsWith('\n'))
                line.chop(1);
            const std::string word = QString::fromUtf8(line).toStdString();
            // The handler only queues its work ("/Quit" ends this process), so the answer still goes out.
            const WordAnswer answer = m_handler ? m_handler(word) : WordAnswer::Taken;
            socket->write(answer == WordAnswer::Taken ? "OK\n" : answer == WordAnswer::Busy ? "BUSY\n" : "UNKNOWN\n");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

SendResult SendCommandWord(const std::string& word, int connectTimeoutMs, int replyTimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(ReadySocketPath()));
    if (!socket.waitForConnected(connectTimeoutMs))
        return SendResult::NoInstance;
    socket.write(QString::fromStdString(word).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(replyTimeoutMs))
        return SendResult::NoAnswer;
    const QDeadlineTimer deadline(replyTimeoutMs);
    while (!socket.canReadLine() && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    if (!socket.canReadLine())
        return SendResult::NoAnswer;
    const QByteArray answer = socket.readLine().trimmed();
    return answer == "OK" ? SendResult::Sent : answer == "BUSY" ? SendResult::Busy : SendResult::Unknown;
}

SendResult SendWhenReady(const std::string& word, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (InstanceRunning()) {
            const SendResult result = SendCommandWord(word, kRetryMs * 4);
            if (result != SendResult::NoInstance)
                return result;
        } else if (!InstanceStarting()) {
            return SendResult::NoInstance;
        }
        if (deadline.hasExpired())
            return SendResult::NoInstance;
        QThread::msleep(kRetryMs);
    }
}

namespace {

// The variables that decide where a process of the program looks for the instance lock.
std::vector<std::string> LockPlaceOf(uint32_t pid) {
    std::vector<std::string> place;
    for (const std::string& entry : platform::ProcessEnvironment(pid)) {
        for (const char* name : {"XDG_RUNTIME_DIR=", "TMPDIR=", "QUENTOBACKUP_HOME=", "HOME="})
            if (entry.starts_with(name))
                place.push_back(entry);
    }
    std::sort(place.begin(), place.end());
    return place;
}

// The processes that would take this process's instance lock: the same program, user and folders,
// no word; the first only unless `all`.
std::vector<uint32_t> InstancesOfThisPlace(bool all) {
    std::vector<uint32_t> found;
    const uint32_t self = platform::CurrentProcessId();
    const std::string program = platform::ProcessExePath(self);
    if (program.empty())
        return found;
    const std::vector<std::string> place = LockPlaceOf(self);
    platform::EnumProcesses([&](uint32_t pid, const std::string& exe) {
        if (pid != self && exe == program && platform::ProcessOfThisUser(pid) &&
            platform::ProcessArguments(pid).size() == 1 && LockPlaceOf(pid) == place)
            found.push_back(pid);
        return all || found.empty();
    });
    return found;
}

}  // namespace

bool InstanceStarting() { return !InstancesOfThisPlace(false).empty(); }

bool AskStartingInstanceToEnd() {
    bool asked = false;
    for (const uint32_t pid : InstancesOfThisPlace(true))
        asked = platform::AskProcessToEnd(pid) || asked;
    return asked;
}

bool WaitForReadyInstance(int timeoutMs) { return WaitForStartedInstance({}, timeoutMs) == StartedInstance::Ready; }

StartedInstance WaitForStartedInstance(std::optional<uint32_t> started, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(ReadySocketPath()));
        if (socket.waitForConnected(kRetryMs * 4)) {
            socket.abort();
            return StartedInstance::Ready;
        }
        // An ended process (a zombie too) has no executable left to read.
        if (started && platform::ProcessExePath(*started).empty())
            return StartedInstance::Ended;
        QThread::msleep(kRetryMs);
    }
    return StartedInstance::NotReadyInTime;
}

bool InstanceRunning() { return platform::NamedLock::IsHeld(kInstanceLockName); }

bool WaitForInstanceEnd(int timeoutMs) {
    platform::NamedLock lock(kInstanceLockName);
    if (lock.Lock(static_cast<uint32_t>(timeoutMs)) != platform::WaitResult::Signalled)
        return false;
    lock.Unlock();
    return true;
}

}  // namespace shell
