// A save killed by a child process at each step of its file-set update: a fork and a full save per
// case, seconds under the sanitizers (label slow).
// GCC 12 at -O3 reports false -Wrestrict overlaps in std::string's operator+ inlined into this
// file's tests; the strings cannot overlap.
#pragma GCC diagnostic ignored "-Wrestrict"
#include "projects/project/CBkProject.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/FileSetUpdate.h"
#include "tests/projects/project/CBkProjectTest.h"

// A save killed at any point leaves the settings and the password of one save together: the old
// pair until the change is recorded, the new pair from then on, and no staged file once loaded.
TEST_F(CBkProjectTest, ASaveKilledAtAnyPointLeavesTheOldPairOrTheNewPair) {
    using Step = platform::FileSetUpdate::Step;
    struct Pair {
        const char* description;
        const char* password;
    };
    const Pair withPassword{"Old", "old-secret"};
    const Pair without{"New", ""};
    struct Case {
        Pair before;
        Pair after;
        Step killedAt;
        bool changed;
    };
    const Case cases[] = {
        {withPassword, without, Step::Staged, false},   {withPassword, without, Step::Journaled, true},
        {withPassword, without, Step::Applied, true},   {without, withPassword, Step::Staged, false},
        {without, withPassword, Step::Journaled, true}, {without, withPassword, Step::Applied, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = m_dir / ("P" + std::to_string(n++));
        CBkProject before(folder);
        before.Description = c.before.description;
        ASSERT_TRUE(before.SetPassword(c.before.password));
        ASSERT_TRUE(before.Save()) << before.GetError().Text();

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::FileSetUpdate::StepHook = [&](Step step) {
                if (step == c.killedAt)
                    _exit(0);
            };
            CBkProject project(folder);
            project.Load();
            project.Description = c.after.description;
            project.SetPassword(c.after.password);
            project.Save();
            _exit(1);  // the step was never reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << n;

        CBkProject reread(folder);
        ASSERT_TRUE(reread.Load()) << reread.GetError().Text();
        const Pair& expected = c.changed ? c.after : c.before;
        EXPECT_EQ(reread.Description, expected.description) << n;
        EXPECT_EQ(reread.GetPassword(), expected.password) << n;
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            const std::string name = item.path().filename().string();
            EXPECT_TRUE(name == "project.cfg" || name == "Pwd.dat") << n << ": " << name;
        }
    }
}
