// The project editor on real projects: OK without changes gives the same files, a page that
// refuses keeps the selection, roots are added, changed and removed (never twice), the tree is
// listed one level ahead, the keys act on the selected node, and the layout is kept.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "common/CIniFile.h"
#include "common/ScrambleKey.h"
#include "editor/ProjectEditor.h"
#include "editor/pages/CPropBkOptions.h"
#include "editor/pages/CPropBkTarget.h"
#include "editor/window/CBkProjectDlg.h"
#include "editor/window/CPasswordDialog.h"
#include "editor/window/CPropBkNewFolder.h"
#include "editor/window/CPropBkProject.h"
#include "editor/window/EditorPages.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/WindowLayout.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// The folder page's stand-in: counts what the editor asks of it and refuses to be left when told.
class FolderStandIn : public CPropBkShape, public CBkFolderPageCommands {
public:
    explicit FolderStandIn(QWidget* parent) : CPropBkShape(parent) { last = this; }
    ~FolderStandIn() override {
        if (last == this)
            last = nullptr;
    }
    void SetItemData(CBkProjectDlgItem* record) override { bound = record; }
    bool SaveData(bool save) override {
        (save ? saves : loads)++;
        if (save && !accept)
            ++refusals;
        return !save || accept;
    }
    bool IsFolderUsed() const override { return used; }
    void ToggleFolderUsed() override {
        used = !used;
        ++toggles;
    }
    void CycleIncludeMethod() override { ++cycles; }

    static inline FolderStandIn* last = nullptr;
    CBkProjectDlgItem* bound = nullptr;
    bool accept = true;
    bool used = false;
    int saves = 0, loads = 0, refusals = 0, toggles = 0, cycles = 0;
};

using windowtest::FindById;

std::string Bytes(const std::string& path) { return testsupport::ReadWholeFile(path); }

std::string GoldenProject() { return testsupport::FixturesDir() + "/projects/project/project.cfg"; }

// The next folder dialog chooses `folder` (empty: it is cancelled).
void ChooseFolderNext(const std::string& folder) {
    testsupport::WhenDialogShows([folder](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files || folder.empty()) {
            dialog->reject();
            return;
        }
        files->setDirectory(QString::fromStdString(folder));
        dialog->accept();
    });
}

}  // namespace

class TestProjectEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDir> m_dir;

    // A project of the golden file with a password set, saved back by the data layer: the files it
    // holds now are the ones a round trip through the editor must give again.
    std::unique_ptr<CBkProject> GoldenCopy(const std::string& name) {
        const std::string folder = *m_dir / name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(GoldenProject(), folder + "/project.cfg");
        auto project = std::make_unique<CBkProject>(folder);
        if (!project->Load())
            return nullptr;
        if (!project->SetPassword("clave de Ana") || !project->Save())
            return nullptr;
        return project;
    }

    // A project with one root on a folder tree of the temporary folder.
    std::unique_ptr<CBkProject> ProjectOnDisk() {
        m_dir->WriteFile("data/a/b/c/file.txt", "x");
        m_dir->WriteFile("data/d/file.txt", "x");
        auto project = std::make_unique<CBkProject>(*m_dir / "disk");
        auto root = std::make_unique<CBkRootItem>(project.get());
        if (!root->SetRootPath(*m_dir / "data/"))
            return nullptr;
        auto listed = std::make_unique<CBkFolderItem>(root.get());
        listed->RelativePath = "gone/";
        listed->iIncludeMethod = projects::IncludeMethod::FolderExcluded;
        root->AddFolder(std::move(listed));
        auto onDisk = std::make_unique<CBkFolderItem>(root.get());
        onDisk->RelativePath = "a/";
        root->AddFolder(std::move(onDisk));
        project->AddRoot(std::move(root));
        return project;
    }

    static QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
        for (int i = 0; node && i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == text)
                return node->child(i);
        }
        return nullptr;
    }
    static QStringList Texts(QTreeWidgetItem* node) {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

private slots:
    void init() {
        m_dir = std::make_unique<testsupport::TempDir>();
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
        editor::RegisterPage(CBkProjectDlgItem::kFolderPage,
                             [](CBkProjectDlg&, QWidget* pane) { return new FolderStandIn(pane); });
    }
    void cleanup() {
        editor::RegisterPage(CBkProjectDlgItem::kFolderPage, {});
        gui::SetAppSettings(nullptr);
        ScrambleKey::SetCurrent({});
        m_dir.reset();
    }

    // What the monitor does with OK and no change: the copy assigned back and saved gives the same
    // project.cfg and Pwd.dat, byte for byte, also after the password dialog was closed untouched.
    void okWithoutChangesWritesTheSameFiles_data() {
        QTest::addColumn<bool>("openPasswordDialog");
        QTest::addColumn<bool>("visitEveryNode");
        QTest::newRow("open and OK") << false << false;
        QTest::newRow("every node visited") << false << true;
        QTest::newRow("password dialog untouched") << true << false;
    }
    void okWithoutChangesWritesTheSameFiles() {
        QFETCH(bool, openPasswordDialog);
        QFETCH(bool, visitEveryNode);
        std::unique_ptr<CBkProject> live = GoldenCopy("Ana");
        QVERIFY(live);
        const std::string folder = live->GetFolderPath();
        // The data layer's own round trip (a weekly item takes the month of today) is the reference.
        const std::string stored = Bytes(folder + "/project.cfg");
        const std::string password = Bytes(folder + "/Pwd.dat");
        QVERIFY(!password.empty());

        CBkProject reloaded(folder);
        QVERIFY(reloaded.Load());
        CBkProject copy(reloaded);
        {
            CBkProjectDlg editor(copy, nullptr);
            editor.show();
            if (visitEveryNode) {
                for (QTreeWidgetItemIterator it(editor.Tree()); *it; ++it) {
                    (*it)->setExpanded(true);
                    editor.Tree()->setCurrentItem(*it);
                }
                editor.Tree()->setCurrentItem(editor.Tree()->topLevelItem(0));
            }
            if (openPasswordDialog) {
                auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
                QVERIFY(page);
                bool shownInClear = true;
                testsupport::WhenDialogShows([&](QDialog* dialog) {
                    shownInClear = false;
                    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                        shownInClear |= edit->text().contains("clave");
                    dialog->accept();
                });
                page->OnPassword();
                QVERIFY(!shownInClear);
            }
            QTimer::singleShot(0, &editor, &QDialog::accept);
            QCOMPARE(editor.exec(), int(QDialog::Accepted));
        }
        reloaded = copy;
        QVERIFY(reloaded.Save());
        QCOMPARE(Bytes(folder + "/project.cfg"), stored);
        QCOMPARE(Bytes(folder + "/Pwd.dat"), password);
    }

    // A drive that reading completes (chosen by the configuration for a project without one, or
    // detected) goes back to project.cfg as the file held it when OK changed nothing.
    void okWithoutChangesKeepsTheStoredDrive_data() {
        QTest::addColumn<int>("targetType");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<int>("autoDetectOff");
        QTest::newRow("folder target, no drive") << 2 << QString() << 0;
        QTest::newRow("backup folder, no drive") << 1 << QString() << 0;
        QTest::newRow("removable, detected drive") << 0 << QStringLiteral("/media/ana/USB") << 0;
    }
    void okWithoutChangesKeepsTheStoredDrive() {
        QFETCH(int, targetType);
        QFETCH(QString, drive);
        QFETCH(int, autoDetectOff);
        const std::string folder = *m_dir / "Folder";
        {
            CBkProject made(folder);
            made.Target.sFolder = *m_dir / "destino/";
            QVERIFY(made.Save());
        }
        {
            CIniFile ini(folder + "/project.cfg", true);
            ini.SetInt("Drive", "iTargetType", targetType);
            ini.SetString("Drive", "DrvLetter", drive.toStdString());
            ini.SetInt("Drive", "iDrvType", 0);
            ini.SetInt("Drive", "nSize", 0);
            ini.SetInt("Drive", "bPermanent", autoDetectOff);
            QVERIFY(ini.Save());
        }
        const std::string stored = Bytes(folder + "/project.cfg");
        CBkProject live(folder);
        QVERIFY(live.Load());
        CBkProject copy(live);
        {
            CBkProjectDlg editor(copy, nullptr);
            editor.show();
            QTimer::singleShot(0, &editor, &QDialog::accept);
            QCOMPARE(editor.exec(), int(QDialog::Accepted));
        }
        live = copy;
        QVERIFY(live.Save());
        QCOMPARE(Bytes(folder + "/project.cfg"), stored);
    }

    // A text the stored form cannot hold is refused on the page, by name; a save that fails is told
    // with its reason; either way the editor stays open with what was typed, and the project on
    // disk and the copy's page keep their values.
    void aFailedSaveKeepsTheEditorOpen() {
        std::unique_ptr<CBkProject> live = GoldenCopy("Ana");
        QVERIFY(live);
        const std::string folder = live->GetFolderPath();
        const std::string stored = Bytes(folder + "/project.cfg");
        CBkProject copy(*live);
        const auto save = [](CBkProject& edited) -> platform::Status {
            if (!edited.Save())
                return edited.GetError();
            return {};
        };
        CBkProjectDlg editor(copy, nullptr, save);
        editor.show();
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        auto* description = FindById<QLineEdit>(page, CPropBkProject::kDescription);
        {
            description->setText(QStringLiteral("uno\ndos"));
            QVERIFY(description->text().contains('\n'));
            // The header shows it on one line, its height that of one line.
            QCOMPARE(editor.DescriptionLabel()->text(), QStringLiteral("uno dos"));
            testsupport::BoxAnswers boxes;
            editor.accept();
            QVERIFY(editor.isVisible());
            QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
            QVERIFY2(boxes.Texts().front().contains("La descripción no debe contener saltos de línea"),
                     qPrintable(boxes.Texts().front()));
            QCOMPARE(Bytes(folder + "/project.cfg"), stored);
        }
        description->setText(QStringLiteral("Fotos de casa"));
        // project.cfg cannot be replaced now: the save fails.
        std::filesystem::remove(folder + "/project.cfg");
        std::filesystem::create_directories(folder + "/project.cfg");
        {
            testsupport::BoxAnswers boxes;
            editor.accept();
            QVERIFY(editor.isVisible());
            QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
            QVERIFY2(boxes.Texts().front().startsWith("No se pudo guardar el proyecto"), qPrintable(boxes.Texts().front()));
            QVERIFY2(boxes.Texts().front().contains(QString::fromStdString(folder)), qPrintable(boxes.Texts().front()));
            // The system's reason in the windows' language.
            QVERIFY2(boxes.Texts().front().contains(QStringLiteral(": es una carpeta")) &&
                         !boxes.Texts().front().contains(QStringLiteral("Is a directory")),
                     qPrintable(boxes.Texts().front()));
            QCOMPARE(description->text(), QStringLiteral("Fotos de casa"));
        }
        std::filesystem::remove(folder + "/project.cfg");
        editor.accept();
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        CBkProject reloaded(folder);
        QVERIFY(reloaded.Load());
        QCOMPARE(reloaded.Description, std::string("Fotos de casa"));
    }

    // The wheel over a combo box without the focus leaves its value and goes on to the scrolled
    // page; with the focus it chooses as before.
    void theWheelChangesOnlyTheFocusedField() {
        std::unique_ptr<CBkProject> project = GoldenCopy("Ana");
        QVERIFY(project);
        CBkProjectDlg editor(*project, nullptr);
        QVERIFY(!editor.HasStoredPlacement());
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        auto* compression = FindById<QComboBox>(page, CPropBkOptions::kCompression);
        QVERIFY(compression->isEnabled());
        // Towards an entry the combo box has: down, or up from the last one.
        const auto wheel = [](QComboBox* widget) {
            const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
            const int delta = widget->currentIndex() + 1 < widget->count() ? -120 : 120;
            QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &event);
        };
        editor.Tree()->setFocus();
        const int before = compression->currentIndex();
        wheel(compression);
        QCOMPARE(compression->currentIndex(), before);
        QVERIFY(!compression->hasFocus());
        compression->setFocus();
        QTRY_VERIFY(compression->hasFocus());
        wheel(compression);
        QVERIFY(compression->currentIndex() != before);
    }

    void passwordDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("password");  // after OK
        QTest::addColumn<bool>("strongAfter");
        QTest::newRow("new password") << "nueva" << "nueva" << true << true << "nueva" << true;
        QTest::newRow("different texts") << "nueva" << "nuevo" << true << false << "clave de Ana" << true;
        QTest::newRow("only one typed") << "nueva" << QString() << false << false << "clave de Ana" << true;
        QTest::newRow("emptied: no password, never strong") << "" << "" << true << true << "" << false;
        QTest::newRow("untouched, weaker") << QString() << QString() << false << true << "clave de Ana" << false;
        // Pasted as a line copied from a file comes: the line break would become part of the password.
        QTest::newRow("pasted with its line break") << "clave\n" << "clave\n" << true << false << "clave de Ana" << true;
        QTest::newRow("pasted with a tab") << "cla\tve" << "cla\tve" << true << false << "clave de Ana" << true;
    }
    void passwordDialog() {
        QFETCH(QString, typed);
        QFETCH(QString, confirmed);
        QFETCH(bool, strong);
        QFETCH(bool, accepted);
        QFETCH(QString, password);
        QFETCH(bool, strongAfter);
        std::unique_ptr<CBkProject> project = GoldenCopy("Ana");
        QVERIFY(project);
        QVERIFY(project->bStrongEncryption);
        CBkProjectDlg editor(*project, nullptr);
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        testsupport::BoxAnswers boxes;
        bool stayedOpen = false;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* edit = FindById<QLineEdit>(dialog, CPasswordDialog::kPassword);
            auto* confirm = FindById<QLineEdit>(dialog, CPasswordDialog::kConfirm);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            auto* note = dialog->findChild<QLabel*>(QStringLiteral("encryptionNote"));
            QVERIFY(note && note->text().contains(QStringLiteral("ZipCrypto")) &&
                    note->text().contains(QStringLiteral("CRC-32")));
            // Typed key by key, or pasted when it holds what no key types.
            const auto enter = [](QLineEdit* into, const QString& text) {
                into->selectAll();
                into->setFocus();
                QTest::keyClick(into, Qt::Key_Backspace);
                if (text.contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")))) {
                    QGuiApplication::clipboard()->setText(text);
                    into->paste();
                } else {
                    QTest::keyClicks(into, text);
                }
            };
            if (!typed.isNull())
                enter(edit, typed);
            if (!confirmed.isNull())
                enter(confirm, confirmed);
            FindById<QCheckBox>(dialog, CPasswordDialog::kStrong)->setChecked(strong);
            dialog->accept();
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->reject();
        });
        page->OnPassword();
        QCOMPARE(!stayedOpen, accepted);
        if (accepted)
            QCOMPARE(boxes.Texts(), QStringList());
        else if (typed == confirmed)
            QVERIFY2(boxes.Texts().size() == 1 && boxes.Texts().front().contains(QStringLiteral("saltos de línea")),
                     qPrintable(boxes.Texts().join('|')));
        else
            QCOMPARE(boxes.Texts(), QStringList{"Passwords diferentes!"});
        QCOMPARE(QString::fromStdString(project->GetPassword()), password);
        QCOMPARE(project->bStrongEncryption, strongAfter);
    }

    // "Encriptación Fuerte" ticked alone on a stored password other programs cannot open with AES
    // (over 99 bytes) asks as typing that password would, under the wizard's title for the same
    // question: No keeps the dialog open, Yes takes it. A shorter stored password asks nothing.
    void strongTickedAloneOnALongStoredPasswordAsks_data() {
        QTest::addColumn<int>("bytes");  // of the stored password
        QTest::addColumn<bool>("typed");  // typed again in both edits, rather than left as stored
        QTest::newRow("100 bytes, ticked alone") << 100 << false;
        QTest::newRow("100 bytes, typed") << 100 << true;
        QTest::newRow("99 bytes, ticked alone") << 99 << false;
    }
    void strongTickedAloneOnALongStoredPasswordAsks() {
        QFETCH(int, bytes);
        QFETCH(bool, typed);
        std::unique_ptr<CBkProject> project = GoldenCopy("Ana");
        QVERIFY(project);
        const std::string stored(static_cast<size_t>(bytes), 'k');
        QVERIFY(project->SetPassword(stored));
        project->bStrongEncryption = false;
        CBkProjectDlg editor(*project, nullptr);
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        testsupport::BoxAnswers boxes;
        boxes.Then(QMessageBox::No).Then(QMessageBox::Yes);
        bool stayedOpenOnNo = false;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            if (typed) {
                for (int id : {CPasswordDialog::kPassword, CPasswordDialog::kConfirm}) {
                    auto* edit = FindById<QLineEdit>(dialog, id);
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::fromStdString(stored));
                }
            }
            FindById<QCheckBox>(dialog, CPasswordDialog::kStrong)->setChecked(true);
            dialog->accept();
            stayedOpenOnNo = dialog->isVisible();
            if (stayedOpenOnNo)
                dialog->accept();
            if (dialog->isVisible())
                dialog->reject();
        });
        page->OnPassword();
        const bool asks = bytes > 99;
        QCOMPARE(stayedOpenOnNo, asks);
        QCOMPARE(int(boxes.SeenBoxes().size()), asks ? 2 : 0);
        for (const auto& seen : boxes.SeenBoxes()) {
            QCOMPARE(seen.caption, QStringLiteral("QuentoBackup"));
            QVERIFY2(seen.text.contains(QStringLiteral("%1 bytes").arg(bytes)), qPrintable(seen.text));
        }
        QVERIFY(project->bStrongEncryption);
        QCOMPARE(project->GetPassword(), stored);
    }

    // A page that refuses keeps its node selected and the editor open; leaving it unchanged takes
    // the selection on and binds the page to the new node's record, keeping the one page window.
    void aPageThatRefusesKeepsTheSelection() {
        std::unique_ptr<CBkProject> project = ProjectOnDisk();
        QVERIFY(project);
        CBkProjectDlg editor(*project, nullptr);
        editor.show();
        QTreeWidgetItem* projectNode = editor.Tree()->topLevelItem(0);
        QTreeWidgetItem* root = projectNode->child(1);
        editor.Tree()->setCurrentItem(root);
        FolderStandIn* page = FolderStandIn::last;
        QVERIFY(page);
        QCOMPARE(editor.CurrentPage(), page);
        QCOMPARE(page->bound, editor.Record(root));
        QCOMPARE(page->loads, 1);

        page->accept = false;
        editor.Tree()->setCurrentItem(projectNode);
        QCOMPARE(editor.Tree()->currentItem(), root);
        QCOMPARE(editor.CurrentPage(), page);
        QCOMPARE(page->refusals, 1);
        editor.accept();
        QVERIFY(editor.isVisible());
        QCOMPARE(page->refusals, 2);

        page->accept = true;
        QTreeWidgetItem* folderA = Child(root, "a");
        QVERIFY(folderA);
        editor.Tree()->setCurrentItem(folderA);
        QCOMPARE(editor.CurrentPage(), page);  // the same page, bound to the folder
        QCOMPARE(page->bound, editor.Record(folderA));
        QCOMPARE(page->bound->m_nViewKind, int(CBkProjectDlgItem::kFolderView));
        QCOMPARE(page->bound->Folder(), project->GetRoot(0)->FindFolder("a/"));
        editor.Tree()->setCurrentItem(projectNode);
        QVERIFY(qobject_cast<CPropBkProject*>(editor.CurrentPage()));
        QVERIFY(!FolderStandIn::last);
    }

    // The target sub-page refuses a size: the project page stays, and nothing of it is taken.
    void aRefusedTargetTakesNothingOfTheProjectPage() {
        std::unique_ptr<CBkProject> project = GoldenCopy("Ana");
        QVERIFY(project);
        const CBkProjectSettings before = *project;
        CBkProjectDlg editor(*project, nullptr);
        editor.show();
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        FindById<QLineEdit>(page, CPropBkProject::kDescription)->setText("Otra descripción");
        QCOMPARE(editor.DescriptionLabel()->text(), QString("Otra descripción"));
        FindById<QComboBox>(page, CPropBkProject::kBackupType)->setCurrentIndex(0);
        auto* target = page->findChild<CPropBkTarget*>();
        QVERIFY(target);
        auto* defaults = FindById<QCheckBox>(target, CPropBkTarget::kDefaultOptions);
        if (defaults->isChecked())
            defaults->click();
        auto* kind = FindById<QComboBox>(target, CPropBkTarget::kTargetKind);
        kind->setCurrentIndex(kind->findData(int(projects::TargetType::RemovableDrive)));
        FindById<QComboBox>(target, CPropBkTarget::kSize)->setEditText("mucho");

        testsupport::BoxAnswers boxes;
        QTreeWidgetItem* projectNode = editor.Tree()->topLevelItem(0);
        editor.Tree()->setCurrentItem(projectNode->child(0));
        QCOMPARE(editor.Tree()->currentItem(), projectNode);
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(static_cast<const CBkProjectSettings&>(*project) == before);
        editor.accept();
        QVERIFY(editor.isVisible());
        QVERIFY(static_cast<const CBkProjectSettings&>(*project) == before);
    }

    void projectPageSavesWhatWasChanged() {
        std::unique_ptr<CBkProject> project = GoldenCopy("Ana");
        QVERIFY(project);
        CBkProjectDlg editor(*project, nullptr);
        auto* page = qobject_cast<CPropBkProject*>(editor.CurrentPage());
        QVERIFY(page);
        QCOMPARE(editor.DescriptionLabel()->text(), QString("Documentos de Ana"));
        QCOMPARE(page->ScheduleList()->topLevelItemCount(), 2);
        QCOMPARE(page->ScheduleList()->topLevelItem(1)->text(1), QString("Diferencial "));
        QCOMPARE(page->ScheduleList()->topLevelItem(0)->text(1), QString("Full"));
        auto* type = FindById<QComboBox>(page, CPropBkProject::kBackupType);
        type->setCurrentIndex(0);
        QCOMPARE(page->ScheduleList()->topLevelItem(1)->text(1), QString("Incremental"));
        FindById<QLineEdit>(page, CPropBkProject::kDescription)->setText("Nueva");
        auto* enable = FindById<QCheckBox>(page, CPropBkProject::kScheduleEnable);
        QVERIFY(!enable->isChecked());
        QVERIFY(!page->ScheduleList()->isEnabled());
        enable->click();
        QVERIFY(page->ScheduleList()->isEnabled());
        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        page->ScheduleList()->setCurrentItem(page->ScheduleList()->topLevelItem(0));
        QTest::keyClick(page->ScheduleList(), Qt::Key_Delete);
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(boxes.Texts().front().startsWith("Do you want to DETETE schedule item ["));
        QCOMPARE(project->GetSchedule().size(), size_t(1));
        QCOMPARE(page->ScheduleList()->topLevelItemCount(), 1);
        editor.accept();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(project->Description, std::string("Nueva"));
        QCOMPARE(project->PrjType, projects::BackupType::Incremental);
        QVERIFY(project->bScheduleEnable);
    }

    // Roots: a new one lists all its files; the same folder twice is refused with a word; changing
    // and removing renumber and rename the nodes.
    void addChangeAndRemoveRoots() {
        std::unique_ptr<CBkProject> project = ProjectOnDisk();
        QVERIFY(project);
        m_dir->WriteFile("other/x/file.txt", "x");
        m_dir->WriteFile("third/file.txt", "x");
        CBkProjectDlg editor(*project, nullptr);
        editor.show();
        QTreeWidgetItem* projectNode = editor.Tree()->topLevelItem(0);
        testsupport::BoxAnswers boxes(QMessageBox::Yes);

        ChooseFolderNext(*m_dir / "other");
        editor.AddRootFolder();
        QCOMPARE(project->GetRootCount(), 2);
        CBkRootItem* added = project->GetRoot(1);
        QCOMPARE(added->GetRootPath(), *m_dir / "other/");
        QCOMPARE(added->GetDefaultFolder().iIncludeMethod, projects::IncludeMethod::All);
        QCOMPARE(projectNode->childCount(), 3);
        QTreeWidgetItem* addedNode = projectNode->child(2);
        QCOMPARE(editor.Tree()->currentItem(), addedNode);
        QVERIFY(addedNode->text(0).startsWith("Root folder 2 ["));
        QCOMPARE(editor.GetNodeOverlay(addedNode), 1);
        QCOMPARE(Texts(addedNode), QStringList{"x"});
        QVERIFY(boxes.SeenBoxes().empty());

        ChooseFolderNext(*m_dir / "other");
        editor.AddRootFolder();
        QCOMPARE(project->GetRootCount(), 2);
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY(boxes.Texts().front().contains("ya es una carpeta raíz"));

        ChooseFolderNext(std::string());
        editor.AddRootFolder();
        QCOMPARE(project->GetRootCount(), 2);

        // Changing to a folder another root has is refused too; to a new one renames the node.
        ChooseFolderNext(*m_dir / "data");
        editor.ChangeRootFolder();
        QCOMPARE(added->GetRootPath(), *m_dir / "other/");
        QCOMPARE(boxes.SeenBoxes().size(), size_t(2));
        ChooseFolderNext(*m_dir / "third");
        editor.ChangeRootFolder();
        QCOMPARE(added->GetRootPath(), *m_dir / "third/");
        QVERIFY(addedNode->text(0).startsWith("Root folder 2 ["));
        QVERIFY(addedNode->text(0).contains("third"));
        QCOMPARE(addedNode->childCount(), 0);

        // Removing the first root renumbers the other; the removed root's page lets go of it.
        QTreeWidgetItem* first = projectNode->child(1);
        editor.Tree()->setCurrentItem(first);
        QVERIFY(FolderStandIn::last);
        boxes.Clear();
        editor.DeleteNode();
        // The folder itself in the question, not the node's label; and that it stays on the disk.
        QCOMPARE(boxes.Texts(), QStringList{QString("Desea eliminar la carpeta root [%1]?")
                                                .arg(QString::fromStdString(*m_dir / "data"))});
        QVERIFY2(boxes.SeenBoxes().front().informative.contains(QStringLiteral("no se borran del disco")),
                 qPrintable(boxes.SeenBoxes().front().informative));
        QCOMPARE(project->GetRootCount(), 1);
        QCOMPARE(project->GetRoot(0), added);
        QCOMPARE(projectNode->childCount(), 2);
        QCOMPARE(projectNode->child(0)->text(0), QString("Add new root folder"));
        QVERIFY(projectNode->child(1)->text(0).startsWith("Root folder 1 ["));
        QVERIFY(editor.Tree()->currentItem());
        QVERIFY(!editor.RemoveRootNode(CBkProjectDlgItem::kRootView, nullptr));
    }

    // Roots never nest through a folder entry used with its sub-folders, whatever the root's own
    // box: a root added later inside it is refused where it is added, and a project that arrives
    // nested so is refused at OK. The chooser opens at the last root; a label that cuts a root's
    // path shows it whole in its tool tip.
    void rootsNeverNestThroughAFolderEntry() {
        m_dir->WriteFile("data/a/b/file.txt", "x");
        const std::string longName(120, 'l');
        m_dir->WriteFile(longName + "/file.txt", "x");
        auto project = std::make_unique<CBkProject>(*m_dir / "nested");
        auto root = std::make_unique<CBkRootItem>(project.get());
        QVERIFY(root->SetRootPath(*m_dir / "data/"));
        root->GetDefaultFolder().bRecursive = false;
        auto entry = std::make_unique<CBkFolderItem>(root.get());
        entry->RelativePath = "a/";
        entry->bRecursive = true;
        root->AddFolder(std::move(entry));
        project->AddRoot(std::move(root));
        CBkProjectDlg editor(*project, nullptr);
        editor.show();
        testsupport::BoxAnswers boxes;

        QString openedAt;
        testsupport::WhenDialogShows([&openedAt](QDialog* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog))
                openedAt = files->directory().absolutePath();
            dialog->reject();
        });
        editor.AddRootFolder();
        QCOMPARE(openedAt, QString::fromStdString(*m_dir / "data"));

        ChooseFolderNext(*m_dir / "data/a/b");
        editor.AddRootFolder();
        QCOMPARE(project->GetRootCount(), 1);
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("dos veces")), qPrintable(boxes.Texts().front()));

        ChooseFolderNext(*m_dir / longName);
        editor.AddRootFolder();
        QCOMPARE(project->GetRootCount(), 2);
        QTreeWidgetItem* added = editor.Tree()->topLevelItem(0)->child(2);
        QVERIFY2(!added->text(0).contains(QString::fromStdString(longName)), qPrintable(added->text(0)));
        QCOMPARE(added->toolTip(0), QStringLiteral("Root folder 2 [%1/]").arg(QString::fromStdString(*m_dir / longName)));
        QCOMPARE(editor.Tree()->topLevelItem(0)->child(1)->toolTip(0), QString());

        // Nested by other means (a file written elsewhere): OK refuses it.
        auto inner = std::make_unique<CBkRootItem>(project.get());
        QVERIFY(inner->SetRootPath(*m_dir / "data/a/b/"));
        project->AddRoot(std::move(inner));
        boxes.Clear();
        editor.accept();
        QVERIFY(editor.isVisible());
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("dos veces")), qPrintable(boxes.Texts().front()));
    }

    // Roots are compared as the file system has them: a link into a root that takes its
    // sub-folders is refused where it is added, and at OK when a project arrives with it.
    void rootsNeverNestByALink() {
        m_dir->WriteFile("data/a/b/file.txt", "x");
        std::filesystem::create_directory_symlink(*m_dir / "data/a", *m_dir / "enlace");
        auto project = std::make_unique<CBkProject>(*m_dir / "linked");
        auto root = std::make_unique<CBkRootItem>(project.get());
        QVERIFY(root->SetRootPath(*m_dir / "data/"));
        project->AddRoot(std::move(root));
        CBkProjectDlg editor(*project, nullptr);
        editor.show();
        testsupport::BoxAnswers boxes;

        ChooseFolderNext(*m_dir / "enlace");
        editor.AddRootFolder();
        QCOMPARE(project->GetRootCount(), 1);
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("dos veces")), qPrintable(boxes.Texts().front()));

        auto linked = std::make_unique<CBkRootItem>(project.get());
        QVERIFY(linked->SetRootPath(*m_dir / "enlace/b"));
        project->AddRoot(std::move(linked));
        boxes.Clear();
        editor.accept();
        QVERIFY(editor.isVisible());
        QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
        QVERIFY2(boxes.Texts().front().contains(QStringLiteral("dos veces")), qPrintable(boxes.Texts().front()));
    }

    // The tree is listed one level ahead: a folder shows an expansion mark only when it has
    // folders; folders only listed in the project stand beside those on disk, each once.
    void foldersAreListedOneLevelAhead() {
        std::unique_ptr<CBkProject> project = ProjectOnDisk();
        QVERIFY(project);
        CBkProjectDlg editor(*project, nullptr);
        QTreeWidgetItem* root = editor.Tree()->topLevelItem(0)->child(1);
        QCOMPARE(Texts(root), (QStringList{"a", "d", "gone"}));
        QTreeWidgetItem* a = Child(root, "a");
        QCOMPARE(a->childCount(), 0);
        QCOMPARE(editor.GetNodeOverlay(a), 0);
        QCOMPARE(editor.GetNodeOverlay(Child(root, "gone")), 2);
        QCOMPARE(editor.GetNodeOverlay(Child(root, "d")), -1);
        QCOMPARE(editor.Record(Child(root, "d"))->Folder(), nullptr);
        root->setExpanded(true);
        QCOMPARE(Texts(a), QStringList{"b"});
        QCOMPARE(Child(a, "b")->childCount(), 0);
        a->setExpanded(true);
        QCOMPARE(Texts(Child(a, "b")), QStringList{"c"});
        QCOMPARE(editor.GetNodePath(Child(Child(a, "b"), "c")), std::string("a/b/c/"));
        QCOMPARE(editor.GetNodeFolder(Child(a, "b")), project->GetRoot(0));
        QCOMPARE(editor.GetNodeFolder(editor.Tree()->topLevelItem(0)), nullptr);

        // A folder made meanwhile shows after Ctrl+R on its parent.
        m_dir->WriteFile("data/a/new/file.txt", "x");
        editor.Tree()->setCurrentItem(a);
        QTest::keyClick(editor.Tree(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(Texts(a), (QStringList{"b", "new"}));
        QCOMPARE(Texts(Child(a, "b")), QStringList{"c"});

        // SelectNode walks down to a listed entry.
        editor.SelectNode(CBkProjectDlgItem::kFolderView, project->GetRoot(0)->FindFolder("gone/"));
        QCOMPARE(editor.Tree()->currentItem(), Child(root, "gone"));
        editor.SelectNode(CBkProjectDlgItem::kProjectView, nullptr);
        QCOMPARE(editor.Tree()->currentItem(), editor.Tree()->topLevelItem(0));
    }

    // The keys of the tree act on the selected node.
    void keys() {
        std::unique_ptr<CBkProject> project = ProjectOnDisk();
        QVERIFY(project);
        CBkProjectDlg editor(*project, nullptr);
        editor.show();
        QTreeWidget* tree = editor.Tree();
        QTreeWidgetItem* projectNode = tree->topLevelItem(0);
        QTreeWidgetItem* root = projectNode->child(1);

        // Insert on the project node and Ctrl+N anywhere ask for a new root.
        int asked = 0;
        for (auto [key, modifiers] : {std::pair{Qt::Key_Insert, Qt::NoModifier}, std::pair{Qt::Key_N, Qt::ControlModifier}}) {
            testsupport::WhenDialogShows([&](QDialog* dialog) {
                ++asked;
                dialog->reject();
            });
            QTest::keyClick(tree, key, modifiers);
        }
        QCOMPARE(asked, 2);
        QCOMPARE(project->GetRootCount(), 1);

        // On a root: Insert cycles the include method; Delete asks, and No keeps the root.
        tree->setCurrentItem(root);
        FolderStandIn* page = FolderStandIn::last;
        QTest::keyClick(tree, Qt::Key_Insert);
        QCOMPARE(page->cycles, 1);
        {
            testsupport::BoxAnswers boxes(QMessageBox::No);
            QTest::keyClick(tree, Qt::Key_Delete);
            QCOMPARE(boxes.SeenBoxes().size(), size_t(1));
            QCOMPARE(project->GetRootCount(), 1);
        }

        // On a folder: Insert ticks "Usar esta Carpeta", then cycles; Delete unticks it only.
        QTreeWidgetItem* d = Child(root, "d");
        tree->setCurrentItem(d);
        QTest::keyClick(tree, Qt::Key_Insert);
        QCOMPARE(page->toggles, 1);
        QVERIFY(page->used);
        QTest::keyClick(tree, Qt::Key_Insert);
        QCOMPARE(page->cycles, 2);
        QTest::keyClick(tree, Qt::Key_Delete);
        QVERIFY(!page->used);
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(page->toggles, 2);

        // The context menu by node kind.
        std::unique_ptr<QMenu> menu(editor.BuildContextMenu());
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        QCOMPARE(items, (QStringList{"Lista de Carpetas\tAlt+0", "", "Tune\tIns/Del", "Actualizar\tCtrl+R"}));
        tree->setCurrentItem(root);
        menu.reset(editor.BuildContextMenu());
        items.clear();
        for (QAction* action : menu->actions())
            items << action->text();
        QCOMPARE(items, (QStringList{"Lista de Carpetas\tAlt+0", "", "Cambiar carpeta\tCtrl+H", "Eliminar\tDel",
                                     "Actualizar\tCtrl+R"}));

        // Escape is the editor's Cancel, also from within a page.
        tree->setCurrentItem(projectNode);
        QLineEdit* description = FindById<QLineEdit>(editor.CurrentPage(), CPropBkProject::kDescription);
        description->setFocus();
        QTest::keyClick(description, Qt::Key_Escape);
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(!editor.isVisible());
    }

    // The placement and split width are kept in "BkProjectDlg"; the editor is never smaller than
    // 700 x 520, and a stored split width below 50 becomes 50.
    void layoutIsKept() {
        CIniFile store("unused.sv");
        gui::SetAppSettings(&store);
        CBkProject project(*m_dir / "p");
        {
            CBkProjectDlg editor(project, nullptr);
            QCOMPARE(editor.minimumSize(), QSize(700, 520));
            QVERIFY(!editor.HasStoredPlacement());
            editor.show();
            editor.reject();
        }
        QVERIFY(store.KeyExists("BkProjectDlg", "SplitWidth"));
        QVERIFY(store.KeyExists("BkProjectDlg", "maximized"));
        store.SetInt("BkProjectDlg", "SplitWidth", 10);
        CBkProjectDlg editor(project, nullptr);
        QVERIFY(editor.HasStoredPlacement());
        editor.show();
        QVERIFY(editor.Tree()->width() >= 50);
    }
};

QB_QTEST_MAIN(TestProjectEditor)
#include "TestProjectEditor.moc"
