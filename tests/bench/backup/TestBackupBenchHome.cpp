// The driver has the program home as the program has it: never while a program holds it, never
// through a link or another user's folder where a private folder of the program belongs. Its
// refusal is the program's start's own: the same status and the same words.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/HolderLock.h"
#include "platform/core/Host.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"

namespace {

constexpr int kHomeRefused = 5;  // the program's status for a home it cannot have

class BackupBenchHome : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_dir / "runtime");
        m_runtime.Set("XDG_RUNTIME_DIR", m_dir / "runtime");
        m_dir.WriteFile("data/a.txt", "a");
        m_dir.WriteFile("none.zip", "not read");
    }

    // Both commands on the home; each must end with the same status and words.
    std::vector<std::vector<std::string>> Commands() const {
        return {{QB_BACKUPBENCH, "run", "--home", m_home, "--root", m_dir / "data", "--unthrottled"},
                {QB_BACKUPBENCH, "restore", "--home", m_home, "--archive", m_dir / "none.zip", "--to", m_dir / "out"}};
    }

    testsupport::TempDir m_dir;
    const std::string m_home = m_dir / "program";
    testsupport::EnvGuard m_runtime;
};

TEST_F(BackupBenchHome, AHeldHomeIsRefusedAsTheProgramRefusesIt) {
    std::filesystem::create_directory(m_home);
    platform::HolderLock program(m_home + "/QuentoBackup.lock");
    ASSERT_EQ(program.Take(), platform::HolderLock::Outcome::Taken) << program.GetError().Text();
    const platform::Result<std::string> host = platform::HostName();
    ASSERT_TRUE(host);
    const std::string named = "QuentoBackup: otro QuentoBackup ya usa la carpeta del programa " + m_home +
                              " (equipo " + *host + ", proceso " + std::to_string(::getpid()) +
                              "): solo un programa puede usarla a la vez; ciérrelo antes de iniciar este\n";
    for (const std::vector<std::string>& argv : Commands()) {
        SCOPED_TRACE(argv[1]);
        std::string output;
        std::string errors;
        EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), kHomeRefused) << output << errors;
        EXPECT_EQ(errors, named);
        EXPECT_FALSE(std::filesystem::exists(m_home + "/QuentoBackup.ini")) << "nothing of the home was read or made";
        EXPECT_FALSE(std::filesystem::exists(m_home + "/Projects"));
    }
}

TEST_F(BackupBenchHome, AnUnsafeHomeIsRefusedAndNothingIsWrittenThroughIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folders need root";
    for (const testsupport::UnsafeProgramHome& unsafe : testsupport::UnsafeProgramHomes()) {
        for (const std::vector<std::string>& argv : Commands()) {
            SCOPED_TRACE(std::string(unsafe.name) + " " + argv[1]);
            std::filesystem::remove_all(m_home);
            const std::string hers = m_dir / "hers";
            std::filesystem::remove_all(hers);
            testsupport::MakeOthersFolder(hers);
            unsafe.prepare(m_home, hers);
            std::string output;
            std::string errors;
            EXPECT_EQ(testsupport::RunProgram(argv, &output, &errors), kHomeRefused) << output << errors;
            EXPECT_EQ(errors.rfind(testsupport::SaidFor(unsafe, m_home), 0), 0u) << errors;
            EXPECT_EQ(output, "");
            EXPECT_TRUE(testsupport::LeftAsShePutIt(hers));
        }
    }
}

}  // namespace
