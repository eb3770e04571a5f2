// How a restore that cannot start, or ends on a failure, says so: in Spanish, naming the folder and
// the system's reason, in backup.log and in what its end box shows, and counting every file of the
// catalogue it did not bring back; a failure no step foresaw is told with its reason too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/restore/CraftedArchives.h"

namespace {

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

}  // namespace
