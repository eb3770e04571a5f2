// A start refused on a program home another program holds: its line goes to standard error, and
// where that is no terminal (a start from the desktop's menu, output to nowhere) the same text shows
// in a box before the start ends with its status.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include "shell/CQuentoBackupApp.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// Standard error on `fd` while it lives.
class StandardErrorOn {
public:
    explicit StandardErrorOn(int fd) : m_saved(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
    ~StandardErrorOn() {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

struct SeenBox {
    QString title;
    QString text;
};

// Refuses the home with standard error on `fd`; the box it showed, answered with OK, if any.
std::optional<SeenBox> RefuseWithStandardErrorOn(int fd, const std::string& text, int* status) {
    std::optional<SeenBox> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || seen)
                continue;
            seen = SeenBox{box->windowTitle(), box->text()};
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    // A box that never shows leaves nothing waiting: the refusal has returned by then.
    StandardErrorOn redirected(fd);
    *status = CQuentoBackupApp::RefuseHeldHome(text);
    return seen;
}

}  // namespace

class TestHomeHeldNotice : public QObject {
    Q_OBJECT
private slots:
    void withoutATerminalTheRefusalShowsItsTextInABox() {
        const std::string text =
            "QuentoBackup: otro QuentoBackup ya usa la carpeta del programa /home/ana/.quento (equipo mesa, proceso 42): "
            "solo un programa puede usarla a la vez; ciérrelo antes de iniciar este";
        testsupport::TempDir dir;
        const int file = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(file >= 0);
        int status = -1;
        const std::optional<SeenBox> box = RefuseWithStandardErrorOn(file, text, &status);
        ::close(file);
        QCOMPARE(status, CQuentoBackupApp::kStatusHomeHeld);
        QVERIFY2(box, "no box was shown");
        QCOMPARE(box->title, QStringLiteral("QuentoBackup"));
        QCOMPARE(box->text, QString::fromUtf8("Otro QuentoBackup ya usa la carpeta del programa /home/ana/.quento (equipo "
                                              "mesa, proceso 42): solo un programa puede usarla a la vez; ciérrelo "
                                              "antes de iniciar este"));

        // On a terminal the line is what the person reads: no box.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const int terminal = ::open(::ptsname(master), O_WRONLY | O_NOCTTY);
        QVERIFY(terminal >= 0);
        status = -1;
        QVERIFY(!RefuseWithStandardErrorOn(terminal, text, &status));
        QCOMPARE(status, CQuentoBackupApp::kStatusHomeHeld);
        ::close(terminal);
        ::close(master);
    }
};

QB_QTEST_MAIN(TestHomeHeldNotice)
#include "TestHomeHeldNotice.moc"
