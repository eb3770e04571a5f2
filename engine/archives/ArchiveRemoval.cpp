#include "engine/archives/ArchiveRemoval.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "engine/archives/ArchiveCatalogue.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Places.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "projects/archives/CBkArchiveIndex.h"
#include "projects/archives/CBkProjectArchives.h"
#include "platform/ui/Prompter.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "engine/archives/ArchiveSums.h"

namespace engine {

namespace {

// The chain named by the catalogue stored in the archive, with the archive numbers its files use;
// false when it cannot be read (`locked` when it is encrypted and the password did not open it).
// Nobody is asked: a password was given, or the catalogue stays locked.
bool ReadChain(const std::string& archivePath, const std::string& tempParent, engine::ArchivePassword& password,
               std::vector<std::string>& chain, std::set<int>& used, bool& locked) {
    platform::ui::UnattendedPrompter nobody;
    platform::ArchiveObject archive;
    engine::ArchiveCatalogue read;
    try {
        if (!archive.ArchiveOpen(archivePath, platform::ArchiveOpenMode::readOnly))
            return false;
        read = engine::ReadArchiveCatalogue(archive, tempParent, password, nobody);
    } catch (const platform::CZipException&) {
        read.read = engine::OwnEntryRead::Failed;
    }
    archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
    locked = read.read == engine::OwnEntryRead::Skipped || read.read == engine::OwnEntryRead::Cancelled;
    if (!read.loaded)
        return false;
    chain = read.catalogue->Archives;
    for (int number = 1; number <= static_cast<int>(chain.size()); ++number) {
        if (read.catalogue->IsArchiveUsed(number))
            used.insert(number);
    }
    return true;
}

bool NeedsAny(const std::vector<std::string>& chain, const std::set<int>& used, const std::set<std::string>& names) {
    // The last name of the chain is the archive itself.
    for (int number = 1; number < static_cast<int>(chain.size()); ++number) {
        if (names.count(chain[static_cast<size_t>(number) - 1]) && used.count(number))
            return true;
    }
    return false;
}

}  // namespace

ArchiveList FindDependentArchives(const ArchiveList& removing) {
    const DependentSearch search = PlanDependentSearch(removing);
    return PickDependents(search.later, ReadChains(search.reading).needed);
}

DependentSearch PlanDependentSearch(const ArchiveList& removing) {
    DependentSearch search;
    search.reading.tempParent = platform::ProgramTempFolder();
    std::set<const CBkArchiveRecord*> removed;
    for (const auto& archive : removing)
        removed.insert(archive.get());
    std::set<const CBkProjectArchives*> groupsDone;
    for (const auto& archive : removing) {
        const std::shared_ptr<CBkProjectArchives> group = archive->GetGroup();
        if (!group || !groupsDone.insert(group.get()).second)
            continue;
        // Every archive of this group being removed, and the earliest of them.
        std::set<std::string> names;
        platform::Time earliest = archive->GetTime();
        for (const auto& other : removing) {
            if (other->GetGroup() == group) {
                names.insert(other->GetName());
                earliest = std::min(earliest, other->GetTime());
            }
        }
        for (const auto& later : WholeArchives(*group)) {
            if (removed.count(later.get()) || later->GetTime() <= earliest)
                continue;
            search.later.push_back(later);
            search.reading.chains.push_back({later->GetPath(), names});
        }
    }
    return search;
}

bool ChainsRead::AnyLocked() const { return std::find(locked.begin(), locked.end(), true) != locked.end(); }

ChainsRead ReadChains(const ChainsToRead& reading, const std::function<bool()>& stopped) {
    ChainsRead read;
    read.needed.assign(reading.chains.size(), false);
    read.locked.assign(reading.chains.size(), false);
    const bool haveTemp = platform::MakePrivateFolder(reading.tempParent).Ok();
    // one holder for every chain: a given password is tried once, then goes on as the key
    engine::ArchivePassword password = reading.password;
    for (size_t i = 0; i < reading.chains.size(); ++i) {
        if (stopped && stopped())
            break;
        const ChainsToRead::Chain& later = reading.chains[i];
        std::vector<std::string> chain;
        std::set<int> used;
        bool locked = false;
        read.needed[i] = !haveTemp || !ReadChain(later.path, reading.tempParent, password, chain, used, locked) ||
                         NeedsAny(chain, used, later.removedNames);
        read.locked[i] = locked;
    }
    return read;
}

ArchiveList PickDependents(const ArchiveList& later, const std::vector<bool>& needed) {
    ArchiveList dependents;
    for (size_t i = 0; i < later.size() && i < needed.size(); ++i) {
        if (needed[i])
            dependents.push_back(later[i]);
    }
    std::stable_sort(dependents.begin(), dependents.end(),
                     [](const auto& a, const auto& b) { return a->GetTime() < b->GetTime(); });
    return dependents;
}

platform::Status DeleteArchiveAndVolumes(const std::string& path) {
    auto remove = [](const std::string& file) -> platform::Status {
        platform::Status status = platform::RemoveFile(file);
        if (!status.Ok() && status.GetError().SystemCode() == ENOENT)
            return {};
        return status;
    };
    // The archive's own file first: once it is gone the archive is gone, whatever volumes are left.
    platform::Status status = remove(path);
    if (!status.Ok())
        return status;
    for (uint32_t n = 1;; ++n) {
        const std::string volume = platform::ArchiveSplitVolumePath(path, n);
        if (!platform::PathExists(volume))
            break;
        status = remove(volume);
        if (!status.Ok())
            return status;
    }
    return {};
}

std::vector<RemovalFailure> RemoveArchives(CBkArchiveIndex* index, const ArchiveList& removing) {
    std::vector<RemovalFailure> failures;
    bool changed = false;
    for (const auto& archive : removing) {
        // One no group lists any more was taken off by someone else meanwhile: not ours to delete.
        const std::shared_ptr<CBkProjectArchives> group = archive->GetGroup();
        if (!group)
            continue;
        const platform::Status deleted = DeleteArchiveAndVolumes(archive->GetPath());
        if (!deleted.Ok() && platform::PathExists(archive->GetPath())) {
            failures.push_back({archive, deleted.GetError()});
            continue;
        }
        group->Remove(archive);
        // The volumes a scan listed beside it went with it.
        for (uint32_t n = 1;; ++n) {
            const auto volume = group->FindArchive(platform::ArchiveSplitVolumePath(archive->GetPath(), n));
            if (!volume)
                break;
            group->Remove(volume);
        }
        changed = true;
        if (!deleted.Ok())
            failures.push_back({archive, deleted.GetError()});
    }
    if (changed && index && !index->Save())
        failures.push_back({nullptr, index->GetError()});
    return failures;
}

}  // namespace engine
