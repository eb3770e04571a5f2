#pragma once
// Archives in volumes. Split: the volumes are files beside each other, ".z01", ".z02" ... and
// the last one under the archive's own name. Spanned: every volume has the archive's own name,
// each on its own removable disk. Both have the APPNOTE layout: the split signature at the start
// of the first volume, headers located by volume number and offset in that volume.
//
// Volumes after the first are asked for through the volume callback. Writing asks once a
// volume is full and closed, with the volume that comes next; the closed one is never touched
// again, so the caller may move it away (to its final name, to another disk) while it answers.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/zip/ArchiveModes.h"
#include "platform/zip/ZipSingleFile.h"

namespace platform::zip {

// The disk label of a spanned volume (0 first): "pkback# 001" on.
std::string SpannedDiskLabel(uint32_t volume);

enum class ZipVolumeAnswer { noCallback, refused, ready };
// Asks the caller for a volume; volumeNeeded counts from 1; value is the number of bytes the
// volume will take when writing, all ones when reading.
using ZipVolumeAsk =
    std::function<ZipVolumeAnswer(ArchiveVolumeCode code, uint32_t volumeNeeded, uint64_t value, bool spanned)>;

class ZipSplitSink : public ZipVolumeSink {
public:
    // volumeSize 0 (spanned only): each volume fills its disk's free space. The first volume
    // holds volumeSize - firstShortfall bytes (the whole size when that leaves no room for the
    // split signature). Throws CZipException generic for sizes that cannot work.
    ZipSplitSink(const std::string& path, uint64_t volumeSize, uint64_t firstShortfall, bool spanned, ZipVolumeAsk ask);
    ~ZipSplitSink() override;

    void Write(const uint8_t* data, size_t size) override;
    void Finish() override {}
    uint64_t Position() const override { return m_file->Position(); }
    uint32_t VolumeNumber() const override { return m_volume; }
    bool CanRewrite() const override { return true; }
    bool MayChangeVolume() const override { return true; }
    void KeepTogether(size_t size) override;
    void PatchAt(uint64_t position, const uint8_t* data, size_t size) override { m_file->PatchAt(position, data, size); }
    void TruncateTo(uint64_t position) override;
    void FlushBehind() override {
        if (m_file)
            m_file->FlushBehind();
    }
    // Gives the last volume the archive's name; an archive that stayed in one volume keeps the
    // temporary spanning marker in place of the split signature.
    void Close() override;
    Error Abandon() noexcept override;
    void MoveArchive(const std::string& path) override { m_path = path; }

private:
    void OpenVolume();
    void NextVolume(uint64_t needed);
    uint64_t Room() const { return m_capacity > Position() ? m_capacity - Position() : 0; }

    std::string m_path;
    uint64_t m_volumeSize;
    uint64_t m_firstCapacity;
    bool m_spanned;
    ZipVolumeAsk m_ask;
    uint32_t m_volume = 0;
    uint64_t m_capacity = 0;  // of the current volume
    std::string m_volumePath;
    std::unique_ptr<ZipSingleFileSink> m_file;
    std::tuple<dev_t, ino_t> m_closedVolume{};  // a spanned disk that was not changed shows it again
};

// Reads a one-file, split or spanned archive opened at its last volume.
class ZipVolumeSetSource : public ZipVolumeSource {
public:
    ZipVolumeSetSource(const std::string& path, ZipVolumeAsk ask);

    uint64_t Size() const override { return m_file->Size(); }
    void ReadAt(uint64_t offset, uint8_t* data, size_t size) override { m_file->ReadAt(offset, data, size); }
    uint32_t VolumeNumber() const override { return m_current; }
    uint32_t LastVolume() const override { return m_last; }
    void SetLastVolume(uint32_t volume) override;
    void SelectVolume(uint32_t volume) override;
    std::unique_ptr<ZipVolumeSource> HelperReader() override;
    void WillRead(uint64_t offset, uint64_t size) override {
        if (m_file)
            m_file->WillRead(offset, size);
    }
    // Every volume file stamped: the current one through its open file, the others of a split
    // archive at their names (a name with no file tells nothing: the volume is asked for when it is
    // read), and each volume opened again as it opened. A volume of a spanned archive changed on its
    // disk out of the drive shows once it is read again.
    bool ChangedSinceOpened() const override;

private:
    // Opens the volume's file when it is at hand and is not a volume of another number.
    bool TryOpen(uint32_t volume);
    // Where a volume's file was found, and the file as it was then.
    struct VolumeFile {
        std::string path;
        ZipFileStamp stamp;
    };

    std::string m_path;
    ZipVolumeAsk m_ask;
    std::unique_ptr<ZipSingleFileSource> m_file;
    uint32_t m_current = 0;
    uint32_t m_last = 0;
    std::map<std::tuple<dev_t, ino_t, uint64_t>, uint32_t> m_seen;  // files already read, by volume
    // Each volume's file as the archive's open saw it (the last volume and those beside it), or as it
    // was first opened (a volume found later).
    std::map<uint32_t, VolumeFile> m_stamped;
    // The volumes are read under the archive's own name, each from its own disk.
    bool m_spanned = false;
    bool m_reopenedChanged = false;  // a volume opened again was not the file stamped
};

}  // namespace platform::zip
