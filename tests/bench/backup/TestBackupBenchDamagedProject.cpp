// The driver on a project that cannot be read whole: it refuses it as the program's runs do, with
// status 1 and the damage named, and leaves the file's bytes as they were (a new project of defaults
// stored over it would lose every setting). A project file after a byte-order mark is sound: run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DamagedProjectFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

TEST(BackupBenchDamagedProject, IsRefusedNamingTheDamageWithItsFileUnchanged) {
    testsupport::TempDir dir;
    dir.WriteFile("data/a.txt", "abc");
    const std::vector<testsupport::DamagedProjectCase> cases = testsupport::DamagedProjectFiles();
    for (const auto& c : cases)
        dir.WriteFile("home/Projects/" + c.name + "/project.cfg", c.text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        std::string errors;
        const int status = testsupport::RunProgram(
            {QB_BACKUPBENCH, "run", "--home", dir / "home", "--root", dir / "data", "--project", c.name}, &output, &errors);
        if (!c.Damaged()) {
            EXPECT_EQ(errors.find("No se pueden leer"), std::string::npos) << errors;
            EXPECT_NE(output.find("files: 1\n"), std::string::npos) << output << errors;
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errors, "backupbench: No se pueden leer los ajustes del proyecto: " + (dir / "home/Projects/") + c.name +
                              "/project.cfg: " + c.Told() + "\n");
        EXPECT_EQ(output, "");
        EXPECT_EQ(dir.ReadFile("home/Projects/" + c.name + "/project.cfg"), c.text);
    }
}

}  // namespace
