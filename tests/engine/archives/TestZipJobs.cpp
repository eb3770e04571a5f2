#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "common/SpanishErrors.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/config/CZkBkConfig.h"
#include "platform/zip/CZipException.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipTestJob.h"
#include "engine/archives/ZipViewJob.h"
#include "tests/platform/zip/SparseZip64.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/FolderDisks.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"

using namespace engine;
using platform::ui::Answer;
using platform::ui::OverwriteChoice;
using platform::ui::PasswordChoice;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

const std::vector<Entry> kSample = {
    {"docs/", "", true},
    {"docs/a.txt", "alpha alpha alpha"},
    {"docs/sub/b.txt", "beta"},
    {"c.bin", std::string(70000, 'c')},
};

// "Can't extract file \n[name]\n<reason>\nContinue?" with a reason that begins with `reason`.
bool AsksAboutWithReason(const std::string& text, const std::string& name, const std::string& reason) {
    const std::string head = "Can't extract file \n[" + name + "]\n" + reason;
    const std::string tail = "\nContinue?";
    return text.starts_with(head) && text.ends_with(tail) && text.find('\n', head.size()) == text.size() - tail.size();
}

// Overwrites the first occurrence of `from` in the file with `to` (same length).
void PatchBytes(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes = testsupport::ReadWholeFile(path);
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, to.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ZipJobsTest : public ::testing::Test {
protected:
    void Open(const std::string& path) { ASSERT_EQ(OpenInViewer(record, path, prompts), kJobDone); }
    // A sound archive of four files split over three volumes (big.txt reaches into the second),
    // opened in the viewer.
    void OpenSplitWithVolumes() {
        ASSERT_NO_FATAL_FAILURE(WriteSplitWithVolumes(dir.Path()));
        Open(dir / "split.zip");
    }
    // That archive, written as `folder`/split.zip (big.txt's data fills split.z01).
    void WriteSplitWithVolumes(const fs::path& folder) {
        std::string big;
        for (int i = 0; i < 6000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
        WriteOurArchive(folder / "split.zip",
                        {{"big.txt", big}, {"small.txt", "tail"}, {"more.txt", big.substr(0, 9000)}, {"last.txt", big}},
                        dir / "src", "", platform::ArchiveEncryption::none, platform::ArchiveCompression::store, 16384);
        ASSERT_TRUE(fs::exists(folder / "split.z03"));
    }
    ZipJobResult Extract(const std::vector<uint32_t>& order) {
        ZipOpenArchiveAccess access(recordHeld);
        return RunExtractJob(record, prompts, access, options, order);
    }

    testsupport::TempDir dir;
    const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
    ZipWorkerRecord& record = *recordHeld;
    ZipExtractOptions options;
    ScriptedPrompts prompts;

    void SetUp() override {
        fs::create_directories(dir / "temp");
        options.path = dir / "out/";
        fs::create_directories(options.path);
    }
};

}  // namespace

TEST_F(ZipJobsTest, OpenListsEveryEntryWithItsFieldsAndTotals) {
    WriteOurArchive(dir / "a.zip", kSample, dir / "src");
    Open(dir / "a.zip");
    ASSERT_EQ(record.rows.size(), 4u);
    EXPECT_TRUE(record.loaded);
    EXPECT_EQ(record.rows[0].name, "docs/");
    EXPECT_EQ(record.rows[1].Path(), "docs/");
    EXPECT_EQ(record.rows[1].FileName(), "a.txt");
    EXPECT_EQ(record.rows[2].Path(), "docs/sub/");
    EXPECT_EQ(record.rows[3].size, 70000u);
    EXPECT_LT(record.rows[3].compressed, 70000u);
    EXPECT_EQ(record.rows[3].index, 3u);
    EXPECT_NE(record.rows[1].crc, 0u);
    EXPECT_EQ(record.totalSize, 17u + 4u + 70000u);
    EXPECT_FALSE(record.passwordExpected);
}

TEST_F(ZipJobsTest, OpenFailuresSayWhatWasWrongAndLeaveNothingLoaded) {
    fs::create_directories(dir / "temp");
    std::ofstream(dir / "junk.zip") << "this is no archive at all, not even close";
    struct Case {
        std::string file;
        std::string text;
    } cases[] = {
        {"missing.zip", "Archive load - file not found [missing.zip]"},
        {"junk.zip", "Archive open - bad file format [junk.zip]"},
    };
    for (const Case& c : cases) {
        ScriptedPrompts answers;
        ZipWorkerRecord fresh(ZipWindowKind::Viewer, dir / "temp");
        EXPECT_EQ(OpenInViewer(fresh, dir / c.file, answers), kJobNotFound) << c.file;
        ASSERT_EQ(answers.errors.size(), 1u) << c.file;
        EXPECT_EQ(answers.errors[0], c.text);
        EXPECT_FALSE(fresh.loaded);
        EXPECT_TRUE(fresh.rows.empty());
    }
}

TEST_F(ZipJobsTest, ExtractOptionsDecideWhereFilesGoAndWhichAreWritten) {
    WriteOurArchive(dir / "a.zip", kSample, dir / "src");
    Open(dir / "a.zip");

    ZipJobResult all = Extract(AllRows(record));
    EXPECT_EQ(all.code, kJobDone);
    EXPECT_EQ(all.extracted, 3u) << "the files, not the folder entry";
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/docs/sub/b.txt"), "beta");

    options.path = dir / "flat/";
    fs::create_directories(options.path);
    options.folders = false;
    const ZipJobResult flat = Extract(RowsNamed(record, {"docs/sub/b.txt"}));
    EXPECT_EQ(flat.extracted, 1u);
    EXPECT_TRUE(fs::exists(dir / "flat/b.txt"));
    EXPECT_FALSE(fs::exists(dir / "flat/docs"));
}

TEST_F(ZipJobsTest, ExistingFilesFollowTheOverwriteRulesAndTheAnswerForAll) {
    WriteOurArchive(dir / "a.zip", kSample, dir / "src");
    Open(dir / "a.zip");
    const std::vector<uint32_t> files = RowsNamed(record, {"docs/a.txt", "docs/sub/b.txt", "c.bin"});
    dir.WriteFile("out/docs/a.txt", "mine a");
    dir.WriteFile("out/docs/sub/b.txt", "mine b");
    dir.WriteFile("out/c.bin", "mine c");

    options.overwrite = false;
    prompts.overwrites = {{OverwriteChoice::No, false}, {OverwriteChoice::No, true}};
    ZipJobResult result = Extract(files);
    EXPECT_EQ(result.code, kJobDone);
    EXPECT_EQ(result.extracted, 0u);
    EXPECT_EQ(prompts.overwritePaths.size(), 2u) << "the third file follows the answer given for all";
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/c.bin"), "mine c");

    prompts = ScriptedPrompts();
    prompts.overwrites = {{OverwriteChoice::Cancel, false}};
    EXPECT_EQ(Extract(files).code, kJobCancelled);
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/docs/a.txt"), "mine a");

    // Files on disk newer than the archived ones stay, even with overwriting on.
    options.overwrite = true;
    options.extractNew = true;
    prompts = ScriptedPrompts();
    result = Extract(files);
    EXPECT_EQ(result.extracted, 0u);
    EXPECT_TRUE(prompts.overwritePaths.empty());
    fs::last_write_time(dir / "out/c.bin", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    result = Extract(files);
    EXPECT_EQ(result.extracted, 1u) << "an older file on disk is replaced";
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/c.bin"), std::string(70000, 'c'));
}

TEST_F(ZipJobsTest, DamagedEntryKeepsTheFileOnDiskAndAsksWhetherToGoOn) {
    WriteOurArchive(dir / "a.zip", {{"a.txt", "archived version!"}, {"b.txt", "other"}}, dir / "src", "",
                    platform::ArchiveEncryption::none, platform::ArchiveCompression::store);
    PatchBytes(dir / "a.zip", "archived version!", "ARCHIVED VERSION!");
    Open(dir / "a.zip");
    dir.WriteFile("out/a.txt", "the user's own file");
    options.overwrite = true;

    prompts.questions = {Answer::Yes};
    const ZipJobResult result = Extract(AllRows(record));
    EXPECT_EQ(result.code, kJobDone);
    EXPECT_EQ(result.extracted, 1u);
    ASSERT_EQ(prompts.questionTexts.size(), 1u);
    EXPECT_TRUE(AsksAboutWithReason(prompts.questionTexts[0], "a.txt", "Los datos no coinciden con su CRC: están dañados.")) << prompts.questionTexts[0];
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/a.txt"), "the user's own file");
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/b.txt"), "other");
}

// The reason names the file where it would have gone, the target folder's '/' not doubled.
TEST_F(ZipJobsTest, AFileThatCannotBeWrittenIsNamedByItsPath) {
    WriteOurArchive(dir / "a.zip", {{"tiny/bigger.bin", std::string(3000, 'b')}}, dir / "src");
    Open(dir / "a.zip");
    fs::create_directories(dir / "out/tiny/bigger.bin/in-the-way");
    options.overwrite = true;
    prompts.questions = {Answer::Yes};
    const ZipJobResult result = Extract(AllRows(record));
    EXPECT_EQ(result.extracted, 0u);
    ASSERT_EQ(prompts.questionTexts.size(), 1u);
    const std::string& text = prompts.questionTexts[0];
    EXPECT_NE(text.find(dir / "out/tiny/bigger.bin"), std::string::npos) << text;
    EXPECT_EQ(text.find("//"), std::string::npos) << text;
}

TEST_F(ZipJobsTest, WrongPasswordAsksAgainAndSkipLeadsToTheQuestion) {
    WriteOurArchive(dir / "a.zip", {{"a.txt", "secret text"}, {"b.txt", "more secret"}}, dir / "src", "right",
                    platform::ArchiveEncryption::aes256);
    Open(dir / "a.zip");
    EXPECT_TRUE(record.passwordExpected);
    EXPECT_TRUE(record.rows[0].IsEncrypted());

    prompts.passwords = {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Ok, "right"}};
    ZipJobResult result = Extract(AllRows(record));
    EXPECT_EQ(result.extracted, 2u);
    EXPECT_EQ(prompts.passwordRetries, (std::vector<bool>{false, true}));
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/b.txt"), "more secret");
    EXPECT_EQ(record.password.Key().View(), "right") << "kept for the next job";

    record.ClearPassword();
    prompts = ScriptedPrompts();
    prompts.passwords = {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}, {PasswordChoice::Cancel, ""}};
    prompts.questions = {Answer::Yes};
    options.path = dir / "again/";
    fs::create_directories(options.path);
    result = Extract(AllRows(record));
    EXPECT_EQ(result.code, kJobCancelled);
    ASSERT_EQ(prompts.questionTexts.size(), 1u);
    EXPECT_TRUE(AsksAboutWithReason(prompts.questionTexts[0], "a.txt", "La contraseña del archivo no es correcta."))
        << prompts.questionTexts[0];
    EXPECT_FALSE(fs::exists(dir / "again/a.txt"));
}

TEST_F(ZipJobsTest, TestReportsEachFailureAndSaysWhenItDidNotFinish) {
    WriteOurArchive(dir / "a.zip", {{"a.txt", "good data here"}, {"b.txt", "damaged data!!"}, {"c.txt", "fine"}},
                    dir / "src", "", platform::ArchiveEncryption::none, platform::ArchiveCompression::store);
    Open(dir / "a.zip");
    ZipOpenArchiveAccess access(recordHeld);
    ZipJobResult clean = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_EQ(clean.code, kJobDone);
    EXPECT_TRUE(clean.allPassed);
    EXPECT_EQ(TestEndText(clean, 3, false), "Archive tested - OK");

    record.archive.ArchiveClose();
    PatchBytes(dir / "a.zip", "damaged data!!", "DAMAGED DATA!!");
    Open(dir / "a.zip");
    prompts.questions = {Answer::Yes};
    const ZipJobResult damaged = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_EQ(damaged.code, kJobDone);
    EXPECT_FALSE(damaged.allPassed);
    EXPECT_EQ(damaged.rowsDone, 3u);
    EXPECT_EQ(prompts.questionTexts, (std::vector<std::string>{"Bad CRC in file \n[b.txt]\nContinue?"}));
    EXPECT_EQ(TestEndText(damaged, 3, false), "Archive tested - Errors");

    prompts = ScriptedPrompts();
    prompts.questions = {Answer::No};
    const ZipJobResult stopped = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_EQ(stopped.code, kJobCancelled);
    EXPECT_EQ(TestEndText(stopped, 3, true), "Test cancelado: 2 de 3 archivo(s) comprobado(s), con errores.");

    // A test that an error ended before every file was tested never reads as passed.
    struct Case {
        int code;
        bool allPassed;
        uint64_t filesDone;
        std::string text;
    } cases[] = {
        {kJobNotFound, true, 1, "Test sin terminar: 1 de 3 archivo(s) comprobado(s)."},
        {kJobFailed, false, 2, "Test sin terminar: 2 de 3 archivo(s) comprobado(s), con errores."},
        {kJobDone, true, 3, "Test de Archivo- OK"},
    };
    for (const Case& c : cases) {
        ZipJobResult result;
        result.code = c.code;
        result.allPassed = c.allPassed;
        result.rowsDone = c.filesDone;
        result.filesDone = c.filesDone;
        EXPECT_EQ(TestEndText(result, 3, true), c.text);
    }
}

// An archive cut short, or written to, by another program while the viewer holds it open: the test
// says the archive changed since it was opened, once, and ends; no row is called damaged (the
// folder row neither), and the end text is no verdict on the archive.
TEST_F(ZipJobsTest, AnArchiveCutUnderTheViewerIsToldAsChangedNotAsBadCrcs) {
    std::vector<Entry> entries = {{"docs/", "", true}};
    for (int i = 0; i < 6; ++i) entries.push_back({"docs/file" + std::to_string(i) + ".bin", std::string(20000, char('a' + i))});
    WriteOurArchive(dir / "a.zip", entries, dir / "src", "", platform::ArchiveEncryption::none, platform::ArchiveCompression::store);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"cut to half", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
        {"cut to its first bytes", [](const std::string& path) { fs::resize_file(path, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file(dir / "a.zip", dir / "b.zip", fs::copy_options::overwrite_existing);
        Open(dir / "b.zip");
        c.change(dir / "b.zip");
        prompts = ScriptedPrompts();
        prompts.questions = std::vector<Answer>(entries.size(), Answer::Yes);
        ZipOpenArchiveAccess access(recordHeld);
        const ZipJobResult tested = RunTestJob(record, prompts, access, AllRows(record));
        EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{}) << "no row is called damaged";
        EXPECT_EQ(prompts.errors, std::vector<std::string>{});
        EXPECT_EQ(tested.code, kJobArchiveChanged);
        const std::string text = TestEndText(tested, FilesAmongRows(record.rows, AllRows(record)), false);
        EXPECT_TRUE(text.starts_with("El archivo ZIP ha cambiado desde que se abrió")) << text;
        EXPECT_NE(text.find("Test sin terminar"), std::string::npos) << text;
        EXPECT_EQ(text.find("Errors"), std::string::npos) << text;
        EXPECT_EQ(text.find("CRC"), std::string::npos) << text;
        record.archive.ArchiveClose();
    }
}

namespace {

// Changes of a file that keep its size: a byte of it turned in place, or the file replaced by a
// copy with that byte turned; or the file cut. Each puts the file's last write back after it, as
// `touch -r` does.
void TurnMiddleByte(const fs::path& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto middle = static_cast<std::streamoff>(fs::file_size(path) / 2);
    char byte = 0;
    file.seekg(middle);
    file.get(byte);
    file.seekp(middle);
    file.put(static_cast<char>(byte ^ 1));
}

void KeepingLastWrite(const fs::path& path, const std::function<void()>& change) {
    const fs::file_time_type written = fs::last_write_time(path);
    change();
    fs::last_write_time(path, written);
}

void RewriteInPlace(const fs::path& path) {
    KeepingLastWrite(path, [&] { TurnMiddleByte(path); });
}

void ReplaceByRewrittenCopy(const fs::path& path) {
    const fs::path copy = path.string() + ".new";
    fs::copy_file(path, copy);
    TurnMiddleByte(copy);
    fs::last_write_time(copy, fs::last_write_time(path));
    fs::rename(copy, path);
}

void CutToHalf(const fs::path& path) {
    KeepingLastWrite(path, [&] { fs::resize_file(path, fs::file_size(path) / 2); });
}

// Waits until a change made now gives the file a later status-change time than it has: the system
// takes that time from a clock that moves in ticks, so that a change in the tick of the file's last
// one may leave it as it was. A probe file beside it is touched until its own time is later.
void WaitForTheChangeClockToPass(const fs::path& path) {
    struct stat file {};
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    const fs::path probe = path.parent_path() / "clock-probe";
    for (struct stat now {};;) {
        std::ofstream(probe) << "tick";
        ASSERT_EQ(stat(probe.c_str(), &now), 0);
        if (std::tie(now.st_ctim.tv_sec, now.st_ctim.tv_nsec) > std::tie(file.st_ctim.tv_sec, file.st_ctim.tv_nsec))
            break;
    }
    fs::remove(probe);
}

}  // namespace

// Changes to the archive under the viewer that neither the size nor the last write of a file it
// reads show: the archive rewritten in place at its size with its last write put back, an earlier
// volume of a split archive so rewritten or replaced, or cut, before the viewer read that volume or
// after. The test says the archive changed since it was opened, once, and calls no file damaged.
// The same change made before the viewer opened the archive is damage, a bad CRC.
TEST_F(ZipJobsTest, AnArchiveRewrittenUnseenBySizeOrLastWriteIsToldAsChanged) {
    enum class When { BeforeOpen, AfterOpen, AfterATest };
    struct Case {
        const char* name;
        const char* changed;  // the file changed: the one-file archive one.zip, or a volume of split.zip
        void (*change)(const fs::path&);
        When when = When::AfterOpen;
    } cases[] = {
        {"archive rewritten in place", "one.zip", RewriteInPlace},
        {"archive rewritten in place after a test", "one.zip", RewriteInPlace, When::AfterATest},
        {"first volume rewritten in place", "split.z01", RewriteInPlace},
        {"first volume rewritten in place after a test", "split.z01", RewriteInPlace, When::AfterATest},
        {"first volume replaced by a rewritten copy", "split.z01", ReplaceByRewrittenCopy},
        {"first volume replaced by a rewritten copy after a test", "split.z01", ReplaceByRewrittenCopy, When::AfterATest},
        {"first volume cut", "split.z01", CutToHalf},
        {"first volume cut after a test", "split.z01", CutToHalf, When::AfterATest},
        {"archive damaged before it was opened", "one.zip", RewriteInPlace, When::BeforeOpen},
        {"first volume damaged before it was opened", "split.z01", RewriteInPlace, When::BeforeOpen},
    };
    std::vector<Entry> entries;
    for (int i = 0; i < 4; ++i) entries.push_back({"file" + std::to_string(i) + ".bin", std::string(20000, char('a' + i))});
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = ScriptedPrompts();
        const fs::path folder = dir / std::to_string(++made);
        fs::create_directories(folder);
        const bool split = std::string_view(c.changed).starts_with("split");
        if (split)
            ASSERT_NO_FATAL_FAILURE(WriteSplitWithVolumes(folder));
        else
            WriteOurArchive(folder / "one.zip", entries, dir / "src", "", platform::ArchiveEncryption::none,
                            platform::ArchiveCompression::store);
        const fs::path changed = folder / c.changed;
        const uint64_t size = fs::file_size(changed);
        const fs::file_time_type written = fs::last_write_time(changed);
        if (c.when == When::BeforeOpen)
            c.change(changed);
        Open(folder / (split ? "split.zip" : "one.zip"));
        ZipOpenArchiveAccess access(recordHeld);
        if (c.when == When::AfterATest) {
            ASSERT_TRUE(RunTestJob(record, prompts, access, AllRows(record)).allPassed);
        }
        if (c.when != When::BeforeOpen) {
            ASSERT_NO_FATAL_FAILURE(WaitForTheChangeClockToPass(changed));
            c.change(changed);
        }
        if (c.change != CutToHalf) {
            ASSERT_EQ(fs::file_size(changed), size);
        }
        ASSERT_EQ(fs::last_write_time(changed), written);

        prompts = ScriptedPrompts();
        prompts.questions = std::vector<Answer>(record.rows.size(), Answer::Yes);
        const ZipJobResult tested = RunTestJob(record, prompts, access, AllRows(record));
        EXPECT_EQ(prompts.errors, std::vector<std::string>{});
        if (c.when == When::BeforeOpen) {
            ASSERT_FALSE(prompts.questionTexts.empty());
            EXPECT_TRUE(prompts.questionTexts.front().starts_with("Bad CRC in file")) << prompts.questionTexts.front();
            EXPECT_NE(tested.code, kJobArchiveChanged);
        } else {
            EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{}) << "no file is called damaged";
            EXPECT_EQ(tested.code, kJobArchiveChanged);
        }
        record.archive.ArchiveClose();
    }
}

// The disks of a spanned archive, changed in the drive as the test asks for them, are no change to
// the archive: damage on a disk before the viewer opened the archive is a bad CRC. A volume read,
// then rewritten on its disk (its size and last write kept), is told as a change once read again.
TEST_F(ZipJobsTest, ASpannedVolumeRewrittenOnItsDiskAfterItWasReadIsToldAsChanged) {
    for (const bool afterARead : {false, true}) {
        SCOPED_TRACE(afterARead ? "rewritten after a read" : "damaged before the open");
        const std::string room = dir / (afterARead ? "room-after" : "room-before");
        fs::create_directories(room);
        testsupport::FolderDisks disks(room);
        ASSERT_TRUE(disks.Insert(1));
        WriteOurArchive(disks.Archive(), {{"first.txt", "on the first disk"}, {"middle.bin", std::string(150000, 'm')}},
                        dir / "src", "", platform::ArchiveEncryption::none, platform::ArchiveCompression::store, 64 * 1024,
                        [&](uint32_t disk) { return disks.Insert(disk); });
        ASSERT_GE(disks.Current(), 3u) << "the archive spans several disks";
        const fs::path firstVolume = disks.Shelf(1) + "/backup.zip";
        if (!afterARead)
            RewriteInPlace(firstVolume);
        prompts = ScriptedPrompts();
        Open(disks.Archive());
        prompts.onVolume = [&](uint32_t disk) { return disks.Insert(disk); };
        ZipOpenArchiveAccess access(recordHeld);
        if (afterARead) {
            ASSERT_TRUE(RunTestJob(record, prompts, access, AllRows(record)).allPassed);
            if (disks.Current() == 1) {
                ASSERT_TRUE(disks.Insert(2));
            }
            ASSERT_NO_FATAL_FAILURE(WaitForTheChangeClockToPass(firstVolume));
            RewriteInPlace(firstVolume);
        }

        prompts.questions = std::vector<Answer>(record.rows.size(), Answer::Yes);
        const ZipJobResult tested = RunTestJob(record, prompts, access, AllRows(record));
        if (afterARead) {
            EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{}) << "no file is called damaged";
            EXPECT_EQ(tested.code, kJobArchiveChanged);
        } else {
            EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{"Bad CRC in file \n[middle.bin]\nContinue?"});
            EXPECT_NE(tested.code, kJobArchiveChanged);
        }
        record.archive.ArchiveClose();
    }
}

// "Saltar" at the password question leaves a file untested, which is no damage: no "Bad CRC"
// question, and the end text names the files not tested and why, not "Errors".
TEST_F(ZipJobsTest, TestOfAFileWhosePasswordWasSkippedSaysItWasNotTested) {
    WriteOurArchive(dir / "a.zip", {{"plain.txt", "open text"}, {"tiny/bigger.bin", std::string(5000, 'b')},
                                    {"small.bin", "secret"}},
                    dir / "src", "right", platform::ArchiveEncryption::aes256);
    Open(dir / "a.zip");
    ZipOpenArchiveAccess access(recordHeld);
    prompts.passwords = {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}, {PasswordChoice::Skip, ""}, {PasswordChoice::Skip, ""}};
    const ZipJobResult skipped = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_EQ(skipped.code, kJobDone);
    EXPECT_TRUE(prompts.questionTexts.empty()) << prompts.questionTexts.front();
    EXPECT_TRUE(skipped.allPassed) << "nothing was found damaged";
    EXPECT_EQ(skipped.rowsDone, 3u);
    EXPECT_EQ(skipped.skipped, (std::vector<std::string>{"plain.txt", "tiny/bigger.bin", "small.bin"}));
    for (const bool browser : {false, true}) {
        const std::string text = TestEndText(skipped, 3, browser);
        EXPECT_EQ(text.find("Errors"), std::string::npos) << text;
        EXPECT_NE(text.find("sin comprobar"), std::string::npos) << text;
        EXPECT_NE(text.find("contraseña"), std::string::npos) << text;
        EXPECT_NE(text.find("[tiny/bigger.bin]"), std::string::npos) << text;
    }

    // with the right password every file is tested and passes
    record.ClearPassword();
    prompts = ScriptedPrompts();
    prompts.passwords = {{PasswordChoice::Ok, "right"}};
    const ZipJobResult right = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_TRUE(right.skipped.empty());
    EXPECT_EQ(TestEndText(right, 3, false), "Archive tested - OK");

    // a damaged file among skipped ones: both are said
    ZipJobResult both = skipped;
    both.allPassed = false;
    const std::string text = TestEndText(both, 3, false);
    EXPECT_TRUE(text.starts_with("Archive tested - Errors")) << text;
    EXPECT_NE(text.find("[small.bin]"), std::string::npos) << text;
}

// "Saltar Todos" passes over every later file the password does not open, with one question; the
// end text says when nothing was tested, and a cancelled test says how far it got.
TEST_F(ZipJobsTest, SkippingTheRestOfAPasswordAsksOnceAndTheEndTextSaysWhatWasTested) {
    using Password = platform::ui::PasswordReply;
    WriteOurArchive(dir / "aes.zip", {{"a.txt", "first"}, {"b.txt", "second"}, {"c.txt", "third"}}, dir / "src",
                    "right", platform::ArchiveEncryption::aes256);
    const struct {
        const char* name;
        std::vector<Password> passwords;
        std::vector<bool> skipRestOffers;  // per password question
        int code;
        size_t skipped;
        std::string text;  // the end text's first line
    } cases[] = {
        {"SkipRest", {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::SkipRest, ""}}, {false, true}, kJobDone, 3,
         "No se comprobó ningún archivo."},
        {"SkipEach", {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}, {PasswordChoice::Skip, ""}, {PasswordChoice::Skip, ""}},
         {false, true, true, true}, kJobDone, 3, "No se comprobó ningún archivo."},
        {"RightAfterOneSkipped", {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}, {PasswordChoice::Ok, "right"}},
         {false, true, true}, kJobDone, 1, "Sin errores en los archivos comprobados."},
        {"CancelledAtTheSecondQuestion", {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::Skip, ""}, {PasswordChoice::Cancel, ""}},
         {false, true, true}, kJobCancelled, 1, "Test cancelado: 0 de 3 archivo(s) comprobado(s)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompts answers;
        answers.passwords = c.passwords;
        const ZipJobResult tested = TestEveryRow(dir / "aes.zip", dir / "temp", answers);
        EXPECT_EQ(tested.code, c.code);
        EXPECT_EQ(answers.skipRestOffers, c.skipRestOffers);
        EXPECT_EQ(tested.skipped.size(), c.skipped);
        EXPECT_TRUE(tested.allPassed);
        const std::string text = TestEndText(tested, 3, false);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.text) << text;
        if (c.skipped > 0) {
            EXPECT_NE(text.find("sin comprobar: se saltó su contraseña"), std::string::npos) << text;
        }
    }
}

// Every archive the program writes has folder entries: they are tested as rows, but the end texts
// count files. A cancel after the second file says "2 de 3", not the rows; a test whose every file
// was skipped at the password question says that no file was tested, whatever its folders did.
TEST_F(ZipJobsTest, TheTestsTextsCountFilesNotFolderEntries) {
    WriteOurArchive(dir / "f.zip",
                    {{"docs/", "", true}, {"docs/a.txt", "good data here"}, {"docs/sub/", "", true},
                     {"docs/sub/b.txt", "damaged data!!"}, {"docs/sub/deeper/", "", true}, {"c.txt", "fine"}},
                    dir / "src", "", platform::ArchiveEncryption::none, platform::ArchiveCompression::store);
    PatchBytes(dir / "f.zip", "damaged data!!", "DAMAGED DATA!!");
    Open(dir / "f.zip");
    const std::vector<uint32_t> order = AllRows(record);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(FilesAmongRows(record.rows, order), 3u);
    ZipOpenArchiveAccess access(recordHeld);
    prompts.questions = {Answer::No};
    const ZipJobResult stopped = RunTestJob(record, prompts, access, order);
    EXPECT_EQ(stopped.code, kJobCancelled);
    EXPECT_EQ(stopped.filesTested, 2u);
    EXPECT_EQ(TestEndText(stopped, FilesAmongRows(record.rows, order), false),
              "Test cancelado: 2 de 3 archivo(s) comprobado(s), con errores.");

    prompts = ScriptedPrompts();
    prompts.questions = {Answer::Yes};
    const ZipJobResult whole = RunTestJob(record, prompts, access, order);
    EXPECT_EQ(whole.filesDone, 3u);
    EXPECT_EQ(whole.rowsDone, 6u);
    EXPECT_EQ(TestEndText(whole, FilesAmongRows(record.rows, order), false), "Archive tested - Errors");

    // the files encrypted, the folders not: every password skipped leaves no file tested
    WriteOurArchive(dir / "locked.zip", {{"docs/", "", true}, {"docs/a.txt", "first"}, {"docs/b.txt", "second"}},
                    dir / "locked-src", "right", platform::ArchiveEncryption::aes256);
    ScriptedPrompts answers;
    answers.passwords = {{PasswordChoice::Ok, "wrong"}, {PasswordChoice::SkipRest, ""}};
    const std::shared_ptr<ZipWorkerRecord> lockedHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp");
    ZipWorkerRecord& locked = *lockedHeld;
    ASSERT_EQ(OpenInViewer(locked, dir / "locked.zip", answers), kJobDone);
    ASSERT_FALSE(locked.rows[0].IsEncrypted()) << "a folder entry holds nothing to encrypt";
    ZipOpenArchiveAccess lockedAccess(lockedHeld);
    const std::vector<uint32_t> all = AllRows(locked);
    const ZipJobResult skipped = RunTestJob(locked, answers, lockedAccess, all);
    EXPECT_EQ(skipped.code, kJobDone);
    EXPECT_EQ(skipped.skipped.size(), 2u);
    const std::string text = TestEndText(skipped, FilesAmongRows(locked.rows, all), false);
    EXPECT_EQ(text.substr(0, text.find('\n')), "No se comprobó ningún archivo.") << text;
}

// "Ver" and "Abrir" of a folder row say in Spanish that a folder is no file to show.
TEST_F(ZipJobsTest, ViewingAFolderRowSaysItIsAFolder) {
    WriteOurArchive(dir / "a.zip", kSample, dir / "src");
    Open(dir / "a.zip");
    ZipOpenArchiveAccess access(recordHeld);
    std::string folder;
    const ZipJobResult result = RunViewJob(record, prompts, access, RowsNamed(record, {"docs/"}).at(0), folder);
    EXPECT_EQ(result.code, kJobError);
    EXPECT_TRUE(result.viewedFile.empty());
    EXPECT_TRUE(folder.empty()) << "no folder is made for it";
    EXPECT_EQ(prompts.errors, (std::vector<std::string>{"[docs/] es una carpeta: solo se pueden ver y abrir archivos."}));
}

// Opening a split archive whose directory begins in a volume that is not at hand asks for it; the
// person's cancel, or an OK without the volume, is said as such, not as a damaged archive.
TEST_F(ZipJobsTest, CancellingAMissingVolumeAtOpenSaysSo) {
    std::vector<Entry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({"a-folder-with-a-long-name/and-another-one/file-number-" + std::to_string(i) + ".txt", "x"});
    WriteOurArchive(dir / "many.zip", entries, dir / "src", "", platform::ArchiveEncryption::none,
                    platform::ArchiveCompression::store, 16384);
    std::vector<fs::path> volumes;
    for (int n = 1; fs::exists(dir / ("many.z" + std::string(n < 10 ? "0" : "") + std::to_string(n))); ++n)
        volumes.push_back(dir / ("many.z" + std::string(n < 10 ? "0" : "") + std::to_string(n)));
    ASSERT_GE(volumes.size(), 2u);
    fs::rename(volumes.back(), dir / "away");  // the volume before the last holds the directory's start

    ScriptedPrompts answers;  // the volume question cancelled
    ZipWorkerRecord fresh(ZipWindowKind::Viewer, dir / "temp");
    EXPECT_EQ(OpenInViewer(fresh, dir / "many.zip", answers), kJobCancelled);
    EXPECT_FALSE(answers.volumes.empty()) << "the volume is asked for";
    EXPECT_EQ(answers.errors, (std::vector<std::string>{
                                  "No se abrió el archivo [many.zip]: falta uno de sus volúmenes."}));
    EXPECT_FALSE(fresh.loaded);

    // answered OK each time without the volume put back: the same, not a damaged archive
    ScriptedPrompts okAnswers;
    okAnswers.onVolume = [](uint32_t) { return true; };
    ZipWorkerRecord again(ZipWindowKind::Viewer, dir / "temp");
    EXPECT_EQ(OpenInViewer(again, dir / "many.zip", okAnswers), kJobCancelled);
    EXPECT_FALSE(okAnswers.volumes.empty());
    EXPECT_EQ(okAnswers.errors, answers.errors);
    EXPECT_FALSE(again.loaded);
}

TEST_F(ZipJobsTest, ViewExtractsIntoAFreshPrivateFolderEachTime) {
    WriteOurArchive(dir / "a.zip", {{"docs/a.txt", "first"}, {"b.txt", "second"}}, dir / "src");
    Open(dir / "a.zip");
    ZipOpenArchiveAccess access(recordHeld);
    std::string first;
    std::string second;
    const ZipJobResult one = RunViewJob(record, prompts, access, 0, first);
    const ZipJobResult two = RunViewJob(record, prompts, access, 0, second);
    ASSERT_EQ(one.code, kJobDone);
    EXPECT_NE(first, second);
    EXPECT_EQ(one.viewedFile, first + "/a.txt");
    EXPECT_EQ(testsupport::ReadWholeFile(one.viewedFile), "first");
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(second), fs::directory_iterator()), 1);
}

// The viewer keeps its archive open between jobs; what a job opened below its target (the folder
// itself, one made there) goes with the job, so that a file system extracted to can be unmounted
// with the viewer still open.
TEST_F(ZipJobsTest, NoDescriptorBelowTheTargetOutlivesTheJob) {
    WriteOurArchive(dir / "a.zip", kSample, dir / "src");
    Open(dir / "a.zip");
    struct Case {
        const char* name;
        std::string target;
        std::function<ZipJobResult()> run;
    };
    const Case cases[] = {
        {"extract", dir / "out", [&] { return Extract(AllRows(record)); }},
        {"extract without folders", dir / "flat",
         [&] {
             options.path = dir / "flat/";
             options.folders = false;
             fs::create_directories(options.path);
             return Extract(RowsNamed(record, {"docs/sub/b.txt"}));
         }},
        {"view", dir / "temp",
         [&] {
             ZipOpenArchiveAccess access(recordHeld);
             std::string folder;
             return RunViewJob(record, prompts, access, 1, folder);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.run().code, kJobDone) << c.name;
        EXPECT_TRUE(record.loaded) << c.name;
        EXPECT_EQ(testsupport::DescriptorsBelow(c.target), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(ZipJobsTest, ViewOfAFileThatCannotBeExtractedOpensNothing) {
    WriteOurArchive(dir / "a.zip", {{"a.txt", "will be damaged"}}, dir / "src", "", platform::ArchiveEncryption::none,
                    platform::ArchiveCompression::store);
    PatchBytes(dir / "a.zip", "will be damaged", "WILL BE DAMAGED");
    Open(dir / "a.zip");
    ZipOpenArchiveAccess access(recordHeld);
    std::string folder;
    prompts.questions = {Answer::Yes};
    const ZipJobResult result = RunViewJob(record, prompts, access, 0, folder);
    EXPECT_TRUE(result.viewedFile.empty());
    EXPECT_EQ(prompts.questionTexts.size(), 1u);
    EXPECT_FALSE(fs::exists(folder + "/a.txt"));
}

TEST_F(ZipJobsTest, AMissingVolumeIsAskedForAndReadOnceBroughtBack) {
    std::string big;
    for (int i = 0; i < 6000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
    WriteOurArchive(dir / "split.zip", {{"big.txt", big}, {"small.txt", "tail"}}, dir / "src", "",
                    platform::ArchiveEncryption::none, platform::ArchiveCompression::store, 16384);
    ASSERT_TRUE(fs::exists(dir / "split.z01"));
    Open(dir / "split.zip");
    fs::rename(dir / "split.z01", dir / "away.z01");
    prompts.onVolume = [&](uint32_t) {
        fs::rename(dir / "away.z01", dir / "split.z01");
        return true;
    };
    const ZipJobResult result = Extract(RowsNamed(record, {"big.txt"}));
    EXPECT_EQ(result.extracted, 1u);
    EXPECT_EQ(prompts.volumes, (std::vector<uint32_t>{1}));
    EXPECT_EQ(prompts.volumeFiles, (std::vector<std::string>{dir / "split.z01"})) << "the file is named, not a disk";
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/big.txt"), big);

    fs::rename(dir / "split.z01", dir / "away.z01");
    prompts = ScriptedPrompts();
    prompts.questions = {Answer::Yes};
    options.path = dir / "refused/";
    fs::create_directories(options.path);
    const ZipJobResult refused = Extract(RowsNamed(record, {"big.txt"}));
    EXPECT_EQ(refused.extracted, 0u);
    EXPECT_FALSE(prompts.volumes.empty()) << "the volume is asked for, not answered at once";
}

// The archive layer's large-file and volume paths through the viewer's jobs: a Zip64 archive past
// 4 GiB (sparse, so that it costs no disk space) and an archive spanned over several disks, whose
// disks the user changes when the job asks for one by number.
TEST_F(ZipJobsTest, AZip64ArchivePast4GiBListsItsSizesAndExtractsTheEntryBeyondIt) {
    ASSERT_TRUE(WriteSparseZip64(dir / "big.zip", "docs/past-4-GiB.txt", "beyond the 32-bit offsets"));
    Open(dir / "big.zip");
    ASSERT_EQ(record.rows.size(), 2u);
    EXPECT_EQ(record.rows[0].size, kBigSize);
    EXPECT_EQ(record.rows[0].compressed, kBigSize);
    EXPECT_EQ(record.rows[1].FileName(), "past-4-GiB.txt");
    EXPECT_EQ(record.totalSize, kBigSize + 25);

    const std::vector<uint32_t> beyond = RowsNamed(record, {"docs/past-4-GiB.txt"});
    ASSERT_EQ(beyond.size(), 1u);
    const ZipJobResult extracted = Extract(beyond);
    EXPECT_EQ(extracted.code, kJobDone);
    EXPECT_EQ(extracted.extracted, 1u);
    EXPECT_EQ(testsupport::ReadWholeFile(dir / "out/docs/past-4-GiB.txt"), "beyond the 32-bit offsets");
    ZipOpenArchiveAccess access(recordHeld);
    const ZipJobResult tested = RunTestJob(record, prompts, access, beyond);
    EXPECT_EQ(TestEndText(tested, 1, false), "Archive tested - OK") << "the entry beyond 4 GiB reads whole";
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(ZipJobsTest, ASpannedArchiveAsksForEachDiskByNumberAndEveryFileComesBack) {
    testsupport::FolderDisks disks(dir / "drive-room");
    fs::create_directories(dir / "drive-room");
    ASSERT_TRUE(disks.Insert(1));
    const std::vector<Entry> entries = {
        {"docs/first.txt", "on the first disk"},
        {"docs/middle.bin", std::string(150000, 'm')},  // stored: over two disks
        {"docs/last.txt", "on the last disk"},
    };
    WriteOurArchive(disks.Archive(), entries, dir / "src", "", platform::ArchiveEncryption::none,
                    platform::ArchiveCompression::store, 64 * 1024, [&](uint32_t disk) { return disks.Insert(disk); });
    const uint32_t last = disks.Current();
    ASSERT_GE(last, 3u) << "the archive spans several disks";

    // The user leaves the last disk in, which holds the directory.
    Open(disks.Archive());
    ASSERT_EQ(record.rows.size(), 3u);
    EXPECT_TRUE(prompts.volumes.empty()) << "the directory is on the disk in the drive";
    prompts.onVolume = [&](uint32_t disk) { return disks.Insert(disk); };
    const ZipJobResult extracted = Extract(AllRows(record));
    EXPECT_EQ(extracted.code, kJobDone);
    EXPECT_EQ(extracted.extracted, 3u);
    for (const Entry& entry : entries)
        EXPECT_EQ(testsupport::ReadWholeFile(dir / ("out/" + entry.name)), entry.content) << entry.name;
    ASSERT_FALSE(prompts.volumes.empty());
    EXPECT_EQ(prompts.volumes.front(), 1u) << "the first file lies on the first disk";
    EXPECT_EQ(prompts.volumes.back(), last) << "the last file lies on the last disk";
    for (size_t i = 1; i < prompts.volumes.size(); ++i)
        EXPECT_EQ(prompts.volumes[i], prompts.volumes[i - 1] + 1) << "each disk asked for once, in turn";

    // A disk the user does not bring: the job asks (it does not go on by itself), and the file
    // is not extracted.
    prompts = ScriptedPrompts();
    prompts.questions = {Answer::Yes};
    options.path = dir / "refused/";
    fs::create_directories(options.path);
    const std::vector<uint32_t> first = RowsNamed(record, {"docs/first.txt"});
    ASSERT_EQ(first.size(), 1u);
    const ZipJobResult refused = Extract(first);
    EXPECT_EQ(refused.extracted, 0u);
    EXPECT_EQ(prompts.volumes, (std::vector<uint32_t>{1}));
    EXPECT_FALSE(fs::exists(dir / "refused/docs/first.txt"));
}

TEST(ZipEntryNames, NamesThatWouldLeaveTheTargetAreNotSafe) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true}, {"docs/a.txt", true}, {"docs/", true}, {"a..b/c", true},
        {"../evil", false}, {"docs/../../evil", false}, {"/etc/evil", false}, {"..", false},
        // on Linux a backslash or a colon is a character of a name: such a file stays in the folder
        {"\\evil", true}, {"..\\evil", true}, {"docs\\..\\..\\evil", true}, {"a:colon.txt", true},
        {"c:/evil", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
}

// A failure no job foresees (the archive layer's, the library's, one with no type the job knows)
// ends the job with its reason, shown to the person under the job's caption and kept in the result.
TEST(ZipJobFailures, AnUnexpectedFailureReachesThePersonWithItsReason) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        int code;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"library", [] { throw std::runtime_error("el disco dejó de responder"); }, kJobFailed,
         "el disco dejó de responder"},
        {"archive layer", [] { throw platform::CZipException(platform::CZipException::badZipFile); }, kJobFailed,
         "El archivo está dañado o no es un archivo ZIP."},
        {"memory", [] { throw std::bad_alloc(); }, kJobNoMemory, "no queda memoria"},
        {"no type", [] { throw 42; }, kJobFailed, "una excepción de tipo desconocido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer);
        ZipWorkerRecord& record = *recordHeld;
        ScriptedPrompts prompts;
        const ZipJobResult result = RunZipJob(record, prompts, kViewerCaption, [&](ZipJobResult&) { c.fail(); });
        EXPECT_EQ(result.code, c.code);
        const std::string shown = "La tarea terminó por un error inesperado:\n" + c.reason;
        EXPECT_EQ(result.error, shown);
        EXPECT_EQ(prompts.errors, (std::vector<std::string>{shown}));
    }
}

// A Test of a sound split archive with a volume away: the volume question cancelled leaves the
// files of that volume untested, said as such (no damage, no "Bad CRC" question); answered, with
// the volume put back, every file passes.
TEST_F(ZipJobsTest, ATestWithAVolumeAwaySaysSoAndPassesOnceItIsBack) {
    ASSERT_NO_FATAL_FAILURE(OpenSplitWithVolumes());
    ZipOpenArchiveAccess access(recordHeld);
    fs::rename(dir / "split.z02", dir / "away.z02");

    prompts.questions = {Answer::Yes, Answer::Yes, Answer::Yes};
    const ZipJobResult cancelled = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_FALSE(prompts.volumes.empty()) << "the volume is asked for";
    EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{}) << "no file is said to be damaged";
    const std::string text = TestEndText(cancelled, 4, false);
    EXPECT_EQ(text.find("Errors"), std::string::npos) << text;
    EXPECT_NE(text.find("[big.txt]"), std::string::npos) << text;
    EXPECT_NE(text.find("sin comprobar: falta uno de sus volúmenes"), std::string::npos) << text;

    // the volume back before the next Test: no question, every file passes
    fs::rename(dir / "away.z02", dir / "split.z02");
    prompts = ScriptedPrompts();
    const ZipJobResult back = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_EQ(prompts.volumes, std::vector<uint32_t>{});
    EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{});
    EXPECT_EQ(TestEndText(back, 4, false), "Archive tested - OK");

    // the question answered with the volume put back
    fs::rename(dir / "split.z02", dir / "away.z02");
    prompts = ScriptedPrompts();
    prompts.onVolume = [&](uint32_t) {
        fs::rename(dir / "away.z02", dir / "split.z02");
        return true;
    };
    const ZipJobResult answered = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_EQ(prompts.volumes, (std::vector<uint32_t>{2}));
    EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{});
    EXPECT_EQ(answered.code, kJobDone);
    EXPECT_EQ(TestEndText(answered, 4, false), "Archive tested - OK");
}

// The volume question answered OK without the volume put back, again and again: the volume is
// not given, as when the question is cancelled. A Test leaves the files of that volume untested,
// said as such; an Extract names the missing volume as the reason, no damage. The person is not
// asked without end: once the asks are spent, the volume is not asked for again in the job.
TEST_F(ZipJobsTest, AVolumeAnsweredButNotPutBackIsMissingNotDamaged) {
    ASSERT_NO_FATAL_FAILURE(OpenSplitWithVolumes());
    fs::rename(dir / "split.z02", dir / "away.z02");
    const auto answerWithoutTheVolume = [&] {
        prompts = ScriptedPrompts();
        prompts.questions = {Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes};
        prompts.onVolume = [](uint32_t) { return true; };
    };

    answerWithoutTheVolume();
    ZipOpenArchiveAccess access(recordHeld);
    const ZipJobResult tested = RunTestJob(record, prompts, access, AllRows(record));
    EXPECT_FALSE(prompts.volumes.empty()) << "the volume is asked for";
    EXPECT_LE(prompts.volumes.size(), 3u) << "asked once per try, then no more in this job";
    EXPECT_EQ(prompts.questionTexts, std::vector<std::string>{}) << "no file is said to be damaged";
    EXPECT_TRUE(tested.allPassed);
    const std::string text = TestEndText(tested, 4, false);
    EXPECT_EQ(text.find("Errors"), std::string::npos) << text;
    EXPECT_NE(text.find("[big.txt]"), std::string::npos) << text;
    EXPECT_NE(text.find("sin comprobar: falta uno de sus volúmenes"), std::string::npos) << text;

    answerWithoutTheVolume();
    const ZipJobResult extracted = Extract(AllRows(record));
    EXPECT_FALSE(prompts.volumes.empty()) << "the volume is asked for again in a new job";
    EXPECT_LE(prompts.volumes.size(), 3u);
    ASSERT_FALSE(prompts.questionTexts.empty());
    for (const std::string& question : prompts.questionTexts) {
        EXPECT_NE(question.find(common::SpanishArchiveErrorText(platform::CZipException::aborted)), std::string::npos)
            << question;
        EXPECT_EQ(question.find("CRC"), std::string::npos) << question;
    }
    EXPECT_EQ(extracted.code, kJobDone);
}

// An extract or a test started after the program home, or the backup folder the archive manager
// lists, was replaced by another user's link: refused with the words a run's refusal has, before
// the job reads or writes anything.
TEST_F(ZipJobsTest, AJobStartedAfterAProgramFolderWasReplacedDoesNothing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    WriteOurArchive(dir / "a.zip", kSample, dir / "src");
    const std::string home = dir / "program";
    testsupport::EnvGuard homeGuard("QUENTOBACKUP_HOME", home);
    CZkBkConfig config(dir / "QuentoBackup.ini");
    config.BackupFolder = home + "/Backup/";
    const auto index = std::make_shared<CBkArchiveIndex>(&config);
    using Job = std::function<ZipJobResult(ZipWorkerRecord&, ScriptedPrompts&, ZipEntryAccess&)>;
    const struct Route {
        const char* name;
        Job run;
    } routes[] = {
        {"Extract", [&](ZipWorkerRecord& r, ScriptedPrompts& p, ZipEntryAccess& a) { return RunExtractJob(r, p, a, options, AllRows(r)); }},
        {"Test", [](ZipWorkerRecord& r, ScriptedPrompts& p, ZipEntryAccess& a) { return RunTestJob(r, p, a, AllRows(r)); }},
    };
    for (const std::string& swapped : {home, home + "/Backup"}) {
        for (const Route& route : routes) {
            SCOPED_TRACE(swapped + " " + route.name);
            fs::remove_all(home);
            testsupport::MakeHomeFolder(home);
            testsupport::MakeHomeFolder(home + "/Backup");
            ASSERT_TRUE(index->Load() || !index->GetError().IsSet());
            const auto opened = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Viewer, dir / "temp", index);
            ScriptedPrompts answers;
            ASSERT_EQ(OpenInViewer(*opened, dir / "a.zip", answers), kJobDone);

            const std::string hers = dir / (std::string("hers-") + route.name + std::to_string(swapped.size()));
            testsupport::MakeOthersFolder(hers);
            fs::remove_all(swapped);
            fs::create_directory_symlink(hers, swapped);
            ZipOpenArchiveAccess access(opened);
            const ZipJobResult result = route.run(*opened, answers, access);
            EXPECT_EQ(result.code, kJobError);
            ASSERT_EQ(answers.errors.size(), 1u);
            EXPECT_EQ(answers.errors[0], "No se hace la tarea: en " + swapped +
                                             " hay un enlace donde debe estar una carpeta propia del programa; no se "
                                             "escribe nada a través de ella");
            EXPECT_EQ(result.extracted, 0u);
            EXPECT_EQ(result.rowsDone, 0u);
            EXPECT_TRUE(fs::is_empty(options.path));
            EXPECT_TRUE(testsupport::LeftAsShePutIt(hers));
        }
    }
    fs::remove_all(home);
}
