#pragma once
// Runs of one project that reads open files, with stand-in collect stages, and the loader the
// test installs for them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/shadowcopy/CZkShadowCopyLoader.h"
#include "projects/project/CBkRootItem.h"
#include "tests/engine/run/StandInRun.h"

namespace testsupport {

class ShadowCopyRunTest : public testsupport::StandInRunTest {
protected:
    void TearDown() override {
        StandInRunTest::TearDown();
        engine::InstallShadowCopyLoader(nullptr);
    }

    void AddProject(const std::vector<std::string>& roots) {
        m_control = RunHome::AddProject("P", [&](CBkProject& project) {
            project.bEnableLocked = true;
            for (const std::string& path : roots) {
                auto root = std::make_unique<CBkRootItem>(&project);
                ASSERT_TRUE(root->SetRootPath(path));
                project.AddRoot(std::move(root));
            }
        });
    }
    platform::ThreadHandle Start() {
        starter.Forget("P");
        return RunHome::Start(*m_control);
    }
    RunOutcome Run() { return RunToEnd(*m_control); }
    // The lines in the order logged since `from`; "W#text" is a line of that level, a plain text
    // one of any level.
    void ExpectLogged(const std::vector<std::string>& lines, const std::string& what, size_t from = 0) {
        const std::string log = Log();
        size_t at = from;
        for (const std::string& line : lines) {
            // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            const std::string wanted = line.size() > 2 && line[1] == '#'
                                           ? "#" + line.substr(0, 1) + "#PRJ#P#" + line.substr(2)
                                           : "#PRJ#P#" + line;
#pragma GCC diagnostic pop
            const size_t found = log.find(wanted, at);
            ASSERT_NE(found, std::string::npos) << what << ": " << line << "\n" << log;
            at = found;
        }
    }

    std::shared_ptr<CBkRunControl> m_control;
};

}  // namespace testsupport
