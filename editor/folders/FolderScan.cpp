#include "editor/folders/FolderScan.h"

#include <QMetaObject>
#include <QObject>

#include "common/CZkProgressSink.h"
#include "projects/catalogue/CBkFileListFolder.h"

namespace {

class CancelSink : public CZkProgressSink {
public:
    explicit CancelSink(const std::atomic<bool>& cancel) : m_cancel(cancel) {}
    uint8_t IsCancelled() override { return m_cancel.load() ? 1 : 0; }

private:
    const std::atomic<bool>& m_cancel;
};

}  // namespace

void FolderScan::Start(const std::string& rootPath, const std::string& folder, Prepare prepare, Done done) {
    Stop();
    m_cancel = false;
    m_running = true;
    const unsigned generation = ++m_generation;
    // The receiver outlives the scan: it stops the scan (and waits) before it goes.
    QObject* receiver = m_receiver;
    m_worker = std::thread([this, rootPath, folder, generation, receiver, prepare = std::move(prepare), done = std::move(done)] {
        CancelSink sink(m_cancel);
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
        if (prepare && !m_cancel.load())
            prepare(rows);
        if (!m_cancel.load() && receiver) {
            QMetaObject::invokeMethod(
                receiver,
                [this, generation, done, rows = std::move(rows)]() mutable {
                    // A scan started after this one, or a stop, made these files stale.
                    if (generation != m_generation.load())
                        return;
                    m_running = false;
                    done(std::move(rows));
                },
                Qt::QueuedConnection);
        }
    });
}

void FolderScan::Stop() {
    m_cancel = true;
    ++m_generation;
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
}
