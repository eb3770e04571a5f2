/*
 * Walks one restore through the monitor by answering its windows from a timer. ShootFirstRestore
 * selects the project, starts a 20 ms poll and triggers the restore command, which blocks in its
 * dialogs until they are closed. Each tick asks RestoreSteps for the step that is due; that class
 * keeps the step number and advances it when the awaited window is there. Pictures go through the
 * caller's function, and a failed one is remembered in m_ok while the walk goes on.
 */
#include "tests/shell/screenshots/FirstRestoreShots.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include "restore/dialogs/CZkBkRootFoldersDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "shell/CZkBkMonitorDlg.h"
#include "tests/gui/discs/WindowTestSupport.h"

namespace screenshots {

namespace {

// With byText the prefix is compared with the message, otherwise with the window title: the
// restore question is found by its message, the closing box by its title. Null when no visible box
// matches, which the steps take as "not yet".
QMessageBox* ShownBoxTitled(const QString& prefix, bool byText) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && (byText ? box->text() : box->windowTitle()).startsWith(prefix))
            return box;
    }
    return nullptr;
}

// The steps a person takes, in order; each is taken when what it answers shows.
class RestoreSteps {
public:
    RestoreSteps(std::string archive, std::string into, const std::function<bool(QWidget*, const char*)>& shoot)
        : m_archive(std::move(archive)), m_into(std::move(into)), m_shoot(shoot) {}

    // Takes the step that is due, if what it needs shows; false once every step was taken.
    bool Next() {
        // A step returns true whether it was taken or is still waiting. After End the number is 5,
        // so the next tick lands in default and returns false, which stops the poll.
        switch (m_step) {
        case 0: return Question();
        case 1: return ChooseArchive();
        case 2: return Start();
        case 3: return RootFolders();
        case 4: return End();
        default: return false;
        }
    }
    bool Ok() const { return m_ok; }

private:
    bool Question() {
        if (QMessageBox* box = ShownBoxTitled(QStringLiteral("Restore project"), true)) {
            m_ok &= m_shoot(box, "restore-question");
            box->button(QMessageBox::Yes)->click();
            ++m_step;
        }
        return true;
    }
    bool ChooseArchive() {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); files && files->isVisible()) {
            files->selectFile(QString::fromStdString(m_archive));
            // Queued, so the dialog closes from the event loop after this step has returned, not
            // from inside the timer's call.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            ++m_step;
        }
        return true;
    }
    bool Start() {
        // once the archive chosen is the window's (its name shown)
        CZkBkDiskRead* window = windowtest::ShownWindow<CZkBkDiskRead>();
        auto* names = window ? windowtest::FindById<QPlainTextEdit>(window, 1204) : nullptr;
        // The window has to be the active modal one itself: while the file dialog is still open
        // above it, that dialog is, and the step waits for another tick.
        if (names && !names->toPlainText().isEmpty() && QApplication::activeModalWidget() == window &&
            window->StartButton()->isEnabled()) {
            m_ok &= m_shoot(window, "restore-project");
            window->StartButton()->click();
            ++m_step;
        }
        return true;
    }
    bool RootFolders() {
        if (auto* roots = windowtest::ShownWindow<CZkBkRootFoldersDlg>()) {
            // Each listed root is sent to the same folder. The row is made current first, because
            // SetSelectedFolder is given no row.
            for (int i = 0; i < roots->List()->topLevelItemCount(); ++i) {
                roots->List()->setCurrentItem(roots->List()->topLevelItem(i));
                roots->SetSelectedFolder(m_into);
            }
            windowtest::FindById<QPushButton>(roots, CZkBkRootFoldersDlg::Ok)->click();
            ++m_step;
        }
        return true;
    }
    bool End() {
        if (QMessageBox* box = ShownBoxTitled(QString::fromUtf8("Restauración"), false)) {
            m_ok &= m_shoot(box, "restore-end");
            box->button(QMessageBox::Ok)->click();
            ++m_step;
        }
        return true;
    }

    const std::string m_archive;
    const std::string m_into;
    // A reference, not a copy: the caller's function must outlive this object.
    const std::function<bool(QWidget*, const char*)>& m_shoot;
    int m_step = 0;
    bool m_ok = true;
};

}  // namespace

bool ShootFirstRestore(CZkBkMonitorDlg* monitor, const std::string& project, const std::string& archive,
                       const std::string& into, const std::function<bool(QWidget*, const char*)>& shoot) {
    if (!monitor)
        return false;
    const QList<QTreeWidgetItem*> rows = monitor->ProjectList()->findItems(QString::fromStdString(project), Qt::MatchExactly);
    if (rows.isEmpty()) {
        std::printf("FAILED the first restore: no project %s in the monitor\n", project.c_str());
        return false;
    }
    // Drops an earlier selection, so that this project alone is chosen; among rows of equal name
    // the first is taken.
    monitor->ProjectList()->clearSelection();
    rows.front()->setSelected(true);

    RestoreSteps steps(archive, into, shoot);
    bool busy = false;  // a picture handles events: the timer must not take a step meanwhile
    bool stalled = false;
    // One limit of 120 seconds for the whole walk, not for each step.
    const QDeadlineTimer deadline(120000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (busy)
            return;
        // Held for the whole step, so a step must return without waiting for a window that a later
        // step has to answer.
        busy = true;
        if (!steps.Next())
            poll.stop();
        else if (deadline.hasExpired()) {
            if (!stalled)
                std::printf("FAILED the first restore: a step did not come\n");
            // Stays set even if the remaining steps are still taken, so a late walk counts as
            // failed.
            stalled = true;
            // Closes one window per tick. With two dialogs nested, one tick closes the inner and a
            // later one the outer, so that trigger() can return.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
        busy = false;
    });
    poll.start(20);
    // The command runs the question and the restore window each in a loop of its own.
    monitor->FindCommand(CZkBkMonitorDlg::kRestore)->trigger();
    poll.stop();
    return steps.Ok() && !stalled;
}

}  // namespace screenshots
