// The page base: Enter and Escape typed into a page's controls act on the host dialog (its default
// button, its Cancel), a multi-line edit keeps Enter; leaving a page that refuses keeps it.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "gui/widgets/CPropBkShape.h"
#include "tests/support/QtTestMain.h"

namespace {

// A page with one control of each kind the key test types into, and counters where a real page
// would do its work. The tests read the counters to see what the base class asked of the page and
// how often, and set `accept` to make it refuse a save.
class Page : public CPropBkShape {
public:
    explicit Page(QWidget* parent) : CPropBkShape(parent) {
        auto* layout = new QVBoxLayout(this);
        line = new QLineEdit(this);
        text = new QPlainTextEdit(this);
        combo = new QComboBox(this);
        combo->addItems({"a", "b"});
        list = new QListWidget(this);
        list->addItems({"x", "y"});
        list->setCurrentRow(0);
        for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(text),
                           static_cast<QWidget*>(combo), static_cast<QWidget*>(list)})
            layout->addWidget(w);
    }
    // The argument picks the direction: false loads and succeeds whatever `accept` says, true
    // saves and answers `accept`. A refused save is counted too, before the answer is given.
    bool SaveData(bool save) override {
        (save ? saves : loads)++;
        return !save || accept;
    }
    void ZkCloseWindow() override { ++closes; }

    QLineEdit* line;
    QPlainTextEdit* text;
    QComboBox* combo;
    QListWidget* list;
    bool accept = true;
    int saves = 0, loads = 0, closes = 0;
};

// A dialog holding one Page and a default OK button that accepts it. It has no Cancel button, so
// an Escape that reaches it ends in QDialog's own rejection.
class Host : public QDialog {
public:
    Host() {
        auto* layout = new QVBoxLayout(this);
        page = new Page(this);
        layout->addWidget(page);
        auto* ok = new QPushButton("OK", this);
        ok->setDefault(true);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // Comes last, once the page and button are in place: this call loads the page and enables
        // it, as showLoadsAndEnables checks.
        CPropBkShape::Show(page);
    }
    Page* page;
};

}  // namespace

class TestPropBkShape : public QObject {
    Q_OBJECT
private slots:
    void keysReachTheHost_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("hostResult");  // -1: the dialog stays open
        QTest::addColumn<bool>("newLine");
        // QDialog's results are 1 for Accepted and 0 for Rejected, so -1 can stand for "not
        // finished" without clashing with either.
        const int open = -1, accepted = QDialog::Accepted, rejected = QDialog::Rejected;
        QTest::newRow("Enter in a line edit") << "line" << int(Qt::Key_Return) << accepted << false;
        QTest::newRow("keypad Enter in a line edit") << "line" << int(Qt::Key_Enter) << accepted << false;
        QTest::newRow("Enter in a multi-line edit") << "text" << int(Qt::Key_Return) << open << true;
        QTest::newRow("Enter in a list") << "list" << int(Qt::Key_Return) << accepted << false;
        QTest::newRow("Enter in a combo box") << "combo" << int(Qt::Key_Return) << accepted << false;
        QTest::newRow("Escape in a line edit") << "line" << int(Qt::Key_Escape) << rejected << false;
        QTest::newRow("Escape in a multi-line edit") << "text" << int(Qt::Key_Escape) << rejected << false;
        QTest::newRow("Escape in a list") << "list" << int(Qt::Key_Escape) << rejected << false;
    }
    void keysReachTheHost() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, hostResult);
        QFETCH(bool, newLine);
        Host host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        // Any name other than "line", "text" or "list" means the combo box, so a data row for a
        // new control needs a branch of its own here.
        QWidget* target = control == "line"   ? static_cast<QWidget*>(host.page->line)
                          : control == "text" ? static_cast<QWidget*>(host.page->text)
                          : control == "list" ? static_cast<QWidget*>(host.page->list)
                                              : static_cast<QWidget*>(host.page->combo);
        target->setFocus();
        // Keeps -1 unless the dialog finishes, which is what the `open` rows expect.
        int finished = -1;
        connect(&host, &QDialog::finished, &host, [&](int result) { finished = result; });
        // The key is delivered before this returns, so the result can be compared at once without
        // waiting.
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(finished, hostResult);
        // Only the row that types Enter into the multi-line edit expects a line break; in the
        // other rows the edit must still hold none.
        QCOMPARE(host.page->text->toPlainText().contains('\n'), newLine);
    }

    void showLoadsAndEnables() {
        Host host;
        QCOMPARE(host.page->loads, 1);
        QVERIFY(host.page->isEnabled());
        // A bare base page, with no host: its own SaveData lets a save through.
        CPropBkShape bare;
        QVERIFY(!bare.isEnabled());  // created disabled until a host shows it
        QVERIFY(bare.SaveData(true));
    }

    void leaveKeepsARefusingPage() {
        Host host;
        host.page->accept = false;
        // Leaving asks the page to save first; the refusal comes back as false and ZkCloseWindow
        // is not reached.
        QVERIFY(!CPropBkShape::Leave(host.page));
        QCOMPARE(host.page->closes, 0);  // its work goes on: the page stays
        host.page->accept = true;
        QVERIFY(CPropBkShape::Leave(host.page));
        QCOMPARE(host.page->closes, 1);
        // One save for the refused attempt and one for the accepted: 0 + 1 + 1 = 2.
        QCOMPARE(host.page->saves, 2);
    }
};

QB_QTEST_MAIN(TestPropBkShape)
#include "TestPropBkShape.moc"
