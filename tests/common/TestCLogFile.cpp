#include "common/CLogFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/ProgramTextTable.h"
#include "platform/core/NamedLock.h"
#include "tests/common/LogLines.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempDir.h"

using testsupport::IsStamped;
using testsupport::Lines;
using testsupport::Texts;

namespace {

// Bytes that differ from their neighbours, so a misplaced cut shows.
std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('!' + i % 89);
    return text;
}

}  // namespace

TEST(CLogFile, WritesStampedLinesThatReadBackLineForLine) {
    testsupport::TempDir dir;
    const std::vector<std::string> texts = {
        "==============================",
        "Corvane QuentoBackup - Registro de Copias de Seguridad",
        "#E#PRJ#Documentos#No se pudo leer /home/ana/informe año.odt",
        "#N#PRJ#Fotos#Copia finalizada",
        "",
    };
    const platform::Time before = platform::Time::Now();
    {
        CLogFile log;
        ASSERT_TRUE(log.Open(dir / "backup.log"));
        for (const std::string& text : texts)
            log.AddLine(text);
        EXPECT_TRUE(log.Flush());
        EXPECT_GE(log.GetLastTime(), before);
        EXPECT_LE(log.GetLastTime(), platform::Time::Now());
        log.AddLine("después de reabrir");
        ASSERT_TRUE(log.Open(dir / "config.log"));  // flushes what backup.log still had queued
    }
    const std::string content = dir.ReadFile("backup.log");
    ASSERT_EQ(content.substr(content.size() - 2), "\r\n");
    std::vector<std::string> expected = texts;
    expected.push_back("después de reabrir");
    EXPECT_EQ(Texts(content), expected);
    bool stampInRange = false;
    for (platform::Time t = before; t <= platform::Time::Now(); t = t + 1)
        stampInRange = stampInRange || content.compare(0, 21, t.Format("%d/%m/%Y %H:%M:%S  ")) == 0;
    EXPECT_TRUE(stampInRange) << content.substr(0, 21);
    EXPECT_EQ(dir.ReadFile("config.log"), "");
}

// Two program runs writing their start-up and closing lines to backup.log and config.log.
TEST(CLogFile, BothProgramLogsReadBackLineForLineAcrossRuns) {
    testsupport::TempDir dir;
    const std::string opening(30, '='), closing(30, '-');
    std::vector<std::string> backupLines, configLines;
    for (int run = 0; run < 2; ++run) {
        CLogFile backup, config;
        ASSERT_TRUE(backup.Open(dir / "backup.log"));
        ASSERT_TRUE(config.Open(dir / "config.log"));
        backup.SetSizeLimit(2000);
        config.SetSizeLimit(500);
        const std::vector<std::string> start = {
            opening, common::GetProgramText(78), opening,
            common::GetProgramText(27) + "1.0, " + common::GetProgramText(16) + "1.0.0.1",
            "/usr/bin/QuentoBackup", "", "#N#PRJ#Documentos#Copia iniciada"};
        const std::vector<std::string> end = {closing, common::GetProgramText(81), closing};
        for (const std::string& text : start)
            backup.AddLine(text);
        ASSERT_TRUE(backup.Flush());
        for (const std::string& text : {opening, common::GetProgramText(79), opening, std::string("[Notify] cambiado")})
            config.AddLine(text);
        ASSERT_TRUE(config.Flush());
        for (const std::string& text : end)
            backup.AddLine(text);
        for (const std::string& text : {closing, common::GetProgramText(82), closing})
            config.AddLine(text);
        EXPECT_TRUE(backup.Close());
        EXPECT_TRUE(config.Close());
        backupLines.insert(backupLines.end(), start.begin(), start.end());
        backupLines.insert(backupLines.end(), end.begin(), end.end());
        configLines.insert(configLines.end(), {opening, common::GetProgramText(79), opening, "[Notify] cambiado",
                                               closing, common::GetProgramText(82), closing});
    }
    EXPECT_EQ(Texts(dir.ReadFile("backup.log")), backupLines);
    EXPECT_EQ(Texts(dir.ReadFile("config.log")), configLines);
}

// What a reader of the log (a person, the log viewer) undoes: \n \r \t \xHH, and \\ for a backslash.
using common::UnescapeLogText;

// A name with a line break must not write a second, well-formed line of its own into the log.
TEST(CLogFile, ControlCharactersAreEscapedSoEveryTextStaysOneLine) {
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"file a\n13/12/2026 09:00:00  #E#PRJ#Docs#forged", "file a\\n13/12/2026 09:00:00  #E#PRJ#Docs#forged"},
        {"primera\r\nsegunda", "primera\\r\\nsegunda"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0bell\x07" "del\x7f" "esc\x1b", 17), "nul\\x00bell\\x07del\\x7Fesc\\x1B"},
        {"caf\xe9 \xff", "caf\\xE9 \\xFF"},                // bytes that are not UTF-8
        {"a\xc3\xb1o \xe2\x82\xac", "a\xc3\xb1o \xe2\x82\xac"},  // UTF-8 stays as it is
        {"/srv/a\\b c\\", "/srv/a\\b c\\"},               // a lone backslash stays single
        {"C:\\temp\\new \\x41", "C:\\\\temp\\\\new \\\\x41"},  // doubled where it would read as an escape
        {"two \\\\ and \\\n", "two \\\\\\ and \\\\\\n"},
        // what a text display takes for a line break, or for a turn of the writing's direction
        {"line\u2028sep\u2029para\u0085next", "line\\xE2\\x80\\xA8sep\\xE2\\x80\\xA9para\\xC2\\x85next"},
        {"gnp.\u202Etxt \u200F\u061C\u2066x\u2069", "gnp.\\xE2\\x80\\xAEtxt \\xE2\\x80\\x8F\\xD8\\x9C\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
        {"\\\u2028", "\\\\\\xE2\\x80\\xA8"},  // a backslash before one is doubled
        {"\u2027\u202F\u00A0", "\u2027\u202F\u00A0"},  // their neighbours stay as they are
    };
    testsupport::TempDir dir;
    CLogFile log;
    ASSERT_TRUE(log.Open(dir / "backup.log"));
    std::vector<std::string> logged;
    for (const auto& c : cases) {
        log.AddLine(c.text);
        logged.push_back(c.logged);
        EXPECT_EQ(UnescapeLogText(c.logged), c.text) << c.logged;
    }
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(Texts(dir.ReadFile("backup.log")), logged);
}

// Every text comes back from its line exactly: no two texts are logged alike.
TEST(CLogFile, EscapedTextsReadBackExactly) {
    std::mt19937 random(20);
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 12, '\0');
        for (char& c : text) {
            const char pool[] = {'\\', 'n', 'x', '4', '\n', '\r', '\t', '\x01', '\xc3', '\xb1', '\xff', 'a', '\xe2', '\x80', '\xa8'};
            c = pool[random() % sizeof pool];
        }
        const std::string escaped = common::EscapeLogText(text);
        EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos) << escaped;
        EXPECT_EQ(UnescapeLogText(escaped), text) << escaped;
    }
}

// The log names the user's files and folders: it is the user's alone, whatever the umask.
TEST(CLogFile, ANewLogIsPrivateToTheUser) {
    testsupport::TempDir dir;
    const mode_t mask = umask(022);
    CLogFile log;
    const bool opened = log.Open(dir / "backup.log");
    umask(mask);
    ASSERT_TRUE(opened);
    struct stat st {};
    ASSERT_EQ(stat((dir / "backup.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// What another user may put at a log's name (she can write in the folder above the program's own
// folder, and swapped it for hers): a link to a file of hers, or a file of her own. The log writes
// through neither, whether the name held it at the open or took it after.
TEST(CLogFile, WritesNeitherThroughALinkNorIntoAnotherUsersFileAtItsName) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root";
    struct Case {
        const char* name;
        bool afterOpen;
        bool link;
    };
    const Case cases[] = {
        {"LinkAtOpen", false, true},
        {"LinkPutAfterOpen", true, true},
        {"HerFileAtOpen", false, false},
        {"HerFilePutAfterOpen", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string log = dir / "backup.log";
        const std::string hers = dir.WriteFile("hers.txt", "de ella\n");
        ASSERT_EQ(chown(hers.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
        const auto plant = [&] {
            std::remove(log.c_str());
            if (c.link)
                ASSERT_EQ(symlink(hers.c_str(), log.c_str()), 0);
            else
                ASSERT_EQ(rename(hers.c_str(), log.c_str()), 0);
        };
        const std::string target = c.link ? hers : log;
        CLogFile file;
        if (!c.afterOpen)
            plant();
        const bool opened = file.Open(log);
        if (c.afterOpen) {
            ASSERT_TRUE(opened);
            file.AddLine("antes");
            ASSERT_TRUE(file.Flush());
            plant();
        }
        file.AddLine("secreto de root");
        EXPECT_FALSE(file.Flush());
        file.Close();
        EXPECT_EQ(dir.ReadFile(c.link ? "hers.txt" : "backup.log"), "de ella\n") << target;
    }
}

// The log's folder moved away while the log is open, and a folder or a link put at its name (by
// whoever may write in the folder above): the lines, the cut that keeps the log within its limit
// and the log's replacement all go on in the folder the log was opened in, nothing at its old path.
TEST(CLogFile, WritesIntoTheFolderItOpenedWhenThePathIsTakenByAnother) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "LinkPutAtTheFolder" : "FolderPutAtTheFolder");
        testsupport::TempDir dir;
        const std::string folder = dir / "home";
        const std::string other = dir / "other";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
        CLogFile log;
        ASSERT_TRUE(log.Open(folder + "/backup.log"));
        log.AddLine("antes");
        ASSERT_TRUE(log.Flush());
        ASSERT_EQ(rename(folder.c_str(), (dir / "moved").c_str()), 0);
        ASSERT_EQ(link ? symlink(other.c_str(), folder.c_str()) : mkdir(folder.c_str(), 0700), 0);
        log.AddLine("después " + std::string(3000, 'x'));
        EXPECT_TRUE(log.Flush());
        EXPECT_TRUE(log.SetSizeLimit(2)) << "the cut replaces the log in its own folder";
        log.AddLine("al final");
        EXPECT_TRUE(log.Close());
        const std::string moved = dir.ReadFile("moved/backup.log");
        EXPECT_TRUE(moved.ends_with("  al final\r\n")) << moved;
        EXPECT_LE(moved.size(), 2048u);
        EXPECT_TRUE(std::filesystem::is_empty(other));
        EXPECT_TRUE(std::filesystem::is_empty(link ? other : folder));
    }
}

TEST(CLogFile, AppendsToAnExistingFile) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("backup.log", "línea anterior\r\n");
    CLogFile log;
    ASSERT_TRUE(log.Open(path));
    log.AddLine("nueva");
    ASSERT_TRUE(log.Flush());
    const std::vector<std::string> lines = Lines(dir.ReadFile("backup.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "línea anterior");
}

TEST(CLogFile, FlushWithoutAFileFailsAndCloseOnClosedLogDoesNothing) {
    testsupport::TempDir dir;
    CLogFile log;
    log.AddLine("sin archivo");
    EXPECT_FALSE(log.Flush());
    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.Open(dir / "no/such/folder/backup.log"));
    EXPECT_FALSE(log.Flush());
}

// A writer that holds the file lock too long must not freeze this program, and what could not be
// written then must not be lost.
TEST(CLogFile, LockedFileKeepsLinesQueuedUntilTheLockIsFree) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    CLogFile log(200);
    ASSERT_TRUE(log.Open(path));

    platform::NamedLock stuck(path);
    ASSERT_EQ(stuck.Lock(0), platform::WaitResult::Signalled);
    EXPECT_TRUE(log.Flush()) << "nothing pending needs no lock";
    log.AddLine("uno");  // never waits on the file lock
    log.AddLine("dos");
    EXPECT_FALSE(log.Flush());
    EXPECT_EQ(log.GetPendingCount(), 2u);
    EXPECT_FALSE(log.SetSizeLimit(1));
    EXPECT_EQ(dir.ReadFile("backup.log"), "");

    stuck.Unlock();
    log.AddLine("tres");
    EXPECT_TRUE(log.Flush());
    EXPECT_EQ(log.GetPendingCount(), 0u);
    EXPECT_EQ(Texts(dir.ReadFile("backup.log")), (std::vector<std::string>{"uno", "dos", "tres"}));

    // At Close the lines that still cannot be written are reported, not dropped in silence.
    ASSERT_EQ(stuck.Lock(0), platform::WaitResult::Signalled);
    log.AddLine("cuatro");
    EXPECT_FALSE(log.Close());
}

// A log that cannot be written for a long time must not fill the memory: the newest lines wait,
// and the first block written afterwards says how many older ones were dropped.
TEST(CLogFile, QueueKeepsTheNewestLinesWhileTheFileIsLocked) {
    testsupport::TempDir dir;
    const std::string path = dir / "backup.log";
    CLogFile log(50);
    ASSERT_TRUE(log.Open(path));
    platform::NamedLock stuck(path);
    ASSERT_EQ(stuck.Lock(0), platform::WaitResult::Signalled);
    const size_t total = CLogFile::kMaxPendingLines + 25;
    for (size_t i = 0; i < total; ++i) {
        log.AddLine("line " + std::to_string(i));
        if (i == 10) {
            EXPECT_FALSE(log.Flush());  // a failed flush keeps its lines in order
        }
    }
    EXPECT_EQ(log.GetPendingCount(), CLogFile::kMaxPendingLines);
    stuck.Unlock();
    ASSERT_TRUE(log.Flush());
    const std::vector<std::string> texts = Texts(dir.ReadFile("backup.log"));
    ASSERT_EQ(texts.size(), CLogFile::kMaxPendingLines + 1);
    EXPECT_EQ(texts[0], "25 lines could not be written to the log and were dropped");
    EXPECT_EQ(texts[1], "line 25");
    EXPECT_EQ(texts.back(), "line " + std::to_string(total - 1));
}

// A writer killed in the middle of a line leaves it without its end; the next line starts anew.
TEST(CLogFile, ALineCutShortByAKilledWriterIsNotGluedToTheNext) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("backup.log", "12/12/2026 16:03:03  #B#cut sh");
    CLogFile log;
    ASSERT_TRUE(log.Open(path));
    log.AddLine("#A#whole");
    ASSERT_TRUE(log.Flush());
    const std::vector<std::string> lines = Lines(dir.ReadFile("backup.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "12/12/2026 16:03:03  #B#cut sh");
    EXPECT_EQ(lines[1].substr(21), "#A#whole");
}

struct CutCase {
    int limitKb;
    size_t fileSize;
    size_t keptSize;
};

class CLogFileCut : public ::testing::TestWithParam<CutCase> {};

// The cut keeps the newest bytes: four fifths of the limit once the file passes it.
TEST_P(CLogFileCut, SetSizeLimitKeepsTheNewestBytes) {
    const CutCase c = GetParam();
    testsupport::TempDir dir;
    const std::string original = Pattern(c.fileSize);
    const std::string path = dir.WriteFile("backup.log", original);
    CLogFile log;
    ASSERT_TRUE(log.Open(path));
    EXPECT_TRUE(log.SetSizeLimit(c.limitKb));
    EXPECT_EQ(dir.ReadFile("backup.log"), original.substr(c.fileSize - c.keptSize));

    // The limit is stored and holds for every later flush.
    log.AddLine(std::string(3000, 'z'));
    ASSERT_TRUE(log.Flush());
    // The pattern holds no line end, so the new line starts on a line of its own (+2).
    const size_t grown = c.keptSize + (c.keptSize > 0 ? 2 : 0) + 21 + 3000 + 2;
    const size_t expected = c.limitKb > 0 && grown > size_t(c.limitKb) * 1024 ? size_t(c.limitKb) * 1024 * 4 / 5 : grown;
    EXPECT_EQ(dir.ReadFile("backup.log").size(), expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, CLogFileCut,
                         ::testing::Values(CutCase{1, 1100, 819},              // blocks of 281 bytes
                                           CutCase{1, 1024, 1024},             // at the limit: untouched
                                           CutCase{100, 102401, 81920},
                                           CutCase{4, 50000, 3276},            // blocks of 4096 bytes
                                           CutCase{0, 5000, 5000},             // no limit
                                           CutCase{-1, 5000, 5000}),
                         [](const auto& info) {
                             const CutCase& c = info.param;
                             return "Limit" + std::string(c.limitKb < 0 ? "Minus" : "") + std::to_string(std::abs(c.limitKb)) +
                                    "KbFile" + std::to_string(c.fileSize);
                         });

TEST(CLogFile, OpenAppliesTheStoredLimit) {
    testsupport::TempDir dir;
    const std::string original = Pattern(3000);
    const std::string path = dir.WriteFile("config.log", original);
    CLogFile log;
    EXPECT_TRUE(log.SetSizeLimit(2));  // before Open: only stored
    EXPECT_EQ(dir.ReadFile("config.log").size(), 3000u);
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(dir.ReadFile("config.log"), original.substr(3000 - 1638));
}

// Another process may be appending while a log is opened: the cut on opening waits for the file
// lock, so lines written under the lock are never cut away unseen.
TEST(CLogFile, OpenCutsOnlyUnderTheFileLock) {
    testsupport::TempDir dir;
    const std::string original = Pattern(3000);
    const std::string path = dir.WriteFile("config.log", original);
    platform::NamedLock other(path);
    ASSERT_EQ(other.Lock(0), platform::WaitResult::Signalled);
    CLogFile log(200);
    EXPECT_TRUE(log.SetSizeLimit(2));
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(dir.ReadFile("config.log"), original);
    other.Unlock();
    log.AddLine("x");
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(dir.ReadFile("config.log").size(), 1638u);
}

// The cut replaces the file: a writer that opened the log before it must append to the new one.
TEST(CLogFile, AWriterOpenBeforeACutAppendsToTheCutFile) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("backup.log", Pattern(3000));
    CLogFile early;
    ASSERT_TRUE(early.Open(path));
    CLogFile cutting;
    EXPECT_TRUE(cutting.SetSizeLimit(2));
    ASSERT_TRUE(cutting.Open(path));
    early.AddLine("after the cut");
    ASSERT_TRUE(early.Flush());
    const std::string content = dir.ReadFile("backup.log");
    EXPECT_EQ(content.substr(0, 1638), Pattern(3000).substr(3000 - 1638));
    EXPECT_EQ(Texts(content.substr(1640)), std::vector<std::string>{"after the cut"});
}

// A process killed at any point of the size cut leaves the old log or the cut one: whole lines in
// their order after the first (cut) one, each once, the newest kept. Several kill points are tried.
TEST(CLogFile, AKillDuringTheCutLeavesNoBlockTwice) {
    constexpr int kLines = 60000;
    for (int round = 0; round < 8; ++round) {
        testsupport::TempDir dir;
        std::string content;
        for (int i = 0; i < kLines; ++i)
            content += "01/01/2026 00:00:00  line " + std::to_string(i) + " " + std::string(40, 'x') + "\r\n";
        const std::string path = dir.WriteFile("backup.log", content);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CLogFile log;
            log.SetSizeLimit(1024);
            _exit(log.Open(path) ? 0 : 1);
        }
        usleep(static_cast<useconds_t>(round * 3000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        std::vector<std::string> lines = Lines(dir.ReadFile("backup.log"));
        ASSERT_GT(lines.size(), 2u) << "round " << round;
        int expected = -1;
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t at = lines[i].find("line ");
            ASSERT_NE(at, std::string::npos) << "round " << round << ": " << lines[i];
            const int number = std::atoi(lines[i].c_str() + at + 5);
            if (expected >= 0) {
                ASSERT_EQ(number, expected) << "round " << round << ", line " << i;
            }
            expected = number + 1;
        }
        EXPECT_EQ(expected, kLines) << "round " << round;
    }
}
