#include "platform/core/Processes.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Processes, FixtureTreeInIdOrderWithEmptyPathWhereUnreadable) {
    const platform::SystemTree tree(testsupport::FixturesDir() + "/drives/workstation");
    std::vector<std::pair<uint32_t, std::string>> seen;
    ASSERT_TRUE(platform::EnumProcesses(
        [&](uint32_t pid, const std::string& exe) {
            seen.emplace_back(pid, exe);
            return true;
        },
        tree));
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{
                        {1, "/usr/lib/systemd/systemd"}, {2, ""}, {4321, "/opt/QuentoBackup/bin/QuentoBackup"}}));
}

TEST(Processes, VisitorStopsTheWalk) {
    const platform::SystemTree tree(testsupport::FixturesDir() + "/drives/workstation");
    int calls = 0;
    EXPECT_TRUE(platform::EnumProcesses([&](uint32_t, const std::string&) { return ++calls < 1; }, tree));
    EXPECT_EQ(calls, 1);
}

TEST(Processes, NoProcFolderIsAFailure) {
    testsupport::TempDir empty;
    EXPECT_FALSE(platform::EnumProcesses([](uint32_t, const std::string&) { return true; },
                                         platform::SystemTree(empty.Path())));
}

// After an upgrade replaced the program file, the running copy is still known by its path.
TEST(Processes, ARunningProgramWhoseFileWasReplacedKeepsItsPath) {
    testsupport::TempDir dir;
    const std::string program = dir / "QuentoBackup";
    ASSERT_EQ(system(("cp /bin/sleep '" + program + "'").c_str()), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(program.c_str(), "QuentoBackup", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string exe;
    for (int i = 0; i < 500 && exe != program; ++i) {
        usleep(10000);
        exe = platform::ProcessExePath(static_cast<uint32_t>(child));
    }
    ASSERT_EQ(exe, program);
    ASSERT_EQ(unlink(program.c_str()), 0);
    EXPECT_EQ(platform::ProcessExePath(static_cast<uint32_t>(child)), program);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(Processes, RealChildIsListedWithItsExecutable) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The child runs our own image until exec; wait until it is sleep.
    std::string exe;
    for (int i = 0; i < 500 && exe.find("sleep") == std::string::npos; ++i) {
        usleep(2000);
        exe = platform::ProcessExePath(static_cast<uint32_t>(child));
    }
    std::map<uint32_t, std::string> all;
    EXPECT_TRUE(platform::EnumProcesses([&](uint32_t pid, const std::string& path) {
        all[pid] = path;
        return true;
    }));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    ASSERT_TRUE(all.count(static_cast<uint32_t>(child)));
    EXPECT_NE(all[static_cast<uint32_t>(child)].find("sleep"), std::string::npos);
    ASSERT_TRUE(all.count(static_cast<uint32_t>(getpid())));
    EXPECT_EQ(all[static_cast<uint32_t>(getpid())], platform::ProcessExePath(static_cast<uint32_t>(getpid())));
    EXPECT_NE(all[static_cast<uint32_t>(getpid())].find("tests_platform_core"), std::string::npos);
}

// A child's arguments and environment as it was started, empty ones and ones with a blank included;
// its user is ours.
TEST(Processes, ArgumentsAndUserOfAChild) {
    // spawned rather than forked: a forked copy of this threaded program may never reach its exec
    // under ThreadSanitizer
    // a shell that waits and ignores its trailing arguments (sleep itself refuses "" and "a b" and
    // ends at once)
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("sleep 30; :"),
                          const_cast<char*>("waiter"), const_cast<char*>(""), const_cast<char*>("a b"), nullptr};
    char* const startEnvironment[] = {const_cast<char*>("QB_TEST=a b"), const_cast<char*>("EMPTY="), nullptr};
    pid_t child = -1;
    // in a group of its own, so that its sleep goes with it
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&child, "/bin/sh", nullptr, &attributes, argv, startEnvironment);
    posix_spawnattr_destroy(&attributes);
    ASSERT_EQ(spawned, 0);
    std::vector<std::string> arguments;
    // the child may take long to reach its exec on a loaded machine or under a sanitizer: up to 20 s
    for (int i = 0; i < 10000 && (arguments.empty() || arguments[0] != "sh"); ++i) {
        usleep(2000);
        arguments = platform::ProcessArguments(static_cast<uint32_t>(child));
    }
    const bool ours = platform::ProcessOfThisUser(static_cast<uint32_t>(child));
    const std::vector<std::string> environment = platform::ProcessEnvironment(static_cast<uint32_t>(child));
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(arguments, (std::vector<std::string>{"sh", "-c", "sleep 30; :", "waiter", "", "a b"}));
    EXPECT_TRUE(ours);
    EXPECT_EQ(environment, (std::vector<std::string>{"QB_TEST=a b", "EMPTY="}));
    EXPECT_TRUE(platform::ProcessArguments(static_cast<uint32_t>(child)).empty()) << "ended and reaped";
    EXPECT_FALSE(platform::ProcessOfThisUser(static_cast<uint32_t>(child)));
}

}  // namespace
