#include "editor/folders/FolderScan.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QObject>

#include "common/CZkProgressSink.h"
#include "gui/widgets/QueuedCall.h"
#include "projects/catalogue/CBkFileListFolder.h"

// What one scan's thread shares with the window thread; the thread keeps it as long as it runs.
struct FolderScan::Run {
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;  // under `lock`
};

namespace {

class CancelSink : public CZkProgressSink {
public:
    explicit CancelSink(const std::atomic<bool>& cancel) : m_cancel(cancel) {}
    uint8_t IsCancelled() override { return m_cancel.load() ? 1 : 0; }

private:
    const std::atomic<bool>& m_cancel;
};

}  // namespace

FolderScan::FolderScan(QObject* receiver, std::chrono::milliseconds stopBound)
    : m_receiver(receiver), m_stopBound(stopBound) {}

void FolderScan::Start(const std::string& rootPath, const std::string& folder, Prepare prepare, Done done) {
    Stop();
    m_running = true;
    const unsigned generation = ++m_generation;
    auto run = std::make_shared<Run>();
    m_run = run;
    // The receiver outlives the scan object (it stops the scan before it goes), and a stopped scan
    // posts nothing: it checks `cancel` under the lock that Stop sets it under.
    QObject* receiver = m_receiver;
    std::thread([this, run, rootPath, folder, generation, receiver, prepare = std::move(prepare),
                 done = std::move(done)] {
        CancelSink sink(run->cancel);
        CBkFileListFolder scan;
        scan.Path = rootPath;
        scan.SetProgress(&sink);
        std::vector<CBkFileEntry> files;
        if (scan.ScanDirectory(folder, projects::TimeMode::Local)) {
            files.reserve(scan.GetEntryCount());
            for (const CBkFileEntry& entry : scan.GetEntries())
                files.push_back(entry);
        }
        std::vector<FolderFileRow> rows = FolderFileModel::MakeRows(std::move(files));
        if (prepare && !run->cancel.load())
            prepare(rows);
        std::lock_guard hold(run->lock);
        if (!run->cancel.load() && receiver) {
            gui::PostQueuedCall(receiver, [this, generation, done, rows = std::move(rows)]() mutable {
                // A scan started after this one, or a stop, made these files stale.
                if (generation != m_generation)
                    return;
                m_running = false;
                done(std::move(rows));
            });
        }
        run->finished = true;
        run->ended.notify_all();
    }).detach();
}

void FolderScan::Stop() {
    ++m_generation;
    m_running = false;
    if (!m_run)
        return;
    std::unique_lock hold(m_run->lock);
    m_run->cancel = true;
    // Past the bound the scan ends on its own; it posts nothing once cancelled.
    m_run->ended.wait_for(hold, m_stopBound, [this] { return m_run->finished; });
    hold.unlock();
    m_run.reset();
}
