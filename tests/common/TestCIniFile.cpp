#include "common/CIniFile.h"

#include <csignal>
#include <filesystem>
#include <string_view>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/FileUtil.h"
#include "platform/core/HeldFolder.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;

namespace {

std::string Fixture(const std::string& name) { return testsupport::FixturesDir() + "/common/ini/" + name; }

std::string ReadBytes(const std::string& path) {
    const platform::Result<std::string> content = platform::ReadWholeFile(path);
    return content ? *content : "<unreadable>";
}

}  // namespace

// A file with CR LF and LF line ends, blank and comment lines, indented lines, a repeated section,
// the empty section name, a blank after a closing bracket (read as the section, as other INI readers
// read it) and a last line without a line end.
TEST(CIniFile, MessyFileLoadsAndSavesToTheGoldenBytes) {
    for (bool direct : {false, true}) {
        TempDir dir;
        const std::string path = dir.WriteFile("messy.ini", ReadBytes(Fixture("messy.ini")));
        CIniFile ini(path, true);
        EXPECT_EQ(ini.GetLoadStatus(), CIniFile::LoadStatus::Loaded);
        EXPECT_EQ(ini.GetInt("Main", "nCount", -1), 5);  // the first of two sections named Main
        EXPECT_EQ(ini.GetString("Other", "key ", ""), " spaced ");
        EXPECT_FALSE(ini.KeyExists("Other", "key"));
        EXPECT_EQ(ini.GetString("", "empty", ""), "1");
        EXPECT_EQ(ini.GetString("Tail", "last", ""), "no line end");
        EXPECT_EQ(ini.GetSection("Gone", false), nullptr);
        EXPECT_EQ(ini.GetSection("main", false), nullptr);

        ASSERT_TRUE(direct ? ini.SaveDirect() : ini.Save()) << ini.GetError().Text();
        EXPECT_EQ(ReadBytes(path), ReadBytes(Fixture("messy.saved.ini")));
        EXPECT_FALSE(ini.GetError().IsSet());
    }
}

// The last character of a section's line closes its name, whatever the name holds (a folder's name
// with "]" and ";", as a catalogue stores it); a line that does not end in "]" reads as other INI
// readers read it where blanks or a comment follow a "]", and as before otherwise.
TEST(CIniFile, ASectionLineNamesItsSectionAsOtherReadersDo) {
    const std::pair<const char*, const char*> cases[] = {
        {"[Schedule]", "Schedule"},
        {"[Schedule] ; nota", "Schedule"},
        {"[Schedule]\t;nota]", "Schedule]\t;nota"},
        {"[Schedule] \t", "Schedule"},
        {"[a] ; b] ; c", "a] ; b"},
        {"[fotos] ; 2009]", "fotos] ; 2009"},
        {"[Drive] x", "Drive] "},
        {"[Drive", "Driv"},
        {"[", ""},
    };
    for (const auto& [line, name] : cases) {
        TempDir dir;
        CIniFile ini(dir.WriteFile("a.ini", std::string(line) + "\r\nk=1\r\n"), true);
        ASSERT_EQ(ini.GetSectionCount(), 1u) << line;
        EXPECT_EQ(ini.GetSectionName(0), name) << line;
    }
}

TEST(CIniFile, LinesBeforeTheFirstSectionAreReportedToTheCaller) {
    struct Case {
        const char* content;
        CIniFile::LoadStatus status;
        int line;
        int sections;
    } cases[] = {
        {"a=1\r\n[Main]\r\nx=1\r\n", CIniFile::LoadStatus::BadFormat, 1, 0},
        {"\r\n; note\r\n  stray\r\n[Main]\r\nx=1\r\n", CIniFile::LoadStatus::BadFormat, 3, 0},
        {"[A]\r\nx=1\r\n", CIniFile::LoadStatus::Loaded, 0, 1},
        {"", CIniFile::LoadStatus::Loaded, 0, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CIniFile ini(dir.WriteFile("f.ini", c.content));
        EXPECT_EQ(ini.GetLoadStatus(), CIniFile::LoadStatus::NotLoaded);
        EXPECT_TRUE(ini.Load());
        EXPECT_EQ(ini.GetLoadStatus(), c.status) << c.content;
        EXPECT_EQ(ini.GetBadFormatLine(), c.line) << c.content;
        EXPECT_EQ(ini.GetSection("Main", false) != nullptr || ini.GetSection("A", false) != nullptr, c.sections > 0);
    }
    EXPECT_STREQ(CIniFile::kBadFormatMessage, "Bad format IniFile");
}

// Files from other editors end their lines with CR LF, LF or a lone CR, or mix them.
TEST(CIniFile, EveryKindOfLineEndEndsALine) {
    const struct {
        const char* content;
        int64_t secondLine;  // where [A]'s second key was read from
    } cases[] = {
        {"[A]\rx=1\ry=2\r", 3},
        {"[A]\nx=1\ny=2", 3},
        {"[A]\r\nx=1\r\ny=2\r\n", 3},
        {"[A]\rx=1\n\ry=2", 4},
        {"[A]\r\r\nx=1\r\ny=2\r", 4},
    };
    for (const auto& c : cases) {
        TempDir dir;
        CIniFile ini(dir.WriteFile("f.ini", c.content), true);
        EXPECT_EQ(ini.GetLoadStatus(), CIniFile::LoadStatus::Loaded);
        EXPECT_EQ(ini.GetString("A", "x", "-"), "1") << testing::PrintToString(c.content);
        EXPECT_EQ(ini.GetString("A", "y", "-"), "2") << testing::PrintToString(c.content);
        EXPECT_EQ(ini.GetSourceLine("A", 1), c.secondLine) << testing::PrintToString(c.content);
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(ReadBytes(ini.GetPath()), "[A]\r\nx=1\r\ny=2\r\n\r\n");
    }
}

TEST(CIniFile, TypedReads) {
    TempDir dir;
    CIniFile ini(dir.WriteFile("f.ini",
                               "[S]\nnSpace= 5\nnEmpty=\nbOne=1\nbSpaceOne= 1\nbWord=true\nbTwo=2\n"
                               "nBig=9999999999\nnNeg=-12abc\nnText=abc\nsText= keep  \n"),
                 true);
    struct Case {
        const char* key;
        int asInt;
        int64_t asInt64;
        bool asBool;
        const char* asString;
    } cases[] = {
        {"nSpace", 5, 5, false, " 5"},
        {"nEmpty", 77, 77, true, "dflt"},  // present but empty reads as missing
        {"nMissing", 77, 77, true, "dflt"},
        {"bOne", 1, 1, true, "1"},
        {"bSpaceOne", 1, 1, false, " 1"},
        {"bWord", 0, 0, false, "true"},
        {"bTwo", 2, 2, false, "2"},
        {"nBig", INT32_MAX, 9999999999LL, false, "9999999999"},
        {"nNeg", -12, -12, false, "-12abc"},
        {"nText", 0, 0, false, "abc"},
        {"sText", 0, 0, false, " keep  "},
    };
    const CIniFile& reader = ini;  // every read works on a file the caller may not change
    for (const Case& c : cases) {
        EXPECT_EQ(reader.GetInt("S", c.key, 77), c.asInt) << c.key;
        EXPECT_EQ(reader.GetInt64("S", c.key, 77), c.asInt64) << c.key;
        EXPECT_EQ(reader.GetBool("S", c.key, true), c.asBool) << c.key;
        EXPECT_EQ(reader.GetString("S", c.key, "dflt"), c.asString) << c.key;
    }
    EXPECT_TRUE(reader.KeyExists("S", "nEmpty"));
    EXPECT_FALSE(reader.KeyExists("S", "nMissing"));
    EXPECT_FALSE(reader.KeyExists("Missing", "nSpace"));
    EXPECT_EQ(reader.GetInt("Missing", "nSpace", 3), 3);
    EXPECT_EQ(reader.GetSection("Missing"), nullptr);  // reads create nothing
    EXPECT_EQ(ini.GetSection("Missing", false), nullptr);
    // A section written after a read that missed it is found by the next read.
    ini.SetInt("Missing", "nSpace", 4);
    EXPECT_EQ(reader.GetInt("Missing", "nSpace", 3), 4);
    EXPECT_EQ(reader.GetInt("S", "nSpace", 3), 5);
}

TEST(CIniFile, WritesReplaceTheFirstLineOrAppendAndNewSectionsGoLast) {
    TempDir dir;
    const std::string path = dir.WriteFile("f.ini", "[A]\r\n  x=old\r\nx=second\r\n[B]\r\n");
    CIniFile ini(path, true);
    ini.SetInt("A", "x", 7);
    ini.SetInt64("A", "big", 1LL << 40);
    ini.SetInt64("B", "neg", -1);
    ini.SetBool("B", "on", true);
    ini.SetBool("B", "off", false);
    ini.SetString("C", "s", " text with = sign ");
    EXPECT_EQ(ini.GetInt64("A", "big", 0), 1LL << 40);
    EXPECT_EQ(ini.GetInt64("B", "neg", 0), -1);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(path),
              "[A]\r\nx=7\r\nx=second\r\nbig=1099511627776\r\n\r\n"
              "[B]\r\nneg=-1\r\non=1\r\noff=0\r\n\r\n"
              "[C]\r\ns= text with = sign \r\n\r\n");

    ini.Clear();
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(path), "");
}

TEST(CIniFile, ReloadDropsTheCachedSection) {
    TempDir dir;
    const std::string path = dir.WriteFile("f.ini", "[A]\nx=1\n");
    CIniFile ini(path, true);
    EXPECT_EQ(ini.GetInt("A", "x", 0), 1);
    dir.WriteFile("f.ini", "[A]\nx=2\n");
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetInt("A", "x", 0), 2);
    ini.Clear();
    EXPECT_EQ(ini.GetInt("A", "x", 0), 0);
}

TEST(CIniFile, MissingFileGivesAnEmptyObject) {
    TempDir dir;
    CIniFile ini(dir / "absent.ini", true);
    EXPECT_EQ(ini.GetLoadStatus(), CIniFile::LoadStatus::CannotOpen);
    EXPECT_NE(ini.GetError().Text().find("absent.ini"), std::string::npos);
    EXPECT_EQ(ini.GetInt("A", "x", 9), 9);
    EXPECT_FALSE(ini.Load());
}

TEST(CIniFile, SaveIntoAFolderThatCannotExistFails) {
    TempDir dir;
    const std::string path = dir.WriteFile("plain", "a file, not a folder") + "/f.ini";
    CIniFile ini(path);
    ini.SetInt("A", "x", 1);
    EXPECT_FALSE(ini.Save());
    EXPECT_NE(ini.GetError().Text().find(dir.Path()), std::string::npos);
    EXPECT_FALSE(ini.SaveDirect());
    EXPECT_FALSE(ini.Load());
}

// A file saved in a folder held open goes to that folder wherever it went, never to what stands at
// its old path by then: the folder left in place, moved away with a new folder put at its name, or
// with a link at its name to another folder.
TEST(CIniFile, ASaveInAHeldFolderGoesWhereTheFolderWent) {
    namespace fs = std::filesystem;
    enum class AtName { Same, NewFolder, Link };
    for (const AtName atName : {AtName::Same, AtName::NewFolder, AtName::Link}) {
        SCOPED_TRACE(static_cast<int>(atName));
        TempDir dir;
        const std::string home = dir / "home", moved = dir / "moved", other = dir / "other";
        fs::create_directories(home);
        fs::create_directories(other);
        platform::Result<platform::HeldFolder> held = platform::HeldFolder::Open(home);
        ASSERT_TRUE(held);
        CIniFile ini(home + "/f.ini");
        ini.SaveIn(*held);
        ini.SetInt("A", "x", 1);
        std::string wentTo = home;
        if (atName != AtName::Same) {
            fs::rename(home, moved);
            wentTo = moved;
            if (atName == AtName::NewFolder)
                fs::create_directory(home);
            else
                fs::create_directory_symlink(other, home);
        }
        ASSERT_TRUE(ini.Save()) << ini.GetError().Text();
        EXPECT_EQ(ReadBytes(wentTo + "/f.ini"), "[A]\r\nx=1\r\n\r\n");
        if (atName != AtName::Same) {
            EXPECT_TRUE(fs::is_empty(home)) << "written at the folder's old path";
            EXPECT_TRUE(fs::is_empty(other));
        }
    }
}

// A save that fails half-way (here: the file-size limit of the process) leaves the old file whole.
TEST(CIniFile, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    const std::string old = "[A]\r\nx=1\r\n\r\n";
    const std::string path = dir.WriteFile("f.ini", old);
    for (bool direct : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            CIniFile ini(path, true);
            for (int i = 0; i < 2000; ++i) {
                // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
                ini.SetString("A", "k" + std::to_string(i), "some value to make the file large");
#pragma GCC diagnostic pop
            }
            const bool saved = direct ? ini.SaveDirect() : ini.Save();
            _exit(!saved && ini.GetError().IsSet() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the oversized save did not report its failure";
        EXPECT_EQ(ReadBytes(path), old);
    }
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
}

// A value, key or section name with a line break (a description typed over several lines, a file
// name) must stay one line: otherwise the rest would come back as lines of their own on the next
// load, here a section and a key the caller never wrote.
TEST(CIniFile, LineBreaksInWrittenTextsCannotAddLines) {
    TempDir dir;
    const std::string path = dir / "f.ini";
    {
        CIniFile ini(path);
        ini.SetString("Main", "Description", "first\r\n[Injected]\nnCount=99");
        ini.SetString("Main", "key\nnCount", "1");
        ini.SetInt("Sec\n[Main]", "x", 2);
        EXPECT_EQ(ini.GetString("Main", "Description", ""), "first  [Injected] nCount=99");
        EXPECT_EQ(ini.GetInt("Sec\n[Main]", "x", 0), 2);
        ASSERT_TRUE(ini.Save());
    }
    CIniFile reloaded(path, true);
    EXPECT_EQ(reloaded.GetSection("Injected", false), nullptr);
    EXPECT_FALSE(reloaded.KeyExists("Main", "nCount"));
    EXPECT_EQ(reloaded.GetString("Main", "Description", ""), "first  [Injected] nCount=99");
    EXPECT_EQ(reloaded.GetString("Main", "key nCount", ""), "1");
    EXPECT_EQ(reloaded.GetInt("Sec [Main]", "x", 0), 2);
    EXPECT_EQ(ReadBytes(path),
              "[Main]\r\nDescription=first  [Injected] nCount=99\r\nkey nCount=1\r\n\r\n"
              "[Sec [Main]]\r\nx=2\r\n\r\n");
}

TEST(CIniFile, LinesRememberWhereTheyWereReadForErrorMessages) {
    TempDir dir;
    dir.WriteFile("c.lst", "[A]\r\na=1\r\n\r\n; note\r\n  b=2\r\n[B]\r\nc=3\r\n[A]\r\nd=4\r\n");
    CIniFile ini(dir / "c.lst", true);
    EXPECT_EQ(ini.GetSourceLine("A", 0), 2);
    EXPECT_EQ(ini.GetSourceLine("A", 1), 5) << "blank and comment lines still count";
    EXPECT_EQ(ini.GetSourceLine("B", 0), 7);
    EXPECT_EQ(ini.GetSourceLine("A", 2), 0) << "only the first section of a name";
    EXPECT_EQ(ini.GetSourceLine("C", 0), 0);
    ini.SetInt("A", "e", 5);
    EXPECT_EQ(ini.GetSourceLine("A", 2), 0) << "a line added since the load";
}

// The writer that streams a file as it is produced gives the bytes of a whole-file save of the same
// entries, line breaks in names, keys and values included, and a file that reads back the same.
TEST(CIniFile, StreamedFileEqualsTheSavedOne) {
    struct Entry {
        const char* section;
        const char* key;
        const char* value;
    };
    const std::vector<std::vector<Entry>> files = {
        {},
        {{"A", "x", "1"}},
        {{"Main", "Description", "first\r\n[Injected]\nnCount=99"},
         {"Main", "key\nnCount", "1"},
         {"Main", "empty", ""},
         {"Sec\n[Main]", "x", "2"},
         {"Ünïcode; [x]", " spaced key ", " spaced = value "},
         {"", "k", "v"}},
    };
    TempDir dir;
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(f);
        CIniFile whole(dir / "whole.ini");
        CIniFile::Writer streamed;
        ASSERT_TRUE(streamed.Open(dir / "streamed.ini")) << streamed.GetError().Text();
        const char* section = nullptr;
        for (const Entry& e : files[f]) {
            whole.SetString(e.section, e.key, e.value);
            if (!section || std::string_view(section) != e.section) {
                ASSERT_TRUE(streamed.Section(e.section));
            }
            section = e.section;
            ASSERT_TRUE(streamed.Entry(e.key, e.value));
        }
        ASSERT_TRUE(whole.Save()) << whole.GetError().Text();
        ASSERT_TRUE(streamed.Commit()) << streamed.GetError().Text();
        EXPECT_EQ(ReadBytes(dir / "streamed.ini"), ReadBytes(dir / "whole.ini"));

        CIniFile back(dir / "streamed.ini", true);
        for (const Entry& e : files[f])
            EXPECT_EQ(back.GetString(e.section, e.key, "<missing>"), whole.GetString(e.section, e.key, "<missing>"));
    }
}
