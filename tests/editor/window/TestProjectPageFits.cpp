// The project page at the editor's first size, on a small laptop screen (1366 x 768, see
// CMakeLists.txt): every target kind shows whole, with no scroll bar, beside a tree of useful
// width, in a window that leaves room for the desktop's panels.

#include <QComboBox>
#include <QGroupBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include "common/CIniFile.h"
#include "editor/ProjectEditor.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPropBkProject.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkScheduleItem.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using windowtest::FindById;

namespace {

// A project with a schedule item, two drives and a long backup folder, its target of `kind`.
void Fill(CBkProject& project, const testsupport::TempDir& dir, projects::TargetType kind, const std::string& drive) {
    project.Description = "Fotos de la familia";
    project.bScheduleEnable = true;
    CBkScheduleItem weekly;
    weekly.Day = 0x01 | 0x04;
    project.AddScheduleItem(weekly);
    // Shown only, never made: a path of a fixed length, as a user's home gives it.
    project.GetConfig().BackupFolder = "/home/ana.garcia/.local/share/QuentoBackup/Backup/";
    project.GetConfig().DiskDrives = {{"/media/ana/STICK", platform::DriveType::Removable, 1457500, 0, 1, 0},
                                      {"/dev/sr0", platform::DriveType::CdRom, 734003200, 1, 1, 0}};
    project.Target.iTargetType = kind;
    for (const CDiskDrive& listed : project.GetConfig().DiskDrives) {
        if (listed.Drive == drive)
            project.Target.drive = listed;
    }
    project.Target.sFolder = dir / "destino/";
}

bool ScrollBarShown(const QScrollArea* pane) {
    return pane->verticalScrollBar()->isVisible() || pane->horizontalScrollBar()->isVisible();
}

}  // namespace

class TestProjectPageFits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1366, 768));
        gui::SetAppSettings(nullptr);
    }

    // The kinds differ in the target controls they show; a drive's list entry and a long backup
    // folder widen them.
    void everyTargetKindShowsWhole_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("drive");
        QTest::newRow("removable drive") << int(projects::TargetType::RemovableDrive) << "/media/ana/STICK";
        QTest::newRow("CD/DVD drive") << int(projects::TargetType::RemovableDrive) << "/dev/sr0";
        QTest::newRow("backup folder") << int(projects::TargetType::BackupFolder) << QString();
        QTest::newRow("other folder") << int(projects::TargetType::OtherFolder) << QString();
    }
    void everyTargetKindShowsWhole() {
        QFETCH(int, kind);
        QFETCH(QString, drive);
        testsupport::TempDir dir;
        CBkProject project(dir / "Fotos");
        Fill(project, dir, static_cast<projects::TargetType>(kind), drive.toStdString());
        CBkProjectDlg editor(project, nullptr);
        QVERIFY(!editor.HasStoredPlacement());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        QCOMPARE(FindById<QComboBox>(page, CPropBkTarget::kTargetKind)->currentData().toInt(), kind);
        auto* pane = editor.findChild<QScrollArea*>();
        QVERIFY(pane);
        // The kind loaded, then each kind the person may choose in the window as it opened.
        auto* kinds = FindById<QComboBox>(page, CPropBkTarget::kTargetKind);
        for (int shown = -1; shown < kinds->count(); ++shown) {
            if (shown >= 0)
                kinds->setCurrentIndex(shown);
            QCoreApplication::processEvents();
            const QSize room = pane->viewport()->size();
            const QSize needed(page->minimumSizeHint().width(),
                               std::max(page->minimumSizeHint().height(), page->heightForWidth(room.width())));
            const QString sizes = QStringLiteral("%1: the page needs %2 x %3, the editor of %4 x %5 gives it %6 x %7")
                                      .arg(kinds->currentText())
                                      .arg(needed.width())
                                      .arg(needed.height())
                                      .arg(editor.width())
                                      .arg(editor.height())
                                      .arg(room.width())
                                      .arg(room.height());
            QVERIFY2(!ScrollBarShown(pane), qPrintable(sizes));
            QVERIFY2(needed.height() <= room.height() && needed.width() <= room.width(), qPrintable(sizes));
        }
        QVERIFY2(editor.Tree()->width() >= CBkProjectDlg::kFirstTreeWidth - 10, qPrintable(QString::number(editor.Tree()->width())));
        // Two panels of the desktop above and below still leave the whole window in view.
        const QRect frame = editor.frameGeometry();
        QVERIFY2(frame.width() <= 1366 && frame.height() <= 768 - 2 * 32,
                 qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
    }

    // A placement stored at the editor's minimum size (as it was kept before the page was laid out
    // for a wider window) leaves the tree a useful width: the file options and the target stand one
    // above the other and the page scrolls down only. Widened, the window puts them side by side again.
    void aNarrowEditorStacksTheGroups() {
        testsupport::TempDir dir;
        CIniFile store(dir / "layout.sv");
        gui::SetAppSettings(&store);
        CBkProject project(dir / "Fotos");
        Fill(project, dir, projects::TargetType::OtherFolder, std::string());
        {
            CBkProjectDlg editor(project, nullptr);
            editor.show();
            editor.resize(CBkProjectDlg::kMinWidth, CBkProjectDlg::kMinHeight);
            editor.findChild<QSplitter*>()->setSizes({290, CBkProjectDlg::kMinWidth - 290});
            editor.reject();
        }
        CBkProjectDlg editor(project, nullptr);
        gui::SetAppSettings(nullptr);
        QVERIFY(editor.HasStoredPlacement());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.size(), QSize(CBkProjectDlg::kMinWidth, CBkProjectDlg::kMinHeight));
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        auto* pane = editor.findChild<QScrollArea*>();
        auto* options = FindById<QGroupBox>(page, CPropBkProject::kOptionsGroup);
        auto* target = FindById<QGroupBox>(page, CPropBkProject::kTargetGroup);
        QTRY_VERIFY(target->y() >= options->geometry().bottom());
        QVERIFY(pane->verticalScrollBar()->isVisible());
        QVERIFY(!pane->horizontalScrollBar()->isVisible());
        QVERIFY2(editor.Tree()->width() >= 240, qPrintable(QString::number(editor.Tree()->width())));

        editor.resize(page->SideBySideSize() + QSize(290 + 40, editor.height() - pane->viewport()->height()));
        QTRY_COMPARE(target->y(), options->y());
        QTRY_VERIFY(!ScrollBarShown(pane));
    }
};

QB_QTEST_MAIN(TestProjectPageFits)
#include "TestProjectPageFits.moc"
