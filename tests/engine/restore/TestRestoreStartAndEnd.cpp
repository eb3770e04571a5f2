// How a restore that cannot start, or ends on a failure, says so: in Spanish, naming the folder and
// the system's reason, in backup.log and in what its end box shows, and counting every file of the
// catalogue it did not bring back; a failure no step foresaw is told with its reason too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/HeldFolder.h"
#include "tests/engine/restore/CraftedArchives.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnsafeProgramHomes.h"

namespace {

// The Projects folder moved away to `moved`, and at its name her link to `hers` or a folder of hers.
void PutHersInPlaceOf(const std::string& folder, const std::string& moved, const std::string& hers, bool link) {
    std::filesystem::rename(folder, moved);
    if (link)
        std::filesystem::create_directory_symlink(hers, folder);
    else
        testsupport::MakeOthersFolder(folder);
}

namespace fs = std::filesystem;
using testsupport::RestoreHome;


// A view that reads what the end says as the worker ends, and may fail the worker at a status.
class EndView : public testsupport::RecordingView {
public:
    void SetStatus(const std::string& text) override {
        RecordingView::SetStatus(text);
        if (!failAt.empty() && text.starts_with(failAt))
            throw std::runtime_error("no se pudo crear un hilo (prueba)");
    }
    void Finished(bool errors, int endValue) override {
        notes = worker->GetEndNotes();
        RecordingView::Finished(errors, endValue);
    }

    std::string failAt;
    const CZkBkDiskReadThread* worker = nullptr;
    std::vector<std::string> notes;
};

struct Ending {
    RestoreHome::Outcome outcome;
    std::vector<std::string> notes;
    std::string log;
};

// A chain of two roots with three files and two, the first `blocked` (a file where it goes).
Ending RestoreTwoRoots(RestoreHome& m, bool blocked, const std::string& failAt = {}) {
    std::ofstream(m.home.dir / "blocked") << "a file where a folder should go";
    const std::string first = m.home.dir / (blocked ? "blocked/into/" : "first/");
    const std::string archive = m.home.dir / (std::string("Crafted") + testsupport::kArchiveStamp);
    testsupport::CraftArchive(m, archive,
                              {{first, {{"", "a.txt", "a"}, {"sub/", "b.txt", "b"}, {"", "c.txt", "c"}}},
                               {m.home.dir / "second/", {{"", "d.txt", "d"}, {"", "e.txt", "e"}}}});
    EndView view;
    view.failAt = failAt;
    Ending ending;
    ending.outcome = m.Restore(archive, "", {}, &view, [&](CZkBkDiskReadThread& worker) { view.worker = &worker; });
    ending.notes = view.notes;
    ending.log = m.home.Log();
    return ending;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A root folder that cannot be made ends the restore: the message names it and the reason, and the
// end counts the files of both roots as not restored, those never reached too.
TEST(RestoreStartAndEnd, ARestoreThatCannotMakeItsFolderCountsEveryFileNotRestored) {
    RestoreHome m;
    const Ending ending = RestoreTwoRoots(m, true);
    EXPECT_EQ(ending.outcome.result, CZkBkDiskReadThread::kResultFailed);
    EXPECT_TRUE(Has(ending.outcome.failure, "Imposible crear Carpeta [" + m.home.dir / "blocked/into/]"))
        << ending.outcome.failure;
    EXPECT_TRUE(Has(ending.outcome.failure, "existe y no es una carpeta")) << ending.outcome.failure;
    ASSERT_FALSE(ending.notes.empty());
    EXPECT_EQ(ending.notes.front(), ending.outcome.failure);
    EXPECT_TRUE(Has(ending.log, "Restauración fallida: 0 archivos restaurados, 0 dejados como estaban, 5 sin restaurar"))
        << ending.log;
    EXPECT_EQ(ending.outcome.asked, std::vector<std::string>{"folders"}) << "the end box tells the failure, no box before";
}

// The catalogue cannot be taken out of the archive (here a folder stands at its copy's name, as a
// full disk or a read-only home would refuse it): the message names the copy and the reason, and
// the end says that no file was restored because the catalogue was not read.
TEST(RestoreStartAndEnd, ACatalogueThatCannotBeExtractedIsNamedWithTheReason) {
    RestoreHome m;
    const std::string copy = m.home.dir / "Projects/Crafted/LastFilesList.~ls";
    fs::create_directories(copy + "/in the way");
    const Ending ending = RestoreTwoRoots(m, false);
    EXPECT_EQ(ending.outcome.result, CZkBkDiskReadThread::kResultFailed);
    const std::string& failure = ending.outcome.failure;
    EXPECT_TRUE(failure.starts_with("No se puede extraer el catálogo de archivos \n[" + copy + "]\n")) << failure;
    EXPECT_GT(failure.size(), failure.find(copy + "]\n") + copy.size() + 2) << "and the reason: " << failure;
    EXPECT_TRUE(Has(ending.log, "#E#PRJ#Crafted#No se puede extraer el catálogo de archivos")) << ending.log;
    EXPECT_TRUE(Has(ending.log, "Restauración fallida: ningún archivo restaurado: la restauración terminó antes de "
                                "leer el catálogo de archivos"))
        << ending.log;
    EXPECT_FALSE(fs::exists(m.home.dir / "first"));
}

// A failure no step foresaw (here the view throws, as a thread that cannot be made would): its
// reason reaches the log and the end box, and the files not reached are counted.
TEST(RestoreStartAndEnd, AnUnexpectedFailureIsToldWithItsReason) {
    RestoreHome m;
    const Ending ending = RestoreTwoRoots(m, false, "Restaurar archivos desde el actual");
    EXPECT_EQ(ending.outcome.result, CZkBkDiskReadThread::kResultUnexpected);
    EXPECT_EQ(ending.outcome.failure, "Fallo inesperado: no se pudo crear un hilo (prueba)");
    ASSERT_FALSE(ending.notes.empty());
    EXPECT_EQ(ending.notes.front(), ending.outcome.failure);
    EXPECT_TRUE(Has(ending.log, "#E#PRJ#Crafted#Fallo inesperado: no se pudo crear un hilo (prueba)")) << ending.log;
    EXPECT_TRUE(Has(ending.log, "Restauración fallida: 0 archivos restaurados, 0 dejados como estaban, 5 sin restaurar"))
        << ending.log;
}

// A restore started after a private folder of the program was replaced since the program's start
// (another user's link at the backup folder's or the projects folder's name, or her folder there):
// refused with the words a run's refusal has, before it makes or writes anything, through that
// folder or elsewhere.
TEST(RestoreStartAndEnd, AProgramFolderReplacedSinceTheStartRefusesTheRestore) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    const struct Case {
        const char* name;
        const char* folder;
        bool link;
    } cases[] = {{"LinkAtBackup", "Backup", true}, {"BackupOfAnotherUser", "Backup", false}, {"LinkAtProjects", "Projects", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreHome m;
        const std::string folder = m.home.dir / c.folder;
        const std::string hers = m.home.dir / "hers";
        testsupport::MakeOthersFolder(hers);
        fs::remove_all(folder);
        if (c.link)
            fs::create_directory_symlink(hers, folder);
        else
            testsupport::MakeOthersFolder(folder);
        const Ending ending = RestoreTwoRoots(m, false);
        EXPECT_EQ(ending.outcome.result, CZkBkDiskReadThread::kResultFailed);
        const std::string said = c.link ? "en " + folder + " hay un enlace donde debe estar una carpeta propia del programa"
                                        : "la carpeta del programa " + folder + " pertenece a otro usuario";
        EXPECT_EQ(ending.outcome.failure, "No se hace la restauración: " + said + "; no se escribe nada a través de ella");
        EXPECT_TRUE(Has(ending.log, "#E#PRJ#Crafted#No se hace la restauración: " + said)) << ending.log;
        EXPECT_TRUE(ending.outcome.asked.empty()) << "nothing asked before the refusal";
        EXPECT_TRUE(testsupport::LeftAsShePutIt(hers));
        EXPECT_TRUE(testsupport::LeftAsShePutIt(folder));
        EXPECT_FALSE(fs::exists(m.home.dir / "first"));
        EXPECT_FALSE(fs::exists(m.home.dir / "second"));
    }
}

// The same replacement once the restore has looked at the program's folders, as it goes on to take
// the catalogue out of the archive into the project's folder: the projects folder is the program's
// own, held since the start, so nothing is made or written through her link, in her folder or
// in the folder only root may write that it leads to, and the restore fails saying why.
TEST(RestoreStartAndEnd, AProjectsFolderReplacedDuringTheRestoreTakesNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "LinkAtProjects" : "ProjectsOfAnotherUser");
        RestoreHome m;
        const std::string folder = m.home.dir / "Projects";
        const std::string moved = m.home.dir / "Projects.moved";
        const std::string hers = m.home.dir / "hers";
        testsupport::MakeOthersFolder(hers);
        bool swapped = false;
        std::string seenInHers;  // what stood in her folders at any later step (a clean-up may remove it)
        EndView view;
        view.onStatus = [&](const std::string& text) {
            if (swapped) {
                for (const std::string& at : {hers, folder})
                    for (const auto& item : fs::recursive_directory_iterator(at))
                        seenInHers += " " + fs::relative(item.path(), at).string();
                return;
            }
            if (text != "Extract file list")
                return;
            swapped = true;
            PutHersInPlaceOf(folder, moved, hers, link);
        };
        const std::string archive = m.home.dir / (std::string("Crafted") + testsupport::kArchiveStamp);
        testsupport::CraftArchive(m, archive, {{m.home.dir / "first/", {{"", "a.txt", "a"}}}});
        const RestoreHome::Outcome outcome =
            m.Restore(archive, "", {}, &view, [&](CZkBkDiskReadThread& worker) { view.worker = &worker; });
        ASSERT_TRUE(swapped);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed) << outcome.failure;
        EXPECT_TRUE(outcome.failure.starts_with("No se hace la restauración")) << outcome.failure;
        EXPECT_EQ(seenInHers, "") << "made in her folder during the restore";
        EXPECT_TRUE(testsupport::LeftAsShePutIt(hers));
        if (!link) {
            EXPECT_TRUE(testsupport::LeftAsShePutIt(folder));
        }
        EXPECT_FALSE(fs::exists(m.home.dir / "first"));
        fs::remove_all(folder);
        fs::rename(moved, folder);
    }
}

// The same replacement right after the restore looked at the projects folder as it brings the
// project's configuration back from its archive: before it extracts it, or before it loads it. The
// configuration is made and loaded through the project's folder held since, never through her link
// or in her folder; the restore fails saying why, the project's own configuration put back where the
// folder went and the project going on with it.
TEST(RestoreStartAndEnd, AProjectsFolderReplacedAsTheConfigurationIsRestoredTakesNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's folder needs root";
    struct Swap {
        bool link;
        int look;  // her move after this look of the configuration's restore: 1 before the extraction, 2 the load
    };
    for (const Swap swap : {Swap{true, 1}, Swap{false, 1}, Swap{true, 2}, Swap{false, 2}}) {
        const bool link = swap.link;
        SCOPED_TRACE(std::string(link ? "LinkAtProjects" : "ProjectsOfAnotherUser") + ", look " +
                     std::to_string(swap.look));
        RestoreHome m;
        m.AddProject();
        m.targetFolder = m.home.config.BackupFolder + "Docs/";
        m.Write("a.txt", "a");
        m.Run(true);
        m.Project().bRemoveUnexisting = false;  // its own configuration, other than the archive's
        ASSERT_TRUE(m.Project().Save()) << m.Project().GetError().Text();
        const std::string folder = m.home.dir / "Projects";
        const std::string moved = m.home.dir / "Projects.moved";
        const std::string hers = m.home.dir / "hers";
        testsupport::MakeOthersFolder(hers);
        const std::string own = testsupport::ReadWholeFile(folder + "/Docs/project.cfg");
        bool configuring = false;  // all three on the worker's thread
        int looks = 0;
        bool swapped = false;
        EndView view;
        view.onStatus = [&](const std::string& text) {
            configuring = configuring || text == "Extract progect configuration";
        };
        platform::HeldFolder::LookedHook = [&](const std::string& path) {
            if (!configuring || swapped || path != folder || ++looks < swap.look)
                return;
            swapped = true;
            PutHersInPlaceOf(folder, moved, hers, link);
            testsupport::MakeOthersFolder(folder + "/Docs");  // a project's folder of hers, empty
        };
        const RestoreHome::Outcome outcome = m.Restore(
            m.chain.back(), "",
            [](engine::RestoreRequest& request) {
                request.options.bRestoreProjectConfig = true;
                request.options.bRestoreFiles = false;
            },
            &view, [&](CZkBkDiskReadThread& worker) { view.worker = &worker; });
        platform::HeldFolder::LookedHook = nullptr;
        ASSERT_TRUE(swapped);
        EXPECT_EQ(outcome.result, CZkBkDiskReadThread::kResultFailed) << outcome.failure;
        EXPECT_TRUE(outcome.failure.starts_with("No se hace la restauración: la carpeta del programa " + folder))
            << outcome.failure;
        // nothing read, made or recovered in her folders (a Pwd.dat of the load's made there)
        const std::string herDocs = (link ? hers : folder) + "/Docs";
        EXPECT_TRUE(testsupport::LeftAsShePutIt(herDocs)) << (fs::exists(herDocs + "/Pwd.dat") ? "Pwd.dat made" : "");
        EXPECT_EQ(std::distance(fs::directory_iterator(link ? hers : folder), fs::directory_iterator()), 1);
        EXPECT_EQ(testsupport::ReadWholeFile(moved + "/Docs/project.cfg"), own);
        EXPECT_FALSE(fs::exists(moved + "/Docs/project.~cf"));
        EXPECT_FALSE(m.Project().bRemoveUnexisting) << "the project goes on with its own configuration";
        fs::remove_all(folder);
        fs::rename(moved, folder);
    }
}

}  // namespace
