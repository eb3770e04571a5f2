#include "engine/run/CZkBackupThread.h"

#include <algorithm>
#include <deque>
#include <list>
#include <memory>

#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "common/SystemInfo.h"
#include "platform/core/DirectoryListAhead.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Mounts.h"
#include "platform/core/RootFolder.h"
#include "platform/core/Thread.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/catalogue/OwnFoldersLeftOut.h"
#include "projects/project/CBkProject.h"
#include "projects/project/RootNesting.h"
#include "projects/tasks/CBkRunControl.h"

using projects::EntryState;

namespace {

// Helper threads that list folders ahead of the walk, at most.
constexpr unsigned kListHelpers = 3;

}  // namespace

// The progress of the collect stage: files selected so far and the share of the run they stand for.
struct CZkBackupThread::CollectProgress {
    int64_t estimate = 1000;
    int rootCount = 1;
    int rootBase = 0;
    int64_t cappedSelected = 0;
    int64_t selectedFiles = 0;
    int64_t selectedBytes = 0;
};

// A folder whose files were scanned, with the sub-folders the same listing found, to walk later.
struct CZkBackupThread::ListedFolder {
    std::string relative;
    std::vector<std::string> subfolders;
};

// What the walk of one root left: its catalogue folder (there even when the root could not be
// read), how its file times were read, the folders listed, whether it was read, and whether files
// that no longer exist left its folder.
struct CZkBackupThread::CollectedRoot {
    CBkFileListFolder* folder = nullptr;
    projects::TimeMode timeMode = projects::TimeMode::Local;
    std::vector<std::string> walked;
    bool read = false;
    bool purged = false;
};

// The folder of one root in work: its catalogue folder, where it is read from, and how.
struct CZkBackupThread::CollectRoot {
    CBkRootItem* root = nullptr;
    CBkFileListFolder* folder = nullptr;
    std::string scanBase;
    projects::TimeMode timeMode = projects::TimeMode::Local;
    // Its folders listed, and those that are there but could not be listed.
    int listed = 0;
    int unlistable = 0;
    // The program's own folders below the root, relative to it: never walked.
    std::vector<std::string> ownBelow;
    // The mounts below the root that show a folder read at another place, relative to it: never walked.
    std::vector<std::string> readElsewhere;
    // The folders listed, relative to the root.
    std::vector<std::string>* walked = nullptr;
    // With a second core, the folders the walk will scan are listed ahead of it on helper threads,
    // which a stop ends and a pause holds with the run.
    std::unique_ptr<platform::DirectoryListAhead> ahead;

    bool IsReadElsewhere(const std::string& relative) const {
        return !readElsewhere.empty() &&
               std::find(readElsewhere.begin(), readElsewhere.end(), relative) != readElsewhere.end();
    }

    // Plans the scans of the sub-folders of `listed` that the walk will make: those WalkBelow takes
    // (neither the program's own nor left out), in the order it takes them. A plan that goes wrong
    // costs only the listings made ahead.
    void PlanBelow(const ListedFolder& listed) {
        if (!ahead)
            return;
        CBkFolderItem effective(root);
        for (const std::string& name : listed.subfolders) {
            const std::string relative = listed.relative + name + "/";
            if (projects::OwnFoldersLeftOut::IsOwn(relative, ownBelow) || IsReadElsewhere(relative))
                continue;
            root->InheritFromParents(relative, effective);
            if (effective.iIncludeMethod != projects::IncludeMethod::FolderExcluded)
                ahead->Plan(scanBase + relative);
        }
    }
};

CZkBkSelection CZkBackupThread::Collect(CBkProjectFileList& catalogue, const CZkBkRootSources& sources) {
    CZkBkSelection selection;
    selection.catalogue = &catalogue;
    CollectProgress progress;
    int64_t entries = 0;
    for (const auto& folder : catalogue.Folders)
        entries += static_cast<int64_t>(folder->GetEntryCount());
    progress.estimate = entries + entries / 10;
    if (progress.estimate == 0)
        progress.estimate = 1000;
    progress.rootCount = std::max(m_request.project->GetRootCount(), 1);

    const bool removeUnexisting = m_request.project->bRemoveUnexisting;
    m_scratchFolder->MarkAll(removeUnexisting ? projects::KeepUnchanged::Yes : projects::KeepUnchanged::No);
    m_request.runControl->SetState(CBkRunControl::kSelectingFiles, CBkRunControl::kInitialising, 0, 0, 0);

    // The project's target: where its archives go, whatever the kind of target.
    const std::string finalName = m_targetWriter ? m_targetWriter->Names().finalName : std::string();
    const std::string target = finalName.empty() ? std::string() : common::GetFileDir(finalName);
    const projects::OwnFoldersLeftOut own(projects::OwnFoldersLeftOut::Of(*m_request.project, target));
    // Read once for the run: where each root meets a mount of a folder another root reads.
    const platform::Result<std::vector<platform::MountInfo>> mounts = platform::ReadMounts();
    // The files point at their roots: room for every root first, so that the list never moves.
    selection.roots.reserve(static_cast<size_t>(m_request.project->GetRootCount()));
    int rootsRead = 0;
    for (int index = 0; index < m_request.project->GetRootCount(); ++index) {
        progress.rootBase = index * 10 / progress.rootCount;
        m_request.runControl->SetState(0, 0, progress.rootBase + 10);
        ThrowIfUserBreak();
        const CZkBkRootSource& source = sources.at(static_cast<size_t>(index));
        CollectedRoot collected = CollectFromRoot(catalogue, *m_request.project->GetRoot(index), source, own, mounts, progress);
        if (collected.read)
            ++rootsRead;
        if (collected.purged)
            selection.catalogueChanged = true;
        CZkBkSelectedRoot& selected = selection.roots.emplace_back(
            CZkBkSelectedRoot{collected.folder, source.base, collected.timeMode, std::move(collected.walked)});
        SelectRootFiles(selection, selected);
    }
    // No root refused, missing or unreadable makes a run with nothing new: with none read, the run
    // has seen nothing of what it is to keep.
    if (rootsRead == 0)
        Fail("Ninguna carpeta raíz se pudo leer: copia no realizada");

    m_request.runControl->SetState(CBkRunControl::kInitialising, CBkRunControl::kSelectingFiles, 0);
    ThrowIfUserBreak();
    return selection;
}

void CZkBackupThread::SelectRootFiles(CZkBkSelection& selection, CZkBkSelectedRoot& root) {
    for (CBkFileEntry& entry : root.folder->EditEntries()) {
        ThrowIfUserBreak();
        if (entry.ArchiveNumber == 0)
            selection.files.push_back({&entry, &root});
    }
}

CZkBackupThread::CollectedRoot CZkBackupThread::CollectFromRoot(CBkProjectFileList& catalogue, CBkRootItem& root,
                                                                const CZkBkRootSource& source,
                                                                const projects::OwnFoldersLeftOut& own,
                                                                const platform::Result<std::vector<platform::MountInfo>>& mounts,
                                                                CollectProgress& progress) {
    const std::string& rootPath = root.GetRootPath();
    CollectedRoot collected;
    collected.folder = catalogue.FindFolderById(static_cast<uint32_t>(root.ID));
    if (!collected.folder) {
        catalogue.Folders.push_back(
            std::make_unique<CBkFileListFolder>(&catalogue, rootPath, static_cast<uint32_t>(root.ID)));
        collected.folder = catalogue.Folders.back().get();
    } else {
        collected.folder->Path = rootPath;
    }
    CBkFileListFolder* folder = collected.folder;
    CollectRoot work;
    // A root left out keeps its catalogued files as they are.
    if (!RootToWalk(root, source, own, mounts, work))
        return collected;
    Log(kLogGeneral, "Scanning root folder [" + rootPath + "]");
    std::string fsName;
    const int utcVolume = common::IsNtfsLikeVolume(rootPath, &fsName) ? 1 : 0;
    Log(kLogGeneral, "FileSystemName [" + fsName + "], IsUTCVolume=" + std::to_string(utcVolume));
    FlushLog();
    const bool removeUnexisting = m_request.project->bRemoveUnexisting;
    if (removeUnexisting)
        folder->MarkAll(projects::KeepUnchanged::Yes);

    work.root = &root;
    work.folder = folder;
    work.timeMode = utcVolume ? projects::TimeMode::Utc : projects::TimeMode::Local;
    collected.timeMode = work.timeMode;
    work.scanBase = source.base;
    work.walked = &collected.walked;
    if (platform::UsableCores() > 1) {
        // The walk's thread and up to three helpers list folders side by side (a no-change run of
        // 200,000 files on 4 cores: 0.50 s with one helper, 0.29 s with three, 0.33 s with five, as
        // the walk's own work on the entries sets the pace then).
        const unsigned helpers = std::min<unsigned>(platform::UsableCores() - 1, kListHelpers);
        work.ahead = std::make_unique<platform::DirectoryListAhead>(
            [control = m_request.runControl] { return control->GetStopEvent().IsSet(); },
            platform::DirectoryListAhead::kDefaultDepth, helpers);
    }
    WalkRoot(work, progress);
    // Read unless every folder of it that was there failed to list (the root's own, most often).
    collected.read = work.listed > 0 || work.unlistable == 0;
    collected.purged = removeUnexisting && folder->PurgeNotFound();
    return collected;
}

bool CZkBackupThread::RootToWalk(CBkRootItem& root, const CZkBkRootSource& source,
                                 const projects::OwnFoldersLeftOut& own,
                                 const platform::Result<std::vector<platform::MountInfo>>& mounts,
                                 CollectRoot& work) {
    const std::string& rootPath = root.GetRootPath();
    const auto leaveOut = [this](int level, std::string line) {
        Log(level, std::move(line));
        FlushLog();
        return false;
    };
    if (!common::IsValidPath(common::AddBackslash(rootPath), true))
        return leaveOut(kLogError, "Cannot open root folder [" + rootPath + "]");
    work.ownBelow = own.Below(rootPath);
    if (projects::OwnFoldersLeftOut::IsOwn("", work.ownBelow))
        return leaveOut(kLogWarning,
                        "Carpeta raíz [" + rootPath + "]: contiene los archivos del propio programa, no se guarda");
    // A snapshot holds no mounts; on the live tree, a mount below the root may show a folder the
    // root reads at its own place, and one made since the run checked its roots another root's.
    if (!source.snapshot) {
        platform::Result<std::vector<std::string>> elsewhere =
            projects::MountsReadElsewhere(root.GetReadFolders(), m_request.project->GetRootFolders(&root), mounts);
        if (elsewhere)
            work.readElsewhere = std::move(*elsewhere);
        else
            Log(kLogWarning, "Carpeta raíz [" + rootPath + "]: no se pudo leer la tabla de montajes (" +
                                 common::SpanishErrorText(elsewhere.GetError()) +
                                 "), no se sabe si un montaje dentro de ella muestra una carpeta que la copia lee en "
                                 "otro lugar");
    }
    if (work.IsReadElsewhere(""))
        return leaveOut(kLogWarning, "Carpeta raíz [" + rootPath + "] no se guarda: es una carpeta montada que está "
                                     "dentro de otra carpeta raíz del proyecto, que la guarda con sus subcarpetas");
    // The root's own path, each part of it, as the write stage will open it (the link rule): a root
    // its owner replaced by a link to what she may not read is left out, and said.
    if (const platform::Result<platform::RootFolder> opened = platform::RootFolder::Open(source.base); !opened)
        return leaveOut(kLogError,
                        "Carpeta raíz [" + rootPath + "] no se guarda: " + common::SpanishErrorText(opened.GetError()));
    return true;
}

void CZkBackupThread::WalkRoot(CollectRoot& work, CollectProgress& progress) {
    CBkRootItem& root = *work.root;
    // The root's own entry first, then the listed folders from the shallowest; equal levels keep
    // the root's order.
    std::list<CBkFolderItem*> pending;
    for (int i = 0; i < root.GetFolderCount(); ++i)
        pending.push_back(root.GetFolder(i));
    std::list<CBkFolderItem*> byLevel;
    for (CBkFolderItem* item : pending) {
        const auto after = std::find_if(byLevel.begin(), byLevel.end(), [&](const CBkFolderItem* other) { return other->Level > item->Level; });
        byLevel.insert(after, item);
    }
    byLevel.push_front(&root.GetDefaultFolder());

    CBkFolderItem effective(&root);
    while (!byLevel.empty()) {
        const CBkFolderItem* item = byLevel.front();
        byLevel.pop_front();
        ThrowIfUserBreak();
        const std::string relative = item->RelativePath;
        root.InheritFromParents(relative, effective);
        effective.RelativePath = relative;
        if (effective.iIncludeMethod == projects::IncludeMethod::FolderExcluded || IsOwnFolder(work, relative) ||
            IsMountReadElsewhere(work, relative))
            continue;
        ListedFolder listed{relative, {}};
        ScanCollectFolder(work, relative, effective, progress, effective.bRecursive ? &listed.subfolders : nullptr);
        ThrowIfUserBreak();
        if (effective.bRecursive)
            WalkBelow(work, std::move(listed), byLevel, progress);
    }
}

void CZkBackupThread::WalkBelow(CollectRoot& work, ListedFolder top, std::list<CBkFolderItem*>& pending,
                                CollectProgress& progress) {
    CBkFolderItem effective(work.root);
    work.PlanBelow(top);
    std::deque<ListedFolder> queue;
    queue.push_back(std::move(top));
    ThrowIfUserBreak();
    while (!queue.empty()) {
        const ListedFolder dir = std::move(queue.front());
        queue.pop_front();
        ThrowIfUserBreak();
        for (const std::string& name : dir.subfolders) {
            ThrowIfUserBreak();
            std::string subRelative = dir.relative + name + "/";
            if (IsOwnFolder(work, subRelative) || IsMountReadElsewhere(work, subRelative))
                continue;
            const bool listed = work.root->InheritFromParents(subRelative, effective);
            effective.RelativePath = subRelative;
            if (listed) {
                // Scanned here with its own settings, so not again as a pending folder.
                pending.remove(work.root->FindFolder(subRelative));
            }
            if (effective.iIncludeMethod == projects::IncludeMethod::FolderExcluded)
                continue;
            if (!effective.bRecursive) {
                ScanCollectFolder(work, subRelative, effective, progress, nullptr);
                continue;
            }
            // Its sub-folders are walked once this level is done: they come from the same listing.
            queue.push_back({std::move(subRelative), {}});
            ListedFolder& below = queue.back();
            ScanCollectFolder(work, below.relative, effective, progress, &below.subfolders);
            work.PlanBelow(below);
        }
    }
}

bool CZkBackupThread::IsOwnFolder(const CollectRoot& work, const std::string& relative) {
    if (!projects::OwnFoldersLeftOut::IsOwn(relative, work.ownBelow))
        return false;
    Log(kLogDetail, "No se guarda [" + common::AddBackslash(work.root->GetRootPath()) + relative + "]: son archivos del propio programa");
    return true;
}

bool CZkBackupThread::IsMountReadElsewhere(const CollectRoot& work, const std::string& relative) {
    if (!work.IsReadElsewhere(relative))
        return false;
    Log(kLogWarning, "No se guarda [" + common::AddBackslash(work.root->GetRootPath()) + relative +
                         "]: ahí está montada una carpeta que la copia ya lee en su propio lugar");
    return true;
}

void CZkBackupThread::ScanCollectFolder(CollectRoot& work, const std::string& relative, CBkFolderItem& effective,
                                        CollectProgress& progress, std::vector<std::string>* subfolders) {
    ThrowIfUserBreak();
    m_scratchFolder->Clear();
    m_scratchFolder->Path = work.scanBase;
    const std::string dir = work.scanBase + relative;
    const std::unique_ptr<platform::DirectoryListing> listedAhead = work.ahead ? work.ahead->Take(dir) : nullptr;
    // Short of descriptors, the walk waits for those its helpers hold; where it holds none but its
    // own, the folder cannot be listed and the run ends below rather than leave it out.
    bool noDescriptor = false;
    const bool listed = m_scratchFolder->ScanDirectory(dir, work.timeMode, subfolders, listedAhead.get(), [&] {
        noDescriptor = !(work.ahead && work.ahead->GiveBack());
        return !noDescriptor;
    });
    if (listed && work.walked)
        work.walked->push_back(relative);
    ThrowIfUserBreak();
    if (listed) {
        ++work.listed;
    } else if (platform::IsFolder(dir)) {
        ++work.unlistable;
        // A folder that is there but cannot be listed has not lost its files: what the catalogue
        // holds of it and below it stays.
        for (CBkFileEntry& entry : work.folder->EditEntries()) {
            if (entry.State == EntryState::NotSeen && entry.Folder.starts_with(relative))
                entry.State = EntryState::Unchanged;
        }
    }
    m_scratchFolder->Update(&effective, projects::UpdateMode::All, work.folder);
    // Each names what the listing left out (a file, or a folder's files): the window lists it too.
    for (std::string& warning : m_scratchFolder->TakeWarnings()) {
        Log(kLogWarning, warning);
        m_namedLeftOut.Add(std::move(warning));
    }
    FlushLog();
    if (noDescriptor)
        Fail("Copia no realizada: la carpeta [" + dir + "] no se pudo leer porque hay demasiados archivos abiertos");
    ThrowIfUserBreak();
    work.folder->AddListedFolder(*m_scratchFolder);
    ThrowIfUserBreak();

    // Only what goes into the archive counts as selected, not the unchanged files kept alongside.
    int64_t files = 0;
    int64_t bytes = 0;
    for (const CBkFileEntry& entry : m_scratchFolder->GetEntries()) {
        if (entry.State >= EntryState::New) {
            ++files;
            bytes += std::max<int64_t>(entry.Size, 0);
        }
    }
    progress.cappedSelected = std::min(progress.cappedSelected + files, progress.estimate);
    progress.selectedFiles += files;
    progress.selectedBytes += bytes;
    const int64_t percent =
        progress.rootBase + 10 + progress.cappedSelected * 10 / (progress.estimate * progress.rootCount);
    m_request.runControl->SetState(0, 0, static_cast<int>(percent), progress.selectedFiles, progress.selectedBytes);
}
