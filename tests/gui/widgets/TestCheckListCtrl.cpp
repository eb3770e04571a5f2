// The check list: ticks set and read back, and the clicks and keys that toggle them, with the
// listener counting what it is told.

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "gui/widgets/CCheckListCtrl.h"
#include "tests/support/QtTestMain.h"

namespace {

// Counts notifications only; the tests compare the total after each step to see which calls report
// and which stay silent.
class CountingListener : public ICheckListListener {
public:
    void OnCheckChanged() override { ++calls; }
    int calls = 0;
};

// A shown list of rows in two columns ("Descripción", "Extensión") with the given check states.
class Fixture {
public:
    explicit Fixture(const QList<int>& states) {
        list.setColumnCount(2);
        list.setHeaderLabels({"Descripción", "Extensión"});
        // A wide first column leaves room to the right of the tick box, which the test that clicks
        // on the text relies on.
        list.header()->resizeSection(0, 200);
        for (int i = 0; i < states.size(); ++i) {
            auto* item = new QTreeWidgetItem(&list, {QString("Type %1").arg(i), QString("*.t%1").arg(i)});
            // An item gets a box only once a check state is set. Setting Unchecked for kNoCheck
            // would give the row a box, so such rows are left alone.
            if (states[i] != CCheckListCtrl::kNoCheck)
                item->setCheckState(0, states[i] == CCheckListCtrl::kChecked ? Qt::Checked : Qt::Unchecked);
        }
        // Attached after the rows are filled, so the count starts from zero whatever the set-up
        // did.
        list.SetChangeListener(&listener);
        list.resize(400, 300);
        list.show();
        // Row rectangles and mouse clicks depend on the list being laid out on screen.
        if (!QTest::qWaitForWindowExposed(&list))
            qFatal("the list never showed");
    }

    QList<int> States() const {
        QList<int> states;
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            states << list.GetCheckState(row);
        return states;
    }

    // Where the style draws the row's tick box, worked out as a view item of the list would be.
    QRect BoxRect(int row) const {
        const QModelIndex index = list.model()->index(row, 0);
        QStyleOptionViewItem option;
        // initFrom also sets the rectangle to that of the whole list, so the row's own rectangle
        // has to be assigned after it.
        option.initFrom(&list);
        option.rect = list.visualRect(index);
        // Without HasCheckIndicator the style reserves no room for a box and the result would be
        // empty.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = index.data().toString();
        option.widget = &list;
        return list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    }

    // Sent to the viewport, not the list: the viewport receives the mouse events, and visualRect
    // gives its positions in viewport coordinates.
    void Click(QPoint at) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at); }

    CCheckListCtrl list;
    CountingListener listener;
};

constexpr int U = CCheckListCtrl::kUnchecked;
constexpr int C = CCheckListCtrl::kChecked;
constexpr int N = CCheckListCtrl::kNoCheck;

}  // namespace

class TestCheckListCtrl : public QObject {
    Q_OBJECT

private slots:
    void checkAll_data() {
        // The state passed to CheckAll is 0 to toggle, 1 to untick and 2 to tick. Toggling looks
        // at each row by itself, so {C, U, C} becomes {U, C, U}.
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<int>>("after");

        QTest::newRow("toggle each") << QList<int>{C, U, C} << 0 << QList<int>{U, C, U};
        QTest::newRow("a row without a box toggles to unchecked") << QList<int>{N, C} << 0 << QList<int>{U, U};
        QTest::newRow("check all") << QList<int>{U, C, N} << 2 << QList<int>{C, C, C};
        QTest::newRow("uncheck all") << QList<int>{C, U, C} << 1 << QList<int>{U, U, U};
    }

    void checkAll() {
        QFETCH(QList<int>, before);
        QFETCH(int, state);
        QFETCH(QList<int>, after);

        Fixture f(before);
        // Makes sure the fixture built the wanted rows, including those without a box, before
        // anything is changed.
        QCOMPARE(f.States(), before);
        QVERIFY(f.list.CheckAll(state));
        QCOMPARE(f.States(), after);
        // The cast is there because QCOMPARE wants both sides of the same type.
        QCOMPARE(f.list.GetCheckedCount(), int(after.count(C)));
        // One notification for the whole call, even with three rows changed.
        QCOMPARE(f.listener.calls, 1);
    }

    void checkAllOnAnEmptyListStillTells() {
        Fixture f({});
        // With no row to change the result is false, but the listener hears of it all the same.
        QVERIFY(!f.list.CheckAll(C));
        QCOMPARE(f.listener.calls, 1);
    }

    void toggleItem() {
        Fixture f({U, C});
        // Without a state the row is toggled, here from unticked to ticked; the next call names
        // the state it wants.
        QVERIFY(f.list.ToggleItem(0));
        QVERIFY(f.list.ToggleItem(1, U));
        QCOMPARE(f.States(), QList<int>({C, U}));
        QCOMPARE(f.listener.calls, 2);

        QVERIFY(!f.list.ToggleItem(-1, 0));  // no row: nobody told
        // 3 lies outside the states 0 to 2, so the call is turned down before the listener is
        // reached.
        QVERIFY(!f.list.ToggleItem(0, 3));
        QCOMPARE(f.listener.calls, 2);
        QVERIFY(!f.list.ToggleItem(7, 0));  // tried on a row that is not there: told
        QCOMPARE(f.listener.calls, 3);
        QCOMPARE(f.list.GetCheckState(-1), N);
        QCOMPARE(f.list.GetCheckState(7), N);

        // The program's own changes through the item are not reported.
        f.list.topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QCOMPARE(f.list.GetCheckState(0), U);
        QCOMPARE(f.listener.calls, 3);
    }

    void clickOnTheBoxToggles() {
        Fixture f({U, C, U});
        const QRect box = f.BoxRect(1);
        // An empty rectangle would put the click at a meaningless point, so this fails early with
        // a clear cause.
        QVERIFY(!box.isEmpty());
        f.Click(box.center());
        QCOMPARE(f.States(), QList<int>({U, U, U}));
        QCOMPARE(f.listener.calls, 1);
        // Row 1 went from ticked to unticked; row 2 covers the opposite direction.
        f.Click(f.BoxRect(2).center());
        QCOMPARE(f.States(), QList<int>({U, U, C}));
        QCOMPARE(f.listener.calls, 2);

        // A click on the text of the row or in the second column selects, and ticks nothing.
        const QRect text = f.list.visualRect(f.list.model()->index(0, 0));
        // The first column is 200 pixels wide, so the click lands near x 189, far from the box at
        // the left.
        f.Click(QPoint(text.right() - 10, text.center().y()));
        f.Click(f.list.visualRect(f.list.model()->index(0, 1)).center());
        QCOMPARE(f.States(), QList<int>({U, U, C}));
        QCOMPARE(f.listener.calls, 2);
        // Shows that the clicks did reach the row, so the unchanged ticks are not due to a miss.
        QVERIFY(f.list.topLevelItem(0)->isSelected());
    }

    void spaceTogglesTheFirstSelectedRow() {
        Fixture f({U, U, C});
        // Lets two rows be selected together. Row 2 is selected before row 1, yet space toggles
        // row 1: first means topmost in the list, not earliest selected.
        f.list.setSelectionMode(QAbstractItemView::MultiSelection);
        f.list.topLevelItem(2)->setSelected(true);
        f.list.topLevelItem(1)->setSelected(true);
        f.list.setFocus();
        QTest::keyClick(&f.list, Qt::Key_Space);
        QCOMPARE(f.States(), QList<int>({U, C, C}));
        QCOMPARE(f.listener.calls, 1);
    }

    void boxesSwitchedOff() {
        Fixture f({U, C});
        // Measured while the boxes are still on, so that the later click hits the place where the
        // box used to be.
        const QRect box = f.BoxRect(0);
        f.list.SetCheckEnabled(false);
        // All four ways of changing a tick are tried while switched off: both calls, the mouse and
        // the space key. None may alter a state or notify.
        QVERIFY(!f.list.CheckAll(C));
        QVERIFY(!f.list.ToggleItem(0));
        f.Click(box.center());
        f.list.topLevelItem(0)->setSelected(true);
        QTest::keyClick(&f.list, Qt::Key_Space);
        QCOMPARE(f.States(), QList<int>({U, C}));  // kept while hidden
        QCOMPARE(f.listener.calls, 0);

        f.list.SetCheckEnabled(true);
        QVERIFY(f.list.ToggleItem(0));
        // Row 1 kept its tick through the switch and row 0 has just gained one, which makes two.
        QCOMPARE(f.list.GetCheckedCount(), 2);
    }
};

QB_QTEST_MAIN(TestCheckListCtrl)
#include "TestCheckListCtrl.moc"
