/*
 * Keeps the volumes of one snapshot set and drives platform::vss for them. AddVolume checks a
 * volume and fixes its snapshot's id and folder without creating anything; TakeSnapshots then
 * creates the snapshots, and GetSnapshotFolder answers only for those that exist. The `taken` flag
 * of each volume links these steps, and DeleteSnapshots clears it again.
 */
#include "shadowcopy/CQuentoSnapshotSet.h"

#include <cerrno>
#include <random>

#include "platform/vss/Snapshots.h"

namespace {

// Two lowercase digits per byte, high half first: 0x3F gives "3f", so an id makes 32 characters.
std::string IdText(const ShadowCopyId& id) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : id.bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace

CQuentoSnapshotSet::CQuentoSnapshotSet() : m_id(NewId()) {}

CQuentoSnapshotSet::~CQuentoSnapshotSet() { DeleteSnapshots(); }

ShadowCopyId CQuentoSnapshotSet::NewId() {
    std::random_device random;
    ShadowCopyId id;
    // Four random values fill the 16 bytes, lowest byte first: 0x04030201 is stored as 01 02 03
    // 04.
    for (size_t i = 0; i < id.bytes.size(); i += 4) {
        const uint32_t value = random();
        for (size_t k = 0; k < 4; ++k)
            id.bytes[i + k] = static_cast<uint8_t>(value >> (8 * k));
    }
    return id;
}

platform::Status CQuentoSnapshotSet::AddVolume(const std::string& volume, ShadowCopyId& snapshotId) {
    // Volumes match by exact text, and a repeated one returns before the checks, so it never gets
    // a second snapshot.
    for (const Volume& known : m_volumes) {
        if (known.volume == volume) {
            snapshotId = known.id;
            return {};
        }
    }
    if (volume.empty() || volume.front() != '/' || volume.back() != '/')
        return platform::Error("adding to the snapshot set", volume, EINVAL, "not a folder path ending with '/'");
    if (platform::Status usable = platform::vss::CheckSnapshotSource(volume); !usable)
        return usable;
    Volume added;
    added.volume = volume;
    // The id must exist first, because the folder is derived from its text.
    added.id = NewId();
    // A later snapshot of the volume shows it as an empty folder.
    added.folder = platform::vss::SnapshotFolder(volume, IdText(added.id));
    m_volumes.push_back(added);
    snapshotId = added.id;
    return {};
}

void CQuentoSnapshotSet::AddComponent(const CWscWriterInfo&, const CWscComponentInfo&) { ++m_components; }

platform::Status CQuentoSnapshotSet::TakeSnapshots() {
    for (Volume& volume : m_volumes) {
        if (volume.taken)
            continue;
        if (platform::Status made = platform::vss::CreateReadOnlySnapshot(volume.volume, volume.folder); !made)
            return made;
        // Set only after success: a repeated call skips finished volumes and resumes at the one
        // that failed.
        volume.taken = true;
    }
    return {};
}

platform::Result<std::string> CQuentoSnapshotSet::GetSnapshotFolder(const ShadowCopyId& snapshotId) const {
    for (const Volume& volume : m_volumes) {
        if (volume.id == snapshotId) {
            if (!volume.taken)
                return platform::Error("reading the snapshot of", volume.volume, ENOENT, "the snapshot was not taken");
            return volume.folder;
        }
    }
    return platform::Error("finding the snapshot", IdText(snapshotId), ENOENT, "not in this snapshot set");
}

void CQuentoSnapshotSet::DeleteSnapshots() {
    for (Volume& volume : m_volumes) {
        // A failed deletion leaves the flag set, so the next call, at the latest the destructor's,
        // tries that folder again.
        if (volume.taken && platform::vss::DeleteSnapshot(volume.folder).Ok())
            volume.taken = false;
    }
}
