// The restore window's answers to its worker's questions, asked from a worker thread as the restore
// asks them: each dialog answers with the code its button stands for (1, 2, 6, 7), a stop of the
// worker or the window's end closes an open question, and the window's own checks (the archive name,
// the options, the first choice of an archive) behave as the person expects.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

#include "engine/restore/RestoreRequestBuilder.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/CutCellTips.h"
#include "platform/core/Thread.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/config/CZkBkConfig.h"
#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"
#include "restore/dialogs/CZkBkRootFoldersDlg.h"
#include "restore/dialogs/CZkBkSelectArchivesDlg.h"
#include "restore/diskwindow/CZkBkDiskRead.h"
#include "restore/diskwindow/CZkBkRestoreOptionsDlg.h"
#include "restore/dialogs/WindowPrompter.h"
#include "restore/diskwindow/OpenDiskRead.h"
#include "restore/diskwindow/RestoreDestination.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

using platform::ui::FolderRow;
using platform::ui::OverwriteChoice;
using platform::ui::PasswordChoice;
using platform::ui::TickRow;
using testsupport::WhenDialogShows;

namespace {

// A worker's question: asked on a thread of ours while the window thread runs its loop.
template <class Reply>
class Asking {
public:
    // Starts the worker at once, so whatever answers the dialog must be set up before an Asking is
    // made. The thread's function keeps a pointer to this object, which therefore has to stay in
    // place until the thread is done.
    explicit Asking(std::function<Reply()> ask)
        : m_thread([this, ask] {
              // The question blocks the worker until it is answered, so the lock is taken only
              // afterwards, to store the reply.
              Reply reply = ask();
              std::lock_guard lock(m_mutex);
              m_reply = reply;
              return 0;
          }) {
        m_thread.Create();
        m_thread.Resume();
    }
    // The reply, once the question is over (the window thread runs meanwhile).
    std::optional<Reply> Wait() {
        // Waits by running the event loop, because the dialog lives on this thread: a plain join
        // would block the very loop that has to show and answer it. After 20 seconds it gives up
        // with nullopt, which fails the QVERIFY on the reply in the tests.
        if (!QTest::qWaitFor([this] { return m_thread.IsFinished(); }, 20000))
            return std::nullopt;
        std::lock_guard lock(m_mutex);
        return m_reply;
    }
    // Only asks the thread to stop. The open question has to notice that and return, so a Wait
    // must follow to get its reply.
    void Stop() { m_thread.RequestCancel(); }

private:
    std::mutex m_mutex;
    std::optional<Reply> m_reply;
    // Declared last, so the mutex and the reply its function writes exist before it and outlive
    // it.
    platform::FunctionThread m_thread;
};

// A row question (folders or ticks) asked from a worker: whether it was taken, and the rows after it.
template <class Row, class Ask>
std::optional<std::pair<bool, std::vector<Row>>> AskRows(const std::vector<Row>& rows, Ask ask) {
    using Reply = std::pair<bool, std::vector<Row>>;
    // The worker edits its own copy of the rows and hands it back together with the yes or no. A
    // test can so see what a cancelled dialog did to the rows, and the caller's list stays
    // unchanged.
    Asking<Reply> asking([rows, ask] {
        std::vector<Row> asked = rows;
        const bool ok = ask(asked);
        return Reply{ok, asked};
    });
    return asking.Wait();
}

// Searches all levels of the window and gives null when no button has the id. The password test
// uses that null to show that the skip button is absent.
QPushButton* ButtonWithId(QWidget* window, int id) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (gui::GetControlId(button) == id)
            return button;
    }
    return nullptr;
}

// Presses the button with `id` on the next dialog, after `first` acted on it.
void PressOnNextDialog(int id, std::function<void(QDialog*)> first = {}) {
    // Only registers the action, so it has to be called before the dialog opens. What `first`
    // captures by reference must live until then.
    WhenDialogShows([id, first](QDialog* dialog) {
        if (first)
            first(dialog);
        QPushButton* button = ButtonWithId(dialog, id);
        // Inside a lambda the macro returns from the lambda only: the test is marked as failed,
        // but its own code goes on.
        QVERIFY2(button, "no such button");
        button->click();
    });
}

// The files (not folders) a file dialog lists in its folder and lets the person pick: its
// filter's matches.
QStringList ListedFiles(QFileDialog* dialog) {
    QStringList names;
    // "listView" is the name Qt gives the list inside its own file dialog. A native dialog has no
    // such child, and the result is then an empty list.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        const QString path = dialog->directory().filePath(index.data().toString());
        // An entry the filter refuses may still be in the model, but disabled, so only enabled
        // rows count. Folders are enabled whatever the filter says and are left out by the check
        // on disk.
        if ((index.flags() & Qt::ItemIsEnabled) && !QFileInfo(path).isDir())
            names << index.data().toString();
    }
    return names;
}

// In the next file dialog, goes to `folder`, notes what it lists there and types `name` as the
// choice; a choice the dialog would not take ends it.
void PickInFolder(const std::string& folder, const std::string& name, QStringList& listed) {
    // The folder and the name are copied, but `listed` is a reference that is filled when the
    // dialog shows, so the caller's list must still exist then.
    WhenDialogShows([folder, name, &listed](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(files);
        files->setDirectory(QString::fromStdString(folder));
        (void)QTest::qWaitFor([&] { return ListedFiles(files).size() >= 1; }, 5000);
        // Read after the wait, since the dialog fills its list in the background, and before a
        // name is typed or the dialog closes. If nothing turned up in time the list is empty and
        // the test's comparison fails.
        listed = ListedFiles(files);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(name));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
        // Still visible means the choice was refused. Rejecting the dialog lets the test fail on
        // its comparison instead of waiting on an open dialog.
        if (files->isVisible())
            files->reject();
    });
}

// Names with blanks, brackets, parentheses and letters beyond ASCII, as projects may have them.
const char* const kNamesWithBlanks[] = {"My Docs", "Fotos (2026) [casa]", "Año Nuevo"};

}  // namespace

// Most slots follow one order: build a prompter over a window, register what to do with the next
// dialog, ask from a worker with Asking, then Wait while this thread runs the dialog. The later
// slots drive the restore window and its options dialog directly, again registering the answer
// before the step that opens a dialog. Registering it later would leave a modal dialog with nobody
// to answer it.
class TestDiskReadPrompts : public QObject {
    Q_OBJECT

private slots:
    // The slots close their windows one after another. Without this Qt would ask the application
    // to quit once the last one closed, in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // The skip button belongs only to a repeated question, so its row has `retry` set.
    void passwordAnswersOkSkipAndCancel_data() {
        QTest::addColumn<bool>("retry");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("choice");
        QTest::newRow("first ask, OK (1)") << false << 1 << int(PasswordChoice::Ok);
        QTest::newRow("first ask, Cancelar (2)") << false << 2 << int(PasswordChoice::Cancel);
        QTest::newRow("again, Saltar (7)") << true << 7 << int(PasswordChoice::Skip);
        QTest::newRow("again, OK (1)") << true << 1 << int(PasswordChoice::Ok);
    }
    void passwordAnswersOkSkipAndCancel() {
        QFETCH(bool, retry);
        QFETCH(int, button);
        QFETCH(int, choice);
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        QString caption;
        bool skipShown = false;
        PressOnNextDialog(button, [&](QDialog* dialog) {
            caption = dialog->windowTitle();
            skipShown = ButtonWithId(dialog, CZkBkPasswordDlg::Skip) != nullptr;
            // The password is typed in every row, also before "Cancelar" and "Saltar", so the last
            // comparison shows that it is handed over only with OK. Its letter beyond ASCII checks
            // the way to UTF-8 and back.
            dialog->findChild<QLineEdit*>()->setText(QStringLiteral("pässword"));
        });
        Asking<platform::ui::PasswordReply> asking([&] { return prompter->AskPassword({retry}); });
        const auto reply = asking.Wait();
        QVERIFY(reply);
        QCOMPARE(int(reply->choice), choice);
        QCOMPARE(caption, retry ? QStringLiteral("Invalid password") : QStringLiteral("Ingresar Password"));
        QCOMPARE(skipShown, retry);
        QCOMPARE(QString::fromStdString(reply->password), choice == int(PasswordChoice::Ok) ? QStringLiteral("pässword") : QString());
    }

    // A password pasted with its line break (a line copied from a file) is refused with a message
    // and the question stays; the password typed then is the one answered. The archive windows ask
    // through the same question.
    void passwordWithALineBreakIsRefusedAndAskedAgain() {
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        testsupport::BoxAnswers boxes;
        bool stayed = false;
        // OK is pressed twice: once in here with the line break still in the text, and once by
        // PressOnNextDialog after the text has been replaced. Only the second press may end the
        // dialog.
        PressOnNextDialog(CZkBkPasswordDlg::Ok, [&](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            // Goes through the clipboard as a person would. The comparison after the paste makes
            // sure the edit kept the line break, without which the refusal would not be put to the
            // test.
            QGuiApplication::clipboard()->setText(QStringLiteral("clave\n"));
            edit->paste();
            QCOMPARE(edit->text(), QStringLiteral("clave\n"));
            ButtonWithId(dialog, CZkBkPasswordDlg::Ok)->click();
            // Both parts are needed: a cancelled dialog also has the result 0, but it is no longer
            // visible.
            stayed = dialog->isVisible() && dialog->result() == 0;
            edit->setText(QStringLiteral("clave"));
        });
        Asking<platform::ui::PasswordReply> asking([&] { return prompter->AskPassword({false}); });
        const auto reply = asking.Wait();
        QVERIFY(reply);
        QVERIFY(stayed);
        // Exactly one message: the first OK was refused and the second raised no complaint.
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("saltos de línea")), qPrintable(boxes.Texts().front()));
        QCOMPARE(int(reply->choice), int(PasswordChoice::Ok));
        QCOMPARE(reply->password, std::string("clave"));
    }

    void overwriteAnswersYesNoAndCancel_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("applyToAll");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("applied");
        QTest::newRow("Si (6) to all") << 6 << true << int(OverwriteChoice::Yes) << true;
        QTest::newRow("No (7)") << 7 << false << int(OverwriteChoice::No) << false;
        QTest::newRow("No (7) to all") << 7 << true << int(OverwriteChoice::No) << true;
        // The box is ticked in this row and `applied` is still false, because a cancelled question
        // must not settle the files that come after.
        QTest::newRow("Cancelar (2): the tick is not read") << 2 << true << int(OverwriteChoice::Cancel) << false;
    }
    void overwriteAnswersYesNoAndCancel() {
        QFETCH(int, button);
        QFETCH(bool, applyToAll);
        QFETCH(int, choice);
        QFETCH(bool, applied);
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        QString caption;
        QString text;
        PressOnNextDialog(button, [&](QDialog* dialog) {
            caption = dialog->windowTitle();
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                // Picks the question's text by its control id, since the dialog may hold other
                // labels.
                if (gui::GetControlId(label) == 1245)
                    text = label->text();
            }
            // Set before PressOnNextDialog clicks the button, because the click ends the dialog
            // and fixes the reply.
            dialog->findChild<QCheckBox*>()->setChecked(applyToAll);
        });
        platform::ui::OverwriteQuestion question;
        question.caption = "ArcRead pregunta";
        question.path = "/home/anna/a.txt";
        Asking<platform::ui::OverwriteReply> asking([&] { return prompter->AskOverwrite(question); });
        const auto reply = asking.Wait();
        QVERIFY(reply);
        QCOMPARE(int(reply->choice), choice);
        QCOMPARE(reply->applyToAll, applied);
        QCOMPARE(caption, QStringLiteral("ArcRead pregunta"));
        QCOMPARE(text, QStringLiteral("File [/home/anna/a.txt] already exists. Overwrite it?"));
    }

    void rootFoldersTakeTheEditedFolderOnlyWithOk_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("taken");
        QTest::newRow("OK (1)") << 1 << true;
        QTest::newRow("Cancelar (2)") << 2 << false;
    }
    void rootFoldersTakeTheEditedFolderOnlyWithOk() {
        QFETCH(int, button);
        QFETCH(bool, taken);
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        QStringList shown;
        PressOnNextDialog(button, [&](QDialog* dialog) {
            auto* folders = static_cast<CZkBkRootFoldersDlg*>(dialog);
            for (int i = 0; i < folders->List()->topLevelItemCount(); ++i)
                shown << folders->List()->topLevelItem(i)->text(0) + "=" + folders->List()->topLevelItem(i)->text(1);
            // The second row is made current first, since SetSelectedFolder takes no row and works
            // on the selected one.
            folders->List()->setCurrentItem(folders->List()->topLevelItem(1));
            folders->SetSelectedFolder("/srv/elsewhere");
        });
        const auto reply = AskRows(std::vector<FolderRow>{{"Folder 1", "/home/anna/"}, {"Folder 2", "/data/"}},
                                   [&](std::vector<FolderRow>& rows) { return prompter->AskFolders("Editar Carpeta Raíz del Backup", rows); });
        QVERIFY(reply);
        QCOMPARE(shown, QStringList({"Folder 1=/home/anna/", "Folder 2=/data/"}));
        QCOMPARE(reply->first, taken);
        QCOMPARE(reply->second[0].path, std::string("/home/anna/"));
        // With OK the folder comes back with a slash at its end: "/srv/elsewhere" becomes
        // "/srv/elsewhere/". With "Cancelar" the edit is dropped and "/data/" stays.
        QCOMPARE(reply->second[1].path, std::string(taken ? "/srv/elsewhere/" : "/data/"));
    }

    // A folder whose name is not UTF-8 is shown with the replacement character and handed back
    // as the bytes it is, unless the person edits it.
    void rootFoldersKeepTheBytesOfAFolderThatIsNotUtf8() {
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        // The byte E9 is "é" in Latin-1, but followed by a blank it is not valid UTF-8. The blank
        // also ends the escape in the source: a hex digit right after it would be read as part of
        // the number.
        const std::string latin1 = "/home/anna/caf\xe9 root/";
        QString shown;
        PressOnNextDialog(1, [&](QDialog* dialog) {
            auto* folders = static_cast<CZkBkRootFoldersDlg*>(dialog);
            shown = folders->List()->topLevelItem(0)->text(1);
            folders->List()->setCurrentItem(folders->List()->topLevelItem(1));
            folders->SetSelectedFolder("/srv/caf\xe9 edited");
        });
        const auto reply = AskRows(std::vector<FolderRow>{{"Folder 1", latin1}, {"Folder 2", "/data/"}},
                                   [&](std::vector<FolderRow>& rows) { return prompter->AskFolders("Editar Carpeta Raíz del Backup", rows); });
        QVERIFY(reply);
        QVERIFY(reply->first);
        // EF BF BD is U+FFFD, the replacement character, in UTF-8. It stands on the screen for the
        // single byte E9.
        QCOMPARE(shown, QString::fromUtf8("/home/anna/caf\xef\xbf\xbd root/"));
        // The row nobody edited gives back its first bytes. Converting the shown text back would
        // return EF BF BD instead of E9 and name a different folder.
        QCOMPARE(reply->second[0].path, latin1);
        // The edited row also keeps its raw byte, and gains the slash at the end.
        QCOMPARE(reply->second[1].path, std::string("/srv/caf\xe9 edited/"));
    }

    // With "Otra carpeta" every root lies below the one folder chosen: the paths read the same up
    // to where the Location column cuts them, and each cut cell shows its whole path as its tip.
    void rootFoldersShowACutPathWholeInItsToolTip() {
        const std::string below = "/home/anna/Restauraciones/copia de diciembre para revisar con calma/";
        CZkBkRootFoldersDlg folders("Editar Carpeta Raíz del Backup",
                                    {{"Folder 1", below + "home/anna/Documentos/Proyectos 2026/"},
                                     {"Folder 2", below + "home/anna/Documentos/Correo archivado/"}},
                                    nullptr);
        folders.show();
        // The column widths and the row positions used below are settled only once the window has
        // been laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&folders));
        QTreeWidget* list = folders.List();
        for (int row = 0; row < 2; ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            // A precondition: if the path fitted its column, there would be no cut cell to test.
            QVERIFY(gui::IsCellCut(list, list->model()->index(row, 1)));
            // The tip of the row before is hidden, and seen to be gone, so that the visible tip
            // checked below belongs to this row.
            QToolTip::hideText();
            QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
            const QRect cell = list->visualItemRect(item);
            // A point 20 pixels into the second column, halfway down the row, in the coordinates
            // of the viewport that receives the event.
            const QPoint at(list->header()->sectionViewportPosition(1) + 20, cell.center().y());
            // Sends the help event itself, so the test does not depend on the mouse position or on
            // the delay before a tip appears.
            QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &hover);
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), item->text(1));
        }
    }

    // Drives the buttons over three rows: ticked, grey and unticked. The text goes from 1 ticked
    // to none after clearing, to 2 after selecting all because the grey row is skipped, to none
    // after inverting, and to 1 after the first box is ticked by hand. The total stays 3, as the
    // grey row is counted in it.
    void selectArchivesTicksAndKeepsGreyRows() {
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        QStringList texts;
        PressOnNextDialog(1, [&](QDialog* dialog) {
            auto* select = static_cast<CZkBkSelectArchivesDlg*>(dialog);
            texts << select->SelectionText();
            ButtonWithId(select, 1156)->click();  // "Limpiar Todo"
            texts << select->SelectionText();
            ButtonWithId(select, 1155)->click();  // "Selecc. Todo"
            texts << select->SelectionText();
            ButtonWithId(select, 1139)->click();  // "Inv"
            texts << select->SelectionText();
            // A click on the first row's box ticks it again.
            select->List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            texts << select->SelectionText();
        });
        const auto reply = AskRows(std::vector<TickRow>{{"Docs_3.zip", true, true}, {"Docs_2.zip", false, false}, {"Docs_1.zip", true, false}},
                                   [&](std::vector<TickRow>& rows) { return prompter->AskTicks("Seleccionar copia de archivos locales", rows); });
        QVERIFY(reply);
        QVERIFY(reply->first);
        QCOMPARE(texts, QStringList({"Selected archives (1 from 3)", "Select archives", "Selected archives (2 from 3)",
                                     "Select archives", "Selected archives (1 from 3)"}));
        QVERIFY(reply->second[0].ticked);
        QVERIFY(!reply->second[1].ticked);  // grey: never ticked
        QVERIFY(!reply->second[2].ticked);
    }

    void selectArchivesCancelAnswersTwo() {
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        // Clears the ticks before cancelling, so that the row coming back ticked proves the change
        // was dropped.
        PressOnNextDialog(2, [](QDialog* dialog) { ButtonWithId(dialog, 1156)->click(); });
        const auto reply = AskRows(std::vector<TickRow>{{"Docs_2.zip", true, true}},
                                   [&](std::vector<TickRow>& rows) { return prompter->AskTicks("Seleccionar copia de archivos locales", rows); });
        QVERIFY(reply);
        QVERIFY(!reply->first);
        QVERIFY(reply->second[0].ticked);
    }

    // The worker is asked to stop while its question is open: the question closes and answers as
    // "Cancelar"; so does a question whose window went.
    void aStopOrTheWindowsEndEndsAnOpenQuestion() {
        // Held by pointer so that the window can be destroyed while a question is open. The
        // prompter is held apart and outlives it.
        auto window = std::make_unique<QWidget>();
        window->show();
        auto prompter = std::make_shared<restore::WindowPrompter>(window.get());
        Asking<platform::ui::PasswordReply> asking([&] { return prompter->AskPassword({true}); });
        // Waits until the dialog is really up. A stop sent earlier would test a question that had
        // not been shown yet.
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<CZkBkPasswordDlg*>(QApplication::activeModalWidget()); }));
        asking.Stop();
        const auto reply = asking.Wait();
        QVERIFY(reply);
        QCOMPARE(int(reply->choice), int(PasswordChoice::Cancel));
        // The dialog must be gone too, not just the question answered, so that the next wait finds
        // the new dialog and no leftover.
        QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));

        Asking<platform::ui::OverwriteReply> second([&] {
            platform::ui::OverwriteQuestion question;
            question.path = "/tmp/x";
            return prompter->AskOverwrite(question);
        });
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<CZkBkQuestionDlg*>(QApplication::activeModalWidget()); }));
        // Destroys the window under its open question. The worker must still get a reply, or Wait
        // would run into its limit.
        window.reset();
        const auto overwrite = second.Wait();
        QVERIFY(overwrite);
        QCOMPARE(int(overwrite->choice), int(OverwriteChoice::Cancel));

        // Asked after the window went: answered at once.
        Asking<platform::ui::Answer> third([&] {
            platform::ui::Prompt prompt;
            prompt.text = "Enter removable disk please!";
            prompt.buttons = platform::ui::Buttons::OkCancel;
            // The default answer is Ok while the expected one is Cancel, so the test shows that a
            // missing window does not fall back on the default.
            prompt.defaultAnswer = platform::ui::Answer::Ok;
            return prompter->Ask(prompt);
        });
        const auto answer = third.Wait();
        QVERIFY(answer);
        QCOMPARE(int(*answer), int(platform::ui::Answer::Cancel));
    }

    void messageBoxesAreOwnedByTheWindowAndAnswered() {
        QWidget window;
        window.show();
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        // "No" is registered before the worker asks. It differs from what a closed question gives,
        // so the reply must come from the box.
        testsupport::BoxAnswers boxes(QMessageBox::No);
        Asking<platform::ui::Answer> asking([&] {
            platform::ui::Prompt prompt;
            prompt.text = "No se puede extraer\n[a.txt]\nContinuar?";
            prompt.caption = "Error de restauración";
            prompt.buttons = platform::ui::Buttons::YesNoCancel;
            prompt.icon = platform::ui::Icon::Error;
            return prompter->Ask(prompt);
        });
        const auto answer = asking.Wait();
        QVERIFY(answer);
        QCOMPARE(int(*answer), int(platform::ui::Answer::No));
        QCOMPARE(boxes.Texts(), QStringList({"No se puede extraer\n[a.txt]\nContinuar?"}));
    }

    // With a project the pattern is its name, an underscore, anything and ".zip"; without one it
    // is "*.zip". "Docs2_1.zip" fails for "Docs" because a 2 stands where the underscore must be,
    // and ".zip" fits the open pattern because the star also matches nothing.
    void archiveNameCheck_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the project's archive") << "Docs" << "Docs_20261213_101500_F.zip" << true;
        QTest::newRow("any case of the extension") << "Docs" << "Docs_1.ZIP" << true;
        QTest::newRow("another project's archive") << "Docs" << "Photos_1.zip" << false;
        QTest::newRow("the name without its underscore") << "Docs" << "Docs1.zip" << false;
        QTest::newRow("a longer project name") << "Docs" << "Docs2_1.zip" << false;
        QTest::newRow("not a zip") << "Docs" << "Docs_1.z01" << false;
        QTest::newRow("a name with blanks") << "My Docs" << "My Docs_1.zip" << true;
        QTest::newRow("any project: a zip") << "" << "Photos_1.zip" << true;
        QTest::newRow("any project: any zip name") << "" << "x.zip" << true;
        QTest::newRow("any project: not a zip") << "" << "Photos_1.zip.txt" << false;
        QTest::newRow("any project: a hidden zip") << "" << ".zip" << true;
    }
    void archiveNameCheck() {
        QFETCH(QString, project);
        QFETCH(QString, file);
        QFETCH(bool, taken);
        const std::string pattern = engine::ArchiveNamePattern(project.toStdString());
        // The pattern is compared as well as its matches, so a failing row shows whether the
        // building or the matching went wrong.
        QCOMPARE(QString::fromStdString(pattern), project.isEmpty() ? QStringLiteral("*.zip") : project + "_*.zip");
        QCOMPARE(engine::IsArchiveName(file.toStdString(), pattern), taken);
    }

    void optionsNeedSomethingToRestore() {
        CZkBkDiskReadThread::Options options;
        // Starts with no files to restore. The two checks that concern files are then disabled,
        // but 1234 keeps its tick, so the choice is not lost.
        options.bRestoreFiles = false;
        options.bOnlyModified = true;
        CZkBkRestoreOptionsDlg dialog(options, nullptr);
        QVERIFY(!dialog.Check(1234)->isEnabled());
        QVERIFY(!dialog.Check(1237)->isEnabled());
        QVERIFY(dialog.Check(1234)->isChecked());
        testsupport::BoxAnswers boxes;
        // Shown first, because the visible dialog after the refused accept() is what proves that
        // it stayed open.
        dialog.show();
        dialog.accept();
        QVERIFY(QTest::qWaitFor([&] { return !boxes.Texts().isEmpty(); }));
        QCOMPARE(boxes.Texts(), QStringList({"Select items to restore!"}));
        QCOMPARE(boxes.SeenBoxes().front().caption, QStringLiteral("Error"));
        QVERIFY(dialog.isVisible());
        dialog.Check(1240)->setChecked(true);
        // A click and not setChecked, so that the box reports it as a person's action. It turns
        // the files on, and the two dependent checks become enabled.
        dialog.Check(1334)->click();
        QVERIFY(dialog.Check(1234)->isEnabled());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CZkBkDiskReadThread::Options taken = dialog.Options();
        // bOnlyModified comes through although its box was disabled for part of the time.
        QVERIFY(taken.bRestoreFiles && taken.bOnlyModified && taken.bRestoreProjectConfig && !taken.bRestoreProjectState);
        QVERIFY(taken.bUseLocalCopies);
    }

    // The two options about files already there stand beside the choice of folders as well as in
    // the options dialog: a change in either shows in the other and goes to the restore.
    void theReplaceOptionsBesideTheDestinationAreTheOptions() {
        testsupport::TempDir dir;
        restore::DiskReadRequest request;
        // The request brings its archive along, so the window opens without asking for one. The
        // file is no real zip, as nothing here reads its content.
        request.archive = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr,
                                                             dir.WriteFile("Docs_20261213_F.zip", "not read here"));
        CZkBkDiskRead window(request, nullptr);
        window.show();
        RestoreDestinationBox* box = window.DestinationBox();
        QVERIFY(!box->OnlyModifiedCheck()->isChecked() && !box->AskFirstCheck()->isChecked());
        box->AskFirstCheck()->click();
        QVERIFY(window.Options().bAskOnHddSave && !window.Options().bOnlyModified);

        bool shownTicked = false;
        WhenDialogShows([&shownTicked](QDialog* dialog) {
            auto* options = qobject_cast<CZkBkRestoreOptionsDlg*>(dialog);
            QVERIFY(options);
            // Read as soon as the dialog opens: it has to start from the tick just made beside the
            // destination, not from the options the window began with.
            shownTicked = options->Check(1237)->isChecked() && !options->Check(1234)->isChecked();
            // Swaps the two options, so the check after the dialog has to see one box cleared and
            // the other ticked.
            options->Check(1237)->setChecked(false);
            options->Check(1234)->setChecked(true);
            options->accept();
        });
        // The click opens the dialog, which the handler registered above changes and accepts. The
        // comparisons after it so see the options already taken over.
        window.OptionsButton()->click();
        QVERIFY(shownTicked);
        QVERIFY(box->OnlyModifiedCheck()->isChecked() && !box->AskFirstCheck()->isChecked());
        QVERIFY(window.Options().bOnlyModified && !window.Options().bAskOnHddSave);

        // No files restored: the options have nothing to act on, here as there.
        WhenDialogShows([](QDialog* dialog) {
            auto* options = static_cast<CZkBkRestoreOptionsDlg*>(dialog);
            // Something must stay selected: with the files off and nothing else ticked, the dialog
            // refuses to close with "Select items to restore!".
            options->Check(1240)->setChecked(true);
            options->Check(1334)->setChecked(false);
            options->accept();
        });
        window.OptionsButton()->click();
        QVERIFY(!box->OnlyModifiedCheck()->isEnabled() && !box->AskFirstCheck()->isEnabled());
        window.close();
    }

    // "Otro proyecto...": any project's archive, from no drive (none configured), is looked for
    // from the program's backup folder, not from the folder the program was started in.
    void anyProjectsArchiveIsLookedForInTheBackupFolder() {
        testsupport::TempDir dir;
        CZkBkConfig config(dir / "QuentoBackup.ini");
        config.BackupFolder = dir / "Copias/";
        std::filesystem::create_directories(config.BackupFolder);
        CBkArchiveIndex index(&config);
        index.Load();
        restore::DiskReadRequest request;
        // The index and the configuration go in as services, and no archive or group is named,
        // which makes this a request for any project.
        request.services = engine::ProgramServices({.archiveIndex = &index, .config = &config});
        QString startedIn;
        // Notes the folder the dialog starts in and cancels, so no archive has to exist.
        WhenDialogShows([&startedIn](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            startedIn = files->directory().absolutePath();
            dialog->reject();
        });
        const restore::DiskReadOutcome outcome = restore::OpenDiskRead(request, nullptr);
        QCOMPARE(outcome.result, 2);
        // absolutePath gives no slash at the end, so the expected folder is written without the
        // one BackupFolder has.
        QCOMPARE(startedIn, QString::fromStdString(dir / "Copias"));
    }

    // Modes 1 and 2 ask for the archive at once: a name that does not fit is refused with the
    // warning and asked again; cancelling the first choice closes the window.
    void theFirstChoiceOfAnArchive() {
        testsupport::TempDir dir;
        const std::string wrong = dir.WriteFile("notes.txt", "x");
        const std::string right = dir.WriteFile("Docs_20261213_F.zip", "not read here");
        testsupport::BoxAnswers boxes;
        restore::DiskReadRequest request;
        // Picks `path` in the next file dialog, after the next pick is set up.
        const auto pick = [](const std::string& path, std::function<void(QDialog*)> next = {}) {
            // The handler for the following dialog is registered while this one is open and before
            // its choice is accepted, because the refusal asks again right after. Registered
            // together with the first, it could be used up on the wrong dialog.
            return [path, next](QDialog* dialog) {
                auto* files = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(files);
                if (next)
                    WhenDialogShows(next);
                files->selectFile(QString::fromStdString(path));
                QMetaObject::invokeMethod(files, "accept");
            };
        };
        CZkBkDiskRead window(request, nullptr);
        // A request with neither archive nor group opens in mode 2; the test with a group below
        // expects mode 1.
        QCOMPARE(window.Mode(), 2);
        QCOMPARE(window.windowTitle(), QStringLiteral("Restaurar desde Unidad Extraible\\"));
        // Read from the outside in: the first dialog picks notes.txt, the warning is answered by
        // `boxes`, and the second dialog picks the zip. Set before show(), since the question
        // comes with the window.
        WhenDialogShows(pick(wrong, pick(right)));
        window.show();
        // The source is the folder of the archive with a slash at its end; the name alone goes
        // into the text field checked below.
        QVERIFY(QTest::qWaitFor([&] { return window.SourcePath() == dir.Path() + "/"; }));
        QCOMPARE(boxes.Texts(), QStringList({"It's not correct archive filename!"}));
        QCOMPARE(window.findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("Docs_20261213_F.zip"));
        QVERIFY(window.isVisible());
        QCOMPARE(int(window.Target().iTargetType), int(projects::TargetType::RemovableDrive));

        // "..." and a cancel: nothing changes.
        WhenDialogShows([](QDialog* dialog) { dialog->reject(); });
        window.BrowseButton()->click();
        QVERIFY(window.isVisible());
        QCOMPARE(window.SourcePath(), dir.Path() + "/");

        // The cancel meets the first question of a new window this time, so the window closes and
        // the result is 2. The same cancel from "..." above left its window open.
        WhenDialogShows([](QDialog* dialog) { dialog->reject(); });
        const restore::DiskReadOutcome outcome = restore::OpenDiskRead(request, nullptr);
        QCOMPARE(outcome.result, 2);
        QVERIFY(outcome.touchedGroups.empty());
    }

    // One project's archives are listed in the file dialog that opens with the window however the
    // project is named, and only they: the filter is never split at a blank.
    void theArchiveChoiceListsAProjectsArchivesWhateverItsName_data() {
        QTest::addColumn<QString>("project");
        // The names are UTF-8 in the source, so they are converted with fromUtf8 to keep "Año"
        // whole. theOlderArchiveQuestionListsTheArchive takes its rows from here too.
        for (const char* name : kNamesWithBlanks)
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void theArchiveChoiceListsAProjectsArchivesWhateverItsName() {
        QFETCH(QString, project);
        testsupport::TempDir dir;
        const std::string name = project.toStdString() + "_m12-13-2026_10#00#00.zip";
        dir.WriteFile(name, "not read here");
        // A second zip that must not be listed. Without it, a filter that lets every zip through
        // would pass.
        dir.WriteFile("Other_m12-13-2026_10#00#00.zip", "not read here");
        restore::DiskReadRequest request;
        request.group = std::make_shared<CBkProjectArchives>(nullptr, project.toStdString());
        testsupport::BoxAnswers boxes;
        QStringList listed;
        // Registered before the window is shown, because the file dialog opens with it.
        PickInFolder(dir.Path(), name, listed);
        CZkBkDiskRead window(request, nullptr);
        QCOMPARE(window.Mode(), 1);
        window.show();
        // The limit is longer than the 5 seconds PickInFolder may spend waiting for the list. On
        // failure the texts of any message boxes tell why.
        QVERIFY2(QTest::qWaitFor([&] { return window.SourcePath() == dir.Path() + "/"; }, 20000),
                 qPrintable(boxes.Texts().join(QLatin1Char('|'))));
        // A filter split at the blank would turn "My Docs_*.zip" into "My" and "Docs_*.zip", and
        // neither matches the file.
        QCOMPARE(listed, QStringList({QString::fromStdString(name)}));
        QCOMPARE(window.findChild<QPlainTextEdit*>()->toPlainText(), QString::fromStdString(name));
    }

    // The question for an older archive of the chain lists that archive, blanks in its name or not.
    void theOlderArchiveQuestionListsTheArchive_data() { theArchiveChoiceListsAProjectsArchivesWhateverItsName_data(); }
    void theOlderArchiveQuestionListsTheArchive() {
        QFETCH(QString, project);
        testsupport::TempDir dir;
        const std::string name = project.toStdString() + "_m12-13-2026_10#00#00.zip";
        const std::string path = dir.WriteFile(name, "not read here");
        // A newer archive of the same project. The question names one archive exactly, so this one
        // must stay out of the list.
        dir.WriteFile(project.toStdString() + "_m12-14-2026_10#00#00.zip", "not read here");
        QWidget window;
        auto prompter = std::make_shared<restore::WindowPrompter>(&window);
        platform::ui::OpenFileQuestion question;
        question.caption = "Project [" + project.toStdString() + "] Archive Files";
        // Where the newest archive lay; the person goes to where the older one is.
        question.initialPath = dir.Path() + "/elsewhere/" + name;
        // The whole name serves as the pattern. Read as a wildcard, "[casa]" would mean a single
        // letter out of c, a and s, so the file is listed only if the brackets are taken as they
        // stand.
        question.namePattern = name;
        // The starting folder exists but holds no archive, so the choice can only come from the
        // folder PickInFolder changes to.
        std::filesystem::create_directories(dir.Path() + "/elsewhere");
        QStringList listed;
        PickInFolder(dir.Path(), name, listed);
        Asking<std::string> asking([&] { return prompter->AskOpenFile(question); });
        const std::optional<std::string> chosen = asking.Wait();
        QVERIFY(chosen);
        // The reply is the full path in the folder chosen, not the initial path, which ends in the
        // same file name.
        QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString(path));
        QCOMPARE(listed, QStringList({QString::fromStdString(name)}));
    }
};

QB_QTEST_MAIN(TestDiskReadPrompts)
#include "TestDiskReadPrompts.moc"
