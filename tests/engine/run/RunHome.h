#pragma once
// A program home for run tests: the projects folder, the backup and temporary folders, the logs, the
// configuration, and the project manager whose runs a test's starter makes. Runs are started the
// way the task monitor (schedule id 0) and the scheduler (any other id) start them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "platform/core/FileSystem.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/project/CBkRootItem.h"
#include "projects/tasks/CBkProjectManager.h"
#include "projects/tasks/CBkRunControl.h"
#include "projects/tasks/CBkRunStarter.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class RunHome {
public:
    RunHome() {
        platform::MakeFolders(dir / "Projects").Ok();
        config.BackupFolder = dir / "Backup/";
        config.iTempType = projects::TempFolderType::InChosenFolder;
        config.sTempFolder = dir / "Temp/";
        platform::MakeFolders(config.sTempFolder).Ok();
        backupLog.Open(dir / "backup.log");
        configLog.Open(dir / "config.log");
        errors.Open(dir / "error.log");
    }
    ~RunHome() { CloseManager(); }
    RunHome(const RunHome&) = delete;
    RunHome& operator=(const RunHome&) = delete;

    // The manager with the starter its runs come from, and the archive index runs enter their
    // archives into (none: they enter them nowhere); both outlive it.
    void OpenManager(CBkRunStarter& starter, CBkArchiveIndex* index = nullptr) {
        manager = std::make_unique<CBkProjectManager>(dir / "Projects", config, &backupLog, &configLog, &errors,
                                                      index, &starter);
    }
    // Stops what still runs and lets the manager go (before the starter goes).
    void CloseManager() { manager.reset(); }

    // A project saved in the projects folder, backing up into the backup folder and telling of
    // errors nowhere; `edit` changes it before it is saved and added.
    std::shared_ptr<CBkRunControl> AddProject(const std::string& name,
                                              const std::function<void(CBkProject&)>& edit = {}) {
        auto project = std::make_unique<CBkProject>(dir / ("Projects/" + name), manager.get());
        project->Actions.bOnErrorEMail = false;  // no mail account here: its failure would count as an error
        project->Actions.bOnErrorMsg = false;
        project->bEnableLocked = false;
        project->Target.iTargetType = projects::TargetType::BackupFolder;
        if (edit)
            edit(*project);
        EXPECT_TRUE(project->Save()) << project->GetError().Text();
        return manager->AddProject(std::move(project));
    }
    // A root folder of the project, with its default entry taking every file.
    static CBkRootItem* AddRoot(CBkProject& project, const std::string& path, bool recursive = true) {
        auto root = std::make_unique<CBkRootItem>(&project);
        (void)root->SetRootPath(path.ends_with('/') ? path : path + "/");
        root->GetDefaultFolder().iIncludeMethod = projects::IncludeMethod::All;
        root->GetDefaultFolder().bRecursive = recursive;
        return project.AddRoot(std::move(root));
    }

    // A folder entry of the root with its own include method and recursion.
    static CBkFolderItem& ListFolder(CBkRootItem& root, const std::string& relative, projects::IncludeMethod method,
                                     bool recursive) {
        auto item = std::make_unique<CBkFolderItem>(&root);
        item->RelativePath = relative;
        item->iIncludeMethod = method;
        item->bRecursive = recursive;
        CBkFolderItem& listed = *item;
        root.AddFolder(std::move(item));
        return listed;
    }

    // A start as the task monitor makes it (schedule id 0), or as the scheduler makes it.
    static platform::ThreadHandle Start(CBkRunControl& control, int32_t scheduleId = 0, bool full = false) {
        CBkScheduleItem entry;
        entry.Kind = scheduleId ? projects::ScheduleKind::Weekly : projects::ScheduleKind::ManualStart;
        entry.Id = scheduleId;
        entry.BackupType = full ? projects::ScheduleBackup::Full : projects::ScheduleBackup::ProjectType;
        control.Start(&entry, scheduleId ? ExecutionType::Scheduled : ExecutionType::Manual);
        return control.GetRunHandle();
    }

    std::string Log() {
        backupLog.Flush();
        return dir.ReadFile("backup.log");
    }
    bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }

    const TempDir& Dir() const { return dir; }
    CZkBkConfig& Config() { return config; }
    CBkProjectManager& Manager() { return *manager; }

    TempDir dir;
    CZkBkConfig config{dir / "QuentoBackup.ini"};
    CLogFile backupLog;
    CLogFile configLog;
    CZkErrorCounter errors;
    std::unique_ptr<CBkProjectManager> manager;
};

}  // namespace testsupport
