#pragma once
// A restore run in a process of its own, started anew from this test program (killed, given
// another user or low limits there): the test that runs it reads what to do from the environment,
// and the test that starts it waits for the process's end.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/restore/CZkBkDiskReadThread.h"
#include "projects/archives/CBkArchiveRecord.h"

extern char** environ;

namespace testsupport {

// The worker without windows restores `archive` (its chain read from its folder), into
// `destination` where not empty, with `threads` helpers (0: as many as the cores allow); `ended`
// sees it once it has ended.
inline void RestoreWithoutWindows(const std::string& archive, const std::string& destination,
                                  const std::function<void(CZkBkDiskReadThread&)>& ended = {}, unsigned threads = 4) {
    engine::RestoreRequest request;
    request.destination = destination;
    request.archive = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, nullptr, archive);
    request.source.iTargetType = projects::TargetType::OtherFolder;
    request.source.sFolder = std::filesystem::path(archive).parent_path().string() + "/";
    request.extractThreads = threads;
    platform::FinalThread<CZkBkDiskReadThread> worker(nullptr, nullptr, std::move(request));
    ASSERT_TRUE(worker.Create());
    worker.Resume();
    ASSERT_EQ(worker.Wait(600000), platform::WaitResult::Signalled);
    if (ended)
        ended(worker);
}

// The wait status of the test named `test` (Suite.Name) of this program, run alone in a new
// process, started by the command `before` where given (its arguments, this program's path after
// them).
inline int RunTestOfItsOwn(const std::string& test, std::vector<std::string> before = {}) {
    std::vector<std::string> words = std::move(before);
    words.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    words.push_back("--gtest_filter=" + test);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace testsupport
