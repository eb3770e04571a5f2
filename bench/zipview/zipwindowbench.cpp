// The ZIP viewer's window sorting a large archive: how long a sort holds the window's thread (the
// rows put in order, the list's selection carried along with its rows, the list drawn again).
//   zipwindowbench ARCHIVE     an archive made by "zipviewbench make"; runs without a display
// QUENTOBACKUP_HOME is set to a folder of its own below /tmp when it is not set.
#include <sys/stat.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "restore/zipview/CZkBkZipViewer.h"
#include "restore/zipview/ZipRecordModel.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The window thread's time for one sort command, until the list has been drawn again.
double TimedSort(CZkBkZipViewer& viewer, restore::ZipSortKey key) {
    const auto begin = std::chrono::steady_clock::now();
    viewer.SortBy(key);
    viewer.List()->viewport()->repaint();
    QApplication::processEvents();
    return Seconds(begin);
}

void SortRound(CZkBkZipViewer& viewer, const char* selection) {
    using restore::ZipSortKey;
    const double name = TimedSort(viewer, ZipSortKey::Name);
    const double back = TimedSort(viewer, ZipSortKey::Name);
    const double date = TimedSort(viewer, ZipSortKey::Date);
    const double path = TimedSort(viewer, ZipSortKey::Path);
    const double type = TimedSort(viewer, ZipSortKey::Type);
    const double size = TimedSort(viewer, ZipSortKey::Size);
    std::printf("%s: name %.3f s, name reversed %.3f s, date %.3f s, path %.3f s, type %.3f s, size %.3f s\n",
                selection, name, back, date, path, type, size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zipwindowbench ARCHIVE\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("QUENTOBACKUP_HOME")) {
        const std::string home = "/tmp/zipwindowbench-home";
        mkdir(home.c_str(), 0700);
        setenv("QUENTOBACKUP_HOME", home.c_str(), 1);
    }
    QApplication app(argc, argv);
    CZkBkZipViewer viewer(nullptr);
    viewer.resize(1000, 700);
    viewer.show();
    const auto begin = std::chrono::steady_clock::now();
    if (!viewer.OpenZip(argv[1])) return 1;
    const int rows = viewer.Model()->rowCount();
    std::printf("open %.3f s, %d rows\n", Seconds(begin), rows);

    viewer.List()->selectRow(rows / 2);
    SortRound(viewer, "one row selected");
    QItemSelection tenth;
    for (int row = 0; row < rows; row += 10)
        tenth.select(viewer.Model()->index(row, 0), viewer.Model()->index(row, viewer.Model()->columnCount() - 1));
    viewer.List()->selectionModel()->select(tenth, QItemSelectionModel::ClearAndSelect);
    SortRound(viewer, "every tenth row selected");
    viewer.SelectAll();
    SortRound(viewer, "every row selected");
    return 0;
}
