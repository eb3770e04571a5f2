// The wizard's folder-pass pages on a program home with three templates: the include and exclude
// pages in template and custom modes (and their ticks kept for a second pass with the same row),
// the roots' type lists made from the ticks, the summary page's text and the roots it adds (paths
// ending in "/", a folder added twice refused, nothing on disk until the caller saves), and the
// more-folders page.

#include <filesystem>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "editor/wizard/CBkWizPropAddFolder.h"
#include "editor/wizard/CBkWizPropExclude.h"
#include "editor/wizard/CBkWizPropFldSum.h"
#include "editor/wizard/CBkWizPropInclude.h"
#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/filetypes/CFileTypeSelectDialog.h"
#include "gui/widgets/ControlId.h"
#include "projects/filetypes/RegisteredFileTypes.h"
#include "tests/editor/wizard/WizardFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

namespace {

using Wizard = CBkProjectWizard;

// Builds a type list whose descriptions are "tipo " plus the mask, with an empty extra text and
// the same flags for each type. InsertSorted places the types, so the order of the arguments does
// not decide the order of the list.
CBkFileTypeList Types(std::initializer_list<const char*> masks, int32_t flags) {
    CBkFileTypeList list;
    for (const char* mask : masks)
        list.InsertSorted({std::string("tipo ") + mask, mask, "", flags});
    return list;
}

// Template items "tipo MASK;MASK" (their number is 38).
std::vector<std::string> Items(std::initializer_list<const char*> masks) {
    // "*.doc" becomes "tipo *.doc;*.doc": the part before the semicolon shows up as the
    // description column of the type pages, the part after it as the mask column.
    std::vector<std::string> items;
    for (const char* mask : masks)
        items.push_back(std::string("tipo ") + mask + ";" + mask);
    return items;
}

// The wizard fixture with three templates: General and Fotos list types to include and to exclude,
// Musica only types to include.
struct Home : wizardtest::WizardFixture {
    // The templates have to be written before Open(), so that the wizard finds them when it
    // gathers its groups. Afterwards the wizard is ready for use, and tests reach it through the
    // wizard member.
    Home() {
        AddTemplate("General.fsh", "General", "", 0, Items({"*.doc", "*.odt", "*.txt"}), Items({"*.old"}));
        AddTemplate("Fotos.fsh", "Fotos", "", 0, Items({"*.jpg", "*.png", "*.raw"}), Items({"*.bak", "*.tmp"}));
        AddTemplate("Musica.fsh", "Musica", "", 1, Items({"*.mp3", "*.ogg"}));
        Open();
    }
    // The template page's item data of the include group with that name; -1 without one.
    int GroupId(const std::string& name) const {
        // Looks the group up by name, so the tests do not depend on the order in which the wizard
        // lists its templates. An id is kGroupIdBase plus the index in IncludeGroups().
        const std::vector<CFileTypeGroup>& groups = wizard->IncludeGroups();
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].Name == name)
                return Wizard::kGroupIdBase + static_cast<int>(i);
        return -1;
    }
    // Sets the pass as the template page leaves it and shows `page`.
    void Pass(int mode, int typeId, int includeMethod, int page) {
        // The pass is filled in before SetActivePage, because a page reads it when it is shown.
        // Jumping straight to a page skips the ones before it, so whatever those would have stored
        // has to be set here or by the test.
        wizard->Pass().m_nWizMode = mode;
        wizard->Pass().m_nTypeId = typeId;
        wizard->Pass().m_iIncludeMethod = includeMethod;
        wizard->SetActivePage(page);
    }
    // Looks at visibility as well as the enabled state. Qt's isVisible() is true only when the
    // parents are shown too, so this needs a wizard that is on screen.
    bool NextOn() const { return wizard->NextButton()->isEnabled() && wizard->NextButton()->isVisible(); }
    bool BackOn() const { return wizard->BackButton()->isEnabled(); }
};

// Text of one column, top row first. On the type pages column 0 holds the description and column 1
// the mask.
QStringList Column(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// One character for each row, so "101" means the first and third of three are ticked. Any state
// other than kChecked counts as "0".
QString Ticks(const CCheckListCtrl* list) {
    QString ticks;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ticks += list->GetCheckState(i) == CCheckListCtrl::kChecked ? '1' : '0';
    return ticks;
}

// Reads the same notation as Ticks(). The loop runs over the string, not the list: rows beyond its
// end keep their state, an empty string changes nothing, and a string longer than the list would
// ask for rows that are not there. Passing the state sets a tick where the one-argument ToggleItem
// flips it.
void SetTicks(CCheckListCtrl* list, const QString& ticks) {
    for (int i = 0; i < ticks.size(); ++i)
        list->ToggleItem(i, ticks[i] == '1' ? CCheckListCtrl::kChecked : CCheckListCtrl::kUnchecked);
}

// Masks alone, in list order, so a comparison also checks how the list is sorted.
QStringList Masks(const CBkFileTypeList& types) {
    QStringList masks;
    for (const CBkFileType& type : types)
        masks << QString::fromStdString(type.mask);
    return masks;
}

// Finds a child by control id, at any depth below parent. The callers use the result without a
// null check, so a wrong id or a wrong control class ends in a crash and not in a failed
// comparison.
template <class Control>
Control* ById(QWidget* parent, int id) {
    // findChildren already filters by class, so a control of another class with the same id is not
    // taken by mistake.
    for (Control* control : parent->findChildren<Control*>())
        if (gui::GetControlId(control) == id)
            return control;
    return nullptr;
}

// Every file and folder below `root`.
std::set<std::string> Listing(const std::string& root) {
    // A set puts the paths in a fixed order, which directory iteration does not promise, so two
    // listings can be compared directly. Only names are gathered, not file contents. The iterator
    // throws when root does not exist, so the caller has to create it first.
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        paths.insert(entry.path().string());
    return paths;
}

}  // namespace

// Most tests set the wizard's pass by hand, show one page and then use the real buttons. The
// expected index after Next or Back is the page the wizard has moved to, or the same page when it
// refused to move.
class TestWizardPassPages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The registered types are loaded here for the
    // whole run, since the wizard offers a group made of them.
    void initTestCase() { RegisteredFileTypes::Load(); }

    // ---- include and exclude pages, template mode -------------------------------------------

    void includeTemplateModeTicksAndButtons() {
        Home home;
        Wizard& wizard = *home.wizard;
        home.Pass(Wizard::kModeTemplate, home.GroupId("General"), 0, Wizard::kPageInclude);
        CBkWizPropInclude* page = wizardtest::PageOf<CBkWizPropInclude>(wizard);
        CCheckListCtrl* list = page->List();
        QCOMPARE(Column(list, 1), (QStringList{"*.doc", "*.odt", "*.txt"}));
        QCOMPARE(Column(list, 0), (QStringList{"tipo *.doc", "tipo *.odt", "tipo *.txt"}));
        // A list filled for the first time has all its rows ticked.
        QCOMPARE(Ticks(list), QString("111"));
        QCOMPARE(page->Label()->text(), QString("Selected (3 from 3)"));
        QVERIFY(home.BackOn() && home.NextOn());
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents, so the check holds even if the page were not on screen.
        for (int id : {CBkWizTypeListPage::kAdd, CBkWizTypeListPage::kEdit, CBkWizTypeListPage::kDelete})
            QVERIFY(ById<QPushButton>(page, id)->isHidden());

        // With method 0 the ticks decide: none left means nothing would be included, so Next goes
        // off while Back stays.
        ById<QPushButton>(page, CBkWizTypeListPage::kClear)->click();
        QCOMPARE(page->Label()->text(), QString("Select filemasks"));
        QVERIFY(home.BackOn() && !home.NextOn());
        // "Todos" takes every file: no tick is needed, and the list no longer counts (greyed).
        page->Method()->setCurrentIndex(1);
        QVERIFY(home.NextOn());
        QVERIFY(!list->isEnabled());
        QVERIFY(!ById<QPushButton>(page, CBkWizTypeListPage::kSelectAll)->isEnabled());
        page->Method()->setCurrentIndex(0);
        // Going back to method 0 makes the ticks count again, and they are still all cleared.
        // Method 1 greyed the list without altering it.
        QVERIFY(!home.NextOn());
        QVERIFY(list->isEnabled());
        QVERIFY(ById<QPushButton>(page, CBkWizTypeListPage::kSelectAll)->isEnabled());
        // Without a state argument the row flips: the second row goes from cleared to ticked,
        // which gives "1 from 3" and is enough for Next.
        list->ToggleItem(1);
        QCOMPARE(page->Label()->text(), QString("Selected (1 from 3)"));
        QVERIFY(home.NextOn());
        ById<QPushButton>(page, CBkWizTypeListPage::kSelectAll)->click();
        QCOMPARE(Ticks(list), QString("111"));

        // The custom commands do nothing here (a dialog would hang the test).
        list->setCurrentItem(list->topLevelItem(0));
        // Called directly because the buttons are hidden in this mode. The row made current just
        // before gives Edit and Delete something to work on, so it is the mode that stops them and
        // not a missing selection.
        page->OnAdd();
        page->OnEdit();
        page->OnDelete();
        QCOMPARE(list->topLevelItemCount(), 3);

        page->Method()->setCurrentIndex(1);
        QCOMPARE(home.Next(), int(Wizard::kPageExclude));
        // The pass was set up with method 0. Leaving through Next stores the combo box's index in
        // the pass, and the page shows that choice again on the way back.
        QCOMPARE(wizard.Pass().m_iIncludeMethod, 1);
        QCOMPARE(home.Back(), int(Wizard::kPageInclude));
        QCOMPARE(page->Method()->currentIndex(), 1);
        QCOMPARE(home.Back(), int(Wizard::kPageFldLoc));
    }

    void excludeTemplateModeFindsTheGroupOfTheSameFile_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("masks");
        // Each name is an include group's name. The exclude page has to get from there to the
        // exclude list of the same template, and Musica has none.
        QTest::newRow("General") << "General" << QStringList{"*.old"};
        QTest::newRow("Fotos") << "Fotos" << QStringList{"*.bak", "*.tmp"};
        QTest::newRow("no exclude list") << "Musica" << QStringList{};
    }
    void excludeTemplateModeFindsTheGroupOfTheSameFile() {
        QFETCH(QString, group);
        QFETCH(QStringList, masks);
        Home home;
        home.Pass(Wizard::kModeTemplate, home.GroupId(group.toStdString()), 0, Wizard::kPageExclude);
        CBkWizPropExclude* page = wizardtest::PageOf<CBkWizPropExclude>(*home.wizard);
        QCOMPARE(Column(page->List(), 1), masks);
        // Builds a string of as many "1" as there are masks: "1" for General, "11" for Fotos and
        // an empty string for Musica, whose list has no rows.
        QCOMPARE(Ticks(page->List()), QString(masks.size(), '1'));
        QVERIFY(ById<QPushButton>(page, CBkWizTypeListPage::kAdd)->isHidden());
        // Excluding nothing is a fine answer: Next stays offered.
        QVERIFY(home.BackOn() && home.NextOn());
        page->List()->CheckAll(CCheckListCtrl::kUnchecked);
        // Nothing ticked brings back the page's prompt in place of the count. Musica's empty list
        // ends up with the same text.
        QCOMPARE(page->Label()->text(), QString("Elegir Extensión"));
        QVERIFY(home.BackOn() && home.NextOn());
        QCOMPARE(home.Next(), int(Wizard::kPageFldSum));
        QCOMPARE(home.Back(), int(Wizard::kPageExclude));
        QCOMPARE(home.Back(), int(Wizard::kPageInclude));
    }

    void secondPassWithTheSameRowKeepsTheTicks() {
        Home home;
        Wizard& wizard = *home.wizard;
        const int general = home.GroupId("General");
        const int fotos = home.GroupId("Fotos");
        home.Pass(Wizard::kModeTemplate, general, 0, Wizard::kPageInclude);
        // The page is left by setting the next pass and not with Next, so the ticks have to
        // survive in the page's own list; nothing has stored them in the pass.
        SetTicks(wizardtest::PageOf<CBkWizPropInclude>(wizard)->List(), "010");
        // General excludes a single type, so "0" clears the whole list.
        home.Pass(Wizard::kModeTemplate, general, 0, Wizard::kPageExclude);
        SetTicks(wizardtest::PageOf<CBkWizPropExclude>(wizard)->List(), "0");

        // The next pass, same row: both pages as the user left them.
        home.Pass(Wizard::kModeTemplate, general, 0, Wizard::kPageInclude);
        QCOMPARE(Ticks(wizardtest::PageOf<CBkWizPropInclude>(wizard)->List()), QString("010"));
        // The label has to be worked out from the kept ticks; a fresh fill would say 3 from 3.
        QCOMPARE(wizardtest::PageOf<CBkWizPropInclude>(wizard)->Label()->text(), QString("Selected (1 from 3)"));
        home.Pass(Wizard::kModeTemplate, general, 0, Wizard::kPageExclude);
        QCOMPARE(Ticks(wizardtest::PageOf<CBkWizPropExclude>(wizard)->List()), QString("0"));

        // Another row fills afresh, and so does the first row again after it.
        home.Pass(Wizard::kModeTemplate, fotos, 0, Wizard::kPageInclude);
        // The page remembers ticks for the last row only: General with "010", then Fotos, then
        // General again gives "111" and not "010".
        QCOMPARE(Column(wizardtest::PageOf<CBkWizPropInclude>(wizard)->List(), 1), (QStringList{"*.jpg", "*.png", "*.raw"}));
        QCOMPARE(Ticks(wizardtest::PageOf<CBkWizPropInclude>(wizard)->List()), QString("111"));
        home.Pass(Wizard::kModeTemplate, general, 0, Wizard::kPageInclude);
        QCOMPARE(Ticks(wizardtest::PageOf<CBkWizPropInclude>(wizard)->List()), QString("111"));
    }

    void missingTemplateShowsTheGroupsOwnEmptyList() {
        Home home;
        // Removed after the wizard has opened: the group is still in IncludeGroups() and has an
        // id, but its file can no longer be read when the page fills. The list stays empty, and
        // with method 0 that keeps Next off.
        std::filesystem::remove(CZkBkConfig::GetPluginFolder() + "Fotos.fsh");
        home.Pass(Wizard::kModeTemplate, home.GroupId("Fotos"), 0, Wizard::kPageInclude);
        QCOMPARE(wizardtest::PageOf<CBkWizPropInclude>(*home.wizard)->List()->topLevelItemCount(), 0);
        QVERIFY(!home.NextOn());
    }

    // ---- include and exclude pages, custom mode ---------------------------------------------

    void includeCustomModeAddEditDelete() {
        Home home;
        Wizard& wizard = *home.wizard;
        // The custom tests use 7 as the type id. It is no template group's id: summaryText passes
        // the same number in template mode and gets "Unknown".
        home.Pass(Wizard::kModeCustom, 7, 0, Wizard::kPageInclude);
        CBkWizPropInclude* page = wizardtest::PageOf<CBkWizPropInclude>(wizard);
        CCheckListCtrl* list = page->List();
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(page->Label()->text(), QString("Agregar Extensión existente o manual"));
        QVERIFY(ById<QPushButton>(page, CBkWizTypeListPage::kSelectAll)->isHidden());
        QVERIFY(!ById<QPushButton>(page, CBkWizTypeListPage::kAdd)->isHidden());
        // There are no check boxes in custom mode: each type in the list counts, so Next depends
        // on the list having an entry and not on ticks.
        QVERIFY(!list->IsCheckEnabled());
        QVERIFY(home.BackOn() && !home.NextOn());

        // A type typed in: the chooser's custom entry.
        testsupport::WhenDialogShows([](QDialog* dialog) {
            // The callback has to be in place before OnAdd(), which does not return until its
            // dialog is closed. The mask is typed in capitals and expected in small letters in the
            // list.
            ById<QLineEdit>(dialog, CFileTypeSelectDialog::kExtension)->setText("*.DOC");
            ById<QLineEdit>(dialog, CFileTypeSelectDialog::kDescription)->setText("Mis cartas");
            dialog->accept();
        });
        page->OnAdd();
        // A reference into the pass, so the checks further down see each later change without
        // fetching the list again.
        const CBkFileTypeList& custom = wizard.Pass().m_CustomFolder.IncludeList;
        QCOMPARE(Masks(custom), QStringList{"*.doc"});
        QCOMPARE(custom[0].description, std::string("Mis cartas"));
        // Included types get 34 when typed in; the exclude page stores 0 for the same action.
        QCOMPARE(custom[0].flags, 34);
        QCOMPARE(Column(list, 1), QStringList{"*.doc"});
        QVERIFY(home.NextOn());

        // A template group: its types join, the mask the list holds already stays as it was.
        testsupport::WhenDialogShows([](QDialog* dialog) {
            // A plain cast is enough here, since OnAdd() has just shown the same chooser for the
            // typed mask.
            auto* chooser = static_cast<CFileTypeSelectDialog*>(dialog);
            chooser->GroupList()->setCurrentItem(chooser->GroupList()->topLevelItem(1));  // General
            dialog->accept();
        });
        page->OnAdd();
        // General brings three types and "*.doc" is there already, so two join: 1 + 2 = 3.
        QCOMPARE(Masks(custom), (QStringList{"*.doc", "*.odt", "*.txt"}));
        // The template calls it "tipo *.doc". The typed description still being there shows that
        // the entry was skipped and not replaced.
        QCOMPARE(custom[0].description, std::string("Mis cartas"));
        QCOMPARE(Column(list, 1), (QStringList{"*.doc", "*.odt", "*.txt"}));

        // Edit: the mask changes and the type moves to its place.
        list->setCurrentItem(list->topLevelItem(0));
        QString caption;
        // Captures by reference to bring the title out, since the dialog is gone by the time the
        // test can look at it. The local variable outlives the callback, because the dialog closes
        // before OnEdit() returns.
        testsupport::WhenDialogShows([&](QDialog* dialog) {
            caption = dialog->windowTitle();
            ById<QLineEdit>(dialog, CFileTypeEditDialog::kExtension)->setText("*.rtf");
            dialog->accept();
        });
        page->OnEdit();
        QCOMPARE(caption, QString("Editar archivo"));
        // "*.doc" stood first; as "*.rtf" it sorts between "*.odt" and "*.txt" and moves to the
        // second row.
        QCOMPARE(Masks(custom), (QStringList{"*.odt", "*.rtf", "*.txt"}));
        QCOMPARE(Column(list, 1), (QStringList{"*.odt", "*.rtf", "*.txt"}));
        // The selection follows the edited type to its new row instead of staying on the first
        // row.
        QCOMPARE(list->currentItem()->text(1), QString("*.rtf"));

        // Delete: "No" keeps it, "Si" removes it and selects the row that took its place.
        testsupport::BoxAnswers boxes;
        // Answers are used up in order, one for each box: the first OnDelete() gets No, the second
        // Yes.
        boxes.Then(QMessageBox::No).Then(QMessageBox::Yes);
        list->setCurrentItem(list->topLevelItem(1));
        page->OnDelete();
        // After No the selection has to be unchanged as well, because the next OnDelete() works on
        // the same row without choosing it again.
        QCOMPARE(custom.GetSize(), 3);
        page->OnDelete();
        QCOMPARE(Masks(custom), (QStringList{"*.odt", "*.txt"}));
        // "*.rtf" was the second of three rows. Once it is gone "*.txt" moves up into the second
        // row and is the current one.
        QCOMPARE(list->currentItem()->text(1), QString("*.txt"));
        QCOMPARE(boxes.SeenBoxes().front().text, QString("Eliminar este tipo de archivo"));
        QCOMPARE(boxes.SeenBoxes().front().caption, QString("Alerta"));

        // The Delete key does what the button does.
        boxes.Then(QMessageBox::Yes).Then(QMessageBox::Yes);
        // Deletes "*.txt", now the last row, so no row takes its place. The selection has to move
        // to "*.odt", or the key press that follows would have nothing to delete and the size
        // would not reach 0.
        page->OnDelete();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(custom.GetSize(), 0);
        // Method 0 with an empty list offers no Next, as before the first type was added; method 1
        // needs no types.
        QVERIFY(!home.NextOn());
        page->Method()->setCurrentIndex(1);
        QVERIFY(home.NextOn());
    }

    void excludeCustomModeStoresPlainTypes() {
        Home home;
        Wizard& wizard = *home.wizard;
        // Goes straight to the exclude page. Its list is empty and Next is offered all the same,
        // unlike on the include page.
        home.Pass(Wizard::kModeCustom, 7, 1, Wizard::kPageExclude);
        CBkWizPropExclude* page = wizardtest::PageOf<CBkWizPropExclude>(wizard);
        QCOMPARE(page->Label()->text(), QString("Agregar extensión existente o manual"));
        QVERIFY(home.BackOn() && home.NextOn());
        testsupport::WhenDialogShows([](QDialog* dialog) {
            // The description is left alone this time, and only the mask is checked: "*.LOG" is
            // stored as "*.log".
            ById<QLineEdit>(dialog, CFileTypeSelectDialog::kExtension)->setText("*.LOG");
            dialog->accept();
        });
        page->OnAdd();
        const CBkFileTypeList& custom = wizard.Pass().m_CustomFolder.ExcludeList;
        QCOMPARE(Masks(custom), QStringList{"*.log"});
        // Excluded types carry no options: flags 0 and an empty extra text.
        QCOMPARE(custom[0].flags, 0);
        QCOMPARE(custom[0].extraText, std::string());

        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        page->List()->setCurrentItem(page->List()->topLevelItem(0));
        page->OnDelete();
        QCOMPARE(custom.GetSize(), 0);
        // The text and the caption differ from those of the include page, so the two pages each
        // need their own strings.
        QCOMPARE(boxes.SeenBoxes().front().text, QString("Eliminar este tipo de extensión"));
        QCOMPARE(boxes.SeenBoxes().front().caption, QString("Alerta!"));
        QVERIFY(home.BackOn() && home.NextOn());
    }

    // ---- FillRootMasks ------------------------------------------------------------------------

    void fillRootMasksFromTheTicks_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("include");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QStringList>("masks");
        // "101" ticks rows 0 and 2 of "*.doc", "*.odt", "*.txt", which leaves out "*.odt".
        QTest::newRow("include, some ticked") << "General" << true << "101" << QStringList{"*.doc", "*.txt"};
        QTest::newRow("include, none ticked") << "General" << true << "000" << QStringList{};
        QTest::newRow("include, all ticked") << "Fotos" << true << "111" << QStringList{"*.jpg", "*.png", "*.raw"};
        QTest::newRow("exclude of the same file") << "Fotos" << false << "01" << QStringList{"*.tmp"};
        // No exclude group: the entry keeps the list it had.
        QTest::newRow("exclude without a group") << "Musica" << false << "" << QStringList{"*.keep"};
    }
    void fillRootMasksFromTheTicks() {
        QFETCH(QString, group);
        QFETCH(bool, include);
        QFETCH(QString, ticks);
        QFETCH(QStringList, masks);
        Home home;
        Wizard& wizard = *home.wizard;
        // Showing the page fills the list that FillRootMasks reads. The type id in the pass has to
        // stay the same until then, since the ticks only make sense against the types of that
        // group.
        home.Pass(Wizard::kModeTemplate, home.GroupId(group.toStdString()), 0,
                  include ? Wizard::kPageInclude : Wizard::kPageExclude);
        CCheckListCtrl* list = include ? wizardtest::PageOf<CBkWizPropInclude>(wizard)->List() : wizardtest::PageOf<CBkWizPropExclude>(wizard)->List();
        SetTicks(list, ticks);
        // A folder entry without a parent is enough, as FillRootMasks only needs the two type
        // lists. It is given "*.keep" beforehand to tell a replaced list from one left alone.
        CBkFolderItem entry(nullptr);
        (include ? entry.IncludeList : entry.ExcludeList).Add({"keep", "*.keep", "", 0});
        // With a group the old list is replaced even when nothing is ticked, so "000" ends in an
        // empty list. Without an exclude group the call leaves the entry as it was, and "*.keep"
        // remains.
        wizard.FillRootMasks(*list, entry, include);
        const CBkFileTypeList& filled = include ? entry.IncludeList : entry.ExcludeList;
        QCOMPARE(Masks(filled), masks);
        // Types come whole from the template, options and all.
        for (const CBkFileType& type : filled)
            if (type.mask != "*.keep")
                QCOMPARE(type.description, "tipo " + type.mask);
        // The include argument chooses one list; the other, empty from the start, must not receive
        // any types.
        QCOMPARE(Masks(include ? entry.ExcludeList : entry.IncludeList), QStringList{});
    }

    void fillRootMasksFromAGroupWithoutTemplate() {
        // The registered types' group has no file: its own list gives the types, each the
        // registered type of its mask.
        Home home;
        Wizard& wizard = *home.wizard;
        // The registered types' group is the last one, so its id is the base plus the size less
        // one: with four groups, kGroupIdBase + 3.
        const int registered = Wizard::kGroupIdBase + static_cast<int>(wizard.IncludeGroups().size()) - 1;
        const CFileTypeGroup& group = wizard.IncludeGroups().back();
        // What is registered depends on the machine the test runs on. The test ticks row 1, so it
        // needs two types and is skipped, not failed, where there are fewer.
        if (group.Types.size() < 2)
            QSKIP("the desktop registers fewer than two file types here");
        home.Pass(Wizard::kModeTemplate, registered, 0, Wizard::kPageInclude);
        CCheckListCtrl* list = wizardtest::PageOf<CBkWizPropInclude>(wizard)->List();
        QCOMPARE(list->topLevelItemCount(), int(group.Types.size()));
        // Only the second row is ticked, so a mix-up that took the first type or all types would
        // show in the comparisons below.
        list->CheckAll(CCheckListCtrl::kUnchecked);
        list->ToggleItem(1, CCheckListCtrl::kChecked);
        CBkFolderItem entry(nullptr);
        wizard.FillRootMasks(*list, entry, true);
        QCOMPARE(entry.IncludeList.GetSize(), 1);
        // A group's own types are pairs of description and mask, hence second for the mask and
        // first for the description.
        QCOMPARE(entry.IncludeList[0].mask, group.Types[1].second);
        QCOMPARE(entry.IncludeList[0].description, group.Types[1].first);
        // The flags are those of a registered type, not the 38 that the template types of this
        // fixture carry.
        QCOMPARE(entry.IncludeList[0].flags, CBkFileType::kRegisteredTypeFlags);
    }

    void unregisteredMaskIsNamedAfterItsExtension() {
        // With no registered type for the mask, the description is made from the extension in
        // capitals. The mask and the flags come back as they were passed in.
        const CBkFileType type = CFileTypeSelectDialog::RegisteredTypeFor("*.qbzz9", 34);
        QCOMPARE(type.description, std::string("file 'QBZZ9'"));
        QCOMPARE(type.mask, std::string("*.qbzz9"));
        QCOMPARE(type.flags, 34);
    }

    // ---- summary page -----------------------------------------------------------------------

    void summaryText_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("header");
        // Method 0 is written as "Elegido" and method 1 as "All".
        QTest::newRow("template, listed types") << int(Wizard::kModeTemplate) << "Fotos" << 0
                                                << "Carpeta tipo:        Fotos\n\nIncluir archivos:    Elegido\n";
        // An empty group name makes the test pass 7, which matches no group, so the page falls
        // back to "Unknown" and does not fail.
        QTest::newRow("template not found") << int(Wizard::kModeTemplate) << "" << 1
                                            << "Carpeta tipo:        Unknown\n\nIncluir archivos:    All\n";
        QTest::newRow("custom, all files") << int(Wizard::kModeCustom) << "" << 1
                                           << "Carpeta tipo Custom\n\nIncluir archivos:    All\n";
    }
    void summaryText() {
        QFETCH(int, mode);
        QFETCH(QString, group);
        QFETCH(int, method);
        QFETCH(QString, header);
        Home home;
        Wizard& wizard = *home.wizard;
        // Set before home.Pass(), because the page writes its text from the folder list when it is
        // shown. Each entry is a path and whether its sub-folders are taken.
        wizard.Pass().m_lstFolders = {{"/home/ana/Docs", true}, {"/srv/fotos/", false}};
        home.Pass(mode, group.isEmpty() ? 7 : home.GroupId(group.toStdString()), method, Wizard::kPageFldSum);
        // The paths appear as they were typed: "/home/ana/Docs" gets no closing "/" here. That is
        // added only when Next turns the folders into roots.
        QCOMPARE(wizardtest::PageOf<CBkWizPropFldSum>(wizard)->Summary()->toPlainText(),
                 header + "Subcarpetas    Ubicación\n"
                          "    Si            [/home/ana/Docs]\n"
                          "    No            [/srv/fotos/]\n");
        QVERIFY(wizardtest::PageOf<CBkWizPropFldSum>(wizard)->Summary()->isReadOnly());
        QVERIFY(home.BackOn() && home.NextOn());
        QCOMPARE(home.Back(), int(Wizard::kPageExclude));
    }

    void summaryOfAHandlerPass() {
        Home home;
        Wizard& wizard = *home.wizard;
        IBkFolderType* handler = wizard.FolderTypes().front().get();
        // A plain pointer to a handler that the wizard's FolderTypes() holds, so it is valid only
        // as long as the wizard is.
        wizard.Pass().m_pFolderType = handler;
        home.Pass(Wizard::kModeFolderType, handler->GetId(), 1, Wizard::kPageFldSum);
        QString expected = QString::fromStdString(handler->GetSummary());
        // The handler ends its lines with "\r\n", while toPlainText() gives back "\n" alone.
        expected.replace("\r\n", "\n");
        QCOMPARE(wizardtest::PageOf<CBkWizPropFldSum>(wizard)->Summary()->toPlainText(), expected);
        // In a handler pass Back leads to the handler's own last page; the include and exclude
        // pages are not part of such a pass.
        QCOMPARE(home.Back(), handler->GetLastPageIndex());
    }

    void handlerPassWithoutHandlerAddsNothing() {
        Home home;
        Wizard& wizard = *home.wizard;
        wizard.Pass().m_pFolderType = nullptr;
        home.Pass(Wizard::kModeFolderType, 0, 1, Wizard::kPageFldSum);
        testsupport::BoxAnswers boxes;
        // The wizard goes on to the more-folders page even though there was nothing to add. The
        // box names no folder, hence the empty brackets. BoxAnswers is set up before Next, since
        // an unanswered box would hold up the test.
        QCOMPARE(home.Next(), int(Wizard::kPageAddFolder));
        QCOMPARE(boxes.Texts(), QStringList{"Error. Carpeta[] imposible de agregar."});
        QCOMPARE(home.Project().GetRootCount(), 0);
    }

    void summaryNextAddsTheRootsOfEachPass() {
        Home home;
        Wizard& wizard = *home.wizard;
        CBkProject& project = home.Project();
        // One path without the closing "/" and one with it, to see that the first gains it and the
        // second does not get another.
        const std::string docs = home.dir / "user/Docs";
        const std::string fotos = home.dir / "user/Fotos/";
        // First pass: General, typed paths with and without their closing "/".
        wizard.Pass().m_lstFolders = {{docs, true}, {fotos, false}};
        home.Pass(Wizard::kModeTemplate, home.GroupId("General"), 0, Wizard::kPageInclude);
        SetTicks(wizardtest::PageOf<CBkWizPropInclude>(wizard)->List(), "101");
        // Walks through the pages with Next, so each page hands its choices on as it does for a
        // user. The exclude page is passed untouched and keeps its single type ticked.
        QCOMPARE(home.Next(), int(Wizard::kPageExclude));
        QCOMPARE(home.Next(), int(Wizard::kPageFldSum));
        testsupport::BoxAnswers boxes;
        QCOMPARE(home.Next(), int(Wizard::kPageAddFolder));
        // One box for the whole pass lists both folders, already with their closing "/".
        QCOMPARE(boxes.Texts(), QStringList{QString::fromStdString("Carpetas añadidas al Proyect:\n[" + docs + "/]\n[" + fotos + "]\n")});
        QCOMPARE(boxes.SeenBoxes().front().caption, QString("QuentoBackup"));
        // The folder list is emptied after a successful pass; otherwise the next pass would bring
        // the same folders again and be refused.
        QVERIFY(wizard.Pass().m_lstFolders.empty());
        QCOMPARE(project.GetRootCount(), 2);
        QCOMPARE(project.GetRoot(0)->GetRootPath(), docs + "/");
        QCOMPARE(project.GetRoot(1)->GetRootPath(), fotos);
        for (int i = 0; i < 2; ++i) {
            const CBkFolderItem& entry = project.GetRoot(i)->GetDefaultFolder();
            QCOMPARE(entry.iIncludeMethod, projects::IncludeMethod::Matching);
            // Sub-folders are a choice for each folder, true for docs and false for fotos, while
            // the type lists are the same for both roots.
            QCOMPARE(entry.bRecursive, i == 0);
            QCOMPARE(Masks(entry.IncludeList), (QStringList{"*.doc", "*.txt"}));
            // 0x26 is 38, the number the template gives its types, so the options came along with
            // the mask.
            QCOMPARE(entry.IncludeList[0].flags, 0x26);
            QCOMPARE(Masks(entry.ExcludeList), QStringList{"*.old"});
        }
        // Two roots made in the same pass must still get ids of their own.
        QVERIFY(project.GetRoot(0)->ID != project.GetRoot(1)->ID);

        // Second pass: custom, all files, one folder; the roots of the first pass stay.
        const std::string music = home.dir / "user/Musica";
        // Stands in for types added on the custom pages: the lists are written straight into the
        // pass, with 34 for included and 0 for excluded types.
        wizard.Pass().m_CustomFolder.IncludeList = Types({"*.flac", "*.mp3"}, 34);
        wizard.Pass().m_CustomFolder.ExcludeList = Types({"*.m3u"}, 0);
        wizard.Pass().m_lstFolders = {{music, true}};
        home.Pass(Wizard::kModeCustom, 7, 1, Wizard::kPageInclude);
        QCOMPARE(home.Next(), int(Wizard::kPageExclude));
        QCOMPARE(home.Next(), int(Wizard::kPageFldSum));
        // Drops the box of the first pass, so that Texts() holds only the message of this one.
        boxes.Clear();
        QCOMPARE(home.Next(), int(Wizard::kPageAddFolder));
        QCOMPARE(boxes.Texts(), QStringList{QString::fromStdString("Carpetas añadidas al Proyect:\n[" + music + "/]\n")});
        QCOMPARE(project.GetRootCount(), 3);
        const CBkFolderItem& entry = project.GetRoot(2)->GetDefaultFolder();
        QCOMPARE(project.GetRoot(2)->GetRootPath(), music + "/");
        QCOMPARE(entry.iIncludeMethod, projects::IncludeMethod::All);
        // The list is carried over to the root even though method All does not choose files by it.
        QCOMPARE(Masks(entry.IncludeList), (QStringList{"*.flac", "*.mp3"}));
        QCOMPARE(Masks(entry.ExcludeList), QStringList{"*.m3u"});
    }

    void folderAddedTwiceIsRefused_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("word");
        // "/datos/b" is new and comes before the refused "/datos/a". The root count must still not
        // change, so the whole list has to be checked before the first root is added.
        QTest::newRow("same path again") << "/datos/a" << QStringList{"/datos/b", "/datos/a"}
                                         << "La carpeta [/datos/a/] ya es una carpeta raíz del proyecto.";
        QTest::newRow("again with its closing slash") << "/datos/a" << QStringList{"/datos/a/"}
                                                      << "La carpeta [/datos/a/] ya es una carpeta raíz del proyecto.";
        // No earlier pass here. "/datos/c/" and "/datos/c" are the same folder once the closing
        // "/" is added, and the message differs from the one for a folder that is a root already.
        QTest::newRow("twice in one pass") << "" << QStringList{"/datos/c/", "/datos/c"}
                                           << "La carpeta [/datos/c/] está dos veces en la lista.";
    }
    void folderAddedTwiceIsRefused() {
        QFETCH(QString, first);
        QFETCH(QStringList, second);
        QFETCH(QString, word);
        Home home;
        Wizard& wizard = *home.wizard;
        testsupport::BoxAnswers boxes;
        // The first pass adds one root and gets as far as the more-folders page. The row with an
        // empty path skips it and starts with no roots.
        if (!first.isEmpty()) {
            wizard.Pass().m_lstFolders = {{first.toStdString(), true}};
            home.Pass(Wizard::kModeCustom, 7, 1, Wizard::kPageFldSum);
            QCOMPARE(home.Next(), int(Wizard::kPageAddFolder));
        }
        const int roots = home.Project().GetRootCount();
        wizard.Pass().m_lstFolders.clear();
        for (const QString& path : second)
            wizard.Pass().m_lstFolders.push_back({path.toStdString(), true});
        home.Pass(Wizard::kModeCustom, 7, 1, Wizard::kPageFldSum);
        // Forgets the box of the first pass, so that only the refusal is compared.
        boxes.Clear();
        // The page stays with the pass as it was, and no root of the pass is added.
        QCOMPARE(home.Next(), int(Wizard::kPageFldSum));
        QCOMPARE(boxes.Texts(), QStringList{"Error. La carpeta no puede agregarse:\n" + word});
        QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
        QCOMPARE(home.Project().GetRootCount(), roots);
        // Unlike after a success, the folders stay in the pass, so the list can be corrected and
        // tried again.
        QCOMPARE(int(wizard.Pass().m_lstFolders.size()), int(second.size()));
    }

    void cancelAfterRootsWereAddedLeavesNothingOnDisk() {
        wizardtest::WizardFixture fixture;
        const std::string programHome = fixture.dir / "home";
        // Created ahead of time, because Listing() throws on a folder that does not exist.
        std::filesystem::create_directories(programHome);
        // Taken before the wizard opens, so a file written merely by opening it would count as a
        // difference too.
        const std::set<std::string> before = Listing(programHome);
        Wizard& wizard = fixture.Open();
        // The plain fixture has no Pass() helper, so the fields are set one by one, again before
        // the page is shown. Custom mode needs no templates.
        wizard.Pass().m_lstFolders = {{fixture.dir / "user/Docs", true}};
        wizard.Pass().m_nWizMode = Wizard::kModeCustom;
        wizard.Pass().m_nTypeId = 7;
        wizard.SetActivePage(Wizard::kPageFldSum);
        testsupport::BoxAnswers boxes;
        QCOMPARE(fixture.Next(), int(Wizard::kPageAddFolder));
        // The root exists in memory at this point, which gives Cancel something to throw away.
        QCOMPARE(fixture.Project().GetRootCount(), 1);
        wizard.CancelButton()->click();
        QVERIFY(wizard.result() != Wizard::ID_WIZFINISH);
        QCOMPARE(Listing(programHome), before);
        // The project already knows the path of its folder, but the folder itself must not have
        // been created.
        QVERIFY(!std::filesystem::exists(fixture.Project().GetFolderPath()));
    }

    // ---- more-folders page ------------------------------------------------------------------

    void moreFoldersStartsAnotherPassOrGoesOn() {
        Home home;
        Wizard& wizard = *home.wizard;
        CBkWizPropAddFolder* page = wizardtest::PageOf<CBkWizPropAddFolder>(wizard);
        wizard.SetActivePage(Wizard::kPageAddFolder);
        QVERIFY(page->NoMore()->isChecked());
        // Back is off on this page: by the time it is shown, the roots of the finished pass are in
        // the project.
        QVERIFY(!home.BackOn() && home.NextOn());
        page->More()->setChecked(true);
        // Answering yes leads back to the folder-type page, where the next pass begins.
        QCOMPARE(home.Next(), int(Wizard::kPageFldType));
        // Shown again, it offers "No" again.
        wizard.SetActivePage(Wizard::kPageAddFolder);
        QVERIFY(page->NoMore()->isChecked());
        // Back is disabled here, so pressing it leaves the wizard on the same page and the answer
        // "No" takes Next on to the target page.
        QCOMPARE(home.Back(), int(Wizard::kPageAddFolder));
        QCOMPARE(home.Next(), int(Wizard::kPageTarget));
    }
};

// As in the handler tests, the .moc include has to follow the class, because its Q_OBJECT stands
// in a .cpp file.
QB_QTEST_MAIN(TestWizardPassPages)
#include "TestWizardPassPages.moc"
