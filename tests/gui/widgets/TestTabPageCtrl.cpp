// Tab pages: what is shown, enabled and focused after each way of switching, and the keys that
// switch, sent to a control inside a page of an active window.

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include "gui/widgets/CTabPageCtrl.h"
#include "tests/support/QtTestMain.h"

namespace {

// The dialog around the tab control; it notes every key that reaches it (but the modifier keys,
// which QTest presses on their own).
class Dialog : public QWidget {
public:
    // Makes `pages` pages with one line edit each and checks that AddPage answers the new page's
    // index. Page i, tab i and editors[i] therefore belong together, which the tests count on;
    // with 0 pages the control stays empty.
    explicit Dialog(int pages) {
        auto* layout = new QVBoxLayout(this);
        tabs = new CTabPageCtrl(this);
        layout->addWidget(tabs);
        for (int i = 0; i < pages; ++i) {
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            auto* editor = new QLineEdit(page);
            pageLayout->addWidget(editor);
            editors.append(editor);
            QCOMPARE(tabs->AddPage(page, QString("Page %1").arg(i)), i);
        }
    }

    QWidget* Page(int i) const { return tabs->widget(i); }
    // isVisible() is false while a parent is hidden, so the count means something only after the
    // dialog has been shown.
    int VisiblePages() const {
        int count = 0;
        for (int i = 0; i < tabs->count(); ++i)
            count += Page(i)->isVisible() ? 1 : 0;
        return count;
    }

    CTabPageCtrl* tabs = nullptr;
    QList<QLineEdit*> editors;
    QList<int> keysSeen;

protected:
    // Qt passes an ignored key press on to the parent widget. A key noted here is thus one that
    // neither the editor nor the tab control used up.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift)
            keysSeen.append(event->key());
    }
};

// Qt gives the keyboard focus to widgets of the active window, so without this wait the hasFocus()
// checks could fail.
void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class TestTabPageCtrl : public QObject {
    Q_OBJECT

private slots:
    void selectPage() {
        Dialog dialog(3);
        ShowActive(dialog);
        QVERIFY(dialog.Page(0)->isVisible());
        QCOMPARE(dialog.VisiblePages(), 1);

        QCOMPARE(dialog.tabs->SelectPage(2), 2);
        QVERIFY(dialog.Page(2)->isVisible() && dialog.Page(2)->isEnabled());
        // SelectPage leaves the focus on the page, while a switch by key leaves it on the tab bar
        // (see keys()).
        QVERIFY(dialog.Page(2)->hasFocus());
        QVERIFY(!dialog.Page(0)->isVisible() && !dialog.Page(0)->isEnabled());
        QCOMPARE(dialog.VisiblePages(), 1);

        // Out of range: the current page goes away, its tab stays selected.
        QCOMPARE(dialog.tabs->SelectPage(5), -1);
        // This second call starts with no page showing; the checks below must hold after both.
        QCOMPARE(dialog.tabs->SelectPage(-1), -1);
        QCOMPARE(dialog.VisiblePages(), 0);
        QVERIFY(!dialog.Page(2)->isEnabled());
        QCOMPARE(dialog.tabs->currentIndex(), 2);
        QVERIFY(dialog.tabs->tabBar()->hasFocus());

        // Selecting the same page again brings it back.
        QCOMPARE(dialog.tabs->SelectPage(2), 2);
        // Tab 2 was still current, so Qt has no index change to signal; the page must be shown
        // again without relying on currentChanged.
        QVERIFY(dialog.Page(2)->isVisible() && dialog.Page(2)->isEnabled());
    }

    void clickOnATab() {
        Dialog dialog(3);
        ShowActive(dialog);
        QTabBar* bar = dialog.tabs->tabBar();
        // tabRect() and mouseClick() both use the bar's own coordinates, so no mapping is needed.
        // The click switches without a call to SelectPage, yet the pages must end up in the same
        // state.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(dialog.tabs->currentIndex(), 1);
        QVERIFY(dialog.Page(1)->isVisible() && dialog.Page(1)->isEnabled());
        QVERIFY(!dialog.Page(0)->isEnabled());
        QCOMPARE(dialog.VisiblePages(), 1);
    }

    // Each row starts on page `from` of three and expects page `to`. Forward from 2 wraps to 0,
    // backward from 0 wraps to 2.
    void keys_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");

        const int ctrl = Qt::ControlModifier;
        const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Tab") << 0 << int(Qt::Key_Tab) << ctrl << 1;
        QTest::newRow("Ctrl+Tab wraps to the first") << 2 << int(Qt::Key_Tab) << ctrl << 0;
        QTest::newRow("Ctrl+Page Down") << 1 << int(Qt::Key_PageDown) << ctrl << 2;
        QTest::newRow("Ctrl+Page Down wraps") << 2 << int(Qt::Key_PageDown) << ctrl << 0;
        QTest::newRow("Ctrl+Page Up wraps to the last") << 0 << int(Qt::Key_PageUp) << ctrl << 2;
        // Qt usually reports Shift+Tab as Key_Backtab. The last row sends Key_Tab with Shift
        // instead and must also go back: from 1 to 0, where a forward step would give 2.
        QTest::newRow("Ctrl+Shift+Tab") << 2 << int(Qt::Key_Backtab) << ctrlShift << 1;
        QTest::newRow("Ctrl+Shift+Tab wraps") << 0 << int(Qt::Key_Backtab) << ctrlShift << 2;
        QTest::newRow("Ctrl+Shift+Tab reported as Tab") << 1 << int(Qt::Key_Tab) << ctrlShift << 0;
    }

    void keys() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);

        Dialog dialog(3);
        ShowActive(dialog);
        // The page has to be selected before its editor gets the focus, because a hidden or
        // disabled widget cannot take it.
        dialog.tabs->SelectPage(from);
        dialog.editors[from]->setFocus();
        QTest::keyClick(dialog.editors[from], Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(dialog.tabs->currentIndex(), to);
        QVERIFY(dialog.Page(to)->isVisible() && dialog.Page(to)->isEnabled());
        QVERIFY(!dialog.Page(from)->isEnabled());
        QVERIFY(dialog.tabs->tabBar()->hasFocus());
        // The switching key stopped at the tab control and did not travel on to the dialog.
        QVERIFY(dialog.keysSeen.isEmpty());
    }

    void keysWithoutPagesAreUsedUp() {
        Dialog dialog(0);
        ShowActive(dialog);
        dialog.tabs->setFocus();
        QTest::keyClick(dialog.tabs, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(dialog.tabs, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(dialog.tabs->currentIndex(), -1);
        QVERIFY(dialog.keysSeen.isEmpty());
        // Other keys still go their way.
        QTest::keyClick(dialog.tabs, Qt::Key_F7);
        // F7 arriving here also proves that the dialog does hear unused keys, so the empty list
        // above means the two Ctrl keys were used up.
        QCOMPARE(dialog.keysSeen, QList<int>({Qt::Key_F7}));
    }
};

QB_QTEST_MAIN(TestTabPageCtrl)
#include "TestTabPageCtrl.moc"
