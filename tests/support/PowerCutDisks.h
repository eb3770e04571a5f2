#pragma once
// The disks of the power-cut tests: a loop disk holding the folder written to, and a second one
// mounted inside that folder ("inner"), both ext4 or both xfs; and their images copied at a moment
// as a power cut then would leave them, the inner copy mounted inside the outer one. Mirrored, the
// folder is written through a FUSE mirror (bindfs) of the outer disk's folder, which passes no
// flush of a whole file system on to the disks below.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/FuseMount.h"
#include "tests/support/LoopMount.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// ext4 commits its journal only when asked (commit=300) and starts no write-back when a name moves
// over a file (noauto_da_alloc): what the restore did not flush is not on the disk. xfs has no
// such setting; its log is written when asked or after 30 s.
inline std::string PowerCutMountOptions(const std::string& fsType) {
    return fsType == "ext4" ? "commit=300,noauto_da_alloc" : "";
}

struct PowerCutDisks {
    // The disk mounted at `dir`/`name`, the restore's folder on it with the inner disk mounted at
    // its "inner"; the restore's folder (Folder()) that one, or its mirror at `dir`/`name`-mirror.
    PowerCutDisks(const TempDir& dir, const std::string& name, const std::string& fsType, bool mirrored)
        : outer(dir, dir / name, "QB_RESTORED", fsType, PowerCutMountOptions(fsType)) {
        if (!outer.Skip().empty())
            return;
        const std::string folder = outer.MountPoint() + "/restored/";
        std::filesystem::create_directories(folder + "inner");
        inner = std::make_unique<LoopMount>(dir, folder + "inner", "QB_INNER", fsType, PowerCutMountOptions(fsType));
        if (mirrored && inner->Skip().empty())
            mirror = std::make_unique<FuseMount>(folder, dir / (name + "-mirror"));
    }
    std::string Skip() const {
        if (!outer.Skip().empty())
            return outer.Skip();
        if (inner && !inner->Skip().empty())
            return inner->Skip();
        return mirror ? mirror->Skip() : std::string();
    }
    std::string Folder() const { return mirror ? mirror->MountPoint() + "/" : outer.MountPoint() + "/restored/"; }

    // What a power cut now would leave of both disks, mounted at `dir`/`name` (the restore's folder
    // at Folder() of the copy).
    struct Cut {
        std::unique_ptr<LoopMount> outer;
        std::unique_ptr<LoopMount> inner;  // goes first
        std::string folder;  // the restore's folder on the copy
        std::string Skip() const {
            return !outer->Skip().empty() ? outer->Skip() : inner ? inner->Skip() : std::string();
        }
    };
    Cut CutNow(const TempDir& dir, const std::string& name) const {
        Cut cut;
        cut.outer = LoopMount::AfterPowerCut(outer, dir, dir / name);
        cut.folder = cut.outer->MountPoint() + "/restored/";
        if (cut.outer->Skip().empty())
            cut.inner = LoopMount::AfterPowerCut(*inner, dir, cut.folder + "inner");
        return cut;
    }

    LoopMount outer;
    std::unique_ptr<LoopMount> inner;    // goes before it
    std::unique_ptr<FuseMount> mirror;  // goes first
};

}  // namespace testsupport
