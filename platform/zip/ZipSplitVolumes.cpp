#include "platform/zip/ZipSplitVolumes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/core/DriveLabel.h"
#include "platform/core/TextParts.h"
#include "platform/zip/ArchiveCallback.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "platform/zip/CZipException.h"
#include "platform/zip/ZipFormat.h"
#include "platform/core/ErrorReasons.h"

namespace platform::zip {

namespace {

constexpr uint32_t kSplitSig = 0x08074b50;
// Written where the split signature goes while the archive may still fit one volume; the
// APPNOTE's temporary spanning marker, which readers skip like the split signature.
constexpr uint32_t kOneVolumeMarker = 0x30304b50;
constexpr size_t kSigSize = 4;
// Left free on a disk whose volume fills it: the file system's own records for the file.
constexpr uint64_t kDiskReserve = 64 * 1024;
// A spanned disk that still shows the last volume is asked for this many times.
constexpr int kAsksPerDisk = 3;
constexpr uint32_t kNoVolume = UINT32_MAX;

std::string Signature(uint32_t sig) {
    std::string s;
    ByteWriter(s).U32(sig);
    return s;
}

std::string Folder(const std::string& path) {
    return path.find('/') == std::string::npos ? "." : FolderOf(path);
}

bool Identity(const std::string& path, struct stat& st) { return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

// A disk labelled as another volume of a spanned archive; a disk without such a label may
// hold any volume (its file system takes no label, or it was written elsewhere).
bool LabelledAsOtherVolume(const std::string& path, uint32_t volume) {
    const std::string label = GetDriveLabel(Folder(path));
    const std::string prefix = SpannedDiskLabel(0).substr(0, 8);
    return strncasecmp(label.c_str(), prefix.c_str(), prefix.size()) == 0 &&
           strcasecmp(label.c_str(), SpannedDiskLabel(volume).c_str()) != 0;
}

// Reads through another reader's file, whose reads keep no position.
class ZipHelperFileReader : public ZipVolumeSource {
public:
    explicit ZipHelperFileReader(ZipSingleFileSource& file) : m_file(file) {}
    uint64_t Size() const override { return m_file.Size(); }
    void ReadAt(uint64_t offset, uint8_t* data, size_t size) override { m_file.ReadAt(offset, data, size); }

private:
    ZipSingleFileSource& m_file;
};

}  // namespace

std::string SpannedDiskLabel(uint32_t volume) {
    char label[32];
    std::snprintf(label, sizeof label, "pkback# %.3u", volume + 1);
    return label;
}

ZipSplitSink::ZipSplitSink(const std::string& path, uint64_t volumeSize, uint64_t firstShortfall, bool spanned,
                           ZipVolumeAsk ask)
    : m_path(path), m_volumeSize(volumeSize), m_spanned(spanned), m_ask(std::move(ask)) {
    if (volumeSize == 0 && !spanned)
        throw CZipException(CZipException::generic, "un archivo dividido necesita un tamaño de volumen");
    if (volumeSize != 0 && volumeSize <= kSigSize)
        throw CZipException(CZipException::generic, "un volumen de " + std::to_string(volumeSize) +
                                                        " bytes no puede contener ningún registro");
    // A shortfall that leaves no room for the split signature means that the first disk takes
    // whole volumes only (its free space is a multiple of the volume size).
    m_firstCapacity = firstShortfall < volumeSize && volumeSize - firstShortfall >= kSigSize
                          ? volumeSize - firstShortfall
                          : volumeSize;
    OpenVolume();
}

ZipSplitSink::~ZipSplitSink() { (void)Abandon(); }

void ZipSplitSink::OpenVolume() {
    // volumes are numbered from 0 here, from 1 by the callback and in the names
    m_volumePath = m_spanned ? m_path : ArchiveSplitVolumePath(m_path, m_volume + 1);
    if (m_volumeSize != 0) {
        m_capacity = m_volume == 0 ? m_firstCapacity : m_volumeSize;
    } else {
        struct statvfs fs {};
        if (statvfs(Folder(m_path).c_str(), &fs) != 0)
            throw CZipException(CZipException::fileError, Error::FromErrno("reading the free space of", Folder(m_path)));
        const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
        m_capacity = free > kDiskReserve ? free - kDiskReserve : 0;
    }
    m_file = std::make_unique<ZipSingleFileSink>(m_volumePath);
    if (m_spanned)
        SetDriveLabel(Folder(m_path), SpannedDiskLabel(m_volume));  // where the file system takes one
    if (m_volume == 0) {
        const std::string marker = Signature(kOneVolumeMarker);
        m_file->Write(reinterpret_cast<const uint8_t*>(marker.data()), marker.size());
    }
}

void ZipSplitSink::NextVolume(uint64_t needed) {
    if (m_volume == 0) {
        const std::string sig = Signature(kSplitSig);
        m_file->PatchAt(0, reinterpret_cast<const uint8_t*>(sig.data()), sig.size());
    }
    struct stat closed {};
    m_file->Close();
    if (Identity(m_volumePath, closed))
        m_closedVolume = {closed.st_dev, closed.st_ino};
    const uint32_t next = m_volume + 1;
    const uint64_t value = m_volumeSize != 0 ? m_volumeSize : needed;
    for (int ask = 0;; ++ask) {
        const ZipVolumeAnswer answer = m_ask(ArchiveVolumeCode::forWriting, next + 1, value, m_spanned);
        if (answer == ZipVolumeAnswer::refused)
            throw CZipException(CZipException::aborted, "volumen " + std::to_string(next + 1) + " de " + m_path);
        if (answer == ZipVolumeAnswer::noCallback && m_spanned)
            throw CZipException(CZipException::aborted, "no hay a quién pedir el disco " + std::to_string(next + 1));
        struct stat st {};
        // the same file still there: the disk was not changed, and writing would overwrite
        // the volume just finished
        if (!m_spanned || !Identity(m_path, st) || std::tuple(st.st_dev, st.st_ino) != m_closedVolume)
            break;
        if (ask + 1 == kAsksPerDisk)
            throw CZipException(CZipException::aborted, "no se insertó el disco " + std::to_string(next + 1) + " de " + m_path);
    }
    m_volume = next;
    OpenVolume();
}

void ZipSplitSink::Write(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (Room() == 0) {
            NextVolume(size);
            if (Room() == 0)
                throw CZipException(CZipException::fileError,
                                    Error("writing", m_volumePath, ErrorReason::NoRoomForVolume));
            continue;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, Room()));
        m_file->Write(data, n);
        data += n;
        size -= n;
    }
}

void ZipSplitSink::KeepTogether(size_t size) {
    if (size <= Room())
        return;
    if (m_volumeSize != 0 && size > m_volumeSize)
        throw CZipException(CZipException::generic, "un volumen de " + std::to_string(m_volumeSize) +
                                                        " bytes no puede contener un registro de " + std::to_string(size) + " bytes");
    NextVolume(size);
    if (size > Room())
        throw CZipException(CZipException::fileError,
                            Error("writing", m_volumePath, ErrorReason::NoRoomForRecordOf,
                                  std::to_string(size) + " bytes"));
}

void ZipSplitSink::TruncateTo(uint64_t position) {
    // the start of the first volume is its signature
    m_file->TruncateTo(m_volume == 0 ? std::max<uint64_t>(position, kSigSize) : position);
}

void ZipSplitSink::Close() {
    m_file->Close();
    if (m_volumePath != m_path && rename(m_volumePath.c_str(), m_path.c_str()) != 0)
        throw CZipException(CZipException::fileError, Error::FromErrno("renaming " + m_volumePath + " to", m_path));
}

Error ZipSplitSink::Abandon() noexcept { return m_file ? m_file->Abandon() : Error(); }

ZipVolumeSetSource::ZipVolumeSetSource(const std::string& path, ZipVolumeAsk ask)
    : m_path(path), m_ask(std::move(ask)), m_file(std::make_unique<ZipSingleFileSource>(path)) {}

void ZipVolumeSetSource::SetLastVolume(uint32_t volume) {
    m_last = volume;
    m_current = volume;
    struct stat st {};
    if (Identity(m_path, st))
        m_seen[{st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size)}] = volume;
    // The open reads the last volume alone, but the directory it reads there describes them all: the
    // volumes beside it are stamped as they are now.
    m_stamped[volume] = {m_path, m_file->Opened()};
    for (uint32_t earlier = 0; earlier < volume; ++earlier) {
        const std::string path = ArchiveSplitVolumePath(m_path, earlier + 1);
        if (Identity(path, st))
            m_stamped[earlier] = {path, ZipFileStamp::Of(st)};
    }
    m_spanned = volume > 0 && m_stamped.size() == 1;
}

bool ZipVolumeSetSource::TryOpen(uint32_t volume) {
    for (const std::string& path : {ArchiveSplitVolumePath(m_path, volume == m_last ? 0 : volume + 1), m_path}) {
        struct stat st {};
        if (!Identity(path, st))
            continue;
        const auto key = std::tuple(st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size));
        const auto seen = m_seen.find(key);
        if (seen != m_seen.end() && seen->second != volume)
            continue;  // a spanned disk that still shows another volume
        if (seen == m_seen.end() && path == m_path && LabelledAsOtherVolume(path, volume))
            continue;
        m_file = std::make_unique<ZipSingleFileSource>(path);
        m_seen[key] = volume;
        m_current = volume;
        m_spanned = m_spanned || (path == m_path && volume != m_last);
        // a volume opened again is looked at as it opens: one on a disk out of the drive since can be
        // looked at no other time
        const auto [stamped, first] = m_stamped.try_emplace(volume, VolumeFile{path, m_file->Opened()});
        m_reopenedChanged = m_reopenedChanged || (!first && !stamped->second.stamp.Same(m_file->Opened(), !m_spanned));
        return true;
    }
    return false;
}

bool ZipVolumeSetSource::ChangedSinceOpened() const {
    if (m_reopenedChanged)
        return true;
    for (const auto& [volume, file] : m_stamped) {
        struct stat st {};
        if (m_file && volume == m_current) {
            if (m_file->ChangedSince(file.stamp, !m_spanned))
                return true;
        } else if (!m_spanned && Identity(file.path, st) && !file.stamp.Same(ZipFileStamp::Of(st))) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<ZipVolumeSource> ZipVolumeSetSource::HelperReader() {
    if (m_last != 0 || m_current != 0 || !m_file)
        return nullptr;
    return std::make_unique<ZipHelperFileReader>(*m_file);
}

void ZipVolumeSetSource::SelectVolume(uint32_t volume) {
    if (volume == m_current)
        return;
    if (volume > m_last)
        throw CZipException(CZipException::badZipFile, "un registro nombra el volumen " + std::to_string(volume + 1) + " de " +
                                                           std::to_string(m_last + 1));
    if (TryOpen(volume))
        return;
    // a disk cannot be taken out while a file on it is open
    m_file.reset();
    m_current = kNoVolume;
    bool answered = false;
    for (int ask = 0; ask < kAsksPerDisk; ++ask) {
        const ZipVolumeAnswer answer =
            m_ask(ArchiveVolumeCode::forReading, volume + 1, UINT64_MAX, true);
        if (answer == ZipVolumeAnswer::refused)
            throw CZipException(CZipException::aborted, "volumen " + std::to_string(volume + 1) + " de " + m_path);
        if (answer == ZipVolumeAnswer::noCallback)
            break;
        answered = true;
        if (TryOpen(volume))
            return;
    }
    // asked for, answered each time and still not there: a volume not given, as when refused, not
    // a damaged archive
    if (answered)
        throw CZipException(CZipException::aborted,
                            "el volumen " + std::to_string(volume + 1) + " de " + m_path + " no se volvió a poner");
    throw CZipException(CZipException::fileError, "falta el volumen " + std::to_string(volume + 1) + " de " + m_path);
}

}  // namespace platform::zip
