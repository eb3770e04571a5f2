// The running instance's side of the channel to launchers, in one process: a line that never ends and
// a crowd of silent connections do not hold it, a socket name taken by someone else in a shared
// runtime folder does not receive the words, and the instance lock is held to the end of shut-down.
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ProgramTextTable.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "shell/CQuentoBackupApp.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/InstanceChannel.h"
#include "tests/projects/tasks/StandInRuns.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

std::unique_ptr<QLocalSocket> Connect() {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QString::fromStdString(shell::ReadySocketPath()));
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// A handler that takes every word and keeps it.
shell::InstanceServer::Handler Recorder(std::vector<std::string>& words) {
    return [&words](const std::string& word) {
        words.push_back(word);
        return shell::WordAnswer::Taken;
    };
}

// A launcher's send, from a thread of its own: the server answers on this thread meanwhile.
shell::SendResult Send(const std::string& word, int timeoutMs = 5000) {
    std::atomic<bool> done{false};
    shell::SendResult result = shell::SendResult::NoInstance;
    std::thread launcher([&] {
        result = shell::SendCommandWord(word, timeoutMs, timeoutMs);
        done = true;
    });
    const bool answered = QTest::qWaitFor([&] { return done.load(); }, 60000);
    launcher.join();
    return answered ? result : shell::SendResult::NoInstance;
}

}  // namespace

class TestInstanceServer : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        ::mkdir((*m_dir / "runtime").c_str(), 0700);
        ::mkdir((*m_dir / "tmp").c_str(), 0700);
        m_env = std::make_unique<testsupport::EnvGuard>();
        m_env->Set("XDG_RUNTIME_DIR", *m_dir / "runtime");
        m_env->Set("TMPDIR", *m_dir / "tmp");
        m_env->Set("QUENTOBACKUP_HOME", *m_dir / "home");
    }
    void cleanup() {
        m_env.reset();
        m_dir.reset();
    }

    void anIncompleteLineIsDroppedAfterItsTime() {
        std::vector<std::string> words;
        shell::InstanceServer server(Recorder(words), 300);
        QVERIFY(server.Listen());
        auto silent = Connect();
        QVERIFY(silent);
        silent->write("/ShowMoni");
        silent->flush();
        QTRY_COMPARE_WITH_TIMEOUT(silent->state(), QLocalSocket::UnconnectedState, 20000);
        QVERIFY(words.empty());
        // The channel still serves.
        QCOMPARE(Send("/ShowMonitor"), shell::SendResult::Sent);
        QCOMPARE(words, std::vector<std::string>{"/ShowMonitor"});
    }

    // On a loaded machine the running program's window thread can be busy for seconds (its start,
    // a window opening) before it reads a word: the launcher waits for the answer with the bound it
    // uses for the whole start, rather than calling a program that takes the word silent.
    void aWindowThreadBusyForSecondsStillAnswersTheLauncher() {
        std::vector<std::string> words;
        shell::InstanceServer server(Recorder(words));
        QVERIFY(server.Listen());
        std::atomic<bool> done{false};
        shell::SendResult result = shell::SendResult::NoInstance;
        std::thread launcher([&] {
            result = shell::SendCommandWord("/ShowMonitor", CQuentoBackupApp::kConnectTimeoutMs);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::seconds(7));  // the window thread takes no events
        const bool answered = QTest::qWaitFor([&] { return done.load(); }, 60000);
        launcher.join();
        QVERIFY(answered);
        QCOMPARE(result, shell::SendResult::Sent);
        QCOMPARE(words, std::vector<std::string>{"/ShowMonitor"});
    }

    void connectionsBeyondTheBoundAreClosedAtOnce() {
        std::vector<std::string> words;
        shell::InstanceServer server(Recorder(words), 600000);
        QVERIFY(server.Listen());
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < shell::InstanceServer::kMaxConnections; ++i) {
            silent.push_back(Connect());
            QVERIFY(silent.back());
        }
        auto oneTooMany = Connect();
        QVERIFY(oneTooMany);
        QTRY_COMPARE_WITH_TIMEOUT(oneTooMany->state(), QLocalSocket::UnconnectedState, 20000);
        for (const auto& socket : silent)
            QCOMPARE(socket->state(), QLocalSocket::ConnectedState);

        // Once they go, words come through again.
        silent.clear();
        QVERIFY(QTest::qWaitFor([] { return Send("/Demo", 1000) == shell::SendResult::Sent; }, 20000));
        QCOMPARE(words, std::vector<std::string>{"/Demo"});
    }

    void aSharedRuntimeFolderDoesNotHoldTheSocket() {
        // Anyone can write here: someone took the socket's name first.
        const std::string shared = *m_dir / "shared";
        ::mkdir(shared.c_str(), 0777);
        ::chmod(shared.c_str(), 0777);
        m_env->Set("XDG_RUNTIME_DIR", shared);
        QLocalServer squatter;
        squatter.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(squatter.listen(QString::fromStdString(shared + "/QuentoBackupInstEventFr")));
        int overheard = 0;
        connect(&squatter, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* socket = squatter.nextPendingConnection()) {
                ++overheard;
                socket->write("OK\n");
                socket->flush();
            }
        });

        QVERIFY(shell::ReadySocketPath().rfind(shared + "/", 0) != 0);
        std::vector<std::string> words;
        shell::InstanceServer server(Recorder(words));
        QVERIFY(server.TakeInstanceLock());
        QVERIFY(server.Listen());
        QCOMPARE(Send("/ShowMonitor"), shell::SendResult::Sent);
        QCOMPARE(words, std::vector<std::string>{"/ShowMonitor"});
        QCOMPARE(overheard, 0);
        server.Close();
    }

    // A launcher looks whether an instance runs by taking the lock for a moment: a program that
    // starts at that moment is still the instance, not a second start.
    void theInstanceLockIsTakenWhileLaunchersLook() {
        std::atomic<bool> looking{true};
        std::atomic<int> looks{0};
        std::thread launcher([&] {
            while (looking) {
                (void)shell::InstanceRunning();
                ++looks;
            }
        });
        // the launcher looks from before the first start to after the last, however late a busy
        // machine lets its thread begin
        QTRY_VERIFY_WITH_TIMEOUT(looks > 0, 60000);
        int refused = 0;
        for (int start = 0; start < 100; ++start) {
            shell::InstanceServer server([](const std::string&) { return shell::WordAnswer::Taken; });
            if (!server.TakeInstanceLock())
                ++refused;
            server.Close();
        }
        looking = false;
        launcher.join();
        QCOMPARE(refused, 0);
    }

    void theInstanceLockIsHeldToTheEndOfShutDown() {
        CBkProject project(*m_dir / "home/Projects/Alpha");
        QVERIFY(project.Save());
        auto starter = std::make_unique<testsupport::StandInStarter>();
        testsupport::StandInStarter* runs = starter.get();
        // The run holds its project until the test lets it go: the shut-down waits for it.
        runs->giveBack.ResetEvent();
        CQuentoMainDlg main(nullptr, std::move(starter));
        shell::InstanceServer server([&main](const std::string& word) {
            return main.OnCommandWord(word) ? shell::WordAnswer::Taken : shell::WordAnswer::Unknown;
        });
        QVERIFY(server.TakeInstanceLock());
        main.Start([&server] { QVERIFY(server.Listen()); });
        CBkScheduleItem item;
        item.Kind = projects::ScheduleKind::ManualStart;
        main.ProjectManager()->GetRunControls()[0]->Start(&item, ExecutionType::Manual);
        QTRY_COMPARE_WITH_TIMEOUT(main.ProjectManager()->GetRunningCount(), 1, 30000);

        // Checked on the window thread while the shut-down waits for the run.
        bool checked = false;
        bool heldWhileStopping = false;
        auto* poll = new QTimer;
        connect(poll, &QTimer::timeout, this, [&, poll] {
            if (runs->giveBack.IsSet())
                return;
            checked = true;
            heldWhileStopping = shell::InstanceRunning();
            poll->stop();
            poll->deleteLater();
            runs->giveBack.Set();
        });
        poll->start(10);
        CQuentoBackupApp::EndInstance(main, server);
        QVERIFY(checked);
        QVERIFY2(heldWhileStopping, "a second instance could start while the first one stopped its runs");
        QVERIFY(!shell::InstanceRunning());
        const std::string log = m_dir->ReadFile("home/backup.log");
        QVERIFY(log.find("  " + common::GetProgramText(81) + "\r\n") != std::string::npos);
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_env;
};

QB_QTEST_MAIN(TestInstanceServer)
#include "TestInstanceServer.moc"
