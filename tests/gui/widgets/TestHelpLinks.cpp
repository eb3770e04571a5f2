// The help as it is installed: every context's page is there, every window with help has its
// page, every page speaks the program's language, and every link of every page leads to an
// installed page.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include "gui/widgets/HelpPages.h"
#include "tests/support/QtTestMain.h"
#include "tests/support/TempDir.h"
#include "tests/support/OpenerStandIn.h"

class TestHelpLinks : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // the openers started are done with: one still running at the end is left behind (a leak)
        QTRY_COMPARE(gui::OpenersRunning(), 0);
    }

    void initTestCase() {
        // The help component alone, installed as `cmake --install` installs it.
        QProcess install;
        install.start(QStringLiteral(QB_CMAKE_COMMAND),
                      {"--install", QStringLiteral(QB_BUILD_TREE), "--component", "help", "--prefix",
                       QString::fromStdString(m_prefix.Path())});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        m_folder = QString::fromStdString(m_prefix.Path()) + "/share/quentobackup/help/";
        gui::SetHelpFolder(m_folder);
    }

    void everyContextOpensItsOwnPage() {
        testsupport::OpenerStandIn opener;
        QStringList expected;
        for (const gui::HelpPage& page : gui::HelpPages()) {
            QVERIFY2(QFile::exists(m_folder + page.file), page.file);
            QVERIFY(gui::ShowHelp(page.context, nullptr));
            expected << QFileInfo(m_folder + page.file).absoluteFilePath();
            QTRY_COMPARE(opener.Opened(), expected);
        }
    }

    // Links within the help (pages, the style sheet) lead to installed files; each page is reached
    // from the index.
    void everyLinkResolves() {
        const QStringList pages = QDir(m_folder).entryList({"*.html"}, QDir::Files);
        QVERIFY(pages.size() >= static_cast<qsizetype>(gui::HelpPages().size()));
        const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        QSet<QString> reached{QStringLiteral("index.html")};
        for (const QString& page : pages) {
            QFile file(m_folder + page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY2(html.contains(QStringLiteral("<title>")), qPrintable(page));
            for (const QRegularExpressionMatch& match : link.globalMatch(html)) {
                const QUrl target(match.captured(1));
                if (!target.scheme().isEmpty())
                    continue;  // none today; an address outside the help is not checked here
                const QString path = target.path();
                QVERIFY2(QFile::exists(m_folder + path), qPrintable(page + " -> " + path));
                reached.insert(path);
            }
        }
        for (const QString& page : pages)
            QVERIFY2(reached.contains(page), qPrintable(page + " is linked from no page"));
    }

    // A page for each window a person asks help from (the monitor's index and quick start, the
    // wizard, the editor, the restore window, the log viewer, the settings, the ZIP windows).
    void everyWindowHasItsPage() {
        for (const char* page : {"index.html", "quick-start.html", "wizard.html", "creating-project.html", "restore.html",
                                 "log-viewer.html", "settings.html", "zip-viewer.html", "zip-viewer-archive-info.html",
                                 "zip-viewer-file-info.html", "zip-browser.html", "zip-browser-archive-info.html",
                                 "zip-browser-file-info.html"})
            QVERIFY2(QFile::exists(m_folder + page), page);
    }

    // The windows speak Spanish, and so does their help: the page says so, and its text is Spanish
    // (the common little words of each language, counted).
    void everyPageSpeaksSpanish() {
        const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        const QRegularExpression word(QStringLiteral("[^\\s.,;:()\"]+"));
        const QSet<QString> spanish{"el", "la", "los", "las", "de", "del", "que", "y", "un", "una", "en", "con", "por", "para"};
        const QSet<QString> english{"the", "and", "of", "to", "is", "it", "with", "from", "you", "your", "that", "for"};
        for (const QString& page : QDir(m_folder).entryList({"*.html"}, QDir::Files)) {
            QFile file(m_folder + page);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY2(html.contains(QStringLiteral("<html lang=\"es\">")), qPrintable(page));
            int inSpanish = 0, inEnglish = 0;
            for (const QRegularExpressionMatch& match : word.globalMatch(QString(html).remove(tag))) {
                const QString found = match.captured(0).toLower();
                inSpanish += spanish.contains(found);
                inEnglish += english.contains(found);
            }
            QVERIFY2(inSpanish > 10 * std::max(inEnglish, 1),
                     qPrintable(QStringLiteral("%1: %2 Spanish, %3 English").arg(page).arg(inSpanish).arg(inEnglish)));
        }
    }

private:
    testsupport::TempDir m_prefix;
    QString m_folder;
};

QB_QTEST_MAIN(TestHelpLinks)
#include "TestHelpLinks.moc"
