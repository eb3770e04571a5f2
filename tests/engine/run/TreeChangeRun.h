#pragma once
// A backup run of the engine, every stage its own, over a tree the test changes on the run's thread
// once the collect has chosen the files and before anything is read for the archive, as a user (or
// another program) may change it while a run goes on. The run writes into the home's backup folder;
// the archive is read back with the archive layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/CZkBackupThread.h"
#include "engine/run/CZkBackupThreadStarter.h"
#include "platform/zip/ArchiveObject.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkRunControl.h"
#include "tests/engine/run/RunHome.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// A file as a catalogue records it: its size and last write (seconds).
struct CataloguedFile {
    int64_t size = 0;
    int64_t time = 0;
    bool operator==(const CataloguedFile&) const = default;
};

// The files of the catalogue at `path`, by their path below their root.
inline std::map<std::string, CataloguedFile> CataloguedFiles(const std::string& path) {
    std::map<std::string, CataloguedFile> entries;
    CBkProjectFileList list;
    EXPECT_TRUE(list.Load(path)) << path;
    for (const auto& folder : list.Folders)
        for (const CBkFileEntry& entry : folder->GetEntries())
            entries[std::string(entry.Folder) + std::string(entry.FileName)] = {entry.Size, entry.Time.Seconds()};
    return entries;
}

struct TreeRunEnd {
    int32_t result = 1;
    int errors = 0;
    int warnings = 0;
};

class TreeChangeStarter : public CZkBackupThreadStarter {
public:
    // Called on the run's thread once the collect has returned its selection.
    std::function<void()> afterCollect;

    std::optional<TreeRunEnd> TakeEnd() {
        std::lock_guard lock(mutex);
        std::optional<TreeRunEnd> taken = end;
        end.reset();
        return taken;
    }

    std::mutex mutex;
    std::optional<TreeRunEnd> end;

protected:
    std::unique_ptr<CZkBackupThread> MakeRun() override;
};

class TreeChangeRun : public CZkBackupThread {
public:
    explicit TreeChangeRun(TreeChangeStarter& starter) : m_starter(starter) {}

protected:
    CZkBkSelection Collect(CBkProjectFileList& catalogue, const CZkBkRootSources& sources) override {
        CZkBkSelection selection = CZkBackupThread::Collect(catalogue, sources);
        if (m_starter.afterCollect)
            m_starter.afterCollect();
        return selection;
    }
    void Finish() override {
        {
            std::lock_guard lock(m_starter.mutex);
            m_starter.end = TreeRunEnd{GetResultCode(), GetErrorCount(), GetWarningCount()};
        }
        CZkBackupThread::Finish();
    }

private:
    TreeChangeStarter& m_starter;
};

inline std::unique_ptr<CZkBackupThread> TreeChangeStarter::MakeRun() { return std::make_unique<TreeChangeRun>(*this); }

// A program home with one project "Docs" backing up the folder `Tree()` into the backup folder; its
// runs send a window notice when they end (a test takes it with engine::InstallResultMessageSink).
class TreeChangeHome : public RunHome {
public:
    TreeChangeHome() {
        std::filesystem::create_directories(Tree());
        index.Load();
        OpenManager(starter, &index);
        control = AddProject("Docs", [this](CBkProject& project) {
            AddRoot(project, Tree());
            project.Actions.bOnCompleteMsg = true;  // the window notice, to an installed sink
        });
    }
    ~TreeChangeHome() { CloseManager(); }

    std::string Tree() const { return dir / "tree"; }

    // A run to its end: full, or the project's own kind (incremental).
    TreeRunEnd Run(bool full = true) {
        platform::ThreadHandle run = Start(*control, 0, full);
        EXPECT_EQ(run.Wait(300000), platform::WaitResult::Signalled);
        return starter.TakeEnd().value_or(TreeRunEnd{});
    }

    // The archives in the backup folder, oldest first (their names hold the time they were made).
    std::vector<std::string> Archives() {
        namespace fs = std::filesystem;
        std::vector<std::string> archives;
        for (const auto& item : fs::recursive_directory_iterator(config.BackupFolder)) {
            if (item.path().extension() == ".zip")
                archives.push_back(item.path().string());
        }
        std::sort(archives.begin(), archives.end());
        return archives;
    }

    // The files the run's archive holds below the root's folder, by their path relative to the
    // root, with their content; empty when there is no one archive in the backup folder.
    std::map<std::string, std::string> Archived() {
        const std::vector<std::string> archives = Archives();
        return archives.size() == 1 ? ArchivedIn(archives[0]) : std::map<std::string, std::string>{};
    }

    // The files `path` holds below the root's folder, as Archived() gives them.
    std::map<std::string, std::string> ArchivedIn(const std::string& path) {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> files;
        const std::string out = dir / ("extracted-" + fs::path(path).stem().string());
        platform::ArchiveObject archive;
        if (!archive.ArchiveOpen(path))
            return files;
        std::vector<uint64_t> all(archive.ArchiveGetEntryCount());
        for (uint64_t i = 0; i < all.size(); ++i)
            all[i] = i;
        archive.ArchiveExtractEntries(all, out, true, 1, [](uint64_t, const platform::CZipException*) { return true; });
        const fs::path below = fs::path(out) / "tree";
        if (!fs::is_directory(below))
            return files;
        for (const auto& item : fs::recursive_directory_iterator(below)) {
            if (item.is_regular_file())
                files[fs::relative(item.path(), below).string()] = ReadWholeFile(item.path());
        }
        return files;
    }

    TreeChangeStarter starter;
    CBkArchiveIndex index{&config};
    EnvGuard programHome{"QUENTOBACKUP_HOME", dir.Path()};
    std::shared_ptr<CBkRunControl> control;
};

}  // namespace testsupport
