#pragma once
// What the archive layer tells its caller while it works (progress) and asks of it
// (the next volume of a split or spanned archive).

#include <cstdint>
#include <string>

#include "platform/zip/ArchiveModes.h"

namespace platform {

// Kinds of action a progress callback is called for; a callback registered with a mask hears
// only the kinds in it.
enum ArchiveCallbackKind : uint32_t {
    cbAdd = 0x1,
    cbAddStore = 0x4,  // an entry stored again because compressing did not make it smaller
    cbExtract = 0x8,
    cbTest = 0x40,
    cbSave = 0x80,  // writing the central directory
    cbAll = 0x1FFFF,
};

// The progress callback. For each action the layer calls Init, then OnBegin with the action's
// total (bytes; entries for cbSave), then OnProgress with the amount done since the last call
// once every ZipProgressStep buffers (entries for cbSave) and for the rest at the end, then
// CallbackEnd. OnProgress answering false stops the action: the layer throws CZipException
// abortedSafely when the archive stayed consistent, else abortedAction.
class ArchiveActionCallback {
public:
    virtual ~ArchiveActionCallback() = default;

    virtual void Init(const std::string& fileInArchive, const std::string& externalFile);
    // Set-total: the base keeps the total and resets the amount processed.
    virtual void OnBegin(uint64_t total);
    virtual bool OnProgress(uint64_t amount);
    virtual void CallbackEnd() {}
    // Buffers between two OnProgress calls: 1024 while the central directory is saved, else 64.
    virtual int ZipProgressStep();

    std::string m_szFileInZip;      // the entry being processed
    std::string m_szExternalFile;   // its file on disk, when there is one
    uint32_t m_iType = 0;           // the kind of the current action
    uint64_t m_uTotalToProcess = 0;
    uint64_t m_uProcessed = 0;
};

// The volume callback, asked for the next volume of a split or spanned archive.
class ArchiveVolumeCallback {
public:
    virtual ~ArchiveVolumeCallback() = default;
    // True when the volume m_uVolumeNeeded is ready; false refuses (CZipException aborted).
    virtual bool OnVolume(uint64_t value) = 0;

    uint32_t m_uVolumeNeeded = 0;
    ArchiveVolumeCode m_code = ArchiveVolumeCode::forReading;
    // Writing a split archive: OnVolume sets it when the volumes from the one asked for on go to
    // another place (a removable disk mounted elsewhere than the one before it): the archive's path
    // there. Empty before every call; left empty, the place stays.
    std::string m_movedArchivePath;
};

}  // namespace platform
