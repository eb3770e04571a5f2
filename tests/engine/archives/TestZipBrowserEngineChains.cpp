// The browser on chains that the real engine wrote (a full run, an incremental run and two
// differential runs), plain and AES-256: opened at each archive of the chain, it lists exactly the
// files of that run, each from the archive of the chain that holds its copy, and extracts and
// tests every one of them, bytes and modification times as they were at that run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/archives/ZipBrowserOpenJob.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipTestJob.h"
#include "tests/engine/restore/CraftedArchives.h"
#include "tests/engine/restore/RestoreHome.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"

using namespace engine;
using platform::ui::PasswordChoice;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "chain pass";

struct ChainCase {
    const char* name;
    bool aes;
};

const ChainCase kChains[] = {{"Plain", false}, {"Aes256", true}};

class ZipBrowserEngineChainTest : public ::testing::TestWithParam<ChainCase> {
protected:
    void MakeChain() {
        m.AddProject([&](CBkProject& project) {
            if (GetParam().aes) {
                ASSERT_TRUE(project.SetPassword(kPassword));
                project.bStrongEncryption = true;
            }
        });
        m.targetFolder = m.home.config.BackupFolder + "Docs/";
        m.RunFourRunChain();
    }
    // The browser's record opened on the archive, with the password given as often as asked.
    int Open(ZipWorkerRecord& record, ziptest::ScriptedPrompts& prompts, const std::string& archive) {
        prompts.passwords.assign(8, {PasswordChoice::Ok, GetParam().aes ? kPassword : ""});
        fs::create_directories(record.tempFolder);
        return RunBrowserOpenJob(record, prompts, archive).code;
    }

    testsupport::RestoreHome m;
};

}  // namespace

TEST_P(ZipBrowserEngineChainTest, EachArchiveListsExtractsAndTestsItsRunsFiles) {
    MakeChain();
    ASSERT_EQ(m.chain.size(), 4u);
    for (size_t k = 0; k < m.chain.size(); ++k) {
        SCOPED_TRACE("archive " + std::to_string(k + 1) + " of the chain");
        const testsupport::Tree& tree = m.trees[k];
        const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Browser, m.home.dir / "browser-temp");
        ZipWorkerRecord& record = *recordHeld;
        ziptest::ScriptedPrompts prompts;
        ASSERT_EQ(Open(record, prompts, m.chain[k]), kJobDone);
        EXPECT_EQ(record.projectName, "Docs");
        EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();

        // The rows are the run's files below the root's folder in the archives.
        ASSERT_EQ(record.rows.size(), tree.size());
        std::string rootInArchive;
        for (const CZkBkZipFileRecord& row : record.rows) {
            if (row.name.ends_with("/a.txt") && row.Path().find("sub/") == std::string_view::npos)
                rootInArchive = std::string(row.Path());
        }
        ASSERT_FALSE(rootInArchive.empty());
        std::set<std::string> listed;
        for (const CZkBkZipFileRecord& row : record.rows) {
            ASSERT_EQ(row.name.rfind(rootInArchive, 0), 0u) << row.name;
            listed.insert(row.name.substr(rootInArchive.size()));
            EXPECT_NE(row.where, ZipRowArchive::OlderMissing) << row.name;
            // a file the run wrote is read from its own archive, the others from an older one
            const bool newInThisRun = k == 0 || m.trees[k - 1].count(row.name.substr(rootInArchive.size())) == 0 ||
                                      m.trees[k - 1].at(row.name.substr(rootInArchive.size())) !=
                                          tree.at(row.name.substr(rootInArchive.size()));
            if (newInThisRun) {
                EXPECT_EQ(row.where, ZipRowArchive::Current) << row.name;
            }
        }
        std::set<std::string> expected;
        for (const auto& [name, file] : tree)
            expected.insert(name);
        EXPECT_EQ(listed, expected);

        const std::string out = m.home.dir / ("browsed" + std::to_string(k) + "/");
        fs::create_directories(out);
        ZipExtractOptions options;
        options.path = out;
        ZipChainAccess access(recordHeld);
        const ZipJobResult extracted = RunExtractJob(record, prompts, access, options, ziptest::AllRows(record));
        EXPECT_EQ(extracted.code, kJobDone);
        EXPECT_EQ(extracted.extracted, tree.size());
        testsupport::Tree back;
        for (const auto& [name, file] : testsupport::ReadTree(out + rootInArchive))
            back[name] = {file.content, file.mtime, tree.count(name) ? tree.at(name).mode : 0};
        EXPECT_EQ(back, tree) << "bytes and modification times as at the run";

        ZipChainAccess testAccess(recordHeld);
        const ZipJobResult tested = RunTestJob(record, prompts, testAccess, ziptest::AllRows(record));
        EXPECT_EQ(TestEndText(tested, record.rows.size(), true), "Test de Archivo- OK");
        EXPECT_TRUE(prompts.questionTexts.empty()) << prompts.questionTexts.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, ZipBrowserEngineChainTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// The catalogue of an encrypted chain is encrypted like its files: the browser asks for the
// password before it reads it, and again after a wrong one; "Saltar" then says the password was
// wrong, Cancel cancels. An archive written before, its catalogue plain, opens without a question.
TEST(ZipBrowserEncryptedCatalogue, ThePasswordIsAskedBeforeTheCatalogueIsRead) {
    testsupport::RestoreHome m;
    m.AddProject([&](CBkProject& project) {
        ASSERT_TRUE(project.SetPassword(kPassword));
        project.bStrongEncryption = true;
    });
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    m.Write("a.txt", "only file");
    const std::string archive = m.Run(true);
    const std::string before = m.home.dir / "before/" / fs::path(archive).filename();
    fs::create_directories(fs::path(before).parent_path());
    fs::copy_file(archive, before);
    testsupport::StoreExtrasUnencrypted(before, kPassword, m.home.dir / "extras");

    using Password = platform::ui::PasswordReply;
    const struct {
        const char* name;
        std::string archive;
        std::vector<Password> passwords;
        int code;
        std::vector<bool> retries;  // the password questions of the open
        const char* error;          // the start of the text shown, if any
    } cases[] = {
        {"RightAfterWrong", archive, {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Ok, kPassword}}, kJobDone, {false, true}, ""},
        {"SaltarAfterWrong", archive, {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}}, kJobNoList, {false, true},
         "Contraseña incorrecta"},
        {"Cancel", archive, {{PasswordChoice::Cancel, ""}}, kJobCancelled, {false}, ""},
        {"PlainCatalogue", before, {}, kJobDone, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Browser, m.home.dir / "browser-temp");
        ZipWorkerRecord& record = *recordHeld;
        ziptest::ScriptedPrompts prompts;
        prompts.passwords = c.passwords;
        fs::create_directories(record.tempFolder);
        EXPECT_EQ(RunBrowserOpenJob(record, prompts, c.archive).code, c.code);
        EXPECT_EQ(prompts.passwordRetries, c.retries);
        if (*c.error) {
            ASSERT_EQ(prompts.errors.size(), 1u);
            EXPECT_TRUE(prompts.errors.front().starts_with(c.error)) << prompts.errors.front();
        } else {
            EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
        }
        if (c.code == kJobDone) {
            ASSERT_EQ(record.rows.size(), 1u);
            EXPECT_TRUE(record.rows.front().name.ends_with("/a.txt")) << record.rows.front().name;
            EXPECT_TRUE(record.passwordExpected);
        }
    }
}

// Names a Linux user may give that look like a path's parts when read the DOS way, or like "." and
// "..": the browser opened at each archive of the chain lists, extracts and tests every one, bytes
// as they were at that run; the viewer opened on an archive alone extracts what it holds.
TEST(ZipBrowserEngineChainNames, NamesThatLookLikePathPartsAreListedAndExtracted) {
    testsupport::RestoreHome m;
    m.RunOddNamesChain();
    ASSERT_EQ(m.chain.size(), 2u);
    const std::string rootInArchive = "tree/";  // the root folder's own name
    for (size_t k = 0; k < m.chain.size(); ++k) {
        for (const ZipWindowKind kind : {ZipWindowKind::Browser, ZipWindowKind::Viewer}) {
            const bool browser = kind == ZipWindowKind::Browser;
            SCOPED_TRACE((browser ? "browser, archive " : "viewer, archive ") + std::to_string(k + 1));
            const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(kind, m.home.dir / "browser-temp");
            ZipWorkerRecord& record = *recordHeld;
            ziptest::ScriptedPrompts prompts;
            fs::create_directories(record.tempFolder);
            if (browser) {
                ASSERT_EQ(RunBrowserOpenJob(record, prompts, m.chain[k]).code, kJobDone);
            } else {
                ASSERT_EQ(ziptest::OpenInViewer(record, m.chain[k], prompts), kJobDone);
            }
            const std::string out = m.home.dir / ((browser ? "browsed" : "viewed") + std::to_string(k) + "/");
            fs::create_directories(out);
            ZipExtractOptions options;
            options.path = out;
            std::vector<uint32_t> files;  // the viewer also lists the project's own entries
            for (uint32_t i = 0; i < record.rows.size(); ++i)
                if (record.rows[i].name.starts_with(rootInArchive)) files.push_back(i);
            std::unique_ptr<ZipEntryAccess> access;
            if (browser)
                access = std::make_unique<ZipChainAccess>(recordHeld);
            else
                access = std::make_unique<ZipOpenArchiveAccess>(recordHeld);
            const ZipJobResult extracted = RunExtractJob(record, prompts, *access, options, files);
            EXPECT_EQ(extracted.code, kJobDone);
            EXPECT_TRUE(prompts.questionTexts.empty()) << prompts.questionTexts.front();
            std::map<std::string, std::string> back;
            for (const auto& [name, file] : testsupport::ReadTree(out + rootInArchive)) back[name] = file.content;
            std::map<std::string, std::string> expected;
            for (const auto& [name, file] : m.trees[k]) {
                // an archive alone holds the files its own run stored
                if (browser || k == 0 || !m.trees[k - 1].count(name) || m.trees[k - 1].at(name) != file)
                    expected[name] = file.content;
            }
            EXPECT_EQ(back, expected);
            EXPECT_EQ(extracted.extracted, expected.size());
        }
    }
}

// A backup chain encrypted with the traditional cipher, one file of its full archive damaged: the
// browser's open reads the archive's file list with the password, which proves it there, and a.txt,
// tested first, proves it in the full archive: Test says "Bad CRC" for the damaged file (as the
// headless restore names it damaged), in whichever archive of the chain the browser was opened,
// instead of asking for the password again.
TEST(ZipBrowserEngineChainDamage, ADamagedFileIsBadCrcNotAWrongPassword) {
    testsupport::RestoreHome m;
    m.AddProject([&](CBkProject& project) { ASSERT_TRUE(project.SetPassword(kPassword)); });
    m.targetFolder = m.home.config.BackupFolder + "Docs/";
    const std::string damaged = "the damaged file's data, long enough to flip a byte inside";
    m.Write("a.txt", "first file, read whole");
    m.Write("b.txt", damaged);
    m.Run(true);
    m.Write("c.txt", "added by the incremental run");
    m.Run(false);
    testsupport::DamageEntry(m.chain[0], "tree/b.txt", 4);  // below the root folder's own name
    for (const std::string& archive : m.chain) {
        SCOPED_TRACE(archive);
        const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Browser, m.home.dir / "browser-temp");
        ZipWorkerRecord& record = *recordHeld;
        ziptest::ScriptedPrompts prompts;
        prompts.passwords = {{PasswordChoice::Ok, kPassword}, {PasswordChoice::Skip, ""}};
        fs::create_directories(record.tempFolder);
        ASSERT_EQ(RunBrowserOpenJob(record, prompts, archive).code, kJobDone);
        std::vector<uint32_t> byName = ziptest::AllRows(record);
        std::sort(byName.begin(), byName.end(),
                  [&](uint32_t a, uint32_t b) { return record.rows[a].name < record.rows[b].name; });
        ZipChainAccess access(recordHeld);
        const ZipJobResult tested = RunTestJob(record, prompts, access, byName);
        EXPECT_EQ(prompts.passwordRetries, std::vector<bool>{false}) << "asked once, to open";
        ASSERT_EQ(prompts.questionTexts.size(), 1u);
        EXPECT_TRUE(prompts.questionTexts[0].starts_with("Bad CRC in file \n[")) << prompts.questionTexts[0];
        EXPECT_TRUE(prompts.questionTexts[0].ends_with("/b.txt]\nContinue?")) << prompts.questionTexts[0];
        EXPECT_TRUE(tested.skipped.empty());
        EXPECT_EQ(TestEndText(tested, record.rows.size(), true), "Test de Archivo- Errors");
    }
}
