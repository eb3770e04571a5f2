// A run reads only the files its collect chose, where they lie in the root's tree, and stores what
// stands at a chosen name when it reads it. Between the collect and the write: another file saved
// at the name by rename is the file's next version, stored with a note naming it, and so is a file
// cut shorter, with a warning (it may be a rewrite caught half way); a file gone, one a link or something else than a regular file now stands in place
// of, and one whose folder was swapped for a link, are left out with a warning naming them. Nothing
// from outside the tree reaches the archive, and the rest is stored.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "projects/project/ProjectFileNames.h"
#include "tests/engine/run/RecordingNoticeSink.h"
#include "tests/engine/run/TreeChangeRun.h"
#include "tests/support/OtherUser.h"

namespace fs = std::filesystem;

namespace {

// The tree as the collect sees it, and beside it a folder of the same names with other bytes.
const std::map<std::string, std::string> kTreeFiles = {
    {"keep.txt", "mine keep"},
    {"sub/a.txt", "mine a"},
    {"sub/b.txt", "mine b"},
    {"sub/deep/c.txt", "mine c"},
    {"other/o.txt", "mine o"},
};
constexpr const char* kOutsideBytes = "OUTSIDE the tree";
constexpr const char* kSavedLater = "written later, saved by rename";

struct TreeChange {
    const char* name;
    // What happens to the tree at `tree` between the collect and the write; `outside` holds files of
    // the tree's names.
    void (*change)(const std::string& tree, const std::string& outside);
    std::vector<std::string> leftOut;  // relative to the tree
    const char* why;                    // the reason their warning gives
    // A file stored as it stands now, with the line that names it, and what it holds; the line is a
    // warning (a W line) when what was read may be less than one whole version, else an N line.
    const char* stored = nullptr;
    const char* note = nullptr;
    const char* storedBytes = nullptr;
    bool noteWarns = false;
};

void PrintTo(const TreeChange& change, std::ostream* out) { *out << change.name; }

void MoveAsideAndLink(const std::string& folder, const std::string& target) {
    ASSERT_EQ(std::rename(folder.c_str(), (folder + ".moved").c_str()), 0) << folder;
    ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0) << folder;
}

// A last write long before the run, as a copy that keeps its times has: only the catalogue's time
// can make the next run read such a file again.
constexpr time_t kOldTime = 1600000000;

void GiveOldTime(const std::string& path) {
    const struct timespec times[2] = {{kOldTime, 0}, {kOldTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// As an editor saves: a new file written beside it, renamed over it.
void SaveByRename(const std::string& path, const std::string& bytes) {
    std::ofstream(path + ".new") << bytes;
    GiveOldTime(path + ".new");
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0) << path;
}

const TreeChange kChanges[] = {
    {"FolderSwappedForLinkOutside",
     [](const std::string& tree, const std::string& outside) { MoveAsideAndLink(tree + "/sub", outside); },
     {"sub/a.txt", "sub/b.txt", "sub/deep/c.txt"},
     "una de sus carpetas es ahora un enlace"},
    {"DeepFolderSwappedForLinkOutside",
     [](const std::string& tree, const std::string& outside) { MoveAsideAndLink(tree + "/sub/deep", outside + "/deep"); },
     {"sub/deep/c.txt"},
     "una de sus carpetas es ahora un enlace"},
    {"FileSwappedForOwnLinkOutside",
     [](const std::string& tree, const std::string& outside) {
         ASSERT_EQ(unlink((tree + "/keep.txt").c_str()), 0);
         ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (tree + "/keep.txt").c_str()), 0);
     },
     {"keep.txt"},
     "ahora es un enlace"},
    {"FileDeleted", [](const std::string& tree, const std::string&) { ASSERT_EQ(unlink((tree + "/keep.txt").c_str()), 0); },
     {"keep.txt"},
     "ya no existe"},
    {"FolderDeleted",
     [](const std::string& tree, const std::string&) { fs::remove_all(tree + "/sub/deep"); },
     {"sub/deep/c.txt"},
     "ya no existe"},
    {"FileSwappedForFolder",
     [](const std::string& tree, const std::string&) {
         ASSERT_EQ(unlink((tree + "/keep.txt").c_str()), 0);
         ASSERT_EQ(mkdir((tree + "/keep.txt").c_str(), 0755), 0);
     },
     {"keep.txt"},
     "ya no es un archivo normal"},
    {"FileSwappedForFifo",
     [](const std::string& tree, const std::string&) {
         ASSERT_EQ(unlink((tree + "/keep.txt").c_str()), 0);
         ASSERT_EQ(mkfifo((tree + "/keep.txt").c_str(), 0644), 0);
     },
     {"keep.txt"},
     "ya no es un archivo normal"},
    {"FileSavedByRename",
     [](const std::string& tree, const std::string&) { SaveByRename(tree + "/keep.txt", kSavedLater); },
     {},
     "",
     "keep.txt",
     "fue reemplazado mientras se hacía la copia: se guardó el más nuevo",
     kSavedLater},
    {"FileCut",
     [](const std::string& tree, const std::string&) {
         ASSERT_EQ(truncate((tree + "/keep.txt").c_str(), 4), 0);
         GiveOldTime(tree + "/keep.txt");
     },
     {},
     "",
     "keep.txt",
     "se acortó desde que se seleccionó: guardado como se leyó, 4 bytes, puede estar incompleto",
     "mine",
     true},
};

class RunReadsItsTree : public ::testing::TestWithParam<TreeChange> {
protected:
    void SetUp() override { m_previous = engine::InstallResultMessageSink(notices); }
    void TearDown() override { engine::InstallResultMessageSink(m_previous); }

    std::shared_ptr<testsupport::RecordingNoticeSink> notices = std::make_shared<testsupport::RecordingNoticeSink>();

private:
    std::shared_ptr<engine::ResultMessageSink> m_previous;
};

// The notice's text with the line breaks it was given turned back into blanks.
std::string Unbroken(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, " ");
    return text;
}

TEST_P(RunReadsItsTree, WhatStandsAtANameIsStoredAndAFileNoLongerThereIsNamed) {
    const TreeChange& change = GetParam();
    testsupport::TreeChangeHome home;
    const std::string outside = home.dir / "outside";
    for (const auto& [relative, content] : kTreeFiles) {
        home.dir.WriteFile("tree/" + relative, content);
        home.dir.WriteFile("outside/" + fs::path(relative).filename().string(), kOutsideBytes);
    }
    home.dir.WriteFile("outside/deep/c.txt", kOutsideBytes);
    home.starter.afterCollect = [&] { change.change(home.Tree(), outside); };

    const testsupport::TreeRunEnd end = home.Run();

    EXPECT_EQ(end.result, CZkBackupThread::kResultOk);
    EXPECT_EQ(end.errors, 0) << home.Log();
    EXPECT_EQ(end.warnings, static_cast<int>(change.leftOut.size()) + (change.noteWarns ? 1 : 0)) << home.Log();
    // the log names each file, and the run's window notice lists it under its heading (the last
    // warning is also the status's worst message)
    std::string notice;
    {
        std::lock_guard lock(notices->mutex);
        ASSERT_EQ(notices->items.size(), 1u);
        notice = Unbroken(notices->items[0]->text);
    }
    std::map<std::string, std::string> wanted = kTreeFiles;
    for (const std::string& relative : change.leftOut) {
        wanted.erase(relative);
        const std::string line = "No se guarda [" + home.Tree() + "/" + relative + "]: cambió desde que se seleccionó (" +
                                 change.why + ")";
        EXPECT_TRUE(home.Logged("#W#PRJ#Docs#" + line)) << relative << "\n" << home.Log();
        EXPECT_GT(notice.rfind(line), notice.find("Archivos que no se guardaron:")) << notice;
    }
    if (change.stored) {
        wanted[change.stored] = change.storedBytes;
        const std::string line = "[" + home.Tree() + "/" + change.stored + "] " + change.note;
        EXPECT_TRUE(home.Logged(std::string(change.noteWarns ? "#W" : "#N") + "#PRJ#Docs#" + line)) << home.Log();
        EXPECT_GT(notice.rfind(line), notice.find("Archivos guardados con una nota:")) << notice;
    }
    EXPECT_EQ(notice.find("Archivos que no se guardaron:") != std::string::npos, !change.leftOut.empty()) << notice;
    EXPECT_EQ(home.Archived(), wanted);
}

INSTANTIATE_TEST_SUITE_P(Changes, RunReadsItsTree, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<TreeChange>& info) { return std::string(info.param.name); });

// The version stored of a file saved by rename, or cut, after the collect may not be its last: the
// catalogue gives it a time that is not the file's, and the next run stores it again, whatever
// happened to it meanwhile (here nothing).
TEST(RunReadsItsTreeNextRun, AFileStoredAsItStoodAtItsReadIsReadAgainByTheNextRun) {
    for (const TreeChange& change : kChanges) {
        if (!change.stored)
            continue;
        SCOPED_TRACE(change.name);
        testsupport::TreeChangeHome home;
        for (const auto& [relative, content] : kTreeFiles)
            GiveOldTime(home.dir.WriteFile("tree/" + relative, content));  // none read again for its own second
        home.starter.afterCollect = [&] { change.change(home.Tree(), ""); };
        ASSERT_EQ(home.Run().result, CZkBackupThread::kResultOk) << home.Log();
        const std::string cataloguePath = home.dir / ("Projects/Docs/" + std::string(projects::kCatalogueFileName));
        const testsupport::CataloguedFile catalogued = testsupport::CataloguedFiles(cataloguePath).at(change.stored);
        EXPECT_EQ(catalogued.size, static_cast<int64_t>(std::string(change.storedBytes).size()));
        EXPECT_NE(catalogued.time, static_cast<int64_t>(kOldTime));

        home.starter.afterCollect = nullptr;
        const testsupport::TreeRunEnd next = home.Run(false);
        EXPECT_EQ(next.result, CZkBackupThread::kResultOk) << home.Log();
        EXPECT_EQ(next.warnings, 0) << home.Log();
        const std::vector<std::string> archives = home.Archives();
        ASSERT_EQ(archives.size(), 2u) << home.Log();
        EXPECT_EQ(home.ArchivedIn(archives[1]), (std::map<std::string, std::string>{{change.stored, change.storedBytes}})) << home.Log();
    }
}

}  // namespace

// What the collect itself leaves out is a file left out as well: a link the link rule refuses (one
// another user planted beside her files, to a file of the run's user), something that is no
// regular file, a name the catalogue cannot keep. Each is named in the log and in the window's list,
// a line break in a name written as the log writes it.
TEST(RunReadsItsTreeCollect, WhatTheCollectLeavesOutIsNamedInTheWindow) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a link owned by another user needs root";
    auto notices = std::make_shared<testsupport::RecordingNoticeSink>();
    const std::shared_ptr<engine::ResultMessageSink> previous = engine::InstallResultMessageSink(notices);
    testsupport::TreeChangeHome home;
    home.dir.WriteFile("tree/keep.txt", "mine keep");
    const std::string secret = home.dir.WriteFile("secret.txt", "the run's user's alone");
    const std::string link = home.Tree() + "/planted";
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    ASSERT_EQ(mkfifo((home.Tree() + "/pipe").c_str(), 0644), 0);
    home.dir.WriteFile("tree/two\nlines.txt", "a name with a line break");

    const testsupport::TreeRunEnd end = home.Run();
    engine::InstallResultMessageSink(previous);

    EXPECT_EQ(end.result, CZkBackupThread::kResultOk) << home.Log();
    EXPECT_EQ(home.Archived(), (std::map<std::string, std::string>{{"keep.txt", "mine keep"}})) << home.Log();
    std::string notice;
    {
        std::lock_guard lock(notices->mutex);
        ASSERT_EQ(notices->items.size(), 1u);
        notice = Unbroken(notices->items[0]->text);
    }
    const size_t heading = notice.find("Archivos que no se guardaron:");
    ASSERT_NE(heading, std::string::npos) << notice;
    for (const std::string& named : {"[" + link + "]", "[" + home.Tree() + "/pipe]", home.Tree() + "/two\\nlines.txt"}) {
        EXPECT_TRUE(home.Logged(named)) << named << "\n" << home.Log();
        EXPECT_GT(notice.find(named, heading), heading) << named << "\n" << notice;
    }
    EXPECT_EQ(notice.find("two\nlines"), std::string::npos) << notice;
}
