// The desktop helpers: the folder browser driven like a user would, launchers checked by the
// desktop's own tools and started through them, files and addresses handed to the desktop,
// path shortening, the properties window, images cut from a strip, and focusing a list row.

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>
#include <functional>

#include "gui/widgets/CFolderBrowser.h"
#include "gui/widgets/FilePropertiesDialog.h"
#include "gui/widgets/QtTranslation.h"
#include "gui/widgets/ShellWrappers.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/UrlCatcher.h"

namespace {

// Acts on the folder dialog once it runs modally: `act` gets the dialog and ends it.
void WhenFolderDialogOpens(const std::function<void(QFileDialog*)>& act) {
    // On the heap because it must outlive this function: the caller goes on into Browse, which
    // blocks in the dialog's loop, and the timer fires from inside that loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Nothing modal yet, or something other than a file dialog: the timer simply tries again
        // at its next tick.
        if (!dialog)
            return;
        // The timer is in the middle of its own signal, so it is deleted later rather than now. It
        // is stopped before `act`, so that an event loop run by `act` cannot fire it a second
        // time.
        poll->deleteLater();
        poll->stop();
        act(dialog);
    });
    poll->start(10);
}

// Receives what the desktop is asked to open.
QStringList ReadLines(const std::string& path) {
    // A file that cannot be opened gives an empty list, which a caller's comparison then reports
    // as a mismatch.
    std::ifstream in(path);
    QStringList lines;
    for (std::string line; std::getline(in, line);)
        lines << QString::fromStdString(line);
    return lines;
}

}  // namespace

class TestShellWrappers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Qt's own folder dialog, which the test can drive, whatever the desktop offers.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    // One browser object serves all the rounds, so each starts from the folder the round before
    // left: accepting keeps "Fotos/", typing "2024" moves to "Fotos/2024/", and cancelling leaves
    // that untouched.
    void folderBrowser() {
        testsupport::TempDir temp;
        temp.WriteFile("Fotos/2024/a.jpg", "x");

        CFolderBrowser browser;
        browser.title = "Select folder to extract";
        browser.folder = temp / "Fotos/";
        QString caption;
        // Set up before Browse is called, since Browse does not return until the dialog has ended.
        WhenFolderDialogOpens([&](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            // QFileDialog's accept is protected and QDialog's is public; the call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();  // the folder it opened at
        });
        QCOMPARE(browser.Browse(nullptr), int(CFolderBrowser::kChosen));
        QCOMPARE(caption, QString("Select folder to extract"));
        // The chosen folder comes back with its closing slash, in the form it was given.
        QCOMPARE(QString::fromStdString(browser.folder), QString::fromStdString(temp / "Fotos/"));

        WhenFolderDialogOpens([&](QFileDialog* dialog) {
            // Typed into the name field, as a user would (a selection in the view depends on
            // when the dialog's background listing of the folder arrives).
            QTest::keyClicks(dialog->findChild<QLineEdit*>("fileNameEdit"), "2024");
            static_cast<QDialog*>(dialog)->accept();
        });
        QCOMPARE(browser.Browse(nullptr), int(CFolderBrowser::kChosen));
        QCOMPARE(QString::fromStdString(browser.folder), QString::fromStdString(temp / "Fotos/2024/"));

        WhenFolderDialogOpens([](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(browser.Browse(nullptr), int(CFolderBrowser::kCancelled));
        QCOMPARE(QString::fromStdString(browser.folder), QString::fromStdString(temp / "Fotos/2024/"));

        // No folder, or one that is not there: the user's home, not the working folder ("/" for a
        // program started at log-in).
        testsupport::EnvGuard home("HOME", temp / "Fotos");
        const QString previous = QDir::currentPath();
        // Makes the working folder differ from HOME, so a dialog that fell back to it would open
        // at "/" and fail the comparison below.
        QDir::setCurrent(QStringLiteral("/"));
        for (const std::string& start : {std::string(), temp / "no-existe/"}) {
            browser.folder = start;
            QString opened;
            WhenFolderDialogOpens([&](QFileDialog* dialog) {
                opened = dialog->directory().absolutePath();
                dialog->reject();
            });
            QCOMPARE(browser.Browse(nullptr), int(CFolderBrowser::kCancelled));
            // HOME points at "Fotos" for the rest of this slot, so that is where both starts, the
            // empty one and the absent one, must land.
            QCOMPARE(opened, QString::fromStdString(temp / "Fotos"));
        }
        // The working folder belongs to the whole process, so the later slots get the former one
        // back.
        QDir::setCurrent(previous);
    }

    // Qt's own dialogs speak the program's language once its translation is loaded at start.
    void qtDialogsSpeakSpanish() {
        QVERIFY(gui::InstallQtSpanish());
        // Translating gives the source text back when no translation is found, so a text that
        // differs proves one was loaded. The label compared below then proves that the dialog
        // really uses it.
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        QVERIFY2(lookIn != QStringLiteral("Look in:") && !lookIn.isEmpty(), qPrintable(lookIn));
        QFileDialog dialog;
        // The label is looked up by its object name, which exists only in Qt's own dialog.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), lookIn);
    }

    // The launcher is checked in three stages: its text and mode, then the desktop's validator,
    // then a real start through gio. When a tool is missing the slot ends there as skipped, after
    // the stages before it have run.
    void shortcutIsAValidLauncherThatStartsTheTarget() {
        testsupport::TempDir temp;
        // A target whose path and arguments hold what a launcher line must quote.
        const std::string record = temp / "args.txt";
        // The script writes each argument on a line of its own and then its working folder. It
        // writes to a ".part" file and renames it at the end, so once the record exists it is
        // complete, and waiting for its existence is enough.
        const std::string target = temp.WriteFile("Quento Backup/record $args.sh",
                                                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                                      record + ".part'\npwd >> '" + record + ".part'\nmv '" +
                                                      record + ".part' '" + record + "'\n");
        // The target must be executable, both for TryExec and for the start by gio.
        QVERIFY(chmod(target.c_str(), 0755) == 0);
        const std::string folder = temp.WriteFile("work dir/.keep", "");
        // WriteFile gives the path of the file, so cutting at the last slash leaves the folder:
        // ".../work dir/.keep" becomes ".../work dir".
        const std::string workDir = folder.substr(0, folder.rfind('/'));
        const std::string launcher = temp / "QuentoBackup Monitor.desktop";

        // The quotes keep "two words" as one argument. The percent sign, backslash, backticks and
        // dollar have meanings of their own in a launcher's Exec line, and must reach the script
        // as plain characters.
        QVERIFY(gui::CreateShortcut(target, launcher, workDir,
                                       "/ShowMonitor \"two words\" 100% back\\slash `tick` $HOME",
                                       "Copias de seguridad\nen línea", temp / "icon.png", 3));
        const QStringList lines = ReadLines(launcher);
        // The name shown is the launcher's file name without ".desktop".
        QVERIFY(lines.contains("Name=QuentoBackup Monitor"));
        // The line break is stored as a backslash and an "n", since a value in a launcher must
        // stay on one line.
        QVERIFY(lines.contains("Comment=Copias de seguridad\\nen línea"));
        QVERIFY(lines.contains(QString::fromStdString("Icon=" + (temp / "icon.png"))));
        QVERIFY(lines.contains(QString::fromStdString("TryExec=" + target)));
        struct stat info {};
        QVERIFY(stat(launcher.c_str(), &info) == 0);
        // The mask drops the file type bits and leaves the permissions.
        QCOMPARE(info.st_mode & 0777, 0755u);

        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            QSKIP("desktop-file-validate is missing (scripts/install-deps.sh installs it)");
        QProcess validate;
        validate.start("desktop-file-validate", {QString::fromStdString(launcher)});
        QVERIFY(validate.waitForFinished(30000));
        // The validator must print nothing at all: a warning fails this even if the exit code is
        // 0.
        QCOMPARE(QString(validate.readAllStandardOutput() + validate.readAllStandardError()), QString());
        QCOMPARE(validate.exitCode(), 0);

        if (QStandardPaths::findExecutable("gio").isEmpty())
            QSKIP("gio is missing (scripts/install-deps.sh installs it)");
        QProcess launch;
        launch.start("gio", {"launch", QString::fromStdString(launcher)});
        QVERIFY(launch.waitForFinished(30000));
        QCOMPARE(launch.exitCode(), 0);
        // The end of gio says nothing about the end of the script it started, so the record is
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(record)), 30000);
        // Six arguments, then the working folder as the seventh line.
        QCOMPARE(ReadLines(record), QStringList({"/ShowMonitor", "two words", "100%", "back\\slash", "`tick`",
                                                 "$HOME", QString::fromStdString(workDir)}));
    }

    void shortcutFailures() {
        testsupport::TempDir temp;
        // The first call has a usable launcher path but no target; the second has a target but a
        // launcher folder that does not exist.
        QVERIFY(!gui::CreateShortcut("", temp / "a.desktop", "", "", "", "", 0));
        QVERIFY(!gui::CreateShortcut("/bin/true", temp / "missing/a.desktop", "", "", "", "", 0));
    }

    void openWithDesktop() {
        testsupport::UrlCatcher catcher;
        // From here Qt hands addresses of this scheme to the catcher's `Open`, so no desktop
        // program is started.
        QDesktopServices::setUrlHandler("file", &catcher, "Open");
        QDesktopServices::setUrlHandler("mailto", &catcher, "Open");

        QVERIFY(gui::OpenWithDesktop("/tmp/Informe #3 (final)?.txt"));
        QVERIFY(gui::OpenWithDesktop("mailto:soporte@corvane.example"));
        QVERIFY(!gui::OpenWithDesktop("relative/file.txt"));
        QVERIFY(!gui::OpenWithDesktop(""));
        // The handlers are process-wide, so they are taken back before the catcher goes out of
        // scope.
        QDesktopServices::unsetUrlHandler("file");
        QDesktopServices::unsetUrlHandler("mailto");

        // Two of the four calls arrive: the relative path and the empty text were refused before
        // reaching the desktop.
        QCOMPARE(catcher.opened.size(), 2);
        QVERIFY(catcher.opened[0].isLocalFile());
        // Read as an address, "#" would begin a fragment and "?" a query. Getting the whole path
        // back shows that both stayed part of it.
        QCOMPARE(catcher.opened[0].toLocalFile(), QString("/tmp/Informe #3 (final)?.txt"));
        QCOMPARE(catcher.opened[1], QUrl("mailto:soporte@corvane.example"));
    }

    // A file's path goes to the desktop as its own bytes: a name that is not UTF-8 (kept byte for
    // byte by backups and extracted as such) is the file that exists, not one with the replacement
    // character. The address is checked in its encoded form, the one the desktop's opener
    // (xdg-open) is given.
    void openWithDesktopHandsOnThePathsBytes_data() {
        QTest::addColumn<QByteArray>("name");
        // The byte E9 followed by a dot is not valid UTF-8, so a path passed through QString would
        // lose it.
        QTest::newRow("Latin-1") << QByteArray("latin1-caf\xE9.txt");
        // The literal is split because the "a" of "and" is a hex digit and would otherwise be read
        // as part of the escape before it.
        QTest::newRow("UTF-8") << QByteArray("\xC3\xB1" "and\xC3\xBA.txt");
        QTest::newRow("reserved characters") << QByteArray("Informe #3 (final)?&100%.txt");
        QTest::newRow("control byte and blank") << QByteArray("tab\there .txt");
    }
    void openWithDesktopHandsOnThePathsBytes() {
        QFETCH(QByteArray, name);
        testsupport::TempDir temp;
        const std::string path = temp.WriteFile(name.toStdString(), "x");

        testsupport::UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "Open");
        QVERIFY(gui::OpenWithDesktop(path));
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.opened.size(), 1);
        const QByteArray address = catcher.opened.front().toEncoded();
        QVERIFY2(address.startsWith("file:///"), address.constData());
        QCOMPARE(QByteArray::fromPercentEncoding(address.mid(7)).toStdString(), path);
    }

    void compactPathText() {
        QLabel window;
        // Widths are measured in the label's own font, so the cases below hold whatever font the
        // machine has.
        const QFontMetrics metrics(window.font());
        const std::string path = "/home/ann/Documents/projects/2024/quarterly reports/final/summary.txt";
        const int full = metrics.horizontalAdvance(QString::fromStdString(path));
        const int tail = metrics.horizontalAdvance(".../summary.txt");

        std::string text = path;
        QVERIFY(gui::CompactPathText(&window, text, full, full, 50));
        QCOMPARE(text, path);  // fits as it is

        text = path;
        // Halfway between the two widths: too narrow for the whole path, yet wider than the
        // shortened name alone, so some leading folders can stay. If the path took 400 and the
        // tail 100, this would be 250.
        const int width = (full + tail) / 2;
        QVERIFY(gui::CompactPathText(&window, text, width, width, 50));
        QVERIFY(text != path);
        QVERIFY(QString::fromStdString(text).startsWith("/home/"));
        QVERIFY(QString::fromStdString(text).endsWith(".../summary.txt"));
        QVERIFY(metrics.horizontalAdvance(QString::fromStdString(text)) <= width);

        // Widening by steps until the name fits.
        text = path;
        // With a step of 10, four widths (tail - 40 to tail - 10) lie below the tail's before it
        // is reached, well under the maximum of tail + 100.
        QVERIFY(gui::CompactPathText(&window, text, tail - 40, tail + 100, 10));
        QVERIFY(QString::fromStdString(text).endsWith(".../summary.txt"));

        // Too narrow for the name: unchanged. A start above the maximum is tried once.
        text = path;
        QVERIFY(!gui::CompactPathText(&window, text, tail / 2, tail / 2 + 1, 50));
        QVERIFY(!gui::CompactPathText(&window, text, tail - 5, 0, 50));
        QVERIFY(!gui::CompactPathText(&window, text, tail - 5, tail + 50, 0));  // no step: one try
        // The same text went through the three failed calls, so this shows that none of them
        // changed it.
        QCOMPARE(text, path);
    }

    void fileProperties() {
        testsupport::TempDir temp;
        // Counting the top-level windows shows that a missing file leaves no window behind, and
        // later that the closed dialog is really gone.
        const int windowsBefore = QApplication::topLevelWidgets().size();
        QVERIFY(!gui::ShowFileProperties(temp / "missing.txt", nullptr));
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);

        // The name holds markup, which must be shown as typed and not rendered. The size is 1.5
        // times 1024, hence the "1.5 KB (1 536 bytes)" expected below.
        const std::string file = temp.WriteFile("<b>bold<i>.txt", std::string(1536, 'x'));
        QVERIFY(gui::ShowFileProperties(file, nullptr));
        gui::FilePropertiesDialog* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            dialog = dialog ? dialog : qobject_cast<gui::FilePropertiesDialog*>(window);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // The text format tells the two kinds of label apart: the file's own values are plain
            // text, the captions are not.
            if (label->textFormat() == Qt::PlainText)
                texts << label->text();
        }
        QVERIFY(texts.contains("<b>bold<i>.txt"));
        QVERIFY(texts.contains("1.5 KB (1 536 bytes)"));
        QVERIFY(texts.contains(QString::fromStdString(temp.Path())));
        // in the program's language, as its other windows
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Propiedades de <b>bold<i>.txt"));
        QStringList captions;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->textFormat() != Qt::PlainText)
                captions << label->text();
        }
        for (const char* caption : {"Nombre:", "Tipo:", "Ubicación:", "Tamaño:", "Permisos:"})
            QVERIFY2(captions.contains(QString::fromUtf8(caption)), caption);
        QStringList buttons;
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            buttons << button->text();
        QCOMPARE(buttons, QStringList{QStringLiteral("Cerrar")});
        dialog->close();  // deletes itself
        // Waits, because the deletion is done by the event loop after close() has returned.
        QTRY_COMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    }

    void imagesFromAStrip() {
        testsupport::TempDir temp;
        // Two square images of 16 by 16 side by side: the left one is the mask colour with a
        // single blue pixel, the right one is all green.
        QImage strip(32, 16, QImage::Format_RGB32);
        strip.fill(Qt::red);
        strip.setPixel(8, 8, qRgb(0, 0, 255));
        for (int y = 0; y < 16; ++y) {
            for (int x = 16; x < 32; ++x)
                strip.setPixel(x, y, qRgb(0, 128, 0));
        }
        const QString path = QString::fromStdString(temp / "strip.png");
        QVERIFY(strip.save(path));

        QList<QPixmap> images;
        gui::AddBitmapToImageList(images, path, Qt::red);
        QCOMPARE(images.size(), 2);
        // Converted to a known format, so that the transparency and colours can be read pixel by
        // pixel.
        const QImage first = images[0].toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);  // the mask colour is see-through
        // qRgb carries full opacity, so this also checks that a pixel of another colour was not
        // made see-through.
        QCOMPARE(first.pixel(8, 8), qRgb(0, 0, 255));
        QCOMPARE(images[1].toImage().convertToFormat(QImage::Format_ARGB32).pixel(3, 3), qRgb(0, 128, 0));

        gui::AddBitmapToImageList(images, QString::fromStdString(temp / "missing.png"), Qt::red);
        // A strip that cannot be read adds nothing and keeps the images already in the list.
        QCOMPARE(images.size(), 2);
    }

    void listItemFocus() {
        QTreeWidget list;
        // Lets several rows be selected at once, so that row 3 can stay selected when row 80 is
        // focused.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 0; i < 100; ++i)
            new QTreeWidgetItem(&list, {QString("Row %1").arg(i)});
        // Far too low for 100 rows, so row 80 starts out of sight and has to be scrolled to.
        list.resize(200, 120);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.topLevelItem(3)->setSelected(true);

        QVERIFY(gui::SetListItemFocus(&list, 80));
        QVERIFY(list.topLevelItem(80)->isSelected());
        // The focused row joins the selection and does not replace it.
        QVERIFY(list.topLevelItem(3)->isSelected());
        QCOMPARE(list.currentIndex().row(), 80);
        QVERIFY(list.viewport()->rect().contains(list.visualItemRect(list.topLevelItem(80))));

        // The rows run from 0 to 99, so 100 is the first number past the end.
        QVERIFY(!gui::SetListItemFocus(&list, 100));
        QVERIFY(!gui::SetListItemFocus(&list, -1));
        QVERIFY(!gui::SetListItemFocus(nullptr, 0));
    }
};

QB_QTEST_MAIN(TestShellWrappers)
#include "TestShellWrappers.moc"
