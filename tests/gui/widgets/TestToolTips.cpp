// Tooltips by control id: the tip part of a resource-style text, the table with its fall-back to the
// string resources, and real tooltip requests sent to the controls of a shown dialog.

#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "gui/widgets/CToolTipDialog.h"
#include "gui/widgets/CToolTipMap.h"
#include "gui/widgets/ControlId.h"
#include "gui/widgets/StringResources.h"
#include "tests/support/QtTestMain.h"

namespace {

// A dialog that answers its tooltip requests from its own table.
class MapDialog : public QDialog {
public:
    CToolTipMap toolTips;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && toolTips.OnNeedText(this, static_cast<QHelpEvent*>(e)))
            return true;
        return QDialog::event(e);
    }
};

QPushButton* AddButton(QDialog& dialog, int id, const QString& text) {
    auto* button = new QPushButton(text, &dialog);
    gui::SetControlId(button, id);
    dialog.layout()->addWidget(button);
    return button;
}

// Asks `control` for its tooltip the way Qt does when the pointer rests on it; true when a tooltip
// is showing afterwards, its text in `shown`.
bool RequestToolTip(QWidget* control, QString& shown) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
        qFatal("the tooltip of an earlier request never went away");
    const QPoint local(control->width() / 2, control->height() / 2);
    QHelpEvent request(QEvent::ToolTip, local, control->mapToGlobal(local));
    QApplication::sendEvent(control, &request);
    QCoreApplication::processEvents();
    shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    return QToolTip::isVisible();
}

}  // namespace

class TestToolTips : public QObject {
    Q_OBJECT

private slots:
    void tipPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");

        QTest::newRow("prompt and tip") << "Folders list show\nFolders list" << "Folders list";
        QTest::newRow("no line break") << "Folders list" << "";
        QTest::newRow("empty tip") << "Prompt\n" << "";
        QTest::newRow("split at the first break only") << "a\nb\nc" << "b\nc";
        QTest::newRow("80 characters cut to 79") << "p\n" + QString(80, 'x') << QString(79, 'x');
        QTest::newRow("79 characters kept") << "p\n" + QString(79, 'y') << QString(79, 'y');
        QTest::newRow("characters, not bytes") << "p\n" + QString(100, QChar(0xF1)) << QString(79, QChar(0xF1));
        // A character outside the basic plane is not cut in half.
        QTest::newRow("no half character")
            << "p\n" + QString(78, 'z') + QString::fromUtf8("\xF0\x9F\x92\xBE") + "tail" << QString(78, 'z');
    }

    void tipPart() {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QCOMPARE(gui::ToolTipPart(text.toStdString()), tip);
    }

    void tableAndResources() {
        gui::SetStringResource(1401, "Delete folder\nDelete folder from list");
        gui::SetStringResource(1402, "Only a prompt");
        CToolTipMap map;
        map.SetToolText(1099, "Add folder\nAdd Carpeta");
        map.SetToolText(1098, "Edit\nfirst");
        map.SetToolText(1098, "Edit folder\nEdit folder");  // replaces the first text
        map.SetToolText(1401, "Mine\nFrom the table");       // the table comes before the resource

        QString tip;
        QVERIFY(map.GetToolTip(1099, tip));
        QCOMPARE(tip, QString("Add Carpeta"));
        QVERIFY(map.GetToolTip(1098, tip));
        QCOMPARE(tip, QString("Edit folder"));
        QVERIFY(map.GetToolTip(1401, tip));
        QCOMPARE(tip, QString("From the table"));
        QVERIFY(map.GetToolTip(1402, tip));  // a resource without a tip part: an empty tip
        QCOMPARE(tip, QString());
        QVERIFY(!map.GetToolTip(1403, tip));  // neither table nor resource
        QVERIFY(map.GetToolTip(0, tip));      // no control: an empty tip
        QCOMPARE(tip, QString());

        CToolTipMap tableOnly;
        tableOnly.SetResourceFallback(false);
        QVERIFY(!tableOnly.GetToolTip(1402, tip));
        CToolTipMap resourcesOnly;
        QVERIFY(resourcesOnly.GetToolTip(1401, tip));
        QCOMPARE(tip, QString("Delete folder from list"));
    }

    void requestsReachTheMapFromTheControls() {
        MapDialog dialog;
        new QVBoxLayout(&dialog);
        dialog.toolTips.SetResourceFallback(false);
        dialog.toolTips.SetToolText(1137, "Folders list show\nFolders list");
        dialog.toolTips.SetToolText(1031, "Size\nSize of the volume");
        QPushButton* listed = AddButton(dialog, 1137, "...");
        QPushButton* unlisted = AddButton(dialog, 1138, "OK");
        QPushButton* withoutId = AddButton(dialog, 0, "Cancel");
        QPushButton* ownTip = AddButton(dialog, 1137, "Own");
        ownTip->setToolTip("My own tip");
        auto* size = new QSpinBox(&dialog);
        gui::SetControlId(size, 1031);
        dialog.layout()->addWidget(size);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QString shown;
        QVERIFY(RequestToolTip(listed, shown));
        QCOMPARE(shown, QString("Folders list"));
        // The spin box's own editor has no id: the spin box answers for it.
        QVERIFY(RequestToolTip(size->findChild<QLineEdit*>(), shown));
        QCOMPARE(shown, QString("Size of the volume"));
        QVERIFY(RequestToolTip(ownTip, shown));
        QCOMPARE(shown, QString("My own tip"));
        QVERIFY(!RequestToolTip(unlisted, shown));
        QVERIFY(!RequestToolTip(withoutId, shown));
    }

    void dialogTakesTheStringResources() {
        gui::SetStringResource(32771, "Start the selected task\nStart task");
        gui::SetStringResource(32772, "Stop\n" + std::string(120, 's'));
        CToolTipDialog dialog;
        new QVBoxLayout(&dialog);
        QPushButton* start = AddButton(dialog, 32771, "Start");
        QPushButton* stop = AddButton(dialog, 32772, "Stop");
        QPushButton* other = AddButton(dialog, 32779, "Other");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QString shown;
        QVERIFY(RequestToolTip(start, shown));
        QCOMPARE(shown, QString("Start task"));
        QVERIFY(RequestToolTip(stop, shown));
        QCOMPARE(shown, QString(79, 's'));
        QVERIFY(!RequestToolTip(other, shown));
    }
};

QB_QTEST_MAIN(TestToolTips)
#include "TestToolTips.moc"
