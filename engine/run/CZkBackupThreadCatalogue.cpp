#include "engine/run/CZkBackupThread.h"

#include "common/FilesFolders.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "common/TimeSizeSystem.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/project/CBkProject.h"
#include "projects/project/ProjectFileLinks.h"
#include "projects/tasks/CBkRunControl.h"

std::unique_ptr<CBkProjectFileList> CZkBackupThread::LoadCatalogue() {
    // The catalogue is the project's own file, read here and replaced once the archive is placed:
    // never through a link at its name, which every run refuses before it writes anything.
    if (platform::Error linked = projects::LinkRefusedAt(CataloguePath()); linked.IsSet())
        Fail("Failed loading of file list - " + common::SpanishErrorText(linked));
    auto catalogue = std::make_unique<CBkProjectFileList>(this);
    // A full backup starts from an empty catalogue: every file counts as new.
    if (m_request.fullBackup)
        return catalogue;

    m_request.runControl->SetState(CBkRunControl::kLoadingFileList, CBkRunControl::kInitialising);
    m_stageSink.SetRange(0, 10);
    catalogue->SetProgress(&m_stageSink);

    const std::string path = CataloguePath();
    uint64_t size = 0;
    const std::string sizeText = common::GetFileSize64(path, &size) ? common::FormatSize(size, "%M (%B %b)") : "NA";
    Log(kLogGeneral, "Load file list - " + path + " [" + sizeText + "]");
    FlushLog();

    const bool loaded = catalogue->Load(path);
    m_request.runControl->SetState(CBkRunControl::kInitialising, CBkRunControl::kLoadingFileList);
    for (const std::string& warning : catalogue->GetWarnings())
        Log(kLogWarning, warning);
    FlushLog();
    if (!loaded) {
        ThrowIfUserBreak();
        // Going on would treat the files of the damaged part as new and, once saved, cut the
        // backup chain short; the file is left as it is for the user to look at.
        Fail("Failed loading of file list - " + common::SpanishErrorText(catalogue->GetError()));
    }

    Log(kLogGeneral, "Load file list - OK");
    FlushLog();
    ThrowIfUserBreak();
    return catalogue;
}

std::string CZkBackupThread::CataloguePath() const { return m_request.project->GetFolderPath() + "/" + kCatalogueName; }
