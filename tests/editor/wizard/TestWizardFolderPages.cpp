// The wizard's first pages: the welcome page, the template page's rows and its Next for each kind
// of row (and without one), and the folder page's list, its default folder across passes, and
// the folders it refuses because they would be roots twice.

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include "editor/wizard/CBkProjectWizard.h"
#include "editor/wizard/CBkWizPropFldLoc.h"
#include "editor/wizard/CBkWizPropExclude.h"
#include "editor/wizard/CBkWizPropFldType.h"
#include "editor/wizard/CBkWizPropInclude.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkRootItem.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using W = CBkProjectWizard;

namespace {

QStringList RowTexts(QTreeWidget* list, int column = 0) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// The boxes' texts without the warnings for folders that do not exist now (taken all the same).
QStringList Refusals(QStringList texts) {
    texts.removeIf([](const QString& text) { return text.contains(QStringLiteral("no existe ahora")); });
    return texts;
}

}  // namespace

class TestWizardFolderPages : public QObject {
    Q_OBJECT

    static CBkWizPropFldType* TemplatePage(W& wizard) { return wizardtest::PageOf<CBkWizPropFldType>(wizard); }
    static CBkWizPropFldLoc* FolderPage(W& wizard) { return wizardtest::PageOf<CBkWizPropFldLoc>(wizard); }
    // The wizard opened on to its folder page, the record of the add-folder dialogs' boxes empty.
    static CBkWizPropFldLoc* OpenFolderPage(wizardtest::WizardFixture& f) {
        W& wizard = f.Open();
        f.Next();
        f.Next();
        wizardtest::FolderDialogBoxes().clear();
        return FolderPage(wizard);
    }

    // Chooses the template page's row with the text and presses Next.
    static int NextOnRow(wizardtest::WizardFixture& f, const QString& text) {
        QTreeWidget* list = TemplatePage(*f.wizard)->List();
        const QList<QTreeWidgetItem*> rows = list->findItems(text, Qt::MatchExactly);
        if (rows.size() != 1)
            return -100;
        list->setCurrentItem(rows.front());
        return f.Next();
    }

private slots:
    void welcomePageEmptiesTheCustomLists() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Crear Proyecto de Backup"));
        wizard.Pass().m_CustomFolder.IncludeList.Add({"Texto", "*.txt", "", 34});
        wizard.Pass().m_CustomFolder.ExcludeList.Add({"Temporal", "*.tmp", "", 0});
        QCOMPARE(f.Next(), int(W::kPageFldType));
        QCOMPARE(wizard.Pass().m_CustomFolder.IncludeList.GetSize(), 0);
        QCOMPARE(wizard.Pass().m_CustomFolder.ExcludeList.GetSize(), 0);
    }

    // Handlers first, then every template ("General" first; also one that lists no type, which
    // includes all files), then the custom row, which is chosen when the page opens; the
    // registered types are no row.
    void templateRows() {
        wizardtest::WizardFixture f;
        f.AddTemplate("Docs.fsh", "Documentos", "<USERDIR>Docs", 0, {"Texto;*.txt"});
        f.AddTemplate("General.fsh", "General", "<MYDOCS>", 0, {"Texto;*.txt"});
        f.AddTemplate("Vacia.fsh", "Sin tipos", "<MYDOCS>", 1, {});
        W& wizard = f.Open();
        f.Next();
        QTreeWidget* list = TemplatePage(wizard)->List();
        QCOMPARE(RowTexts(list), QStringList({"Email Mensajes", "Windows shell opciones", "General", "Documentos",
                                              "Sin tipos", "Seleccionar Tipo de Archivos (Archivos y Templates)"}));
        QCOMPARE(list->currentItem(), list->topLevelItem(5));
        QVERIFY(wizard.NextButton()->isEnabled());
        QVERIFY(!wizard.BackButton()->isEnabled());
    }

    // Every template the program ships is a row. "Mail" lists types to exclude only: its pass
    // takes all files of its folder and offers those types on the exclude page.
    void shippedTemplatesAreRows() {
        wizardtest::WizardFixture f;
        const std::filesystem::path shipped =
            std::filesystem::path(testsupport::FixturesDir()) / "../../resources/templates";
        QStringList descriptions;
        for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
            if (entry.path().extension() != ".fsh")
                continue;
            f.dir.WriteFile("home/Plugin/" + entry.path().filename().string(),
                            testsupport::ReadWholeFile(entry.path().string()));
            std::string description;
            QVERIFY(projects::ReadTemplateHeader(entry.path().string(), description));
            descriptions << QString::fromStdString(description);
        }
        QVERIFY(descriptions.contains("Mail"));
        f.config.LoadProjectTypes();
        W& wizard = f.Open();
        f.Next();
        const QStringList rows = RowTexts(TemplatePage(wizard)->List());
        for (const QString& description : descriptions)
            QVERIFY2(rows.contains(description), qPrintable(description));

        f.dir.WriteFile("user/.thunderbird/profiles.ini", "[General]\n");
        QCOMPARE(NextOnRow(f, "Mail"), int(W::kPageFldLoc));
        QCOMPARE(wizard.Pass().m_iIncludeMethod, 1);
        f.AddFolder(QString::fromStdString(f.dir / "user/.thunderbird"));
        QCOMPARE(f.Next(), int(W::kPageInclude));
        QCOMPARE(wizardtest::PageOf<CBkWizPropInclude>(wizard)->Method()->currentIndex(), 1);
        QCOMPARE(f.Next(), int(W::kPageExclude));
        QCOMPARE(RowTexts(wizardtest::PageOf<CBkWizPropExclude>(wizard)->List(), 1),
                 QStringList({"*.lock", "*.msf", "*.sqlite-wal", "*.swp", "*.tmp", "*~", "parent.lock"}));
    }

    // What each kind of row sets for the pass, and where its Next goes.
    void nextFromEachRow_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("includeMethod");
        QTest::addColumn<int>("page");
        QTest::newRow("custom") << "Seleccionar Tipo de Archivos (Archivos y Templates)" << int(W::kModeCustom) << 1
                                << int(W::kPageFldLoc);
        QTest::newRow("template by types") << "Documentos" << int(W::kModeTemplate) << 0 << int(W::kPageFldLoc);
        QTest::newRow("template of all files") << "Todo" << int(W::kModeTemplate) << 1 << int(W::kPageFldLoc);
        QTest::newRow("template gone") << "Borrada" << int(W::kModeTemplate) << 0 << int(W::kPageFldLoc);
        QTest::newRow("mail") << "Email Mensajes" << int(W::kModeFolderType) << 1 << int(W::kFirstHandlerPage);
        QTest::newRow("shell") << "Windows shell opciones" << int(W::kModeFolderType) << 1
                               << W::kFirstHandlerPage + 1;
    }
    void nextFromEachRow() {
        QFETCH(QString, row);
        QFETCH(int, mode);
        QFETCH(int, includeMethod);
        QFETCH(int, page);
        wizardtest::WizardFixture f;
        f.AddTemplate("Docs.fsh", "Documentos", "<USERDIR>Docs", 0, {"Texto;*.txt"});
        f.AddTemplate("Todo.fsh", "Todo", "<USERDIR>", 1, {"Texto;*.txt"});
        const std::string gone = f.AddTemplate("Borrada.fsh", "Borrada", "<USERDIR>", 1, {"Texto;*.txt"});
        W& wizard = f.Open();
        std::filesystem::remove(gone);
        f.Next();
        QCOMPARE(NextOnRow(f, row), page);
        QCOMPARE(wizard.Pass().m_nWizMode, mode);
        QCOMPARE(wizard.Pass().m_iIncludeMethod, includeMethod);
        if (mode == W::kModeFolderType)
            QCOMPARE(wizard.Pass().m_pFolderType, static_cast<IBkFolderType*>(wizard.FolderTypes()[page - W::kFirstHandlerPage].get()));
        QCOMPARE(f.Back(), int(W::kPageFldType));
    }

    // Without a chosen row Next says so and stays; a double click anywhere on the list is Next.
    void nextWithoutARowAndDoubleClicks() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        f.Next();
        QTreeWidget* list = TemplatePage(wizard)->List();
        list->clearSelection();
        testsupport::BoxAnswers boxes;
        QCOMPARE(f.Next(), int(W::kPageFldType));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
        QCOMPARE(f.Active(), int(W::kPageFldType));
        QCOMPARE(boxes.Texts(), QStringList({"Seleccionar un item.", "Seleccionar un item."}));
        QCOMPARE(boxes.SeenBoxes().front().caption, QStringLiteral("QuentoBackup"));

        QTreeWidgetItem* shell = list->topLevelItem(1);
        const QRect place = list->visualItemRect(shell);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(f.Active(), W::kFirstHandlerPage + 1);
    }

    // The folders of a pass: Next only with one at least; "Agregar" offers the documents folder in
    // a custom pass, then the folder last entered; deleting keeps a row chosen.
    void addEditDeleteFolders() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        f.Next();
        QCOMPARE(f.Next(), int(W::kPageFldLoc));
        CBkWizPropFldLoc* page = FolderPage(wizard);
        QVERIFY(wizard.BackButton()->isEnabled());
        QVERIFY(!wizard.NextButton()->isEnabled());
        const QString home = QString::fromStdString(f.dir / "user");

        QString offered;
        wizardtest::TypeFolderNext(home + "/Cartas", true, &offered);
        page->OnAdd();
        QCOMPARE(offered, home + "/Documents/");
        QVERIFY(wizard.NextButton()->isEnabled());
        wizardtest::TypeFolderNext("  " + home + "/Fotos  ", false, &offered);
        page->OnAdd();
        QCOMPARE(offered, home + "/Cartas");
        QCOMPARE(RowTexts(page->List()), QStringList({home + "/Cartas", home + "/Fotos"}));
        QCOMPARE(RowTexts(page->List(), 1), QStringList({"Si ", "No"}));
        QCOMPARE(page->List()->currentItem(), page->List()->topLevelItem(1));
        QCOMPARE(wizard.Pass().m_lstFolders, (std::vector<CBkWizFolder>{{(home + "/Cartas").toStdString(), true},
                                                                {(home + "/Fotos").toStdString(), false}}));

        page->List()->setCurrentItem(page->List()->topLevelItem(0));
        wizardtest::TypeFolderNext(home + "/Cartas/2026", false);
        page->OnEdit();
        QCOMPARE(wizard.Pass().m_lstFolders[0], (CBkWizFolder{(home + "/Cartas/2026").toStdString(), false}));
        QCOMPARE(RowTexts(page->List(), 1), QStringList({"No", "No"}));

        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        page->List()->setCurrentItem(page->List()->topLevelItem(1));
        page->OnDelete();
        QCOMPARE(boxes.Texts(), QStringList({"Desea ELIMINAR la carpeta"}));
        // Only the list's entry goes, and the box says so.
        QVERIFY2(boxes.SeenBoxes().back().informative.contains(QStringLiteral("no se borran")),
                 qPrintable(boxes.SeenBoxes().back().informative));
        QCOMPARE(page->List()->currentItem(), page->List()->topLevelItem(0));
        page->OnDelete();
        QCOMPARE(page->List()->topLevelItemCount(), 0);
        QVERIFY(wizard.Pass().m_lstFolders.empty());
        QVERIFY(!wizard.NextButton()->isEnabled());
        QVERIFY(wizard.BackButton()->isEnabled());
    }

    // "No" keeps the folder.
    void deleteAnsweredNo() {
        wizardtest::WizardFixture f;
        W& wizard = f.Open();
        f.Next();
        f.Next();
        wizardtest::TypeFolderNext("/srv/datos");
        FolderPage(wizard)->OnAdd();
        testsupport::BoxAnswers boxes(QMessageBox::No);
        FolderPage(wizard)->OnDelete();
        QCOMPARE(int(wizard.Pass().m_lstFolders.size()), 1);
        QCOMPARE(FolderPage(wizard)->List()->topLevelItemCount(), 1);
    }

    // The folder offered first: from the template's folder when the pass's row changes, the one
    // last entered while it stays.
    void defaultFolderAcrossPasses() {
        wizardtest::WizardFixture f;
        f.AddTemplate("Docs.fsh", "Documentos", "<USERDIR>Docs", 0, {"Texto;*.txt"});
        f.AddTemplate("Fotos.fsh", "Fotos", "<USERDIR>Pictures", 0, {"Imagen;*.jpg"});
        W& wizard = f.Open();
        const std::string home = f.dir / "user";
        f.Next();
        QCOMPARE(NextOnRow(f, "Documentos"), int(W::kPageFldLoc));
        QCOMPARE(FolderPage(wizard)->DefaultFolder(), home + "/Docs");
        wizardtest::TypeFolderNext(QString::fromStdString(home + "/Docs/2026"));
        FolderPage(wizard)->OnAdd();
        QCOMPARE(FolderPage(wizard)->DefaultFolder(), home + "/Docs/2026");

        // Back and again on the same row: kept. Another row: from its template.
        QCOMPARE(f.Back(), int(W::kPageFldType));
        QCOMPARE(NextOnRow(f, "Documentos"), int(W::kPageFldLoc));
        QCOMPARE(FolderPage(wizard)->DefaultFolder(), home + "/Docs/2026");
        QCOMPARE(FolderPage(wizard)->List()->topLevelItemCount(), 1);
        f.Back();
        QCOMPARE(NextOnRow(f, "Fotos"), int(W::kPageFldLoc));
        QCOMPARE(FolderPage(wizard)->DefaultFolder(), home + "/Pictures");
        f.Back();
        QCOMPARE(NextOnRow(f, "Seleccionar Tipo de Archivos (Archivos y Templates)"), int(W::kPageFldLoc));
        QCOMPARE(FolderPage(wizard)->DefaultFolder(), home + "/Documents/");
    }

    // A folder that would be a root twice: one of the pass (however its end is typed) or a root
    // the project has already; an edit may keep its own folder.
    void aFolderIsNotTakenTwice() {
        wizardtest::WizardFixture f;
        auto root = std::make_unique<CBkRootItem>(&f.Project());
        QVERIFY(root->SetRootPath("/srv/compartido"));
        f.Project().AddRoot(std::move(root));
        CBkWizPropFldLoc* page = OpenFolderPage(f);
        const QStringList& boxes = wizardtest::FolderDialogBoxes();
        wizardtest::TypeFolderNext("/srv/datos");
        page->OnAdd();
        wizardtest::TypeFolderNext("/srv/datos/");
        page->OnAdd();
        wizardtest::TypeFolderNext("/srv/compartido/");
        page->OnAdd();
        QCOMPARE(Refusals(boxes), QStringList({"La carpeta [/srv/datos/] ya es una carpeta raíz del proyecto.",
                                             "La carpeta [/srv/compartido/] ya es una carpeta raíz del proyecto."}));
        QCOMPARE(RowTexts(page->List()), QStringList({"/srv/datos"}));

        wizardtest::TypeFolderNext("/srv/otros");
        page->OnAdd();
        page->List()->setCurrentItem(page->List()->topLevelItem(1));
        wizardtest::TypeFolderNext("/srv/datos/");
        page->OnEdit();
        QCOMPARE(RowTexts(page->List()), QStringList({"/srv/datos", "/srv/otros"}));
        page->List()->setCurrentItem(page->List()->topLevelItem(0));
        wizardtest::TypeFolderNext("/srv/datos/", false);
        page->OnEdit();
        QCOMPARE(RowTexts(page->List()), QStringList({"/srv/datos/", "/srv/otros"}));
        QCOMPARE(Refusals(boxes).size(), 3);
    }

    // A root of the project whose folder entry is used with its sub-folders reaches below it even
    // without its own box: a folder typed inside that entry would be stored twice.
    void aFolderInsideAnEntryUsedWithItsSubFoldersIsRefused() {
        wizardtest::WizardFixture f;
        auto root = std::make_unique<CBkRootItem>(&f.Project());
        QVERIFY(root->SetRootPath("/srv/datos"));
        root->GetDefaultFolder().bRecursive = false;
        auto entry = std::make_unique<CBkFolderItem>(root.get());
        entry->RelativePath = "fotos/";
        entry->bRecursive = true;
        root->AddFolder(std::move(entry));
        f.Project().AddRoot(std::move(root));
        CBkWizPropFldLoc* page = OpenFolderPage(f);
        QStringList& boxes = wizardtest::FolderDialogBoxes();
        wizardtest::TypeFolderNext("/srv/datos/fotos/2024");
        page->OnAdd();
        QCOMPARE(RowTexts(page->List()), QStringList());
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().contains(QStringLiteral("la subcarpeta \"/srv/datos/fotos/\"")) &&
                     boxes.front().contains(QStringLiteral("dos veces")),
                 qPrintable(boxes.front()));
        boxes.clear();
        wizardtest::TypeFolderNext("/srv/datos/otros");
        page->OnAdd();
        QCOMPARE(RowTexts(page->List()), QStringList({"/srv/datos/otros"}));
    }

    // A folder is the same folder whatever its spelling or a link on the way: typed beside a root
    // that takes its sub-folders, another spelling of a folder inside it, or a link into it, is
    // refused as the folder itself is.
    void aFolderInsideARootByAnotherSpellingOrALinkIsRefused() {
        wizardtest::WizardFixture f;
        std::filesystem::create_directories(f.dir / "user/data2/docs");
        std::filesystem::create_directory_symlink(f.dir / "user/data2/docs", f.dir / "user/enlace");
        std::filesystem::create_directory_symlink(f.dir / "user/data2", f.dir / "user/mismo");
        CBkWizPropFldLoc* page = OpenFolderPage(f);
        QStringList& boxes = wizardtest::FolderDialogBoxes();
        const QString data2 = QString::fromStdString(f.dir / "user/data2");
        wizardtest::TypeFolderNext(data2);
        page->OnAdd();
        QCOMPARE(RowTexts(page->List()), QStringList{data2});
        for (const std::string& typed : {f.dir / "user//data2/docs", f.dir / "user/data2//docs/", f.dir / "user/enlace",
                                        f.dir / "user/mismo", f.dir / "user/mismo/nueva"}) {
            boxes.clear();
            wizardtest::TypeFolderNext(QString::fromStdString(typed));
            page->OnAdd();
            QCOMPARE(RowTexts(page->List()), QStringList{data2});
            const QStringList refused = Refusals(boxes);
            QVERIFY2(refused.size() == 1 && refused.front().contains(QStringLiteral("dos veces")),
                     qPrintable(QString::fromStdString(typed) + ": " + boxes.join('|')));
        }
    }

    // A folder that does not exist is taken with the editor's warning (every run would end in
    // error on it until it is there); a refused folder keeps the dialog open with what was typed.
    void aMissingFolderWarnsAndARefusalKeepsTheText() {
        wizardtest::WizardFixture f;
        CBkWizPropFldLoc* page = OpenFolderPage(f);
        QStringList& boxes = wizardtest::FolderDialogBoxes();
        const QString missing = QString::fromStdString(f.dir / "user/no-existe");
        wizardtest::TypeFolderNext(missing);
        page->OnAdd();
        QCOMPARE(RowTexts(page->List()), QStringList{missing});
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().contains(QStringLiteral("no existe ahora")), qPrintable(boxes.front()));

        boxes.clear();
        QString kept;
        wizardtest::TypeFolderNext(missing + "/sub", true, nullptr, &kept);
        page->OnAdd();
        QCOMPARE(kept, missing + "/sub");
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().contains(QStringLiteral("dos veces")), qPrintable(boxes.front()));
        QCOMPARE(RowTexts(page->List()), QStringList{missing});
    }
};

QB_QTEST_MAIN(TestWizardFolderPages)
#include "TestWizardFolderPages.moc"
