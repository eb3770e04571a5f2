// The window-layout store on two screens (tests/fixtures/widgets/two-screens.json): a 1024 x 768
// primary at (0, 0) and a 1280 x 1024 screen on its right. The offscreen platform frames every
// window with 2 pixels on each side, so a frame rectangle is 4 pixels larger than the client area.

#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <optional>

#include "common/CIniFile.h"
#include "gui/widgets/WindowLayout.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"

// keepOnScreen_data() has a column of this type, and QTest keeps its columns through Qt's
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// Left, top, right and bottom as the store keeps them (right and bottom just outside the frame).
struct Edges {
    int left, top, right, bottom;
    // With exclusive edges the width is a plain difference: {100, 100, 500, 400} gives 400 x 300.
    // QRect's own right() would then answer 499, one less than the stored edge.
    QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
};

// Writes the keys directly, so that restoring can be tested without SaveWindowPlacement. Without
// `edges` the flag stands alone, as after closing a window that was maximised from the start.
void StoreEdges(CIniFile& store, const char* section, bool maximized, std::optional<Edges> edges) {
    store.SetBool(section, "maximized", maximized);
    if (edges) {
        store.SetInt(section, "left", edges->left);
        store.SetInt(section, "top", edges->top);
        store.SetInt(section, "right", edges->right);
        store.SetInt(section, "bottom", edges->bottom);
    }
}

// The frame's size is dependable only once the window is on screen, so frameGeometry() is compared
// after this wait.
void ShowAndWait(QWidget& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Marks an expected width that is known only at run time: the data function has no header to ask,
// so columnsFromStoredKeys() puts the header's minimum in its place. No real width is negative.
constexpr int kMinimum = -1;

// A four-column list with distinct widths, in creation order.
void FillColumns(QTreeWidget& list) {
    // The columns must exist before resizeSection() can set their widths.
    list.setColumnCount(4);
    list.setHeaderLabels({"Name", "Size", "Modified", "Type"});
    const int widths[] = {155, 58, 140, 150};
    for (int i = 0; i < 4; ++i)
        list.header()->resizeSection(i, widths[i]);
}

// sectionSize() takes the column's creation index, so the widths come in creation order even after
// columns have been moved.
QList<int> Widths(const QTreeWidget& list) {
    QList<int> widths;
    for (int i = 0; i < list.header()->count(); ++i)
        widths << list.header()->sectionSize(i);
    return widths;
}

// Entry i is the column shown at position i: {3, 0, 1, 2} means that the column created last is
// shown first.
QList<int> Order(const QTreeWidget& list) {
    QList<int> order;
    for (int i = 0; i < list.header()->count(); ++i)
        order << list.header()->logicalIndex(i);
    return order;
}

}  // namespace

// Each test builds its own windows and store, so none depends on what another left behind. What
// they share is the screen arrangement that initTestCase() checks.
class TestWindowLayout : public QObject {
    Q_OBJECT

private slots:
    // The expected rectangles hold just for this arrangement. When initTestCase() fails, QTest
    // skips the other tests, so a wrong platform setup shows up as one clear failure.
    void initTestCase() {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
    }

    // Saved by one run, written to the program home's file, read back and applied by the next: the
    // window comes back with the same frame, not one frame's width larger.
    void placementRoundTripThroughTheFile() {
        testsupport::TempDir home;
        // The home is redirected before the settings path is first asked for; the path check and
        // both CreateAppSettings() calls depend on it.
        testsupport::EnvGuard env("QUENTOBACKUP_HOME", home.Path());
        QCOMPARE(gui::GetAppSettingsPath(), home / "QuentoBackup.sv");

        {
            // The inner block plays the first run: its window and store are gone before the second
            // run reads the file.
            std::unique_ptr<CIniFile> store = gui::CreateAppSettings();  // no file yet: empty
            QWidget window;
            window.move(100, 50);
            window.resize(300, 200);
            ShowAndWait(window);
            // The client area of 300 x 200 plus 2 pixels on each side gives 304 x 204.
            QCOMPARE(window.frameGeometry(), QRect(100, 50, 304, 204));
            gui::SaveWindowPlacement(&window, store.get(), "BkMonitor");
            QVERIFY(store->Save());
        }
        const std::string file = home.ReadFile("QuentoBackup.sv");
        // The stored edges are those of the frame, right and bottom exclusive: 100 + 304 = 404 and
        // 50 + 204 = 254.
        QCOMPARE(QString::fromStdString(file),
                 QString("[BkMonitor]\r\nmaximized=0\r\nleft=100\r\ntop=50\r\nright=404\r\nbottom=254\r\n\r\n"));

        std::unique_ptr<CIniFile> store = gui::CreateAppSettings();
        QWidget window;
        // A size unlike the saved one, so that the frame expected below can come only from the
        // store.
        window.resize(640, 480);
        QVERIFY(gui::RestoreWindowPlacement(&window, store.get(), "BkMonitor"));
        ShowAndWait(window);
        // The placement was set before the first show, so the final frame may take a moment to
        // settle. Using the stored size for the client area would give 308 x 208 here.
        QTRY_COMPARE(window.frameGeometry(), QRect(100, 50, 304, 204));
        QVERIFY(!window.isMaximized());

        // Placed again while shown, the frame is already known.
        store->SetInt("BkMonitor", "right", 504);
        // The new right edge makes the frame 504 - 100 = 404 wide; the height stays.
        QVERIFY(gui::RestoreWindowPlacement(&window, store.get(), "BkMonitor"));
        QTRY_COMPARE(window.frameGeometry(), QRect(100, 50, 404, 204));
    }

    void maximisedWindows() {
        CIniFile store("unused.sv");

        // First closed while maximised: the flag alone.
        QWidget first;
        // Maximised before its first show, the window has no un-maximised rectangle worth keeping,
        // hence no "left" key below.
        first.setWindowState(Qt::WindowMaximized);
        ShowAndWait(first);
        QTRY_VERIFY(first.isMaximized());
        gui::SaveWindowPlacement(&first, &store, "BkZipViewer");
        QCOMPARE(store.GetString("BkZipViewer", "maximized", ""), std::string("1"));
        QVERIFY(!store.KeyExists("BkZipViewer", "left"));

        // Restored from the flag alone: maximised, and un-maximised it keeps its own rectangle.
        QWidget second;
        // The store holds no rectangle for this window, so un-maximising must come back to this
        // one, 324 x 244 with the frame.
        second.move(30, 40);
        second.resize(320, 240);
        QVERIFY(gui::RestoreWindowPlacement(&second, &store, "BkZipViewer"));
        ShowAndWait(second);
        QTRY_VERIFY(second.isMaximized());
        second.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(second.frameGeometry(), QRect(30, 40, 324, 244));

        // Saved un-maximised, then maximised: the rectangle stays the un-maximised one...
        gui::SaveWindowPlacement(&second, &store, "BkZipViewer");
        // The save that follows may change the flag, but must leave the edges of the un-maximised
        // frame: left 30, right 30 + 324 = 354.
        second.setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(second.isMaximized());
        gui::SaveWindowPlacement(&second, &store, "BkZipViewer");
        QCOMPARE(store.GetInt("BkZipViewer", "left", -1), 30);
        QCOMPARE(store.GetInt("BkZipViewer", "right", -1), 354);
        QVERIFY(store.GetBool("BkZipViewer", "maximized", false));
        // ...unless the caller asks for the rectangle of the maximised window.
        gui::SaveWindowPlacement(&second, &store, "BkZipViewer", true);
        QCOMPARE(store.GetInt("BkZipViewer", "left", -1), second.frameGeometry().left());
        // QRect::right() is the last column inside the rectangle, so 1 is added to get the stored
        // edge just outside it.
        QCOMPARE(store.GetInt("BkZipViewer", "right", -1), second.frameGeometry().right() + 1);
    }

    // All rectangles here are frames, not client areas. The primary screen covers x from 0 to
    // 1023, the right one from 1024 to 2303.
    void keepOnScreen_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<std::optional<QPoint>>("defaultPosition");
        QTest::addColumn<bool>("keepOnScreen");
        QTest::addColumn<QRect>("expected");

        const std::optional<QPoint> none;
        const QRect onPrimary = Edges{100, 100, 500, 400}.Rect();
        const QRect onRight = Edges{1500, 100, 1900, 500}.Rect();
        // Starts at x = 2400, beyond the right screen's end at 2304. The corner goes to (10, 10)
        // while the far corner stays at (2800, 400); that is 2790 wide, so the window is cut to
        // 1024 and moved to x = 0, giving {0, 10, 1024, 400}.
        const QRect gone = Edges{2400, 100, 2800, 400}.Rect();
        QTest::newRow("on the primary screen") << onPrimary << none << true << onPrimary;
        QTest::newRow("on the right screen") << onRight << none << true << onRight;
        // Positions are judged against the screen the window is on: y = 900 lies below the
        // primary's 768 but within the right screen's 1024.
        QTest::newRow("on the right screen, below the primary's height")
            << Edges{1100, 900, 1500, 1000}.Rect() << none << true << Edges{1100, 900, 1500, 1000}.Rect();
        // The corner moves, the bottom-right corner stays (the window grows), and the window then
        // fits whole on the screen it is on.
        QTest::newRow("on a screen that is gone") << gone << none << true << Edges{0, 10, 1024, 400}.Rect();
        // The corner goes to (10, 10) and the bottom stays at 1000. A height of 990 does not fit,
        // so it becomes 768 with the top at 0; the width from 10 to 500 fits and stays.
        QTest::newRow("below the primary, left of the right screen")
            << Edges{100, 800, 500, 1000}.Rect() << none << true << Edges{10, 0, 500, 768}.Rect();
        // The corner is still on the primary screen, but just 768 - 759 = 9 pixels above its
        // bottom edge. That counts as off screen, and the window is treated as in the row above.
        QTest::newRow("within 10 pixels of the primary's bottom edge")
            << Edges{100, 759, 500, 900}.Rect() << none << true << Edges{10, 0, 500, 768}.Rect();
        // The corner goes to (50, 60) instead of (10, 10). The width of 2750 is again cut to the
        // whole screen, which loses the 50, while the top stays at 60.
        QTest::newRow("to the default position") << gone << std::optional<QPoint>(QPoint(50, 60)) << true
                                                 << Edges{0, 60, 1024, 400}.Rect();
        // Saved on a larger screen: its bottom would lie below this one's; it is moved and shrunk
        // to fit whole.
        QTest::newRow("larger than the primary screen")
            << Edges{100, 100, 1300, 1000}.Rect() << none << true << QRect(0, 0, 1024, 768);
        // The corner is well on the screen, so nothing grows. The bottom is 900 - 768 = 132 too
        // low, and the window moves up from 500 to 368 with its 500 x 400 size unchanged.
        QTest::newRow("bottom below the primary screen")
            << Edges{100, 500, 600, 900}.Rect() << none << true << Edges{100, 368, 600, 768}.Rect();
        // With the check switched off, even a rectangle outside both screens is applied as stored.
        QTest::newRow("not checked") << gone << none << false << gone;
        // Growing would turn this one inside out: it keeps its size instead.
        QTest::newRow("above and left of every screen")
            << Edges{-500, -400, -100, -100}.Rect() << none << true << QRect(10, 10, 400, 300);
    }

    void keepOnScreen() {
        QFETCH(QRect, stored);
        QFETCH(std::optional<QPoint>, defaultPosition);
        QFETCH(bool, keepOnScreen);
        QFETCH(QRect, expected);

        CIniFile store("unused.sv");
        // The far edges are computed from width and height, since QRect's right() and bottom() are
        // one less than what the store keeps.
        StoreEdges(store, "BkSaveToDiskDlg", false,
                   Edges{stored.left(), stored.top(), stored.left() + stored.width(), stored.top() + stored.height()});
        QWidget window;
        // True means that a stored placement was found; it is also the answer when the rectangle
        // had to be moved or resized.
        QVERIFY(gui::RestoreWindowPlacement(&window, &store, "BkSaveToDiskDlg", defaultPosition, std::nullopt,
                                               keepOnScreen));
        ShowAndWait(window);
        QTRY_COMPARE(window.frameGeometry(), expected);
    }

    void defaultsWhenNothingIsStored() {
        CIniFile store("unused.sv");
        // The "maximized" key decides whether a placement exists, so a lone edge is ignored and
        // the defaults apply.
        store.SetInt("FoldersLstDlg", "left", 300);  // no "maximized": nothing stored

        QWidget sized;
        sized.move(70, 80);
        QVERIFY(!gui::RestoreWindowPlacement(&sized, &store, "FoldersLstDlg", std::nullopt, QSize(270, 167)));
        ShowAndWait(sized);
        // A default size is that of the frame, so the client area becomes 266 x 163. Without a
        // default position the window stays where it was moved to.
        QTRY_COMPARE(sized.frameGeometry(), QRect(70, 80, 270, 167));

        QWidget placed;
        placed.resize(200, 100);
        QVERIFY(!gui::RestoreWindowPlacement(&placed, &store, "FoldersLstDlg", QPoint(120, 130), std::nullopt));
        ShowAndWait(placed);
        // Here the window's own 200 x 100 is a client size, so the frame adds 4 pixels each way.
        QTRY_COMPARE(placed.frameGeometry(), QRect(120, 130, 204, 104));

        // Both outputs start with values that a reset would change, to show that a failed load
        // leaves them alone. `maximized` starts as true because false could not be told from a
        // cleared flag.
        QRect untouched(1, 2, 3, 4);
        bool maximized = true;
        QVERIFY(!gui::LoadWindowPlacement(untouched, &store, "FoldersLstDlg", &maximized));
        QCOMPARE(untouched, QRect(1, 2, 3, 4));
        QVERIFY(maximized);
        QVERIFY(!gui::RestoreWindowPlacement(&placed, nullptr, "FoldersLstDlg"));
    }

    void columnsRoundTrip() {
        CIniFile store("unused.sv");
        QTreeWidget saved;
        FillColumns(saved);
        saved.header()->resizeSection(2, 99);
        // moveSection() takes shown positions, not creation indexes: the column at position 3 goes
        // to position 0.
        saved.header()->moveSection(3, 0);  // shown: Type, Name, Size, Modified
        gui::SaveListColumns(&saved, &store, "BkZipBrowser_LstFiles");
        QCOMPARE(store.GetInt("BkZipBrowser_LstFiles", "ColCount", 0), 4);
        // The number after the width is the column shown at position n, not the position of column
        // n. Position 0 shows column 3, so Col_0 ends in 3, although column 0 itself now stands at
        // position 1; likewise position 2 shows column 1.
        QCOMPARE(store.GetString("BkZipBrowser_LstFiles", "Col_0", ""), std::string("155;3"));
        QCOMPARE(store.GetString("BkZipBrowser_LstFiles", "Col_2", ""), std::string("99;1"));

        QTreeWidget restored;
        FillColumns(restored);
        QVERIFY(gui::LoadListColumns(&restored, &store, "BkZipBrowser_LstFiles"));
        QCOMPARE(Widths(restored), Widths(saved));
        QCOMPARE(Order(restored), QList<int>({3, 0, 1, 2}));
    }

    void columnsFromStoredKeys_data() {
        QTest::addColumn<QStringList>("keys");  // "Key=value" lines of the section
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("order");

        // Col_4 has no column to go to; its width and its place in the order are dropped and the
        // other four still apply.
        QTest::newRow("more stored columns than the list has")
            << QStringList{"ColCount=5", "Col_0=40;1", "Col_1=50;0", "Col_2=60;3", "Col_3=70;2", "Col_4=80;4"}
            << QList<int>{40, 50, 60, 70} << QList<int>{1, 0, 3, 2};
        // Columns 2 and 3 have no stored value and keep their widths from FillColumns() and their
        // places after the stored ones.
        QTest::newRow("fewer stored columns than the list has")
            << QStringList{"ColCount=2", "Col_0=40;1", "Col_1=50;0"} << QList<int>{40, 50, 140, 150}
            << QList<int>{1, 0, 2, 3};
        QTest::newRow("a value without ';' is a width and order 0")
            << QStringList{"ColCount=4", "Col_0=80"} << QList<int>{80, 58, 140, 150} << QList<int>{0, 1, 2, 3};
        QTest::newRow("count without columns keeps everything")
            << QStringList{"ColCount=4"} << QList<int>{155, 58, 140, 150} << QList<int>{0, 1, 2, 3};
        // Width and order are skipped separately from other columns' values: column 0 keeps 155
        // while column 1 still takes 45.
        QTest::newRow("negative width and order are skipped")
            << QStringList{"ColCount=4", "Col_0=-5;-1", "Col_1=45;1"} << QList<int>{155, 45, 140, 150}
            << QList<int>{0, 1, 2, 3};
        // Positions 0 and 1 both name column 2, so the order is dropped as a whole, but the widths
        // 41 and 42 are applied.
        QTest::newRow("an order naming a column twice is not applied")
            << QStringList{"ColCount=4", "Col_0=41;2", "Col_1=42;2"} << QList<int>{41, 42, 140, 150}
            << QList<int>{0, 1, 2, 3};
        // Column 7 does not exist in a list of columns 0 to 3. One bad entry drops the whole
        // order, including the usable 0, 1 and 2, while all four widths are set.
        QTest::newRow("an order naming a column the list lacks is not applied")
            << QStringList{"ColCount=4", "Col_0=41;7", "Col_1=42;0", "Col_2=43;1", "Col_3=44;2"}
            << QList<int>{41, 42, 43, 44} << QList<int>{0, 1, 2, 3};
        // Qt gives a column at least the header's minimum width (kMinimum here).
    QTest::newRow("numbers that are not numbers read as 0")
            << QStringList{"ColCount=4", "Col_0=wide;x"} << QList<int>{kMinimum, 58, 140, 150}
            << QList<int>{0, 1, 2, 3};
    }

    void columnsFromStoredKeys() {
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, order);

        CIniFile store("unused.sv");
        for (const QString& line : keys) {
            // Stored values use ';' between their numbers and contain no '=', so the split gives
            // exactly a key and a value.
            const QStringList parts = line.split('=');
            store.SetString("BkLogView_LstMsg", parts[0].toStdString(), parts[1].toStdString());
        }
        QTreeWidget list;
        FillColumns(list);
        // True for each row, since each has a ColCount, even where widths or order are partly or
        // wholly skipped.
        QVERIFY(gui::LoadListColumns(&list, &store, "BkLogView_LstMsg"));
        // Taken from this list's own header, because the minimum depends on style and font.
        for (int& width : widths) {
            if (width == kMinimum)
                width = list.header()->minimumSectionSize();
        }
        QCOMPARE(Widths(list), widths);
        QCOMPARE(Order(list), order);
    }

    void columnsWithoutStoreOrHeader() {
        CIniFile store("unused.sv");
        QTreeWidget list;
        FillColumns(list);
        // Without a ColCount, or without a store, the answer is false and the list keeps its
        // columns.
        QVERIFY(!gui::LoadListColumns(&list, &store, "BkMonitor_PrjList"));
        QVERIFY(!gui::LoadListColumns(&list, nullptr, "BkMonitor_PrjList"));
        QCOMPARE(Widths(list), QList<int>({155, 58, 140, 150}));

        // A list without a header writes nothing and, with columns stored, still answers true.
        QListWidget plain;
        // A QListWidget is an item view like the tree but has no header, so there are no columns
        // to describe.
        gui::SaveListColumns(&plain, &store, "BkMonitor_PrjList");
        QVERIFY(!store.KeyExists("BkMonitor_PrjList", "ColCount"));
        store.SetInt("BkMonitor_PrjList", "ColCount", 2);
        // The answer tells that columns were stored, not that they were applied.
        QVERIFY(gui::LoadListColumns(&plain, &store, "BkMonitor_PrjList"));
    }
};

QB_QTEST_MAIN(TestWindowLayout)
#include "TestWindowLayout.moc"
