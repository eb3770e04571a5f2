// The questions a job of the archive windows asks, on a real X desktop (tests/support/XDesktop.h:
// Xvfb and openbox): opened by the job, not by a click, each must hold the keyboard as it shows,
// so that typing, Return and Escape reach it at once. Without a window manager (offscreen) every
// window shown is active, which hides the fault.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "tests/restore/zipview/ModalAnswers.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDesktop.h"

namespace fs = std::filesystem;

namespace {

constexpr int kActiveWaitMs = 5000;
QString g_skipReason;

}  // namespace

class TestZipQuestionsDesktop : public QObject {
    Q_OBJECT
private:
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::EnvGuard> m_home;

    // Waits for the window manager to give the question the keyboard, then types into whatever
    // holds it; a question that never gets it is closed, so that the job ends.
    static ModalAnswers::Answer TypeKeys(QString& heldBy, const QString& keys, Qt::Key end) {
        return [&heldBy, keys, end](QWidget* dialog) {
            const bool active = QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, kActiveWaitMs);
            QWidget* focus = QApplication::focusWidget();
            const bool held = active && focus && focus->window() == dialog;
            heldBy = held ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing of the dialog");
            if (!held) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            QTest::keyClicks(focus, keys);
            QTest::keyClick(focus, end);
        };
    }

    static ModalAnswers::Answer FillExtract(const std::string& folder) {
        return [folder](QWidget* window) {
            window->findChild<QLineEdit*>()->setText(QString::fromStdString(folder));
            for (QRadioButton* radio : window->findChildren<QRadioButton*>())
                if (radio->text() == QStringLiteral("Todos los Archivos")) radio->setChecked(true);
            for (QCheckBox* box : window->findChildren<QCheckBox*>())
                if (box->text() == QStringLiteral("Sobreescribir archivos existentes")) box->setChecked(false);
            ModalAnswers::Click(window, QStringLiteral("OK"));
        };
    }

private slots:
    void initTestCase() {
        if (!g_skipReason.isEmpty()) QSKIP(qPrintable(g_skipReason));
        m_home = std::make_unique<testsupport::EnvGuard>("QUENTOBACKUP_HOME", m_dir / "home");
        fs::create_directories(m_dir / "home");
    }

    void thePasswordAndTheOverwriteQuestionTakeTheKeyboard() {
        const std::string path = m_dir / "locked.zip";
        ziptest::WriteOurArchive(path, {{"s.txt", "secret text"}}, m_dir / "locked-src", "secret",
                                 platform::ArchiveEncryption::aes256);
        CZkBkZipViewer viewer(nullptr);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QVERIFY(viewer.OpenZip(path));
        const std::string target = m_dir / "out/";
        fs::create_directories(target);

        QString heldBy;
        ModalAnswers answers;
        answers.Then(FillExtract(target));
        answers.Then(TypeKeys(heldBy, QStringLiteral("secret"), Qt::Key_Return));
        answers.Press(QStringLiteral("OK"));
        viewer.OnExtract();
        QCOMPARE(heldBy, QStringLiteral("QLineEdit"));
        QVERIFY(answers.Done());
        QCOMPARE(testsupport::ReadWholeFile(target + "s.txt"), std::string("secret text"));

        // The file is there now: the overwrite question, answered "Cancelar" with Escape.
        answers.texts.clear();
        answers.Then(FillExtract(target));
        answers.Then(TypeKeys(heldBy, QString(), Qt::Key_Escape));
        viewer.OnExtract();
        QVERIFY(answers.Done());
        QVERIFY2(heldBy != QStringLiteral("nothing of the dialog"), qPrintable(heldBy));
        QCOMPARE(answers.texts, (QStringList{QStringLiteral("Seleccionar Carpeta para Extraer"),
                                             QStringLiteral("Extract files")}));
    }
};

int main(int argc, char** argv) {
    // The desktop comes before the application, which connects to it.
    testsupport::XDesktop desktop;
    desktop.UseForQt();
    if (!desktop.Started()) g_skipReason = QStringLiteral("No X desktop to test on: ") + desktop.Failure();
    QApplication app(argc, argv);
    TestZipQuestionsDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestZipQuestionsDesktop.moc"
