#pragma once
// Where an extracted entry goes: a path that stays inside the target folder, whose folders are
// made first, each reached from the target folder by descriptors and never through a link; the
// target folder itself is reached from '/' as platform::RootFolder::Open reaches it. The
// file itself is written through platform::AtomicFile in its folder's descriptor, so that it
// appears under its name only once it is complete.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/FileIdentity.h"
#include "platform/core/FileSystem.h"
#include "platform/core/NamesToFlush.h"
#include "platform/core/RootFolder.h"
#include "platform/core/TargetFolder.h"
#include "platform/core/UniqueFd.h"
#include "platform/zip/ArchiveEntryInfo.h"
#include "platform/zip/ArchiveMadeFolder.h"
#include "platform/zip/ZipFormat.h"

namespace platform::zip {

// The entry's path relative to the target folder ('/' separators, no empty or "." parts); only
// the last part without keepPath. Throws CZipException unsafeName for an absolute path, a ".."
// part or a NUL byte (in the dos form also a drive letter), and for a name with nothing left.
std::string SafeRelativePath(const std::string& name, bool keepPath, ZipNameForm form = ZipNameForm::posix);

// The target folders of an archive's extraction, opened once each, and the folders made (or
// found in place) below them, so that a folder the extraction made is known to be there.
class ZipExtractFolders {
public:
    // The folder `relative` below root, made with the folders above it where missing (root and
    // the folders above it too), each part below root reached without following a link, root as
    // RootFolder::Open allows; throws CZipException fileError, also when
    // a part is a link or anything else but a folder. Without `make` nothing is made (a missing
    // folder fails).
    // With `made`, the relative paths of the folders this call made are added there, outermost
    // first.
    std::shared_ptr<const TargetFolder> Create(const std::string& root, const std::string& relative,
                                               bool make = true, std::vector<std::string>* made = nullptr);
    // Folders made from now on get what `maker` decides before they have their names (FolderMaker.h)
    // and are listed (TakeMade); without a maker they are made 0777 less the umask.
    void SetMaker(ArchiveFolderMaker maker) { m_maker = std::move(maker); }
    // The folders made through the maker since the last call, outermost first, and those refused
    // as they were made (ArchiveMadeFolder::refused).
    std::vector<ArchiveMadeFolder> TakeMade() { return std::exchange(m_made, {}); }
    // Removes the folder `relative` below root when it is empty (one made for an entry that never
    // came to its turn), reached as Create reaches it, and only while it is the folder Create made
    // or found there (Held); anything else is left as it is.
    void RemoveIfEmpty(const std::string& root, const std::string& relative);
    // The target folder root itself, opened as Create opens it, for helper threads that open the
    // folders Knows tells below it (RootFolder::OpenFolder without making): it stays open while
    // any of them holds it, also once forgotten here.
    std::shared_ptr<const RootFolder> Target(const std::string& root) { return Root(root); }
    // True when Create(root, relative) has made or found that folder in this extraction already.
    bool Knows(const std::string& root, const std::string& relative) const {
        const auto seen = m_folders.find(WholePath(root, relative));
        return seen != m_folders.end() && seen->second.known;
    }
    // What the folder `relative` below root was when Create last opened or made it (empty when it
    // never did): a helper that opens it again writes in it only while it is still that folder.
    FileIdentity Held(const std::string& root, const std::string& relative) const {
        const auto seen = m_folders.find(WholePath(root, relative));
        return seen == m_folders.end() ? FileIdentity{} : seen->second.held;
    }
    // Grows with every folder that becomes known (and with every Forget): a Knows answer holds
    // while it stays the same.
    uint64_t KnownCount() const { return m_knownCount; }
    // The folder the person chose (see RootFolder::Open): no link is followed below it on the way
    // to a target folder. The target folders opened before are forgotten.
    void SetChosenFolder(std::string folder) {
        m_chosen = std::move(folder);
        Forget();
    }
    // Forgets which folders were made and the target folders: one may have been removed or
    // replaced since (a file of the extraction could not be created), so the next Create looks again.
    // What each folder was stays held: one made again in the place of one removed is the
    // extraction's, another folder found at its name is refused (HeldFolderReplaced).
    // A folder refused because something else took its place as it was made (FolderMaker.h) stays
    // refused, with every folder below it, for the rest of the extraction: what stands at its name
    // now is not the extraction's.
    void Forget() {
        for (auto& [path, seen] : m_folders)
            seen.known = false;
        m_roots.clear();
        ++m_knownCount;
    }
    // Ends the extraction: forgets as Forget does, and also what each folder was and which were
    // refused, so that the next extraction (another job on the same archive) starts from what
    // stands on the disk then.
    void End() {
        Forget();
        m_folders.clear();
        m_refused.clear();
    }

private:
    const std::shared_ptr<const RootFolder>& Root(const std::string& root);

    // How folders are made, where there is a maker: given what it decides before their names and
    // listed in m_made.
    std::optional<FolderMaker> Maker();
    // Throws the refusal of a folder that `path` (a whole path) lies in or is, if any.
    void ThrowIfRefused(const std::string& path) const;
    // Notes `error` when it is such a refusal.
    void NoteRefusal(const Error& error);
    // Holds what the folder open on `folder` at the whole path `path` is, made by this call
    // (`madeNow`) or found; throws HeldFolderReplaced, refusing it for the rest of the extraction,
    // where it was found and another folder was held at that path.
    // What it is where the caller knows it (`identity`), else it is looked at.
    void Hold(const std::string& path, const UniqueFd& folder, bool madeNow, FileIdentity identity = {});
    static std::string WholePath(const std::string& root, const std::string& relative);
    // The folders this call made (`madeNow`, relative paths, outermost first) for `relative`, open on
    // `folder`, stand in the folders held above them, up to root: else each is removed again where
    // it is still empty, and the first folder above found replaced is refused as Hold refuses it;
    // so is one in `gone` (made by this call's first try, removed since) found there now.
    void HoldAbove(const std::string& root, const std::string& relative, const UniqueFd& folder,
                   const std::vector<std::string>& madeNow, const std::vector<std::string>& gone);
    // Removes, where still empty, the folders of `madeNow` among the `count` nearest above and at
    // `relative` (open on `folder`), deepest first, each in the parent reached through ".." of the
    // one below it.
    static void RemoveMadeAbove(const std::string& relative, const UniqueFd& folder,
                                const std::vector<std::string>& madeNow, size_t count);

    std::map<std::string, std::shared_ptr<const RootFolder>> m_roots;
    ArchiveFolderMaker m_maker;
    std::vector<ArchiveMadeFolder> m_made;
    std::vector<Error> m_refused;  // the folders refused as they were made or found replaced, by their whole paths
    // What the extraction saw of each folder opened or made, by its whole path: what it was, and
    // whether Create made or found it since the last Forget (Knows).
    struct Seen {
        FileIdentity held;
        bool known = false;
    };
    std::map<std::string, Seen> m_folders;
    std::weak_ptr<const TargetFolder> m_last;  // the value Create made last, not held here
    std::string m_chosen;
    uint64_t m_knownCount = 1;
};

// The free space of the target folders, asked of the system once and then counted down by what
// each entry takes; asked again before an entry is refused, and for every large entry, so that
// space freed meanwhile is seen and a refusal always rests on a fresh figure.
class ZipExtractSpace {
public:
    // Throws CZipException fileError naming target when folder's file system has not size
    // bytes free for this user. A folder whose space cannot be asked for is not refused. With
    // `folderFd`, the folder is asked through that descriptor, never through its path.
    void Claim(const std::string& folder, uint64_t size, const std::string& target, int folderFd = -1);
    void Forget() { m_free.clear(); }

private:
    struct Free {
        uint64_t blocks = 0;     // available to this user
        uint64_t blockSize = 1;
    };
    // From the system; false when it cannot tell.
    static bool Ask(const std::string& folder, int folderFd, Free& free);

    std::map<std::string, Free> m_free;
};

// What an archive's extraction learns once and uses for every entry, until the archive is closed.
struct ZipExtraction {
    ZipExtractFolders folders;
    ZipExtractSpace space;
    NamesToFlush names;  // the files named one by one (without naming batches), for ArchiveFlushExtracted
    std::optional<FileMode> umask;  // read once the first entry without permission bits needs it
};

}  // namespace platform::zip
