// The ZIP viewer's window sorting a large archive: how long a sort holds the window's thread (the
// rows put in order, the list's selection carried along with its rows, the list drawn again), as
// the window thread's own CPU time (what a busy machine does not inflate) and as wall time; and
// how long each key of type-to-find holds it (the current row found, the list drawn again).
//   zipwindowbench ARCHIVE     an archive made by "zipviewbench make"; runs without a display
//   zipwindowbench --help      tells this usage
// Each line: "<selection>: name 0.041/0.043 s, ..." (CPU/wall per key), then the worst of each;
// "type-to-find <order>: find_a ..., find_zzzz ..., find_name ..." (the worst key of each word).
// QUENTOBACKUP_HOME is set to a folder of its own below /tmp when it is not set.
#include <sys/stat.h>
#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "restore/dialogs/CZkBkPasswordDlg.h"
#include "restore/dialogs/CZkBkQuestionDlg.h"
#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordList.h"
#include "restore/zipview/ZipRecordModel.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
    double cpu = 0;   // the window thread's CPU time
    double wall = 0;
};

// The window thread's time for one sort command, until the list has been drawn again.
Timing TimedSort(CZkBkZipViewer& viewer, engine::ZipSortKey key) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    viewer.SortBy(key);
    viewer.List()->viewport()->repaint();
    QApplication::processEvents();
    return {ThreadCpuSeconds() - cpu, Seconds(begin)};
}

std::string Shown(const Timing& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f/%.3f s", t.cpu, t.wall);
    return text;
}

// " <name> <cpu>/<wall> s," at the end of a line. Appended piece by piece: a literal added before
// a temporary string makes GCC 12 warn -Wrestrict in a Release build (a false positive in libstdc++).
void AddTiming(std::string& line, const char* name, const Timing& t) {
    line += ' ';
    line += name;
    line += ' ';
    line += Shown(t);
    line += ',';
}

// Each sort key in turn, the last one asked again (the other direction), under one selection.
void SortRound(CZkBkZipViewer& viewer, const char* selection) {
    using engine::ZipSortKey;
    const struct {
        const char* name;
        ZipSortKey key;
    } kKeys[] = {{"name", ZipSortKey::Name},         {"type", ZipSortKey::Type},   {"path", ZipSortKey::Path},
                 {"date", ZipSortKey::Date},         {"size", ZipSortKey::Size},   {"compressed", ZipSortKey::Compressed},
                 {"crc", ZipSortKey::Crc},           {"attributes", ZipSortKey::Attributes}};
    std::string line = selection;
    line += ":";
    Timing worst;
    const auto note = [&](const Timing& t) {
        worst.cpu = std::max(worst.cpu, t.cpu);
        worst.wall = std::max(worst.wall, t.wall);
    };
    for (const auto& k : kKeys) {
        const Timing t = TimedSort(viewer, k.key);
        note(t);
        AddTiming(line, k.name, t);
    }
    const Timing back = TimedSort(viewer, kKeys[std::size(kKeys) - 1].key);
    note(back);
    // the list drawn again with no sort: what the selection alone costs each time it is drawn
    const auto begin = std::chrono::steady_clock::now();
    viewer.List()->viewport()->repaint();
    const double paint = Seconds(begin);
    std::printf("%s reversed %s; worst %s; drawn alone %.3f s; %s\n", line.c_str(), Shown(back).c_str(),
                Shown(worst).c_str(), paint, viewer.StatusText(0).toUtf8().constData());
    std::fflush(stdout);
}

// One key of type-to-find, until the list has been drawn again.
Timing TimedKey(CZkBkZipViewer& viewer, const QString& key) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    viewer.List()->keyboardSearch(key);
    viewer.List()->viewport()->repaint();
    QApplication::processEvents();
    return {ThreadCpuSeconds() - cpu, Seconds(begin)};
}

// Words typed a key at a time, each a new search from the top: one letter most names begin with,
// "zzzz" that none does (every key searches the whole list), and the first letters of the name in
// the middle of the list. The worst key of each word.
void FindRound(CZkBkZipViewer& viewer, const char* order) {
    restore::ZipRecordList* list = viewer.List();
    const restore::ZipRecordModel* model = viewer.Model();
    const std::string middle = viewer.Record().rows[model->RowAt(model->rowCount() / 2)].name;
    const std::string shown = middle.substr(middle.find_last_of('/') + 1).substr(0, 8);
    const struct {
        const char* name;
        QString word;
    } kWords[] = {{"find_a", QStringLiteral("a")},
                  {"find_zzzz", QStringLiteral("zzzz")},
                  {"find_name", QString::fromStdString(shown)}};
    std::string line = std::string("type-to-find ") + order + ":";
    for (const auto& w : kWords) {
        list->setCurrentIndex(viewer.Model()->index(0, 0));
        Timing worst;
        for (qsizetype k = 0; k < w.word.size(); ++k) {
            // the first key begins a new search, the others go on with it
            QApplication::setKeyboardInputInterval(k == 0 ? -1 : 3'600'000);
            const Timing t = TimedKey(viewer, w.word.mid(k, 1));
            worst.cpu = std::max(worst.cpu, t.cpu);
            worst.wall = std::max(worst.wall, t.wall);
        }
        AddTiming(line, w.name, worst);
    }
    std::printf("%s word in the middle \"%s\"\n", line.c_str(), shown.c_str());
    std::fflush(stdout);
}

constexpr const char* kUsage =
    "usage: zipwindowbench ARCHIVE\n"
    "  ARCHIVE  an archive made by \"zipviewbench make\"; the viewer sorts it offscreen and prints\n"
    "           the window thread's time of each sort and of each key of type-to-find\n";

// Offscreen nobody answers a window's question: a question that shows (the open's failure box, a
// password question, the question about a file already there) is printed and closed at once, so
// that the open fails instead of waiting. Any other window (the open's progress window, under
// which the open runs) is left to its work.
class DialogCloser : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* box = qobject_cast<QMessageBox*>(watched);
            const bool question = qobject_cast<CZkBkPasswordDlg*>(watched) || qobject_cast<CZkBkQuestionDlg*>(watched);
            if (box || question) {
                auto* dialog = static_cast<QDialog*>(watched);
                std::fprintf(stderr, "zipwindowbench: %s\n",
                             (box ? box->text() : dialog->windowTitle()).toLocal8Bit().constData());
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QUENTOBACKUP_HOME")) {
        const std::string home = "/tmp/zipwindowbench-home";
        mkdir(home.c_str(), 0700);
        setenv("QUENTOBACKUP_HOME", home.c_str(), 1);
    }
    QApplication app(argc, argv);
    DialogCloser closer;
    app.installEventFilter(&closer);
    CZkBkZipViewer viewer(nullptr);
    viewer.resize(1000, 700);
    viewer.show();
    const auto begin = std::chrono::steady_clock::now();
    if (!viewer.OpenZip(argv[1])) return 1;
    const int rows = viewer.Model()->rowCount();
    const double open = Seconds(begin);
    // the archive's first draw (the file types' icons looked up) belongs to the open, not to a sort
    const auto drawn = std::chrono::steady_clock::now();
    viewer.List()->viewport()->repaint();
    QApplication::processEvents();
    std::printf("open %.3f s, %d rows, first drawn %.3f s\n", open, rows, Seconds(drawn));

    restore::ZipRecordList* list = viewer.List();
    QItemSelectionModel* selection = list->selectionModel();
    SortRound(viewer, "no row selected");
    viewer.List()->selectRow(rows / 2);
    SortRound(viewer, "one row selected");
    list->clearSelection();
    {
        QItemSelection tenth;
        for (int row = 0; row < rows; row += 10)
            tenth.select(viewer.Model()->index(row, 0), viewer.Model()->index(row, viewer.Model()->columnCount() - 1));
        selection->select(tenth, QItemSelectionModel::Select);
    }
    SortRound(viewer, "every tenth row selected");
    list->clearSelection();
    viewer.SelectAll();
    SortRound(viewer, "every row selected");

    // the commands that choose every row at once, each drawn
    const auto timed = [&](auto command) {
        const auto start = std::chrono::steady_clock::now();
        command();
        list->viewport()->repaint();
        return Seconds(start);
    };
    const double invert = timed([&] { viewer.InvertSelection(); });
    const double all = timed([&] { viewer.SelectAll(); });
    const double cleared = timed([&] { list->clearSelection(); });
    std::printf("invert %.3f s, select all %.3f s, clear %.3f s\n", invert, all, cleared);

    // type-to-find in archive order and in name order
    viewer.SortUnsorted();
    FindRound(viewer, "unsorted");
    viewer.SortBy(engine::ZipSortKey::Name);
    FindRound(viewer, "by name");
    return 0;
}
