#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "common/ScrambleKey.h"
#include "tests/engine/run/ProbeRun.h"
#include "tests/support/EnglishWords.h"
#include "tests/support/FakeDiscRecorder.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;
using testsupport::ProbeOutcome;
using testsupport::ProbeRunHome;

namespace {

class RunOpenArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
        home.Dir().WriteFile("data/a.txt", "abc");
    }
    void TearDown() override { ScrambleKey::SetCurrent({}); }

    std::shared_ptr<CBkRunControl> Project(const std::string& name, const std::string& password, bool strong) {
        return home.AddProject(name, [&](CBkProject& p) {
            ProbeRunHome::AddRoot(p, home.Dir() / "data");
            p.SetPassword(password);
            p.bStrongEncryption = strong;
        });
    }
    // 7z's technical listing of the archive, read with the password.
    static std::string SevenZipList(const std::string& archive, const std::string& password) {
        std::string output;
        const int status = testsupport::RunProgram({"7z", "l", "-slt", "-p" + password, archive}, &output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
    // One entry's lines of that listing, from its "Path = " line to the blank line after it.
    static std::string EntryBlock(const std::string& listing, const std::string& name) {
        const size_t start = listing.find("Path = " + name + "\n");
        if (start == std::string::npos)
            return std::string();
        const size_t end = listing.find("\n\n", start);
        return listing.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    }
    static bool SevenZipTests(const std::string& archive, const std::string& password) {
        std::string output;
        return testsupport::RunProgram({"7z", "t", "-p" + password, archive}, &output) == 0;
    }

    ProbeRunHome home;
};

TEST_F(RunOpenArchiveTest, TheArchiveCarriesTheProjectSettingsAndTheCatalogueWithThePasswordsEncryption) {
    struct Case {
        const char* project;
        const char* password;
        bool strong;
        const char* method;  // as 7z names it; empty: no encryption
    };
    for (const Case& c : {Case{"Plain", "", false, ""}, Case{"Traditional", "s3cret", false, "ZipCrypto"},
                          Case{"Strong", "s3cret", true, "AES-256"}}) {
        SCOPED_TRACE(c.project);
        auto control = Project(c.project, c.password, c.strong);
        const ProbeOutcome outcome = home.Run(*control, false, true);
        ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
        ASSERT_TRUE(outcome.archiveOpened);
        EXPECT_EQ(outcome.passwordSet, *c.password != 0);
        EXPECT_EQ(outcome.pwdExists, *c.password != 0 ? 1 : 0);
        ASSERT_EQ(outcome.extraEntries.size(), 2u);
        EXPECT_EQ(outcome.extraEntries[0].name, "project.cfg");
        EXPECT_EQ(outcome.extraEntries[0].path, home.Dir() / ("Projects/" + std::string(c.project) + "/project.cfg"));
        EXPECT_EQ(outcome.extraEntries[1].name, "LastFilesList.lst");
        EXPECT_EQ(outcome.extraEntries[1].path, outcome.newCatalogueFile);
        // The new catalogue waits, empty and private, in the program's temporary folder.
        EXPECT_TRUE(outcome.newCatalogueFile.starts_with(home.Dir() / ("Temp/$QuentoBackup/List" +
                                                                      std::string(c.project) + "#")))
            << outcome.newCatalogueFile;
        ASSERT_TRUE(outcome.newCatalogueStatus);
        EXPECT_EQ(outcome.newCatalogueSize, 0u);
        EXPECT_EQ(outcome.newCatalogueStatus->permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(fs::exists(outcome.newCatalogueFile)) << "the run leaves no temporary catalogue behind";
        EXPECT_EQ(outcome.selected, std::vector<std::string>{home.Dir() / "data/a.txt"});
        EXPECT_EQ(outcome.newFileRootCount, 1);

        const std::string archive = outcome.temporaryName;
        EXPECT_TRUE(archive.starts_with(home.Dir() / ("Backup/" + std::string(c.project) + "/"))) << archive;
        const std::string listing = SevenZipList(archive, c.password);
        EXPECT_NE(listing.find("Path = project.cfg"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Path = LastFilesList.lst"), std::string::npos) << listing;
        if (*c.method) {
            EXPECT_NE(listing.find(std::string("Method = ") + c.method), std::string::npos) << listing;
            EXPECT_FALSE(SevenZipTests(archive, "wrong"));
        } else {
            EXPECT_EQ(listing.find("Encrypted = +"), std::string::npos) << listing;
        }
        EXPECT_TRUE(SevenZipTests(archive, c.password));
    }
}

// The settings and the catalogue are encrypted like the files: the catalogue names every file with
// its size and CRC-32. An AES entry keeps no CRC-32 of its own either (AE-2): its authentication
// code checks it, so nothing of their content can be tested against a guess without the password.
TEST_F(RunOpenArchiveTest, TheSettingsAndTheCatalogueAreEncryptedLikeTheFiles) {
    home.starter.realWriting = true;
    for (const bool strong : {false, true}) {
        const std::string name = strong ? "Strong" : "Traditional";
        SCOPED_TRACE(name);
        auto control = Project(name, "s3cret", strong);
        const ProbeOutcome outcome = home.Run(*control, false, true);
        ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
        std::string archive;
        for (const auto& item : fs::directory_iterator(home.Dir() / ("Backup/" + name)))
            archive = item.path().string();
        ASSERT_TRUE(archive.ends_with(".zip")) << archive;
        const std::string listing = SevenZipList(archive, "s3cret");
        for (const char* extra : {"project.cfg", "LastFilesList.lst"}) {
            SCOPED_TRACE(extra);
            const std::string entry = EntryBlock(listing, extra);
            EXPECT_NE(entry.find("Encrypted = +"), std::string::npos) << entry;
            EXPECT_NE(entry.find(strong ? "Method = AES-256" : "Method = ZipCrypto"), std::string::npos) << entry;
            if (strong) {
                EXPECT_NE(entry.find("CRC = \n"), std::string::npos) << entry;
            }
            std::string output;
            EXPECT_NE(testsupport::RunProgram({"7z", "x", "-so", "-pwrong", archive, extra}, &output), 0);
            EXPECT_EQ(output.find("[Main]"), std::string::npos) << output;
            EXPECT_EQ(output.find("a.txt"), std::string::npos) << output;
        }
        std::string catalogue;
        EXPECT_EQ(testsupport::RunProgram({"7z", "x", "-so", "-ps3cret", archive, "LastFilesList.lst"}, &catalogue), 0);
        EXPECT_NE(catalogue.find("a.txt"), std::string::npos) << catalogue;
    }
}

TEST_F(RunOpenArchiveTest, APasswordThatCannotBeReadFailsTheRunInsteadOfWritingWithoutOne) {
    auto control = Project("Docs", "s3cret", true);
    ScrambleKey::SetCurrent({});
    const ProbeOutcome outcome = home.Run(*control, false, true);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
    EXPECT_EQ(outcome.worstMessage,
              "No se puede leer el password del proyecto: la clave de cifrado del programa no está cargada");
    EXPECT_FALSE(outcome.archiveOpened);
    EXPECT_FALSE(fs::exists(outcome.temporaryName));
}

// A project folder in the backup folder that cannot be made fails the run with the folder's words
// ("Failed create folder [...]") and why, as every other failure of the run tells it: the reason
// in Spanish, from its code or the system's, never the lower layer's English words.
TEST_F(RunOpenArchiveTest, AProjectFolderThatCannotBeMadeIsToldWithItsReasonInSpanish) {
    auto control = Project("Docs", "", false);
    home.Dir().WriteFile("Backup/Docs", "a file where the project's folder belongs");
    const ProbeOutcome outcome = home.Run(*control, false, true);
    EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
    const std::string said = "Failed create folder [" + home.Dir() / "Backup/Docs/" + "]: ";
    ASSERT_TRUE(outcome.worstMessage.starts_with(said)) << outcome.worstMessage;
    const std::string reason = outcome.worstMessage.substr(said.size());
    EXPECT_EQ(testsupport::EnglishWordsIn(reason), std::set<std::string>{}) << reason;
}

// A project with a password whose password cannot be read exactly makes no archive, with or
// without encryption, and says why.
TEST_F(RunOpenArchiveTest, ADamagedOrLostPasswordFailsTheRunAndWritesNothing) {
    const std::vector<uint8_t> otherKey(ScrambleKey::DefaultTable().rbegin(), ScrambleKey::DefaultTable().rend());
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> damages = {
        {"Empty", [](const std::string& p) { std::ofstream(p, std::ios::trunc); }},
        {"Deleted", [](const std::string& p) { fs::remove(p); }},
        {"Folder",
         [](const std::string& p) {
             fs::remove(p);
             fs::create_directory(p);
         }},
        {"Garbled", [](const std::string& p) { std::ofstream(p, std::ios::app) << "Z"; }},
        {"OtherKey", [&](const std::string&) { ScrambleKey::SetCurrent(otherKey); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        ScrambleKey::SetCurrent({ScrambleKey::DefaultTable().begin(), ScrambleKey::DefaultTable().end()});
        auto control = Project(name, "s3cret", true);
        damage(home.Dir() / ("Projects/" + name + "/Pwd.dat"));
        control->GetProject()->Load();  // as the program finds it at its next start
        const ProbeOutcome outcome = home.Run(*control, false, true);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
        EXPECT_TRUE(outcome.worstMessage.starts_with("No se puede leer el password del proyecto: ")) << outcome.worstMessage;
        EXPECT_NE(outcome.worstMessage.find("Pwd.dat"), std::string::npos) << outcome.worstMessage;
        EXPECT_FALSE(outcome.archiveOpened);
        EXPECT_FALSE(fs::exists(home.Dir() / ("Backup/" + name))) << "nothing is written";
    }
}

// A project with a password whose encryption setting in project.cfg is missing or damaged makes no
// archive and says why, rather than taking the traditional encryption for the user's choice. Without
// a password the setting plays no part.
TEST_F(RunOpenArchiveTest, AMissingOrDamagedEncryptionSettingFailsARunWithAPassword) {
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"Missing", ""}, {"Empty", "bStrongEncryption=\r\n"}, {"Garbled", "bStrongEncryption=l\r\n"},
        {"Longer", "bStrongEncryption=11\r\n"}};
    for (const bool withPassword : {true, false}) {
        for (const auto& [damage, line] : damages) {
            const std::string name = damage + (withPassword ? "Pwd" : "NoPwd");
            SCOPED_TRACE(name);
            auto control = Project(name, withPassword ? "s3cret" : "", true);
            const std::string cfg = home.Dir() / ("Projects/" + name + "/project.cfg");
            std::ifstream in(cfg);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            in.close();
            const std::string stored = "bStrongEncryption=1\r\n";
            const size_t at = text.find(stored);
            ASSERT_NE(at, std::string::npos) << text;
            text.replace(at, stored.size(), line);
            std::ofstream(cfg, std::ios::trunc) << text;
            control->GetProject()->Load();  // as the program finds it at its next start
            const ProbeOutcome outcome = home.Run(*control, false, true);
            if (!withPassword) {
                EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
                continue;
            }
            EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
            EXPECT_TRUE(outcome.worstMessage.starts_with("No se puede leer el tipo de encriptación del proyecto: "))
                << outcome.worstMessage;
            EXPECT_NE(outcome.worstMessage.find("project.cfg"), std::string::npos) << outcome.worstMessage;
            EXPECT_NE(outcome.worstMessage.find("bStrongEncryption"), std::string::npos) << outcome.worstMessage;
            EXPECT_FALSE(outcome.archiveOpened);
            EXPECT_FALSE(fs::exists(home.Dir() / ("Backup/" + name))) << "nothing is written";
        }
    }
}

// A value of project.cfg damaged so that it cannot be read, or read outside its range, is never
// taken as its default (a root that takes nothing, "Backup exitoso"): the run fails naming the key,
// and writes nothing. So does a root path that is no plain absolute folder.
TEST_F(RunOpenArchiveTest, ADamagedSettingFailsTheRunNamingItsKey) {
    struct Damage {
        const char* name;
        const char* key;  // its first line in the file gets `value`
        const char* value;
    };
    for (const Damage d : {Damage{"IncludeOutOfRange", "iIncludeMethod", "7"}, Damage{"IncludeGarbled", "iIncludeMethod", "1q"},
                           Damage{"Recursive", "bRecursive", "l"}, Damage{"DetectChanges", "uDetectChanges", "3&"},
                           Damage{"RootPath", "RootPath", "home/ana/"}}) {
        SCOPED_TRACE(d.name);
        auto control = Project(d.name, "", true);
        const std::string cfg = home.Dir() / ("Projects/" + std::string(d.name) + "/project.cfg");
        std::ifstream in(cfg);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const size_t at = text.find("\n" + std::string(d.key) + "=");
        ASSERT_NE(at, std::string::npos) << text;
        const size_t from = at + 2 + std::string(d.key).size();
        text.replace(from, text.find('\r', from) - from, d.value);
        std::ofstream(cfg, std::ios::trunc) << text;
        control->GetProject()->Load();  // as the program finds it at its next start
        const ProbeOutcome outcome = home.Run(*control, false, true);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
        EXPECT_TRUE(outcome.worstMessage.starts_with("No se pueden leer los ajustes del proyecto: ")) << outcome.worstMessage;
        EXPECT_NE(outcome.worstMessage.find("project.cfg"), std::string::npos) << outcome.worstMessage;
        EXPECT_NE(outcome.worstMessage.find(std::string("la clave ") + d.key + " de la sección ["), std::string::npos)
            << outcome.worstMessage;
        EXPECT_FALSE(outcome.archiveOpened);
        EXPECT_FALSE(fs::exists(home.Dir() / ("Backup/" + std::string(d.name)))) << "nothing is written";
    }
}

// A one-byte change of the line holding a folder's include method, in its key's name or its "=",
// leaves the key out of its section: the run fails naming the key and the section rather than take
// the default (only the folder's file types: none), store nothing and call that a success.
TEST_F(RunOpenArchiveTest, AOneByteDamageOfAKeyNameFailsTheRunNamingKeyAndSection) {
    const std::string key = "iIncludeMethod";
    std::vector<std::string> damaged;  // what the key and its "=" become
    const std::string whole = key + "=";
    for (size_t at = 0; at < whole.size(); ++at) {
        damaged.push_back(whole.substr(0, at) + whole.substr(at + 1));     // a byte lost
        damaged.push_back(whole.substr(0, at) + "x" + whole.substr(at + 1));  // a byte changed
    }
    damaged.push_back(key + ":");
    damaged.push_back(key + " ");
    for (size_t d = 0; d < damaged.size(); ++d) {
        const std::string name = "KeyDamage" + std::to_string(d);
        SCOPED_TRACE(damaged[d]);
        auto control = Project(name, "", false);
        const std::string cfg = home.Dir() / ("Projects/" + name + "/project.cfg");
        std::ifstream in(cfg);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const size_t section = text.find("[Folder_0]\r\n");
        const size_t at = text.find("\n" + whole, section);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at + 1, whole.size(), damaged[d]);
        std::ofstream(cfg, std::ios::trunc) << text;
        control->GetProject()->Load();  // as the program finds it at its next start
        const ProbeOutcome outcome = home.Run(*control, false, true);
        EXPECT_EQ(outcome.result, CZkBackupThread::kResultFailed);
        EXPECT_NE(outcome.worstMessage.find("la clave iIncludeMethod de la sección [Folder_0] falta"), std::string::npos)
            << outcome.worstMessage;
        EXPECT_FALSE(outcome.archiveOpened);
    }
}

TEST_F(RunOpenArchiveTest, NothingNewAndNoCatalogueChangeMakesNoArchive) {
    auto control = Project("Docs", "", false);
    const uint32_t rootId = static_cast<uint32_t>(control->GetProject()->GetRoot(0)->GetId());
    // A catalogue holding the files as they are now, stored in archive 1.
    const auto catalogueAsNow = [&] {
        CBkProjectFileList catalogue;
        auto folder = std::make_unique<CBkFileListFolder>(&catalogue, home.Dir() / "data/", rootId);
        ASSERT_TRUE(folder->ScanDirectory(home.Dir() / "data/", projects::TimeMode::Utc));
        catalogue.Folders.push_back(std::move(folder));
        // named after the files were written, as a run that read them
        ASSERT_TRUE(catalogue.Save(home.Dir() / "Projects/Docs/LastFilesList.lst", "Docs_m01-01-2099_00#00#00.zip"));
    };
    catalogueAsNow();

    ProbeOutcome outcome = home.Run(*control);
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_TRUE(outcome.nothingNew);
    EXPECT_FALSE(outcome.archiveOpened);
    EXPECT_EQ(outcome.newFileRootCount, 0);
    EXPECT_TRUE(outcome.newCatalogueFile.empty());
    EXPECT_TRUE(home.Logged("#W#PRJ#Docs#Sin archivos nuevos[" + outcome.finalName + "] no creado"));
    EXPECT_FALSE(fs::exists(home.Dir() / "Backup/Docs")) << "no folder is made for nothing";

    // A file only deleted still changes the catalogue: the archive is made to carry it.
    home.Dir().WriteFile("data/b.txt", "b");
    catalogueAsNow();
    fs::remove(home.Dir() / "data/b.txt");
    outcome = home.Run(*control);
    EXPECT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_FALSE(outcome.nothingNew);
    EXPECT_TRUE(outcome.catalogueChanged);
    EXPECT_TRUE(outcome.archiveOpened);
    EXPECT_EQ(outcome.newFileRootCount, 0);
}

TEST_F(RunOpenArchiveTest, TheFirstVolumeFillsWhatIsFreeOnTheFirstDisc) {
    auto recorder = std::make_shared<testsupport::FakeDiscRecorder>();
    recorder->mediaType = platform::DiscMediaType::DvdRam;
    // 300 KiB usable, 100 KiB of it free.
    recorder->capacity = 2048 + 150;
    recorder->freeSpace = 50;
    home.starter.recorder = recorder;
    home.starter.recorderAddresses = {"/dev/sr0"};
    CDiskDrive writer;
    writer.Drive = "/dev/sr0";
    writer.DriveType = platform::DriveType::CdRom;
    writer.AutoDetectOff = 1;
    home.Config().bEnableAutoDetectDrives = 0;
    home.Config().iEraseDisk = projects::EraseDisk::Never;
    home.Config().DiskDrives = {writer};
    std::string noise(250 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string big = home.Dir().WriteFile("big.bin", noise);
    auto control = home.AddProject("Disc", [&](CBkProject& p) {
        ProbeRunHome::AddRoot(p, home.Dir() / "data");
        p.Target.iTargetType = projects::TargetType::RemovableDrive;
        p.Target.drive = writer;
    });
    home.starter.write = [&](platform::ArchiveObject& archive, const std::vector<CZkBkExtraEntry>&) {
        archive.ArchiveAddFile(big, "big.bin", 0);
        archive.ArchiveClose();
    };
    const ProbeOutcome outcome = home.Run(*control, true, true);
    ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_EQ(outcome.volumeSize, 307200u);
    EXPECT_EQ(outcome.shortfall, 204800u);
    const std::string firstVolume = outcome.temporaryName.substr(0, outcome.temporaryName.size() - 3) + "z01";
    ASSERT_TRUE(fs::exists(firstVolume)) << firstVolume;
    EXPECT_EQ(fs::file_size(firstVolume), 102400u);
    EXPECT_TRUE(fs::exists(outcome.temporaryName));
}

}  // namespace

namespace {

TEST_F(RunOpenArchiveTest, ARunRemovesOnlyItsOwnProjectsLeftoverCatalogueFiles) {
    const std::string temp = home.Dir() / "Temp/$QuentoBackup/";
    for (const char* name : {"ListDocs#1A2B.tmp", "ListDocsOld#9.tmp", "ListDocs#1A2B.txt", "other.tmp"})
        home.Dir().WriteFile("Temp/$QuentoBackup/" + std::string(name), "x");
    auto control = Project("Docs", "", false);
    const ProbeOutcome outcome = home.Run(*control, false, true);
    ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_FALSE(fs::exists(temp + "ListDocs#1A2B.tmp"));
    for (const char* kept : {"ListDocsOld#9.tmp", "ListDocs#1A2B.txt", "other.tmp"})
        EXPECT_TRUE(fs::exists(temp + kept)) << kept;
}

// A name with the wildcard characters is still only itself: the other projects' leftovers stay.
TEST_F(RunOpenArchiveTest, AProjectNamedWithWildcardsRemovesNoOtherProjectsCatalogueFiles) {
    const std::string temp = home.Dir() / "Temp/$QuentoBackup/";
    for (const char* name : {"ListD*#1A2B.tmp", "ListDocs#1A2B.tmp", "ListDx#7.tmp", "ListD#3.tmp"})
        home.Dir().WriteFile("Temp/$QuentoBackup/" + std::string(name), "x");
    auto control = Project("D*", "", false);
    const ProbeOutcome outcome = home.Run(*control, false, true);
    ASSERT_EQ(outcome.result, 0) << outcome.worstMessage;
    EXPECT_FALSE(fs::exists(temp + "ListD*#1A2B.tmp"));
    for (const char* kept : {"ListDocs#1A2B.tmp", "ListDx#7.tmp", "ListD#3.tmp"})
        EXPECT_TRUE(fs::exists(temp + kept)) << kept;
}

}  // namespace
