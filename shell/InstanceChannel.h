#pragma once
// How processes of the program find the running one. The running instance holds the named lock
// "QuentoBackupInstanceFr" for its whole run, to the last line of its shut-down, and, once its start-up
// is complete, listens on a local socket "QuentoBackupInstEventFr" beside the lock file (in a folder
// only this user can write: another user cannot take the name and receive the words); being able to
// connect is the sign that it is ready. A launcher sends one command word as a line and reads one
// line back: "OK" when the word was taken, "UNKNOWN" for a word the program does not know, "BUSY"
// for a word refused while the program works. Every wait is bounded: a line that does not come
// complete in time is dropped, and so are connections beyond a few open at once. A word sent while
// the instance starts is sent again until it listens, within the sender's wait (a "/Quit" still not
// taken then is left with the starting instance as its end signal: AskStartingInstanceToEnd).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "platform/core/NamedLock.h"

class QLocalServer;

namespace shell {

inline constexpr const char* kInstanceLockName = "QuentoBackupInstanceFr";
inline constexpr const char* kReadySocketName = "QuentoBackupInstEventFr";

// Where the socket lives: the folder of the instance lock's file + the socket name.
std::string ReadySocketPath();

// What the running instance made of a word.
enum class WordAnswer { Taken, Unknown, Busy };

// The running instance's side. Window thread only.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Acts on a word and tells what it made of it.
    using Handler = std::function<WordAnswer(const std::string& word)>;

    // How long a connection may take to send its line.
    static constexpr int kLineTimeoutMs = 5000;
    // Connections open at once; one more is closed at once.
    static constexpr int kMaxConnections = 8;

    explicit InstanceServer(Handler handler, int lineTimeoutMs = kLineTimeoutMs, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Takes the instance lock; false when another instance holds it. A launcher that looks whether
    // an instance runs (InstanceRunning, WaitForInstanceEnd) holds the lock for a moment: the take
    // waits kLookGraceMs for such a look to end before it gives up.
    bool TakeInstanceLock();
    // Starts listening (the ready signal); false when the socket cannot be made.
    bool Listen();
    // Stops listening and lets the instance lock go: the last step of the instance's end.
    void Close();

private:
    void OnNewConnection();

    Handler m_handler;
    int m_lineTimeoutMs;
    int m_openConnections = 0;
    platform::NamedLock m_lock{kInstanceLockName};
    QLocalServer* m_server = nullptr;
};

// The launcher's side. NoInstance: nothing accepted the connection; NoAnswer: an instance took the
// connection but gave no answer in time (it is stopped or hangs).
enum class SendResult { Sent, Unknown, Busy, NoInstance, NoAnswer };

// How long a launcher waits for the answer of an instance that took its connection: as long as it
// waits for a starting one, since a loaded machine can keep the window thread busy for seconds.
constexpr int kReplyTimeoutMs = 30000;

// Sends the word to a ready instance; NoInstance when none accepts within `connectTimeoutMs`.
SendResult SendCommandWord(const std::string& word, int connectTimeoutMs, int replyTimeoutMs = kReplyTimeoutMs);
// Sends the word to the instance that runs or is starting, trying again while it does not listen
// yet, at most `timeoutMs`; NoInstance when none runs or starts, or none listened in time.
SendResult SendWhenReady(const std::string& word, int timeoutMs);
// True while another process of this user runs this program's file without arguments, with the
// folders that place the instance lock where this process looks for it: an instance that may not
// hold the lock yet.
bool InstanceStarting();
// Asks each such process to end (SIGTERM): an instance keeps the signal from its first moment and
// quits once its start-up is complete, as "/Quit" quits it; a second start ends. For a "/Quit" whose
// wait for a starting instance ran out. True when one was asked.
bool AskStartingInstanceToEnd();
// Waits, at most `timeoutMs`, until a started instance is ready (its socket accepts a connection).
bool WaitForReadyInstance(int timeoutMs);
enum class StartedInstance { Ready, Ended, NotReadyInTime };
// The same for the program started as process `started`, which stops waiting once that process
// has ended (a start that refused the home has said why and is gone).
StartedInstance WaitForStartedInstance(std::optional<uint32_t> started, int timeoutMs);
// True while some process holds the instance lock.
bool InstanceRunning();
// Waits, at most `timeoutMs`, until no process holds the instance lock.
bool WaitForInstanceEnd(int timeoutMs);

}  // namespace shell
