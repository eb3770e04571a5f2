#pragma once
// Lists one folder's files off the window thread for the folder page, the way the backup run's scan
// lists them (CBkFileListFolder::ScanDirectory: regular files only, links as the run follows them),
// and hands the files to the window thread by a queued call. A new scan, or the end of the scan
// object, stops the one running; only the newest scan's files are handed over. A scan that has not
// stopped within the stop bound (a folder on a share that no longer answers) is left to end on its
// own: it owns what it uses, and its files are never handed over.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/folders/FolderFileModel.h"

class QObject;

class FolderScan {
public:
    static constexpr std::chrono::milliseconds kStopBound{2000};

    // Called on the thread of `receiver` with the rows of the files of `folder` (none when it cannot
    // be listed).
    using Done = std::function<void(std::vector<FolderFileRow> rows)>;

    explicit FolderScan(QObject* receiver, std::chrono::milliseconds stopBound = kStopBound);
    ~FolderScan() { Stop(); }
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Work on the rows done on the scan's thread before they are handed over (matching, sorting).
    // It must own what it uses: a scan left to end on its own may still run it.
    using Prepare = std::function<void(std::vector<FolderFileRow>& rows)>;

    // Lists `folder` (ending with "/"); file entries are relative to `rootPath`.
    void Start(const std::string& rootPath, const std::string& folder, Prepare prepare, Done done);
    // Stops the running scan and waits for it, at most the stop bound; its files are never handed
    // over.
    void Stop();
    bool Running() const { return m_running; }

private:
    struct Run;

    QObject* m_receiver;
    const std::chrono::milliseconds m_stopBound;
    std::shared_ptr<Run> m_run;
    bool m_running = false;
    unsigned m_generation = 0;
};
