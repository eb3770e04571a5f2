// logviewbench: the log viewer on a large log.
//
//   logviewbench WORKFOLDER [--lines N] [--runs R]
//
// Writes WORKFOLDER/backup.log with N lines (1,000,000 by default; kept for later runs with the same
// N) as the program writes them: stamps over the last 30 days, general, detail, warning and error
// lines of a few projects. Then, R times each on the warm file (the best run is printed):
//   - the window (offscreen) opened on every line: the time until the first rows are in the list and
//     drawn, and until the search has found every line; and the processor time the window thread
//     spent meanwhile (what the person feels as a window that answers late or not at all);
//   - the window closed while that search runs: the time until it is gone;
//   - the same window showing the errors alone;
//   - the search thread alone (no window) over every line;
//   - `grep -c ''` and `grep -c '#E#'` of the same file.
// Run it pinned, e.g. `taskset -c 0-5 build/release/bench/logview/logviewbench /tmp/logbench`.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include "bench/support/Usage.h"
#include "common/FormatText.h"
#include "platform/core/Time.h"
#include "shell/CZkLogSelectDlg.h"
#include "shell/LogMsgModel.h"
#include "shell/LogView.h"
#include "shell/logview/CZkLogViewThread.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Processor time of the calling thread.
double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr const char* kUsage = "usage: logviewbench WORKFOLDER [--lines N] [--runs R]\n";

struct Options {
    std::string work;
    long lines = 1000000;
    int runs = 3;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--lines" || arg == "--runs") && i + 1 < argc) {
            const long value = std::strtol(argv[++i], nullptr, 10);
            if (value <= 0)
                bench::ExitWithUsage("logviewbench", kUsage, arg + " needs a number above 0");
            if (arg == "--lines")
                options.lines = value;
            else
                options.runs = static_cast<int>(value);
        } else if (options.work.empty() && arg[0] != '-') {
            options.work = arg;
        } else {
            bench::ExitWithUsage("logviewbench", kUsage, "unknown argument " + arg);
        }
    }
    if (options.work.empty())
        bench::ExitWithUsage("logviewbench", kUsage, "no work folder");
    return options;
}

// The log, written once per line count.
std::string MakeLog(const Options& options) {
    ::mkdir(options.work.c_str(), 0700);
    const std::string path = options.work + "/backup.log";
    const std::string mark = path + ".lines";
    std::ifstream marked(mark);
    long made = 0;
    if (marked >> made && made == options.lines)
        return path;
    const char* const projects[] = {"Documentos", "Correo", "Fotos", "Proyectos 2026"};
    const platform::Time start = platform::Time::Now() - 30 * 86400;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long i = 0; i < options.lines; ++i) {
        const platform::Time stamp = start + i * (30 * 86400 - 60) / options.lines;
        const char* project = projects[i % 4];
        std::string text;
        switch (i % 50) {
        case 0: text = "=============================="; break;
        case 1: text = "#N#Start loading CFG settings"; break;
        case 7: text = common::FormatText("#W#PRJ#%s#File /home/ana/%s/sub %ld/abierto.ods is open; the older copy stays", project, project, i); break;
        case 13: text = common::FormatText("#E#PRJ#%s#Can't read /home/ana/%s/sub %ld/roto.dat: Permission denied", project, project, i); break;
        default: text = common::FormatText("#D#PRJ#%s#Added /home/ana/%s/sub %ld/file %ld.odt", project, project, i % 997, i); break;
        }
        out << stamp.ToStoredText() << "  " << text << "\r\n";
    }
    out.close();
    std::ofstream(mark) << options.lines;
    return path;
}

double TimeGrep(const char* pattern, const std::string& path, long& count) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> words = {"grep", "-c", pattern, path};
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    const auto began = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, args.data(), environ);
    ::close(pipeFds[1]);
    posix_spawn_file_actions_destroy(&actions);
    char buffer[64] = {};
    const ssize_t n = spawned == 0 ? ::read(pipeFds[0], buffer, sizeof buffer - 1) : -1;
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || n <= 0)
        return -1;
    const double seconds = Seconds(began);
    count = std::strtol(buffer, nullptr, 10);
    return seconds;
}

// Runs the window thread's events until `done`. The thread sleeps while nothing comes (a tick wakes
// it to look again), so that its processor time is the window's own work.
bool Await(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(600000);
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct WindowTimes {
    double firstRows = -1;
    double all = -1;
    double windowThread = -1;
    int rows = 0;
};

// Opens the viewer on the log as the program does and times it; errors only when asked.
WindowTimes TimeWindow(const std::string& path, bool errorsOnly) {
    WindowTimes times;
    auto* viewer = new LogView({}, {});
    viewer->show();
    QApplication::processEvents();
    const platform::Time everything = platform::Time::Now() - 40 * 86400;
    auto began = Clock::now();
    const double threadBegan = ThreadSeconds();
    viewer->SetLogFile(path, &everything);
    if (errorsOnly) {
        // The person ticks errors alone in the selection dialog: the search starts again.
        viewer->StartSearch(true);
        CZkLogSelectDlg* dialog = viewer->SelectDialog();
        dialog->GeneralCheck()->setChecked(false);
        dialog->WarningCheck()->setChecked(false);
        began = Clock::now();
        dialog->accept();
        Await([viewer] { return viewer->Model()->rowCount() == 0 || viewer->Model()->Line(0).m_nType == LogMsgType::Error; });
    }
    if (Await([viewer] { return viewer->Model()->rowCount() > 0; })) {
        viewer->List()->viewport()->repaint();
        times.firstRows = Seconds(began);
    }
    if (Await([viewer] { return viewer->IsSearchIdle() && viewer->Status()->text().startsWith("Found"); })) {
        QApplication::processEvents();
        times.all = Seconds(began);
        times.windowThread = ThreadSeconds() - threadBegan;
    }
    times.rows = viewer->Model()->rowCount();
    viewer->close();
    delete viewer;
    return times;
}

// Closes the viewer while its search of every line runs (a quarter of the lines shown): the time
// until the window is gone.
double TimeCloseDuringSearch(const std::string& path, long lines) {
    auto* viewer = new LogView({}, {});
    viewer->show();
    QApplication::processEvents();
    const platform::Time everything = platform::Time::Now() - 40 * 86400;
    viewer->SetLogFile(path, &everything);
    const auto ended = [viewer] { return viewer->Status()->text().startsWith(QStringLiteral("Found")); };
    if (!Await([viewer, lines, ended] { return viewer->Model()->rowCount() >= lines / 4 || ended(); }))
        return -1;
    if (ended())
        std::printf("note: the search ended before the viewer was closed\n");
    QPointer<LogView> guard(viewer);
    const auto began = Clock::now();
    viewer->close();
    if (!Await([&guard] { return guard.isNull(); }))
        return -1;
    return Seconds(began);
}

class CountingSink : public CZkLogViewSink {
public:
    void Clear() override { lines = 0; }
    void Append(CZkLogMsgBlock batch) override { lines += static_cast<long>(batch.Size()); }
    void SetStatus(const std::string&, bool ended) override {
        if (ended)
            done = true;
    }
    std::atomic<long> lines = 0;
    std::atomic<bool> done = false;
};

double TimeThread(const std::string& path, long& lines) {
    auto sink = std::make_shared<CountingSink>();
    platform::FinalThread<CZkLogViewThread> thread(sink);
    thread.Create();
    thread.Resume();
    CZkLogFilter filter;
    filter.m_strLogFile = path;
    const auto began = Clock::now();
    thread.PostSearch(filter);
    while (!sink->done || !thread.IsIdle())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const double seconds = Seconds(began);
    lines = sink->lines;
    thread.Quit();
    return seconds;
}

template <class F>
double Best(int runs, F f) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double t = f();
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = MakeLog(options);
    struct stat st {};
    ::stat(path.c_str(), &st);
    std::printf("log: %s, %ld lines, %.1f MB\n", path.c_str(), options.lines, st.st_size / 1e6);

    long grepAll = 0, grepErrors = 0, threadLines = 0;
    TimeGrep("", path, grepAll);  // warms the cache
    WindowTimes all, errors;
    const double allFirst = Best(options.runs, [&] { all = TimeWindow(path, false); return all.firstRows; });
    const double allDone = Best(options.runs, [&] { all = TimeWindow(path, false); return all.all; });
    const double allWindowThread = Best(options.runs, [&] { return TimeWindow(path, false).windowThread; });
    const double closing = Best(options.runs, [&] { return TimeCloseDuringSearch(path, options.lines); });
    const double errFirst = Best(options.runs, [&] { errors = TimeWindow(path, true); return errors.firstRows; });
    const double errDone = Best(options.runs, [&] { errors = TimeWindow(path, true); return errors.all; });
    const double thread = Best(options.runs, [&] { return TimeThread(path, threadLines); });
    const double grepLines = Best(options.runs, [&] { return TimeGrep("", path, grepAll); });
    const double grepErr = Best(options.runs, [&] { return TimeGrep("#E#", path, grepErrors); });

    std::printf("| measure | seconds | lines |\n|---|---|---|\n");
    std::printf("| window, every line: first rows shown | %.3f | |\n", allFirst);
    std::printf("| window, every line: search done | %.3f | %d |\n", allDone, all.rows);
    std::printf("| window, every line: window thread's processor time | %.3f | |\n", allWindowThread);
    std::printf("| window closed during that search | %.3f | |\n", closing);
    std::printf("| window, errors only: first rows shown | %.3f | |\n", errFirst);
    std::printf("| window, errors only: search done | %.3f | %d |\n", errDone, errors.rows);
    std::printf("| search thread alone, every line | %.3f | %ld |\n", thread, threadLines);
    std::printf("| grep -c '' | %.3f | %ld |\n", grepLines, grepAll);
    std::printf("| grep -c '#E#' | %.3f | %ld |\n", grepErr, grepErrors);
    return 0;
}
