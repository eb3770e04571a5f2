// The catalogue is read a block at a time and its File lines straight into entries: wherever a block
// ends (inside a line, between the CR and the LF of a line break, on a damaged line), what is read
// must be what the whole text says, with the same line numbers and messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CIniFile.h"
#include "platform/core/FileUtil.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/catalogue/CatalogueText.h"
#include "tests/support/LocaleAndZone.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

// One line of a section as a reader gives it: its text and its line number.
using NumberedLines = std::vector<std::pair<std::string, int64_t>>;

// Every line of the first section of that name, the File lines read back from the file.
NumberedLines StreamedSectionLines(CatalogueText& text, const std::string& section) {
    NumberedLines lines;
    const CZkStringList* keyed = text.Keyed().GetSection(section);
    int nextKeyed = 0;
    const auto keyedUpTo = [&](int end) {
        for (; keyed && nextKeyed < end; ++nextKeyed)
            lines.emplace_back(keyed->GetItem(nextKeyed).GetText(), static_cast<int64_t>(keyed->GetValue(nextKeyed)));
    };
    for (const CatalogueText::FileRun& run : text.FileRuns(section)) {
        keyedUpTo(run.keyedBefore);
        CatalogueText::RunLines runLines = text.ReadRun(run);
        for (int i = 0; i < run.count; ++i) {
            std::string_view line;
            int64_t number = 0;
            if (!runLines.Next(line, number)) {
                ADD_FAILURE() << section << ": run from line " << run.line << " ends after " << i << " lines";
                break;
            }
            lines.emplace_back(std::string(line), number);
        }
    }
    keyedUpTo(keyed ? keyed->GetCount() : 0);
    return lines;
}

NumberedLines WholeSectionLines(const CIniFile& ini, const std::string& section) {
    NumberedLines lines;
    const CZkStringList* list = ini.GetSection(section);
    for (int i = 0; list && i < list->GetCount(); ++i)
        lines.emplace_back(list->GetItem(i).GetText(), static_cast<int64_t>(list->GetValue(i)));
    return lines;
}

// Every way the settings reader ends a line, blank and comment lines, leading blanks, keys that only
// look like File keys, a second run of File lines, a section of a name already read, and a last line
// without a line break.
const std::string kMixedText =
    "; before the sections\r\n"
    "\r\n"
    "[General]\r\n"
    "Name=b.zip\n"
    "ArchivesCount=1\r"
    "Archive_1=b.zip\r\n"
    "  PwdExists=0\r\r\n"
    "[Folders]\n"
    "Count=1\n"
    "Folder_1=7;/r/\n"
    "[Folder_1]\r\n"
    "Ver=104\r\n"
    "Count=4\r\n"
    "File_0=\"a\";\"\";1;01/01/2005 00:00:00;20;0;0;0;1\r\n"
    "   File_1=\"b\";\"d/\";2;01/01/2005 00:00:00;20;0;0;0;1\r"
    "; between File lines\n"
    "\n"
    "File_2=\"c\";\"d/\";3;01/01/2005 00:00:00;20;0;0;0;1\n"
    "File_3=\"e\";\"\";4;01/01/2005 00:00:00;20;0;0;0;1\r\n"
    "File_01=not written so\r\n"
    "File_0=a second run\r\n"
    "File_1=a second run\r\n"
    "File_-1=a sign\r\n"
    "[Folder_1]\r\n"
    "File_0=a section read already\r\n"
    "[Other]\r\n"
    "File_7=x\r\n"
    "File_8=y";

TEST(CatalogueBlocks, EveryBlockSizeGivesTheLinesTheWholeTextGives) {
    TempDir dir;
    const std::string path = dir.WriteFile("LastFilesList.lst", kMixedText);
    CIniFile whole(path);
    whole.SetSizeLimit(1 << 20);
    ASSERT_TRUE(whole.Load());
    for (size_t blockSize = 1; blockSize <= kMixedText.size() + 1; ++blockSize) {
        SCOPED_TRACE(blockSize);
        CatalogueText text(path, blockSize);
        text.Load(1 << 20);
        ASSERT_EQ(text.GetLoadStatus(), CIniFile::LoadStatus::Loaded);
        for (const char* section : {"General", "Folders", "Folder_1", "Other"}) {
            EXPECT_EQ(StreamedSectionLines(text, section), WholeSectionLines(whole, section)) << section;
            EXPECT_EQ(text.LineCount(section), whole.GetSection(section)->GetCount()) << section;
        }
    }
}

TEST(CatalogueBlocks, LinesBeforeTheFirstSectionAndFilesTooLargeFailAsWhole) {
    TempDir dir;
    const std::string path = dir.WriteFile("bad.lst", "\r\n; note\r\nName=x\r\n[General]\r\n");
    for (const size_t blockSize : {1, 5, 64}) {
        CatalogueText text(path, blockSize);
        text.Load(1 << 20);
        EXPECT_EQ(text.GetLoadStatus(), CIniFile::LoadStatus::BadFormat);
        EXPECT_EQ(text.GetBadFormatLine(), 3);
    }
    CatalogueText text(path, 4);
    text.Load(10);
    EXPECT_EQ(text.GetLoadStatus(), CIniFile::LoadStatus::CannotOpen);
    EXPECT_EQ(text.GetError().Text(), "reading " + path + ": larger than 10 bytes");
}

// What a catalogue load gives, to compare loads.
std::string Outcome(CBkProjectFileList& catalogue, bool loaded) {
    std::string out = (loaded ? "loaded " : "failed ") + catalogue.GetError().Text() + "\n";
    out += catalogue.Name + ";" + std::to_string(catalogue.Archives.size()) + "\n";
    for (const auto& folder : catalogue.Folders) {
        out += std::to_string(folder->Id) + " " + folder->Path + "\n";
        for (const CBkFileEntry& entry : folder->GetEntries())
            out += entry.ToLine() + "\n";
    }
    for (const std::string& warning : catalogue.GetWarnings())
        out += warning + "\n";
    return out;
}

class CatalogueBlockLoad : public testsupport::MadridTimeTest {
protected:
    // Loads the file with every block size up to its own size and beyond: each load must give what
    // the load in one block gives. Returns that.
    std::string LoadWithEveryBlockSize(const std::string& path, size_t size) {
        CBkProjectFileList catalogue;
        catalogue.SetBlockSize(size + 1);
        const std::string expected = Outcome(catalogue, catalogue.Load(path));
        for (size_t blockSize = 1; blockSize <= size; ++blockSize) {
            catalogue.SetBlockSize(blockSize);
            EXPECT_EQ(Outcome(catalogue, catalogue.Load(path)), expected) << "block size " << blockSize;
        }
        return expected;
    }
};

TEST_F(CatalogueBlockLoad, ALineSplitAnywhereReadsAsInOneBlock) {
    TempDir dir;
    const std::string path = dir.WriteFile("LastFilesList.lst", kMixedText);
    const std::string outcome = LoadWithEveryBlockSize(path, kMixedText.size());
    EXPECT_EQ(outcome,
              "loaded \nb.zip;1\n7 /r/\n"
              "\"a\";\"\";1;01/01/2005 00:00:00;20;0;0;0;1\n"
              "\"b\";\"d/\";2;01/01/2005 00:00:00;20;0;0;0;1\n"
              "\"c\";\"d/\";3;01/01/2005 00:00:00;20;0;0;0;1\n"
              "\"e\";\"\";4;01/01/2005 00:00:00;20;0;0;0;1\n")
        << outcome;
}

TEST_F(CatalogueBlockLoad, TheStoredVersionsReadAlikeInAnyBlockSize) {
    for (const char* name : {"v100.lst", "v103.lst", "v104.lst"}) {
        const std::string path = testsupport::FixturesDir() + "/catalogue/" + name;
        const platform::Result<std::string> content = platform::ReadWholeFile(path);
        ASSERT_TRUE(content) << content.GetError().Text();
        const std::string outcome = LoadWithEveryBlockSize(path, content->size());
        EXPECT_EQ(outcome.rfind("loaded", 0), 0u) << name << ": " << outcome;
    }
}

// A damaged line and a name that leads outside its root, with the last line ended by nothing, LF or
// CR LF: the message names the same line wherever the blocks end.
TEST_F(CatalogueBlockLoad, DamageNamesItsLineWhereverTheBlocksEnd) {
    const std::string good = "\"f\";\"\";1;01/01/2005 00:00:00;20;0;0;0;1";
    const std::string head =
        "[General]\r\nArchivesCount=1\r\nArchive_1=a.zip\r\n[Folders]\r\nCount=1\r\nFolder_1=1;/r/\r\n"
        "[Folder_1]\r\nVer=104\r\nCount=4\r\n";
    const struct {
        std::string body;
        const char* expected;  // in the outcome
    } cases[] = {
        {"File_0=" + good + "\r\nFile_1=\"x\";\"../\";1;01/01/2005 00:00:00;20;0;0;0;1\r\nFile_2=" + good +
             "\r\nFile_3=\"g\";\"\";1;01/01/2005 00:0",
         "línea 13: [Folder_1] File_3: faltan campos"},
        {"File_0=" + good + "\nFile_1=" + good + "\nFile_2=\"g\";\"\";x;01/01/2005 00:00:00;20;0;0;0;1\nFile_3=" + good + "\n",
         "línea 12: [Folder_1] File_2: un campo numérico no es un número"},
        {"File_0=" + good + "\r\nFile_1=" + good + "\r\nFile_2=" + good + "\r\nFile_3=" + good + "\r\n",
         "loaded \n"},
        {"File_0=" + good + "\r\nFile_1=\"x\";\"../\";1;01/01/2005 00:00:00;20;0;0;0;1\r\nFile_2=" + good +
             "\r\nFile_3=" + good,
         "línea 11: [Folder_1] File_1: el nombre \"../x\" sale de su carpeta raíz"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string text = head + c.body;
        const std::string path = dir.WriteFile("LastFilesList.lst", text);
        const std::string outcome = LoadWithEveryBlockSize(path, text.size());
        EXPECT_NE(outcome.find(c.expected), std::string::npos) << outcome;
    }
}

// The File lines as the writer never puts them: the outcome is what the whole text says.
TEST_F(CatalogueBlockLoad, FileLinesOutOfTheirRunAreReadAsTheTextSaysThem) {
    const std::string good = "\"f\";\"\";1;01/01/2005 00:00:00;20;0;0;0;1";
    const struct {
        std::vector<std::string> section;  // from line 13 on
        const char* expected;              // in the outcome
    } cases[] = {
        // Another key inside the run, and a key only like a File key, end it.
        {{"Ver=104", "Count=3", "File_0=" + good, "File_1=" + good, "Ver=100", "File_2=" + good},
         "línea 17: [Folder_1] se esperaba File_2, se encontró \"Ver\""},
        {{"Ver=104", "Count=2", "File_0=" + good, "File_01=" + good}, "línea 16: [Folder_1] se esperaba File_1, se encontró \"File_01\""},
        {{"Ver=104", "Count=2", "File_0=" + good, "File_1"}, "línea 16: [Folder_1] se esperaba File_1, se encontró \"\""},
        {{"Ver=104", "Count=3", "File_0=" + good, "File_1=" + good, "File_3=" + good},
         "línea 17: [Folder_1] se esperaba File_2, se encontró \"File_3\""},
        {{"Ver=104", "Count=3", "File_0=" + good, "", "; note", "File_1=" + good, "File_2=bad"},
         "línea 19: [Folder_1] File_2: faltan campos"},
        // Keys read wherever they stand in the section; the first File_0 and the first section win.
        {{"Count=1", "File_0=f;d/;5;01/01/2005 00:00:00;AB;2", "Ver=100"}, "loaded \n"},
        {{"Ver=104", "File_0=" + good, "Count=1"}, "loaded \n"},
        {{"Ver=104", "Count=1", "File_0=" + good, "x=1", "File_0=broken"}, "loaded \n"},
        {{"Ver=104", "Count=1", "File_0=" + good, "[Folder_1]", "File_0=broken"}, "loaded \n"},
        // The File lines count among the section's lines.
        {{"NamesCount=4", "FolderName_0=1;\"a\"", "Count=2", "File_0=" + good, "File_1=" + good},
         "[Folder_1] falta FolderName_1"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string text =
            "[General]\r\nName=b.zip\r\nArchivesCount=2\r\nArchive_1=a.zip\r\nArchive_2=b.zip\r\nPwdExists=0\r\n\r\n"
            "[Folders]\r\nCount=1\r\nFolder_1=7;/r/\r\n\r\n[Folder_1]\r\n";
        for (const std::string& line : c.section)
            text += line + "\r\n";
        const std::string path = dir.WriteFile("LastFilesList.lst", text);
        const std::string outcome = LoadWithEveryBlockSize(path, text.size());
        EXPECT_NE(outcome.find(c.expected), std::string::npos) << c.section[2] << "\n" << outcome;
    }
}

}  // namespace
