#pragma once
// The golden project (tests/fixtures/projects/project/project.cfg) loaded from a temporary folder of
// its own, for the page tests: a page loaded from it and saved without a change must leave the
// project writing the same bytes as it writes untouched (`unchanged`: the golden file but for the
// weekly item's month and year, which reading sets to today's).

#include <memory>
#include <string>

#include "common/ScrambleKey.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/project/CBkProject.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"

namespace pagetest {

struct GoldenProject {
    GoldenProject() : home("QUENTOBACKUP_HOME", dir.Path()), config(dir / "QuentoBackup.ini") {
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
        golden = testsupport::ReadWholeFile(testsupport::FixturesDir() + "/projects/project/project.cfg");
        dir.WriteFile("Ana/project.cfg", golden);
        project = std::make_unique<CBkProject>(dir / "Ana");
        loaded = project->Load();
        unchanged = SavedFile();
    }
    ~GoldenProject() { ScrambleKey::SetCurrent({}); }

    // Saves the project and reads its project.cfg back.
    std::string SavedFile() {
        return project->Save() ? dir.ReadFile("Ana/project.cfg") : std::string("(not saved)");
    }

    testsupport::TempDir dir;
    testsupport::EnvGuard home;
    // A configuration of the test's own: its drives are the ones a test puts in.
    CZkBkConfig config;
    std::string golden;
    std::string unchanged;
    std::unique_ptr<CBkProject> project;
    bool loaded = false;
};

}  // namespace pagetest
