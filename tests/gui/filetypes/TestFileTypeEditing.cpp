// The file-type edit dialog and the list editor driven offscreen: the mask checks as a table, the
// options word, sorting after an edit, deleting, and the include/exclude differences.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "gui/filetypes/CFileTypeEditDialog.h"
#include "gui/filetypes/CFileTypesListSub.h"
#include "gui/filetypes/CPropBkFileOptions.h"
#include "tests/gui/discs/WindowTestSupport.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtTestMain.h"

using windowtest::FindById;

namespace {

// Drives the edit dialog, its options page and the list editor by setting fields and calling
// accept() or OnAdd(), OnEdit() and OnDelete() directly, then checks what was stored, which row is
// current and which boxes appeared. ThreeTypes() supplies the list, and its order matters because
// tests address entries by index: -1 makes the dialog add a type, while 0 edits *.doc. The editor
// works on the test's own list through a pointer, so its changes can be read from that list
// afterwards.
CBkFileTypeList ThreeTypes() {
    CBkFileTypeList list;
    list.Add({"Documento", "*.doc", "", 0x26});
    list.Add({"Hoja", "*.ods", "", 0x0A});
    list.Add({"Texto", "*.txt", "", 0x62});
    return list;
}

QStringList ListedMasks(QTreeWidget* view) {
    QStringList masks;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        masks << view->topLevelItem(i)->text(0);
    return masks;
}

// Gives -1 when no row is current, so a selection lost after a change fails the comparison with
// the expected row.
int CurrentRow(QTreeWidget* view) {
    return view->currentItem() ? view->indexOfTopLevelItem(view->currentItem()) : -1;
}

}  // namespace

class TestFileTypeEditing : public QObject {
    Q_OBJECT

private slots:
    // What OK does with the typed mask: stored trimmed and lower-cased (a file's own name keeps its
    // case: it matches that name alone), or refused with a word.
    void maskChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::addColumn<QString>("stored");
        QTest::newRow("blanks and capitals") << " *.PDF  " << -1 << "" << "*.pdf";
        QTest::newRow("one letter") << "*.c" << -1 << "" << "*.c";
        QTest::newRow("file name") << "Report.TXT" << -1 << "" << "Report.TXT";
        QTest::newRow("empty") << "   " << -1 << "Ingresa Extensión!" << "";
        QTest::newRow("no dot") << "doc" << -1 << "Error Extensión!" << "";
        QTest::newRow("dot first") << ".doc" << -1 << "Error Extensión!" << "";
        QTest::newRow("dot last") << "*." << -1 << "Error Extensión!" << "";
        QTest::newRow("every file") << "*.*" << -1 << "Error Extensión!" << "";
        // This row and the next two contain a ";" as well, yet expect the general message: a mask
        // that takes in every file is reported ahead of the ";" rule, which the two-mask row below
        // reaches.
        QTest::newRow("star beside a mask") << "*.pdf;*" << -1 << "Error Extensión!" << "";
        QTest::newRow("every file beside a mask") << "*.pdf; *.*" << -1 << "Error Extensión!" << "";
        QTest::newRow("one star and a question mark") << "*.pdf;*?" << -1 << "Error Extensión!" << "";
        QTest::newRow("two masks in one type") << "*.pdf;*.doc" << -1 << "La extensión \"*.pdf;*.doc\" no debe contener \";\"" << "";
        QTest::newRow("duplicate when adding") << "*.DOC" << -1 << "Esta extensión ya existe! Ingrese una nueva" << "";
        // Lower-cased, this equals entry 0, but entry 0 is the one being edited, so the duplicate
        // check has to pass over it. The next row keeps index 0 and types *.txt, which belongs to
        // entry 2 and is refused.
        QTest::newRow("own mask in capitals") << "*.DOC" << 0 << "" << "*.doc";
        QTest::newRow("another type's mask") << "*.txt" << 0 << "Esta extensión ya existe! Ingrese una nueva" << "";
    }
    void maskChecks() {
        QFETCH(QString, typed);
        QFETCH(int, index);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        const CBkFileTypeList list = ThreeTypes();
        const CBkFileType item = index >= 0 ? list.GetAt(index) : CBkFileType{{}, {}, {}, 0x26};
        const QString caption = index >= 0 ? "Edit file type" : "Add new file type";
        // Has to exist before accept(), because the refusal box opens inside that call.
        testsupport::BoxAnswers boxes;
        CFileTypeEditDialog dialog(caption, item, &list, index, true, nullptr);
        dialog.show();
        FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kExtension)->setText(typed);
        dialog.accept();
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(QString::fromStdString(dialog.Item().mask), stored);
            QVERIFY(boxes.SeenBoxes().empty());
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(boxes.Texts(), QStringList{message});
            QCOMPARE(boxes.SeenBoxes().front().caption, caption);
            QCOMPARE(boxes.SeenBoxes().front().icon, QMessageBox::Warning);
        }
    }

    // The description goes into the stored item's line beside the mask: a ";" or a line break
    // would change the type at the next load, so it is refused by name; what is taken reads back
    // exactly.
    void descriptionChecks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // empty: accepted
        QTest::newRow("plain") << "Temporales, no copiar" << "";
        QTest::newRow("semicolon") << "Temporales; no copiar" << "La descripción \"Temporales; no copiar\" no debe contener \";\"";
        QTest::newRow("line break") << "Temporales\nno copiar" << "La descripción no debe contener saltos de línea";
        QTest::newRow("tab") << "Temporales\tno copiar" << "La descripción no debe contener caracteres de control (un tabulador o similares)";
    }
    void descriptionChecks() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const CBkFileTypeList list = ThreeTypes();
        testsupport::BoxAnswers boxes;
        // The false leaves the options controls hidden, so the mask and the description are the
        // fields in play.
        CFileTypeEditDialog dialog("Add new file type", CBkFileType{{}, {}, {}, 0x26}, &list, -1, false, nullptr);
        dialog.show();
        // A valid mask that ThreeTypes() does not hold, so a refusal can come from the description
        // alone.
        FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kExtension)->setText("*.tmp");
        FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kDescription)->setText(typed);
        dialog.accept();
        if (message.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            const CBkFileType taken = dialog.Item();
            // Writes the item as text and parses it back; comparing the two items shows whether
            // the description disturbed a field.
            QCOMPARE(CBkFileType::FromText(taken.ToText()), taken);
            QCOMPARE(QString::fromStdString(taken.description), typed);
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(boxes.Texts(), QStringList{message});
        }
    }

    // The word goes through the controls unchanged: the "newer only" bit, bits without a control,
    // and a compression code without an entry come back as they were.
    void optionsWord_data() {
        QTest::addColumn<uint>("shown");
        QTest::addColumn<int>("mask");
        QTest::addColumn<uint>("saved");
        QTest::newRow("new include type") << 0x26u << 0xFFFF << 0x26u;
        QTest::newRow("by date and content, store") << 0x10Au << 0xFFFF << 0x10Au;
        QTest::newRow("no code without Default") << 0x02u << 2 << 0x02u;
        // 0x522 is 0x500 + 0x20 + 0x02. The 0x500 part has to survive the round trip although no
        // entry in the controls matches it.
        QTest::newRow("unknown code with Default") << 0x522u << 0xFFFF << 0x522u;
        QTest::newRow("newer only") << 0x206u << 0xFFFF << 0x206u;
        // 0x204 lacks bit 0x02, so the kChangeKind combo is disabled, yet 0x200 and 0x04 must
        // still be saved.
        QTest::newRow("newer only without by date") << 0x204u << 0xFFFF << 0x204u;
        QTest::newRow("bits without a control") << 0x2B1u << 0xFFFF << 0x2B1u;
    }
    void optionsWord() {
        QFETCH(uint, shown);
        QFETCH(int, mask);
        QFETCH(uint, saved);
        CPropBkFileOptions options(nullptr, static_cast<uint16_t>(mask));
        options.uFileOptions = shown;
        CPropBkShape::Show(&options);
        QCOMPARE(options.uFileOptions, shown);
        // Bit 0x02 decides whether the combo is enabled: 0x10A has it, 0x2B1 does not.
        QCOMPARE(FindById<QComboBox>(&options, CPropBkFileOptions::kChangeKind)->isEnabled(), bool(shown & 0x02));
        options.SaveData(true);
        QCOMPARE(options.uFileOptions, saved);
    }

    // The item goes in with flags 0x26 and must come out with 0: flags handed in are not passed on
    // when the options controls are hidden.
    void hiddenOptionsStoreZero() {
        CBkFileTypeList list;
        CFileTypeEditDialog dialog("Add new file type", {{}, {}, {}, 0x26}, &list, -1, false, nullptr);
        dialog.show();
        // Checked after show(), since a child of a dialog that is not shown counts as invisible in
        // any case.
        QVERIFY(!FindById<QCheckBox>(&dialog, CPropBkFileOptions::kByDate)->isVisible());
        FindById<QLineEdit>(&dialog, CFileTypeEditDialog::kExtension)->setText("*.bak");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Item().flags, 0);
    }

    // A new include type starts from 0x26, and ticking by content adds 0x08, which gives 0x2E and
    // the letters DNCO. The typed *.Odt is stored as *.odt and sorts between *.ods and *.txt,
    // hence row 2.
    void addingSortsAndShowsTheConditionLetters() {
        CBkFileTypeList list = ThreeTypes();
        CFileTypesListSub editor(true);
        editor.SetList(&list);
        editor.FillList();
        editor.show();
        QSignalSpy changed(&editor, &CFileTypesListSub::Changed);
        // Registered before OnAdd(), which does not return until its dialog has ended; the
        // callback fills in and accepts the dialog from within that call.
        testsupport::WhenDialogShows([](QDialog* dialog) {
            FindById<QLineEdit>(dialog, CFileTypeEditDialog::kExtension)->setText("*.Odt");
            FindById<QLineEdit>(dialog, CFileTypeEditDialog::kDescription)->setText("Texto ODF");
            FindById<QCheckBox>(dialog, CPropBkFileOptions::kByContent)->setChecked(true);
            dialog->accept();
        });
        editor.OnAdd();
        QCOMPARE(ListedMasks(editor.ListView()), (QStringList{"*.doc", "*.ods", "*.odt", "*.txt"}));
        QCOMPARE(CurrentRow(editor.ListView()), 2);
        QCOMPARE(editor.ListView()->topLevelItem(2)->text(2), QString("DNCO"));
        QCOMPARE(list.GetAt(2).flags, 0x2E);
        QCOMPARE(changed.count(), 1);
    }

    // Renaming *.doc to *.zip moves the entry from row 0 to row 2. The selection must go with it,
    // and the description found at index 2 shows that the other fields came along.
    void anEditThatSortsElsewhereFollowsTheItem() {
        CBkFileTypeList list = ThreeTypes();
        CFileTypesListSub editor(true);
        editor.SetList(&list);
        editor.FillList();
        editor.show();
        editor.ListView()->setCurrentItem(editor.ListView()->topLevelItem(0));
        testsupport::WhenDialogShows([](QDialog* dialog) {
            FindById<QLineEdit>(dialog, CFileTypeEditDialog::kExtension)->setText("*.zip");
            dialog->accept();
        });
        editor.OnEdit();
        QCOMPARE(ListedMasks(editor.ListView()), (QStringList{"*.ods", "*.txt", "*.zip"}));
        QCOMPARE(CurrentRow(editor.ListView()), 2);
        QCOMPARE(list.GetAt(2).description, std::string("Documento"));
    }

    // Removing row 2 leaves rows 0 and 1, so the selection falls back to 1. That also gives the
    // second OnDelete() a row to ask about, so there it is the No answer that keeps the size at 2.
    void deletingTheLastRowSelectsTheOneAbove() {
        CBkFileTypeList list = ThreeTypes();
        CFileTypesListSub editor(false);
        editor.SetList(&list);
        editor.FillList();
        editor.show();
        QCOMPARE(editor.ListView()->columnCount(), 2);
        QVERIFY(!FindById<QComboBox>(&editor, CFileTypesListSub::kInclusionMode)->isVisible());

        {
            // Scoped so that the Yes answers have ended before the No answers are set up.
            testsupport::BoxAnswers boxes(QMessageBox::Yes);
            editor.ListView()->setCurrentItem(editor.ListView()->topLevelItem(2));
            editor.OnDelete();
            QCOMPARE(boxes.Texts(), QStringList{"Do you want to DETETE file type [*.txt]"});
            QCOMPARE(ListedMasks(editor.ListView()), (QStringList{"*.doc", "*.ods"}));
            QCOMPARE(CurrentRow(editor.ListView()), 1);
        }
        testsupport::BoxAnswers no(QMessageBox::No);
        editor.OnDelete();
        QCOMPARE(list.GetSize(), 2);
    }

    // No row is picked here, so the delete depends on FillList() having made the single row
    // current.
    void deletingTheOnlyRowLeavesTheListEmpty() {
        CBkFileTypeList list;
        list.Add({"Texto", "*.txt", "", 0});
        CFileTypesListSub editor(false);
        editor.SetList(&list);
        editor.FillList();
        testsupport::BoxAnswers boxes(QMessageBox::Yes);
        editor.OnDelete();
        QCOMPARE(list.GetSize(), 0);
        QCOMPARE(editor.ListView()->topLevelItemCount(), 0);
        editor.OnEdit();  // nothing selected: nothing happens
        QVERIFY(boxes.SeenBoxes().size() == 1);
    }

    void conditionLetters() {
        // 0x6E is 0x40 + 0x20 + 0x08 + 0x04 + 0x02, five bits for five letters. It exceeds the
        // 0x2E of the adding test by 0x40, the bit behind H.
        QCOMPARE(gui::ConditionLetters(0x6E), std::string("DNCOH"));
        // Bits 0x100 and 0x200 have no letter, so a word made of these two alone gives an empty
        // text.
        QCOMPARE(gui::ConditionLetters(0x300), std::string());
    }
};

QB_QTEST_MAIN(TestFileTypeEditing)
#include "TestFileTypeEditing.moc"
