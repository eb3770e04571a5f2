// The program's quit (gui::QuitProgram) with a window that refuses its close while its work stops,
// as the restore window does and a disc's erase window does until its end: the quit waits for it,
// keeps the window it was opened over (the refusing window lives on that one's call stack, in its
// loop), closes the others, and ends the program once the refusing window has gone.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "gui/widgets/ProgramQuit.h"
#include "tests/support/QtTestMain.h"

namespace {

// Refuses its close while `busy`: a close asks its work to stop (`asked`).
class BusyWindow : public QDialog {
public:
    using QDialog::QDialog;
    bool busy = true;
    bool asked = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        asked = true;
        if (busy)
            event->ignore();
        else
            QDialog::closeEvent(event);
    }
};

}  // namespace

class TestProgramQuit : public QObject {
    Q_OBJECT
private slots:
    void theQuitWaitsForAWindowThatRefusesAndKeepsItsOwner() {
        QApplication::setQuitOnLastWindowClosed(false);
        QWidget hiddenMain;  // the program's own window, kept
        hiddenMain.show();
        auto* owner = new QDialog;
        owner->setAttribute(Qt::WA_DeleteOnClose);  // as the monitor: a close deletes it
        owner->show();
        QDialog other;
        other.show();

        QPointer<QDialog> ownerSeen = owner;
        bool ownerHeldWhileWaiting = false;
        bool otherClosedWhileWaiting = false;
        bool windowAsked = false;
        QTimer::singleShot(0, owner, [&, owner] {
            // The busy window runs in a loop of its own, on its owner's call stack.
            BusyWindow busy(owner);
            QTimer::singleShot(0, &busy, [&] {
                gui::QuitProgram(&hiddenMain);
                windowAsked = busy.asked;
                ownerHeldWhileWaiting = ownerSeen && ownerSeen->isVisible();
                otherClosedWhileWaiting = !other.isVisible();
                // The work stops a while later; then the window goes by itself.
                QTimer::singleShot(200, &busy, [&busy] {
                    busy.busy = false;
                    busy.reject();
                });
            });
            busy.exec();
            QVERIFY(ownerSeen);  // still alive when its loop returns to it
        });
        bool lost = false;
        QTimer::singleShot(20000, [&lost] {
            lost = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!lost);
        QVERIFY(windowAsked);
        QVERIFY(ownerHeldWhileWaiting);
        QVERIFY(otherClosedWhileWaiting);
        QVERIFY(!ownerSeen || !ownerSeen->isVisible());
        QVERIFY(hiddenMain.isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ownerSeen);
    }
};

QB_QTEST_MAIN(TestProgramQuit)
#include "TestProgramQuit.moc"
