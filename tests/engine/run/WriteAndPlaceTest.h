#pragma once
// The fixture of the tests of a run's writing and placing stages: a program home with project
// "Docs" over a source folder, runs of the real stages (WritingRun), and checks of the archives
// it leaves (ExpectArchiveHolds runs 7z). RemovableDiskTest writes to removable disks stood in
// for by a folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ScrambleKey.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "tests/engine/run/RunHome.h"
#include "tests/engine/run/WritingRun.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace testsupport {

struct Outcome {
    int32_t result = 1;
    int errors = 0;
    int warnings = 0;
    std::string worstMessage;
    std::string log;
};

class WriteAndPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "home/Projects/Docs");
        ASSERT_TRUE(ScrambleKey::Load(m_dir / "home"));
        std::filesystem::create_directories(m_dir / "src/sub");
        std::filesystem::create_directories(m_dir / "target");
        m_owner.config.BackupFolder = m_dir / "home/Backup/";
        std::filesystem::create_directories(m_owner.config.BackupFolder + "Docs");
        ASSERT_TRUE(m_owner.log.Open(m_dir / "home/backup.log"));
        m_owner.index = std::make_unique<CBkArchiveIndex>(&m_owner.config);
        m_owner.index->Load();
        m_project = std::make_unique<CBkProject>(m_dir / "home/Projects/Docs", &m_owner);
        RunHome::AddRoot(*m_project, m_dir / "src/");
        m_project->Actions.bOnErrorEMail = false;
        m_project->Target.iTargetType = projects::TargetType::OtherFolder;
        m_project->Target.sFolder = m_dir / "target/";
        ASSERT_TRUE(m_project->Save());
        m_control = std::make_shared<CBkRunControl>(std::make_unique<CBkProject>(*m_project), nullptr);
    }

    std::string Write(const std::string& relative, const std::string& content) {
        const std::string path = m_dir.WriteFile("src/" + relative, content);
        // a new second for every version, so that the change test sees it
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(path, now + std::chrono::seconds(++m_clock));
        m_content[relative] = content;
        return path;
    }
    static std::string Noise(size_t size, unsigned seed) {
        std::string text(size, '\0');
        std::mt19937 random(seed);
        for (char& c : text)
            c = static_cast<char>(random());
        return text;
    }

    std::string TargetFolder() const {
        return m_project->Target.iTargetType == projects::TargetType::BackupFolder ? m_owner.config.BackupFolder + "Docs/"
                                                                                : m_dir / "target/";
    }
    std::string Catalogue() const { return m_dir / "home/Projects/Docs/LastFilesList.lst"; }
    std::string ReadCatalogue() const {
        std::ifstream in(Catalogue(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Outcome RunOnce(WritingSetup setup, bool full = false, ExecutionType type = ExecutionType::Manual,
                    std::function<void(WritingRun&)> onNewDisk = {},
                    std::function<void(WritingRun&, size_t)> afterStore = {}) {
        if (setup.targetFolder.empty())
            setup.targetFolder = TargetFolder();
        if (setup.archiveName.empty())
            setup.archiveName = "Docs_i12-12-2026_20#30#" + std::to_string(10 + m_runs) + ".zip";
        ++m_runs;
        WritingRun run(std::move(setup));
        run.onNewDisk = std::move(onNewDisk);
        run.afterStore = std::move(afterStore);
        CBkRunRequest request;
        request.project = std::make_unique<CBkProject>(*m_project);
        request.runControl = m_control;
        request.fullBackup = full;
        request.executionType = type;
        run.SetRequest(std::move(request));
        const std::string log = m_dir / "home/backup.log";
        const auto logBefore = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
        run.Run();
        Outcome outcome;
        outcome.result = run.GetResultCode();
        outcome.errors = run.GetErrorCount();
        outcome.warnings = run.GetWarningCount();
        outcome.worstMessage = run.GetWorstMessage();
        std::ifstream in(m_dir / "home/backup.log", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(logBefore));
        outcome.log = std::string(std::istreambuf_iterator<char>(in), {});
        return outcome;
    }

    // Nothing the run made for itself is left: no temporary archive or volume, no new catalogue.
    void ExpectNoTemporaryFiles() {
        for (const std::string& folder : {TargetFolder(), std::string(m_dir / "home/Projects/Docs/")}) {
            for (const auto& item : std::filesystem::directory_iterator(folder)) {
                const std::string name = item.path().filename().string();
                EXPECT_EQ(name.find("_t$$$"), std::string::npos) << name;
                EXPECT_FALSE(name.starts_with("Lis") && name.ends_with(".tmp")) << name;
            }
        }
    }
    std::vector<std::string> Archives() const {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(TargetFolder()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A run of three files, <prefix>-1.txt ("first of run <tag>"), -2.txt changed before it was stored,
    // and -3.txt ("last of run <tag>"): the run succeeds and stores the first and the last; the
    // changed one holds `stored`, or, when a `message` is given ({} for its path), it is reported with
    // it and left out of the archive and the catalogue: with a warning when it is no longer there to
    // be stored (the message "No se guarda [...]"), else with an error. Earlier runs' files were
    // removed after their run: only this run's are in its archive.
    void ExpectThreeFileRun(const Outcome& outcome, const std::string& prefix, const std::string& tag,
                            const std::string& stored, std::string message) {
        ASSERT_EQ(outcome.result, 0) << outcome.log;
        std::map<std::string, std::string> expected = {{prefix + "-1.txt", "first of run " + tag},
                                                       {prefix + "-3.txt", "last of run " + tag}};
        if (message.empty()) {
            expected[prefix + "-2.txt"] = stored;
            EXPECT_EQ(outcome.errors, 0) << outcome.log;
        } else {
            const std::string changed = m_dir / ("src/" + prefix + "-2.txt");
            for (size_t at; (at = message.find("{}")) != std::string::npos;)
                message.replace(at, 2, changed);
            const bool gone = message.starts_with("No se guarda [");
            EXPECT_EQ(outcome.errors, gone ? 0 : 2) << outcome.log;
            EXPECT_EQ(outcome.warnings, gone ? 1 : 0) << outcome.log;
            EXPECT_NE(outcome.log.find(message), std::string::npos) << outcome.log;
            EXPECT_EQ(outcome.log.find("Error al copiar archiv [" + changed + "]") != std::string::npos, !gone)
                << outcome.log;
            EXPECT_EQ(ReadCatalogue().find(prefix + "-2.txt"), std::string::npos);
        }
        ExpectArchiveHolds(TargetFolder() + Archives().back(), expected, "");
        ExpectNoTemporaryFiles();
    }

    // `7z t` passes, and `7z x` gives exactly `expected` (path below the root folder -> content).
    void ExpectArchiveHolds(const std::string& archive, const std::map<std::string, std::string>& expected,
                            const std::string& password) {
        std::string output;
        ASSERT_EQ(testsupport::RunProgram({"7z", "t", "-p" + password, archive}, &output), 0) << output;
        const std::string out = m_dir / ("x" + std::to_string(++m_extracts));
        ASSERT_EQ(testsupport::RunProgram({"7z", "x", "-y", "-p" + password, "-o" + out, archive}, &output), 0) << output;
        std::map<std::string, std::string> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(out)) {
            if (!item.is_regular_file())
                continue;
            std::ifstream in(item.path(), std::ios::binary);
            const std::string name = std::filesystem::relative(item.path(), out).string();
            found[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_TRUE(found.count("project.cfg"));
        EXPECT_TRUE(found.count("LastFilesList.lst"));
        found.erase("project.cfg");
        found.erase("LastFilesList.lst");
        std::map<std::string, std::string> wanted;
        for (const auto& [relative, content] : expected)
            wanted["src/" + relative] = content;
        EXPECT_EQ(found.size(), wanted.size());
        for (const auto& [name, content] : wanted)
            EXPECT_TRUE(found.count(name) && found[name] == content) << name;
    }

    testsupport::TempDir m_dir;
    testsupport::EnvGuard m_home{"QUENTOBACKUP_HOME", m_dir / "home"};
    testsupport::WritingOwner m_owner;
    std::unique_ptr<CBkProject> m_project;
    std::shared_ptr<CBkRunControl> m_control;
    std::map<std::string, std::string> m_content;
    int m_clock = 0;
    int m_runs = 0;
    int m_extracts = 0;
};

// Removable disks stood in for by a folder: volumes of 64 KiB, one volume on each disk.
class RemovableDiskTest : public WriteAndPlaceTest {
protected:
    void SetUp() override {
        WriteAndPlaceTest::SetUp();
        m_project->Target.iTargetType = projects::TargetType::RemovableDrive;
        m_project->Target.drive.DriveType = platform::DriveType::Removable;
        Write("big.bin", Noise(200000, 5));
    }
    WritingSetup Disks() {
        WritingSetup setup;
        setup.volumeSize = 64 * 1024;
        return setup;
    }
};

}  // namespace testsupport
