// The information dialogs of the ZIP viewer and the ZIP browser (the archive's information and a
// file's properties): F1 anywhere in them opens their help page, as their "Ayuda" button does, and
// their dates are written in Spanish, as the windows' texts are, whatever the desktop's language.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

#include "gui/widgets/ControlId.h"
#include "gui/widgets/HelpPages.h"
#include "restore/zipview/CZkBkZipInfoDialogs.h"
#include "engine/archives/ZipWorkerRecord.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/OpenerStandIn.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using MakeDialog = std::function<QDialog*(const engine::ZipWorkerRecord&)>;
// Lets a QTest data column carry the std::function: addColumn and QFETCH need its type known to
// Qt's metatype system.
Q_DECLARE_METATYPE(MakeDialog)

namespace {

// Noon keeps the local date on the 16th for zones from UTC-12 up to, but not including, UTC+12.
constexpr int64_t kNoonOf16December2026 = 1797422400;  // a Wednesday, 12:00 UTC

}  // namespace

class TestZipInfoDialogs : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_help;
    std::unique_ptr<testsupport::EnvGuard> m_language;

private slots:
    void initTestCase() {
        // an English desktop, whose own long dates read "Wednesday, December 16, 2026"
        m_language = std::make_unique<testsupport::EnvGuard>("LANG", "en_US.UTF-8");
        // Text formatted with the default locale would come out in English, so the Spanish check
        // fails unless the dialogs choose Spanish themselves.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const gui::HelpPage& page : gui::HelpPages()) {
            QFile file(QString::fromStdString(m_help.Path()) + '/' + page.file);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html><body>help</body></html>");
        }
        gui::SetHelpFolder(QString::fromStdString(m_help.Path()));
    }
    // Runs after each row, so an opener still running does not reach into the next one.
    void cleanup() { QTRY_COMPARE(gui::OpenersRunning(), 0); }
    // The help folder is set outside this object and would otherwise go on naming the temporary
    // folder.
    void cleanupTestCase() { gui::SetHelpFolder({}); }

    void f1OpensTheirHelpAndDatesAreSpanish_data() {
        QTest::addColumn<bool>("browser");
        QTest::addColumn<MakeDialog>("make");
        QTest::addColumn<int>("context");
        // No parent is given, so the caller owns the dialog.
        const MakeDialog archive = [](const engine::ZipWorkerRecord& record) -> QDialog* {
            return new CZkBkZipArchiveInfoDlg(record, nullptr);
        };
        const MakeDialog file = [](const engine::ZipWorkerRecord& record) -> QDialog* {
            // Needs at least one row in the record; the test adds it before calling make.
            return new CZkBkZipFileInfoDlg(record, record.rows.front(), nullptr);
        };
        // The same two dialog classes serve both windows; only the record's kind differs, and the
        // help page has to follow it.
        QTest::newRow("viewer, archive") << false << archive << gui::kHelpZipViewerArcInfo;
        QTest::newRow("viewer, file") << false << file << gui::kHelpZipViewerFileInfo;
        QTest::newRow("browser, archive") << true << archive << gui::kHelpZipBrowserArcInfo;
        QTest::newRow("browser, file") << true << file << gui::kHelpZipBrowserFileInfo;
    }
    void f1OpensTheirHelpAndDatesAreSpanish() {
        QFETCH(bool, browser);
        QFETCH(MakeDialog, make);
        QFETCH(int, context);
        engine::ZipWorkerRecord record(browser ? engine::ZipWindowKind::Browser : engine::ZipWindowKind::Viewer);
        record.archiveFolder = "/backups/";
        record.archiveName = "Docs.zip";
        record.archiveTime = kNoonOf16December2026;
        CZkBkZipFileRecord row;
        row.SetName("docs/a.txt");
        row.modified = kNoonOf16December2026;
        record.rows.push_back(row);

        // Created before the dialog, so it outlives it and is in place when F1 is pressed.
        testsupport::OpenerStandIn opener;
        std::unique_ptr<QDialog> dialog(make(record));
        QLabel* created = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (gui::GetControlId(label) == 1209) created = label;
        QVERIFY(created);
        // Stops before the time of day, which depends on the time zone. Archive and row carry the
        // same instant, so one text fits both dialogs.
        QVERIFY2(created->text().startsWith(QStringLiteral("miércoles, 16 de diciembre de 2026, ")),
                 qPrintable(created->text()));

        dialog->show();
        // The key is sent only once the window is active, since shortcuts depend on the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        const QString page = QString::fromStdString(m_help.Path()) + '/' + gui::HelpPageFile(context);
        QTRY_COMPARE(opener.Opened(), QStringList({page}));
        dialog->close();
    }
};

QB_QTEST_MAIN(TestZipInfoDialogs)
#include "TestZipInfoDialogs.moc"
