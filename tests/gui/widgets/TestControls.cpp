// The small controls: the percent bar's text and painting, the labels' fonts, colours and clicks,
// the picture button, and the icons the menus take from their command ids.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "gui/widgets/CImageButtonWithStyle.h"
#include "gui/widgets/COwnerDrawMenu.h"
#include "gui/widgets/CPercentProgressCtrl.h"
#include "gui/widgets/CTitleStatic.h"
#include "gui/widgets/ControlId.h"
#include "tests/support/QtTestMain.h"

namespace {

QIcon Swatch(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Samples the middle of the 16-pixel icon, which identifies a swatch because it has one colour
// throughout.
QColor IconColour(const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); }

// The id is stored on the action itself, and that is what COwnerDrawMenu matches icons against;
// the text plays no part.
QAction* AddCommand(QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    gui::SetControlId(action, id);
    return action;
}

// Compares each pixel with the top left one and stops at the first difference. An image without
// pixels counts as uniform.
bool Uniform(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}

}  // namespace

// No window is shown in these tests: painting is read from grab(), clicks are sent straight to the
// widget, and the opening of a menu is played by emitting aboutToShow.
class TestControls : public QObject {
    Q_OBJECT

private slots:
    void percentText_data() {
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");

        QTest::newRow("0") << 0 << 100 << 0 << "0 %";
        QTest::newRow("50") << 0 << 100 << 50 << "50 %";
        QTest::newRow("100") << 0 << 100 << 100 << "100 %";
        // 333 of 1000 is 33.3, and the fraction is dropped.
        QTest::newRow("a third, cut down") << 0 << 1000 << 333 << "33 %";
        // 99.9 would round up to 100 and claim the work was finished, so it has to be cut to 99.
        QTest::newRow("almost all is not all") << 0 << 1000 << 999 << "99 %";
        // The share is measured from the lower end: 0 is 50 steps above -50 in a range of 100,
        // hence 50 %.
        QTest::newRow("range below zero") << -50 << 50 << 0 << "50 %";
        // Both ends are equal, so there is no span to divide by and the text is left empty.
        QTest::newRow("empty range") << 0 << 0 << 0 << "";
    }

    void percentText() {
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(int, position);
        QFETCH(QString, text);

        CPercentProgressCtrl bar;
        // The range goes first because QProgressBar ignores a value outside the current one. With
        // the default 0 to 100, a position of 333 would be lost.
        bar.setRange(lower, upper);
        bar.setValue(position);
        QCOMPARE(bar.text(), text);
    }

    void percentBarWithoutPosition() {
        CPercentProgressCtrl bar;
        // A fresh QProgressBar stands at -1, one below its minimum, and that must read as 0 % and
        // not as a negative share.
        QCOMPARE(bar.text(), QString("0 %"));
        // When the range moves to 50 to 100, the 40 no longer fits and QProgressBar resets to 49,
        // again one below the minimum.
        bar.setValue(40);
        bar.setRange(50, 100);  // the position falls out of the new range
        QCOMPARE(bar.text(), QString("0 %"));
    }

    void percentBarPainting() {
        // The bar lies on a dialog of a plain colour, which shows where the bar paints nothing.
        QWidget dialog;
        QPalette colours = dialog.palette();
        colours.setColor(QPalette::Window, Qt::magenta);
        dialog.setPalette(colours);
        dialog.setAutoFillBackground(true);
        dialog.resize(200, 24);
        // The bar covers the whole dialog, so anything it paints shows up in the grabbed picture.
        auto* bar = new CPercentProgressCtrl(&dialog);
        bar->resize(200, 24);

        // A plain QProgressBar treats a range of 0 to 0 as "busy" and draws a moving bar; this one
        // has to draw nothing.
        bar->setRange(0, 0);
        const QImage empty = dialog.grab().toImage();
        QVERIFY(Uniform(empty));  // no busy bar, no text
        // A bar filled with one flat colour would pass the uniform check too, so the colour is
        // compared with the dialog's own.
        QCOMPARE(QColor(empty.pixel(100, 12)), QColor(Qt::magenta));

        bar->setRange(0, 100);
        bar->setValue(50);
        // At 50 of 100 the fill ends near x 100 of 200, so the samples at x 40 and x 160 fall on
        // either side of it.
        const QImage half = dialog.grab().toImage();
        QVERIFY(!Uniform(half));
        // Done on the left, not on the right (read above the centred text).
        QVERIFY(half.pixel(40, 5) != half.pixel(160, 5));
    }

    void titleFonts_data() {
        QTest::addColumn<unsigned>("style");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("strikeOut");

        // The style is a sum of bits: 1 is bold and 8 is underline, so 9 gives both. 6 is 2 + 4
        // and sets italic and strike-out together. A style replaces the earlier one, which is why
        // 1 and 0 both lose the underline the label starts with.
        QTest::newRow("bold drops the underline") << 1u << true << false << false << false;
        QTest::newRow("bold and underline") << 9u << true << true << false << false;
        QTest::newRow("strike-out and italic") << 6u << false << false << true << true;
        QTest::newRow("plain") << 0u << false << false << false << false;
    }

    void titleFonts() {
        QFETCH(unsigned, style);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(bool, italic);
        QFETCH(bool, strikeOut);

        CTitleStatic title("Bienvenido");
        QVERIFY(title.font().underline());  // underlined until told otherwise
        QVERIFY(!title.font().bold());
        title.SetTextColor(QColor(0, 0, 0));
        // Size and style are only noted here; RecreateFont applies them together, so it must come
        // after both setters.
        title.SetFontSize(10);
        title.SetFontStyle(style);
        QVERIFY(title.font().underline());  // nothing changes before RecreateFont
        title.RecreateFont();
        QCOMPARE(title.font().bold(), bold);
        QCOMPARE(title.font().underline(), underline);
        QCOMPARE(title.font().italic(), italic);
        QCOMPARE(title.font().strikeOut(), strikeOut);
        QCOMPARE(title.font().pointSize(), 10);
        QCOMPARE(title.palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }

    void hyperLink() {
        CHyperLinkStatic link("soporte@corvane.example");
        QCOMPARE(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(link.font().underline());
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);

        link.resize(200, 20);
        // The signal is declared in the base class CTitleStatic, and the link emits it through
        // inheritance.
        QSignalSpy clicks(&link, &CTitleStatic::Clicked);
        QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks.size(), 1);
        // The count staying at 1 shows that the right button does not follow the link.
        QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(clicks.size(), 1);
    }

    void pictureButton() {
        CImageButtonWithStyle button("Explorar");
        button.SetImage(Swatch(Qt::red));
        // The picture takes the place of the caption, which lives on as the accessible name so
        // that screen readers can still announce the button.
        QVERIFY(button.text().isEmpty());
        QCOMPARE(button.accessibleName(), QString("Explorar"));
        QCOMPARE(button.iconSize(), QSize(16, 16));
        // A null icon removes the picture and brings the caption back, so the button must remember
        // it while text() is empty.
        button.SetImage(QIcon());
        QCOMPARE(button.text(), QString("Explorar"));
    }

    void menuIcons() {
        QMenuBar bar;
        QMenu* task = bar.addMenu("Tarea");
        QAction* start = AddCommand(task, "Start", 32771);
        task->addSeparator();
        QAction* stop = AddCommand(task, "Stop\tCtrl+F2", 32772);
        // Set before the menu object is attached, so that a command which already has an icon can
        // be seen to keep it.
        stop->setIcon(Swatch(Qt::yellow));  // an icon of its own
        QMenu* more = task->addMenu("Más");
        QAction* remove = AddCommand(more, "Delete", 32773);
        // No icon is ever added for id 0, so this command has to stay without one.
        QAction* plain = AddCommand(more, "Properties", 0);

        COwnerDrawMenu menu;
        QVERIFY(!menu.Attach(nullptr));
        QPushButton notAMenu;
        // Only a menu or a menu bar is accepted; a null pointer and any other widget are refused
        // with false.
        QVERIFY(!menu.Attach(&notAMenu));
        QVERIFY(menu.Attach(&bar));
        // Icons arrive after Attach, so each call has to reach the commands already there,
        // including Delete one level down. The result is true even when nothing visible changes,
        // as for the second icon of 32771 and for Stop.
        QVERIFY(menu.AddIcon(Swatch(Qt::red), 32771));
        QVERIFY(menu.AddIcon(Swatch(Qt::blue), 32771));  // the first icon stays
        QVERIFY(menu.AddIcon(Swatch(Qt::green), 32773));
        QVERIFY(menu.AddIcon(Swatch(Qt::red), 32772));

        QCOMPARE(IconColour(start->icon()), QColor(Qt::red));
        // Qt can be set to hide icons in menus, so having an icon is not enough; the action must
        // also allow it to be drawn there.
        QVERIFY(start->isIconVisibleInMenu());
        QCOMPARE(IconColour(stop->icon()), QColor(Qt::yellow));
        QCOMPARE(IconColour(remove->icon()), QColor(Qt::green));
        QVERIFY(plain->icon().isNull());

        // Commands and sub-menus added later take their icons when their menu opens.
        QAction* again = AddCommand(more, "Delete all", 32773);
        QMenu* late = task->addMenu("Later");
        QAction* lateStart = AddCommand(late, "Start", 32771);
        // The menu called Later never opens here, so its Start command must be given the icon when
        // a menu above it opens.
        emit more->aboutToShow();
        emit task->aboutToShow();
        QCOMPARE(IconColour(again->icon()), QColor(Qt::green));
        QCOMPARE(IconColour(lateStart->icon()), QColor(Qt::red));
    }
};

QB_QTEST_MAIN(TestControls)
#include "TestControls.moc"
