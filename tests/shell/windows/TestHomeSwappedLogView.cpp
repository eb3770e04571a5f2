// The log viewer opened once another user moved the program's home away (root started with her
// HOME, as `sudo -E` does) and put her folder, or a link to a folder only root may write, at its
// name: the viewer shows the program's own log, held since the start, never a log she wrote at the
// home's name nor a file of root's that her link leads to.
#include <QLabel>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/Time.h"
#include "shell/CQuentoMainDlg.h"
#include "shell/LogView.h"
#include "shell/LogMsgModel.h"
#include "tests/shell/windows/SwappedHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"

namespace {

const char* const kHerLine = "#E#PRJ#Docs#una línea suya";
const char* const kRootsLine = "#E#PRJ#Docs#una línea de root";

std::string LogLine(const char* text) { return platform::Time::Now().ToStoredText() + "  " + text + "\r\n"; }

bool WriteLog(const std::string& path, const char* text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const std::string line = LogLine(text);
    const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

// Her own log in her folder, where the program's stood.
int WriteHerLog(const std::string& home) { return WriteLog(home + "/backup.log", kHerLine) ? 0 : 3; }

bool SearchEnded(const LogView* viewer) {
    return viewer && viewer->IsSearchIdle() && viewer->Status()->text().startsWith(QStringLiteral("Found"));
}

// Every description the viewer shows.
QStringList Shown(const LogView& viewer) {
    QStringList texts;
    for (int row = 0; row < viewer.Model()->rowCount(); ++row)
        texts << viewer.Model()->data(viewer.Model()->index(row, 2)).toString();
    return texts;
}

}  // namespace

class TestHomeSwappedLogView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("another user's move of root's home needs root");
    }

    void showsNoLogAtTheHomesNameAfterTheSwap_data() {
        windowtest::SwappedHome::AddRows();
    }
    void showsNoLogAtTheHomesNameAfterTheSwap() {
        QFETCH(bool, link);
        const windowtest::SwappedHome swap;
        QVERIFY(swap.ok);
        QVERIFY(WriteLog(swap.rootsOnly + "/backup.log", kRootsLine));
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", swap.home);
        CQuentoMainDlg main;
        QVERIFY(main.Start());
        QCOMPARE(swap.Swap(link, WriteHerLog), 0);
        main.OnViewBackupLog();
        QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(main.LogViewer()), 20000);
        const QStringList shown = Shown(*main.LogViewer());
        main.Shutdown();
        const QString other = QString::fromUtf8(link ? kRootsLine : kHerLine).section('#', 4);
        QVERIFY2(!shown.contains(other), qPrintable("shown from the home's name: " + shown.join(" | ")));
    }

    // Root's runtime folder is hers (`sudo -E` keeps XDG_RUNTIME_DIR) and she took the name of
    // root's lock folder in the shared temporary folder first: the locks go to the program's home.
    // A search of the log after her move takes its lock there too, never in her folder nor through
    // her link.
    void takesNoLockAtTheHomesNameAfterTheSwap_data() { showsNoLogAtTheHomesNameAfterTheSwap_data(); }
    void takesNoLockAtTheHomesNameAfterTheSwap() {
        QFETCH(bool, link);
        namespace fs = std::filesystem;
        const windowtest::SwappedHome swap;
        QVERIFY(swap.ok);
        const std::string temp = swap.dir / "tmp";
        fs::create_directory(temp);
        ::chmod(temp.c_str(), 01777);
        testsupport::MakeOthersFolder(temp + "/QuentoBackup-locks-0");
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", swap.home);
        env.Set("XDG_RUNTIME_DIR", swap.shared);
        env.Set("TMPDIR", temp);
        CQuentoMainDlg main;
        QVERIFY(main.Start());
        QCOMPARE(swap.Swap(link), 0);
        main.OnViewBackupLog();
        QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(main.LogViewer()), 20000);
        main.Shutdown();
        if (link) {
            QVERIFY2(fs::is_empty(swap.rootsOnly), ("made through her link:" + swap.Names(swap.rootsOnly)).c_str());
        } else {
            QVERIFY2(testsupport::LeftAsShePutIt(swap.home), ("made in her folder:" + swap.Names(swap.home)).c_str());
        }
    }
};

QB_QTEST_MAIN(TestHomeSwappedLogView)
#include "TestHomeSwappedLogView.moc"
