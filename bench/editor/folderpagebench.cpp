// folderpagebench: the project editor's folder page on a folder of many files.
//
//   folderpagebench WORKFOLDER [--files N] [--runs R]
//
// Makes WORKFOLDER/big/ with N empty files (100,000 by default; kept for later runs with the same
// N), of five kinds of name. Then, R times (the best run is printed), the folder page (offscreen,
// its window shown) loads the folder while a 1 ms timer ticks on the window thread:
//   - fill: from the load until every row is listed, matched, checked and sorted;
//   - longest stall: the longest time the window thread did not tick during the fill (how long
//     the window could not answer);
//   - re-mark: a change of the include method (checks only), and a sort by name.
// Run it pinned, e.g. `taskset -c 6-7 build/release/bench/editor/folderpagebench /tmp/folderbench`.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/folders/CPropBkFolder.h"
#include "editor/folders/CPropBkMasks.h"
#include "editor/folders/FolderFileModel.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "tests/editor/folders/FolderPageTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void MakeFolder(const std::string& folder, long files) {
    namespace fs = std::filesystem;
    const std::string stamp = folder + ".count";  // beside the folder, not in it
    std::ifstream counted(stamp);
    long had = -1;
    if (counted >> had && had == files)
        return;
    fs::remove_all(folder);
    fs::create_directories(folder);
    static const char* const kinds[] = {".txt", ".doc", ".jpg", ".Odt", ""};
    char name[64];
    for (long i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "/file%07ld%s", (i * 7919) % files, kinds[i % 5]);
        std::ofstream(folder + name);
    }
    std::ofstream(stamp) << files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: folderpagebench WORKFOLDER [--files N] [--runs R]\n");
        return 2;
    }
    long files = 100000;
    int runs = 3;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--files")
            files = std::atol(argv[i + 1]);
        else if (std::string(argv[i]) == "--runs")
            runs = std::atoi(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string work = argv[1];
    MakeFolder(work + "/big", files);

    CBkProject project(work + "/Projects/Bench", nullptr);
    auto owned = std::make_unique<CBkRootItem>(&project);
    (void)owned->SetRootPath(work + "/big/");
    CBkRootItem* root = project.AddRoot(std::move(owned));
    root->GetDefaultFolder().IncludeList.InsertSorted({"", "*.doc", "", 0x26});
    root->GetDefaultFolder().IncludeList.InsertSorted({"", "*.odt", "", 0x26});
    root->GetDefaultFolder().ExcludeList.InsertSorted({"", "file00*", "", 0});
    foldertest::TestEditor editor(project);

    double bestFill = 1e18, bestStall = 1e18, bestMark = 1e18, bestSort = 1e18;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        QDialog host;
        auto* page = new CPropBkFolder(&editor, &host);
        (new QVBoxLayout(&host))->addWidget(page);
        host.resize(700, 520);
        host.show();
        page->setEnabled(true);
        QApplication::processEvents();

        Clock::time_point lastTick = Clock::now();
        Clock::duration stall{};
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            stall = std::max(stall, now - lastTick);
            lastTick = now;
        });
        ticker.start();
        const Clock::time_point start = Clock::now();
        lastTick = start;
        editor.root = root;
        page->SetRootMode(true);
        page->Bind(true, root, &root->GetDefaultFolder());
        stall = std::max(stall, Clock::now() - lastTick);  // the load itself, before the first tick
        page->SaveData(false);
        stall = std::max(stall, Clock::now() - lastTick);
        while (page->Scanning() || page->Files()->rowCount() < files)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double fill = Ms(Clock::now() - start);
        QApplication::processEvents();
        ticker.stop();
        rows = page->Files()->rowCount();

        Clock::time_point at = Clock::now();
        page->IncludePage()->SetIncludeMethod(1);
        const double mark = Ms(Clock::now() - at);
        at = Clock::now();
        page->OnSort(CPropBkFolder::kSortByName);
        const double sort = Ms(Clock::now() - at);
        bestFill = std::min(bestFill, fill);
        bestStall = std::min(bestStall, Ms(stall));
        bestMark = std::min(bestMark, mark);
        bestSort = std::min(bestSort, sort);
        page->IncludePage()->SetIncludeMethod(0);
    }
    std::printf("files %d\nfill %.1f ms\nlongest stall of the window thread %.1f ms\nre-mark %.1f ms\nsort by name %.1f ms\n",
                rows, bestFill, bestStall, bestMark, bestSort);
    return 0;
}
