#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "projects/catalogue/CBkProjectFileList.h"
#include "engine/archives/ZipBrowserOpenJob.h"
#include "engine/archives/ZipEntryAccess.h"
#include "engine/archives/ZipExtractJob.h"
#include "engine/archives/ZipTestJob.h"
#include "tests/engine/archives/ZipWorkTestSupport.h"
#include "tests/support/TempDir.h"

using namespace engine;
using platform::ui::Answer;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

class ZipBrowserJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "temp");
        chain = WriteChain(dir / "backup", {{{"a.txt", "first a"}, {"sub/b.txt", "first b"}},
                                            {{"sub/b.txt", "second b!"}, {"c.txt", "only in two"}},
                                            {{"d.txt", "newest"}}},
                           dir / "scratch");
        options.path = dir / "out/";
        fs::create_directories(options.path);
    }
    int Open(const std::string& path) { return RunBrowserOpenJob(record, prompts, path).code; }
    const CZkBkZipFileRecord* Row(const std::string& fileName) const {
        for (const CZkBkZipFileRecord& row : record.rows)
            if (row.FileName() == fileName) return &row;
        return nullptr;
    }

    testsupport::TempDir dir;
    std::vector<std::string> chain;
    const std::shared_ptr<ZipWorkerRecord> recordHeld = std::make_shared<ZipWorkerRecord>(ZipWindowKind::Browser, dir / "temp");
    ZipWorkerRecord& record = *recordHeld;
    ZipExtractOptions options;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(ZipBrowserJobsTest, OpenShowsTheCatalogueWithEachFilesArchive) {
    ASSERT_EQ(Open(chain[2]), kJobDone);
    ASSERT_EQ(record.rows.size(), 4u);
    EXPECT_EQ(record.projectName, "Docs");
    EXPECT_EQ(record.backupKind, 1);
    EXPECT_EQ(Row("a.txt")->archive, 1);
    EXPECT_EQ(Row("b.txt")->archive, 2);
    EXPECT_EQ(Row("d.txt")->archive, 3);
    EXPECT_EQ(Row("d.txt")->where, ZipRowArchive::Current);
    EXPECT_EQ(Row("a.txt")->where, ZipRowArchive::Older);
    EXPECT_GT(Row("a.txt")->compressed, 0u) << "read from the oldest archive";
    EXPECT_EQ(Row("b.txt")->Path().substr(Row("b.txt")->Path().size() - 4), "sub/");
    EXPECT_EQ(GetArchiveName(record, 1), ChainArchiveName(1));
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "temp"), fs::directory_iterator()), 0)
        << "the file list's folder is gone";
}

TEST_F(ZipBrowserJobsTest, ExtractReadsEachFileFromItsArchiveAndAsksOnceForAMissingOne) {
    fs::remove(chain[0]);
    ASSERT_EQ(Open(chain[2]), kJobDone);
    EXPECT_EQ(Row("a.txt")->where, ZipRowArchive::OlderMissing);
    EXPECT_EQ(Row("c.txt")->where, ZipRowArchive::Older);
    ZipChainAccess access(recordHeld);
    const ZipJobResult result = RunExtractJob(record, prompts, access, options, AllRows(record));
    EXPECT_EQ(result.code, kJobDone);
    EXPECT_EQ(result.extracted, 3u);
    // the question says why: the archive is neither beside the opened one nor in the archive index
    const std::string missing = "Can't open archive \n[" + ChainArchiveName(1) +
                                "]\nno está junto al archivo abierto ni en el índice de archivos\nContinue?";
    EXPECT_EQ(prompts.questionTexts, (std::vector<std::string>{missing}));
    const std::string top = std::string(Row("b.txt")->Path());
    EXPECT_EQ(testsupport::ReadWholeFile(dir / ("out/" + top + "b.txt")), "second b!");
    EXPECT_EQ(testsupport::ReadWholeFile(dir / ("out/" + top.substr(0, top.size() - 4) + "d.txt")), "newest");
    EXPECT_TRUE(record.archive.IsClosed());

    prompts = ScriptedPrompts();
    prompts.questions = {Answer::Yes};
    ZipChainAccess testAccess(recordHeld);
    const ZipJobResult tested = RunTestJob(record, prompts, testAccess, AllRows(record));
    EXPECT_EQ(TestEndText(tested, record.rows.size(), true), "Test de Archivo- Errors");
    EXPECT_EQ(prompts.questionTexts, (std::vector<std::string>{missing}));

    // an archive that is there but no ZIP: the archive layer's reason
    std::ofstream(chain[0], std::ios::binary) << std::string(4000, 'z');
    prompts = ScriptedPrompts();
    prompts.questions = {Answer::Yes};
    ZipChainAccess damagedAccess(recordHeld);
    RunTestJob(record, prompts, damagedAccess, AllRows(record));
    ASSERT_EQ(prompts.questionTexts.size(), 1u);
    const std::string& damaged = prompts.questionTexts[0];
    const std::string head = "Can't open archive \n[" + ChainArchiveName(1) + "]\n";
    EXPECT_TRUE(damaged.starts_with(head)) << damaged;
    EXPECT_TRUE(damaged.ends_with("\nContinue?")) << damaged;
    EXPECT_GT(damaged.size(), head.size() + std::string("\nContinue?").size() + 5) << damaged;
}

TEST_F(ZipBrowserJobsTest, AnArchiveWithoutAFileListOrADamagedOneIsReported) {
    WriteOurArchive(dir / "plain.zip", {{"x.txt", "x"}}, dir / "plain");
    EXPECT_EQ(Open(dir / "plain.zip"), kJobNoList);
    ASSERT_EQ(prompts.errors.size(), 1u);
    // named by the archive, not by the temporary file that is gone by then
    // and says why: a plain archive holds no project's file list, which the viewer opens
    EXPECT_EQ(prompts.errors[0], "Can't extract file list \n[" + (dir / "plain.zip") + "]\n" + kNoFileListText);
    EXPECT_EQ(prompts.viewerOffers, prompts.errors);  // with the viewer's button
    EXPECT_FALSE(record.loaded);

    // A file list cut short: its damage is told and what could be read is shown.
    WriteOurArchive(dir / "damaged.zip", {{"LastFilesList.lst", "[General]\nName=x\n"}}, dir / "damaged");
    prompts = ScriptedPrompts();
    EXPECT_EQ(Open(dir / "damaged.zip"), kJobDone);
    ASSERT_EQ(prompts.errors.size(), 1u);
    EXPECT_NE(prompts.errors[0].find("está dañada"), std::string::npos) << prompts.errors[0];
    EXPECT_TRUE(prompts.viewerOffers.empty());
    EXPECT_TRUE(record.rows.empty());
}

// An archive written where names have no case may hold the catalogue as "LASTFILESLIST.LST": it is the
// catalogue all the same, for the open and for the files read from the older archives of the chain.
// Of two entries whose names differ only in case, the one spelt as the program writes it is read.
TEST_F(ZipBrowserJobsTest, TheFileListIsFoundWhateverTheCaseOfItsName) {
    const std::vector<std::string> upper =
        WriteChain(dir / "upper", {{{"a.txt", "first a"}}, {{"b.txt", "newest b"}}}, dir / "scratch-upper", "Docs",
                   "LASTFILESLIST.LST");
    ASSERT_EQ(Open(upper[1]), kJobDone) << (prompts.errors.empty() ? std::string() : prompts.errors[0]);
    EXPECT_TRUE(prompts.errors.empty());
    ASSERT_EQ(record.rows.size(), 2u);
    EXPECT_EQ(Row("a.txt")->archive, 1);
    ZipChainAccess access(recordHeld);
    const ZipJobResult result = RunExtractJob(record, prompts, access, options, AllRows(record));
    EXPECT_EQ(result.code, kJobDone);
    EXPECT_EQ(result.extracted, 2u);

    // the exact spelling wins over another entry of the same letters
    WriteOurArchive(dir / "both.zip",
                    {{"lastfileslist.lst", "[General]\nName=x\n"},
                     {"LastFilesList.lst", testsupport::ReadWholeFile(dir / "scratch-upper/list1")}},
                    dir / "both");
    prompts = ScriptedPrompts();
    EXPECT_EQ(Open(dir / "both.zip"), kJobDone);
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.front();
    EXPECT_EQ(record.rows.size(), 2u);
}
