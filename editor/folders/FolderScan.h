#pragma once
// Lists one folder's files off the window thread for the folder page, the way the backup run's scan
// lists them (CBkFileListFolder::ScanDirectory: regular files only, links as the run follows them),
// and hands the files to the window thread by a queued call. A new scan, or the end of the scan
// object, stops the one running; only the newest scan's files are handed over.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/folders/FolderFileModel.h"

class QObject;

class FolderScan {
public:
    // Called on the thread of `receiver` with the rows of the files of `folder` (none when it cannot
    // be listed).
    using Done = std::function<void(std::vector<FolderFileRow> rows)>;

    explicit FolderScan(QObject* receiver) : m_receiver(receiver) {}
    ~FolderScan() { Stop(); }
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    // Work on the rows done on the scan's thread before they are handed over (matching, sorting).
    using Prepare = std::function<void(std::vector<FolderFileRow>& rows)>;

    // Lists `folder` (ending with "/"); file entries are relative to `rootPath`.
    void Start(const std::string& rootPath, const std::string& folder, Prepare prepare, Done done);
    // Stops the running scan and waits for it; its files are never handed over.
    void Stop();
    bool Running() const { return m_running.load(); }

private:
    QObject* m_receiver;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    std::atomic<unsigned> m_generation{0};
};
