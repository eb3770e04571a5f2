// Cells that show whole: a cut cell's tool tip is its whole text (a cell with a tip of its own
// keeps it, a whole cell shows none), and the room a list's columns leave goes to the column named.

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include "gui/widgets/CutCellTips.h"
#include "tests/support/QtTestMain.h"

namespace {

// What the list shows as a tool tip over the middle of a cell.
QString TipOver(QTreeWidget& list, QTreeWidgetItem* item, int column) {
    QToolTip::hideText();  // goes after a short while
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(the last tip did not go)");
    const QPoint at = list.visualItemRect(item).center();
    const int x = list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) / 2;
    QHelpEvent event(QEvent::ToolTip, QPoint(x, at.y()), list.viewport()->mapToGlobal(QPoint(x, at.y())));
    QApplication::sendEvent(list.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class TestCutCellTips : public QObject {
    Q_OBJECT
private slots:
    void aCutCellShowsItsWholeText() {
        QTreeWidget list;
        list.setColumnCount(2);
        list.setRootIsDecorated(false);
        list.setColumnWidth(0, 60);
        const QString longName = QStringLiteral("Presupuesto del despacho para el año que viene.ods");
        auto* cut = new QTreeWidgetItem(&list, {longName, QStringLiteral("a")});
        auto* whole = new QTreeWidgetItem(&list, {QStringLiteral("ab"), QStringLiteral("b")});
        auto* own = new QTreeWidgetItem(&list, {longName, QStringLiteral("c")});
        own->setToolTip(0, QStringLiteral("su propia ayuda"));
        gui::ShowCutCellsInToolTips(&list);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QVERIFY(gui::IsCellCut(&list, list.model()->index(0, 0)));
        QVERIFY(!gui::IsCellCut(&list, list.model()->index(1, 0)));
        QCOMPARE(TipOver(list, cut, 0), longName);
        QCOMPARE(TipOver(list, whole, 0), QString());
        QCOMPARE(TipOver(list, own, 0), QStringLiteral("su propia ayuda"));
    }

    void theRoomLeftGoesToTheColumnNamed() {
        QTreeWidget list;
        list.setColumnCount(3);
        list.setRootIsDecorated(false);
        for (int column = 0; column < 3; ++column)
            list.setColumnWidth(column, 80);
        gui::GiveRoomToColumn(&list, 0);
        list.resize(500, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_COMPARE(list.header()->length(), list.viewport()->width());
        QCOMPARE(list.columnWidth(1), 80);
        QVERIFY(list.columnWidth(0) > 80);
        // narrower than the columns: the column keeps the width it was made with
        list.resize(150, 200);
        QTRY_COMPARE(list.columnWidth(0), 80);
        // a person's width for it holds as the list grows
        list.header()->resizeSection(0, 120);
        list.resize(600, 200);
        QTRY_COMPARE(list.header()->length(), list.viewport()->width());
        list.resize(200, 200);
        QTRY_COMPARE(list.columnWidth(0), 120);
    }
};

QB_QTEST_MAIN(TestCutCellTips)
#include "TestCutCellTips.moc"
