// The file-type chooser on a program home of its own: the groups by kind with General.fsh first,
// ticks remembered between runs, the custom entry's checks, and nothing ticked.

#include <filesystem>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/widgets/ControlId.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/filetypes/CBkProjectTemplate.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a temporary program home for each test, fills it with templates and works the chooser
// from a WhenDialogShows callback while Choose() is still running. BuildTypeGroups() comes before
// Choose(), as it makes the groups that the chooser lists. The callback copies what it sees into
// locals of the test, and the checks follow once Choose() has returned, because a failed QVERIFY
// inside a lambda would leave just the lambda. Row 0 of the group list is the custom entry, so the
// groups made from templates start at row 1.
void WriteTemplate(const std::string& path, const std::string& description, const CBkFileTypeList& include,
                   const CBkFileTypeList& exclude) {
    CBkProjectTemplate t;
    t.path = path;
    t.Description = description;
    t.IncludeTypes = include;
    t.ExcludeTypes = exclude;
    // QVERIFY leaves with a plain return, so it needs a function that returns void; a failed save
    // marks the running test as failed.
    QVERIFY(t.Save());
}

CBkFileTypeList Types(std::initializer_list<const char*> masks, int32_t flags) {
    CBkFileTypeList list;
    for (const char* mask : masks)
        list.InsertSorted({std::string("tipo ") + mask, mask, "", flags});
    return list;
}

// A program home with three templates: General and Fotos list types to include, Basura only
// types to exclude.
struct Home {
    Home() : variable("QUENTOBACKUP_HOME", dir.Path()) {
        const std::string plugin = CZkBkConfig::GetPluginFolder();
        std::filesystem::create_directories(plugin);
        WriteTemplate(plugin + "Basura.fsh", "Basura", {}, Types({"*.tmp", "*.bak"}, 0));
        WriteTemplate(plugin + "Fotos.fsh", "Fotos", Types({"*.jpg", "*.png"}, 0x26), {});
        WriteTemplate(plugin + "General.fsh", "General", Types({"*.doc", "*.odt", "*.txt"}, 0x26), Types({"*.old"}, 0));
        config.LoadProjectTypes();
    }
    // The order of these members matters: variable takes its value from dir, and config is built
    // with the variable already set. They are destroyed in reverse, so dir goes last.
    testsupport::TempDir dir;
    testsupport::EnvGuard variable;
    CZkBkConfig config;
};

QStringList GroupNames(const CFileTypeSelectDialog& chooser) {
    QStringList names;
    for (const CFileTypeGroup& group : chooser.Groups())
        names << QString::fromStdString(group.Name);
    return names;
}

QStringList ChosenMasks(const std::vector<CBkFileType>& types) {
    QStringList masks;
    for (const CBkFileType& type : types)
        masks << QString::fromStdString(type.mask);
    return masks;
}

QList<bool> Ticks(QTreeWidget* list) {
    QList<bool> ticks;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ticks << (list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return ticks;
}

QLineEdit* Extension(QDialog* dialog) {
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (gui::GetControlId(edit) == CFileTypeSelectDialog::kExtension)
            return edit;
    }
    return nullptr;
}

}  // namespace

class TestFileTypeSelectDialog : public QObject {
    Q_OBJECT

private slots:
    // Runs once ahead of the tests, so the registered types are loaded when BuildTypeGroups()
    // makes the last group, which the first test expects to hold some.
    void initTestCase() { RegisteredFileTypes::Load(); }

    // With include types wanted, Basura is left out because it has none, and General comes before
    // Fotos in spite of the alphabet.
    void groupsByKindWithGeneralFirst() {
        Home home;
        CFileTypeSelectDialog chooser(&home.config, true);
        chooser.BuildTypeGroups();
        QCOMPARE(GroupNames(chooser), (QStringList{"General", "Fotos", CFileTypeSelectDialog::kRegisteredGroupName}));
        QVERIFY(!chooser.Groups().back().Types.empty());
        // Here true brings the exclude groups, whereas in the constructor it stands for include:
        // Fotos drops out and Basura comes in.
        chooser.Reload(true);
        QCOMPARE(GroupNames(chooser), (QStringList{"General", "Basura", CFileTypeSelectDialog::kRegisteredGroupName}));
    }

    void ticksOfTheLastChoiceComeBack() {
        Home home;
        CFileTypeSelectDialog chooser(&home.config, true);
        chooser.BuildTypeGroups();
        QList<bool> firstTicks;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* self = static_cast<CFileTypeSelectDialog*>(dialog);
            // Row 1 is General, whose three types start ticked. Unticking row 1 of the type list
            // takes out *.odt, so Result() keeps *.doc and *.txt.
            self->GroupList()->setCurrentItem(self->GroupList()->topLevelItem(1));
            firstTicks = Ticks(self->TypeList());
            self->TypeList()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            dialog->accept();
        });
        QCOMPARE(chooser.Choose({}, nullptr), int(QDialog::Accepted));
        QCOMPARE(firstTicks, (QList<bool>{true, true, true}));
        QCOMPARE(chooser.SelectedGroup(), 1);
        QCOMPARE(ChosenMasks(chooser.Result()), (QStringList{"*.doc", "*.txt"}));
        QCOMPARE(chooser.Result().front().flags, 0x26);

        QList<bool> again, other;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* self = static_cast<CFileTypeSelectDialog*>(dialog);
            // Read before any row is picked: the second run has to open on General by itself, with
            // *.odt still unticked. Fotos, not touched in the first run, has both of its types
            // ticked.
            again = Ticks(self->TypeList());
            self->GroupList()->setCurrentItem(self->GroupList()->topLevelItem(2));
            other = Ticks(self->TypeList());
            dialog->reject();
        });
        QCOMPARE(chooser.Choose({}, nullptr), int(QDialog::Rejected));
        QCOMPARE(again, (QList<bool>{true, false, true}));
        QCOMPARE(other, (QList<bool>{true, true}));
    }

    void nothingTickedIsRefused() {
        Home home;
        CFileTypeSelectDialog chooser(&home.config, true);
        chooser.BuildTypeGroups();
        testsupport::BoxAnswers boxes;
        bool stayed = false;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            auto* self = static_cast<CFileTypeSelectDialog*>(dialog);
            self->GroupList()->setCurrentItem(self->GroupList()->topLevelItem(2));
            for (int i = 0; i < self->TypeList()->topLevelItemCount(); ++i)
                self->TypeList()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            dialog->accept();
            // Taken between accept() and reject(): the refusal must leave the chooser open, and
            // the reject() is then needed to let Choose() return.
            stayed = dialog->isVisible();
            dialog->reject();
        });
        chooser.Choose({}, nullptr);
        QVERIFY(stayed);
        QCOMPARE(boxes.Texts(), QStringList{"Elegir Extensión!"});
        QCOMPARE(boxes.SeenBoxes().front().caption, QString("Add new file type"));
    }

    void customMaskChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("editIndex");
        QTest::addColumn<QString>("message");
        QTest::newRow("dot first") << ".doc" << -1 << "Error en extensión!";
        QTest::newRow("no dot") << "doc" << -1 << "Error en extensión!";
        QTest::newRow("dot last") << "*." << -1 << "Error en extensión!";
        QTest::newRow("every file") << "*.*" << -1 << "Error en extensión!";
        // The general error is expected although there is a ";": the check for a bare star comes
        // ahead of the one for several masks, which the next row reaches.
        QTest::newRow("star beside a mask") << "*.doc;*" << -1 << "Error en extensión!";
        QTest::newRow("two masks in one type") << "*.doc;*.odt" << -1 << "La extensión \"*.doc;*.odt\" no debe contener \";\"";
        QTest::newRow("empty") << "" << -1 << "Ingresa Extensión!";
        // *.doc is in the General template but not in targetList, so it is no duplicate. It is
        // accepted and stored as *.doc, trimmed and lower-cased.
        QTest::newRow("capitals and a blank") << "*.DOC " << -1 << "";
        QTest::newRow("duplicate when adding") << "*.ODS" << -1 << "Esta extensión ya existe! Ingresa una nueva";
        // Index 0 edits *.ods, so *.txt collides with entry 1. The last row types *.ods itself,
        // which the duplicate check must pass over.
        QTest::newRow("another type's mask") << "*.txt" << 0 << "Esta extensión ya existe! Ingresa una nueva..";
        QTest::newRow("its own mask") << "*.ods" << 0 << "";
    }
    void customMaskChecks() {
        QFETCH(QString, typed);
        QFETCH(int, editIndex);
        QFETCH(QString, message);
        Home home;
        CBkFileTypeList target = Types({"*.ods", "*.txt"}, 0x26);
        CFileTypeSelectDialog chooser(&home.config, true);
        chooser.BuildTypeGroups();
        testsupport::BoxAnswers boxes;
        bool stayed = false;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            Extension(dialog)->setText(typed);
            dialog->accept();
            stayed = dialog->isVisible();
            // An accepted chooser has closed already; a refused one would keep Choose() waiting.
            if (stayed)
                dialog->reject();
        });
        CFileTypeSelectDialog::Request request;
        request.targetList = &target;
        request.editIndex = editIndex;
        chooser.Choose(request, nullptr);
        if (message.isEmpty()) {
            QVERIFY(!stayed);
            // 0 is the custom entry: a fresh chooser takes the typed extension without any group
            // being picked.
            QCOMPARE(chooser.SelectedGroup(), 0);
            QCOMPARE(QString::fromStdString(chooser.CustomType().mask), typed.trimmed().toLower());
            QVERIFY(boxes.SeenBoxes().empty());
        } else {
            QVERIFY(stayed);
            QCOMPARE(boxes.Texts(), QStringList{message});
        }
    }

    // The chooser belongs to the monitor; each run shows it over another window (a page of the
    // editor, the wizard), which may go before the chooser's next run.
    void chooserOutlivesTheWindowsItWasShownOver() {
        Home home;
        // Declared after home, so it is destroyed first and takes the chooser, its child, with it
        // while config still exists.
        QWidget keeper;
        QPointer<CFileTypeSelectDialog> chooser = new CFileTypeSelectDialog(&home.config, true, &keeper);
        chooser->BuildTypeGroups();
        for (const char* name : {"first owner", "second owner"}) {
            auto* owner = new QWidget;
            owner->setObjectName(QString::fromLatin1(name));
            QWidget* shownOver = nullptr;
            testsupport::WhenDialogShows([&](QDialog* dialog) {
                shownOver = dialog->parentWidget();
                dialog->reject();
            });
            QCOMPARE(chooser->Choose({}, owner), int(QDialog::Rejected));
            QCOMPARE(shownOver, owner);
            delete owner;
            // Deleting a widget deletes its children, so the chooser survives only if Choose() has
            // detached it from owner; otherwise the QPointer is null here.
            QVERIFY2(chooser, name);
            QCOMPARE(chooser->parentWidget(), &keeper);
            // A plain setParent() clears the window flag, which would leave the chooser as an
            // embedded child of keeper instead of a dialog.
            QVERIFY(chooser->isWindow());
        }
    }

    // Asked from a page deep inside a window away from the screen's corner, the chooser shows over
    // that window, not at the corner (a page's own frame is in its window's coordinates). The
    // registered types' group says what they are here.
    void chooserShowsOverItsOpenersWindow() {
        Home home;
        QWidget window;
        window.setGeometry(400, 300, 800, 600);
        auto* page = new QWidget(&window);
        // Taken for screen coordinates, this frame has its centre near (160, 110), outside the
        // window that starts at (400, 300), so a chooser placed by it fails the check.
        page->setGeometry(10, 10, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CFileTypeSelectDialog chooser(&home.config, true);
        chooser.BuildTypeGroups();
        QRect shownAt;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            shownAt = dialog->frameGeometry();
            dialog->reject();
        });
        QCOMPARE(chooser.Choose({}, page), int(QDialog::Rejected));
        QVERIFY2(window.frameGeometry().contains(shownAt.center()),
                 qPrintable(QStringLiteral("%1,%2").arg(shownAt.center().x()).arg(shownAt.center().y())));
        QCOMPARE(chooser.Groups().back().Name, std::string(CFileTypeSelectDialog::kRegisteredGroupName));
        QVERIFY(!QString::fromUtf8(CFileTypeSelectDialog::kRegisteredGroupName).contains(QStringLiteral("regedit")));
    }

    // The request brings flags 0x26, but the options are hidden for an exclude type, so 0 must be
    // stored.
    void excludeCustomTypeHasNoOptions() {
        Home home;
        CFileTypeSelectDialog chooser(&home.config, false);
        chooser.BuildTypeGroups();
        // Starts as true so that a callback that did not run cannot pass for hidden options.
        bool optionsShown = true;
        QString caption;
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            caption = dialog->windowTitle();
            optionsShown = dialog->findChildren<QCheckBox*>().constFirst()->isVisible();
            Extension(dialog)->setText("*.log");
            dialog->accept();
        });
        CFileTypeSelectDialog::Request request;
        request.customType.flags = 0x26;
        QCOMPARE(chooser.Choose(request, nullptr), int(QDialog::Accepted));
        QCOMPARE(caption, QString("Archivos excluidos"));
        QVERIFY(!optionsShown);
        QCOMPARE(chooser.CustomType().flags, 0);
    }
};

QB_QTEST_MAIN(TestFileTypeSelectDialog)
#include "TestFileTypeSelectDialog.moc"
