#pragma once
// A project manager of its own for a window test: the configuration, both logs and the error counter
// in a folder the caller keeps, and projects added by name (saved, so that they can be deleted).
// No runs can start unless a starter is given.

#include <memory>
#include <string>

#include "common/CLogFile.h"
#include "common/CZkErrorCounter.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "projects/tasks/CBkProjectManager.h"

namespace testsupport {

struct ProjectsFixture {
    explicit ProjectsFixture(const std::string& folder, CBkRunStarter* starter = nullptr)
        : config(folder + "/QuentoBackup.ini") {
        backupLog.Open(folder + "/backup.log");
        configLog.Open(folder + "/config.log");
        errors.Open(folder + "/error.log");
        manager = std::make_unique<CBkProjectManager>(folder + "/Projects", config, &backupLog, &configLog, &errors,
                                                      nullptr, starter);
    }
    // False when the project could not be saved.
    bool Add(const std::string& name, const std::string& description = {}) {
        auto project = std::make_unique<CBkProject>(manager->GetProjectsFolder() + "/" + name, manager.get());
        project->Description = description;
        if (!project->Save())
            return false;
        manager->AddProject(std::move(project));
        return true;
    }

    CZkBkConfig config;
    CLogFile backupLog;
    CLogFile configLog;
    CZkErrorCounter errors;
    std::unique_ptr<CBkProjectManager> manager;
};

}  // namespace testsupport
