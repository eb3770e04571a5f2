/*
 * Adds up sizes at three levels: one archive's files on disk, the entries inside an archive, and a
 * list of archives. The disk sums look at file sizes alone and never open an archive, while the
 * entry sums walk its headers. Both longer walks hand their running totals to a callback that can
 * end them early, and then return what was added so far.
 */
#include "engine/archives/ArchiveSums.h"

#include "platform/core/FileSystem.h"
#include "platform/zip/ArchiveObject.h"
#include "platform/zip/ArchiveVolumeNames.h"
#include "projects/archives/CBkArchiveRecord.h"
#include "projects/archives/CBkProjectArchives.h"

namespace engine {

namespace {

bool FileSize(const std::string& path, uint64_t& size) {
    const platform::Result<platform::PathInfo> info = platform::QueryPath(path);
    if (!info || info->kind != platform::PathInfo::Kind::File)
        return false;
    size = info->size;
    return true;
}

}  // namespace

bool IsSplitVolume(const std::string& path) {
    const size_t dot = path.rfind('.');
    // The last dot must belong to the file name: in "old.z01/data" it lies in a folder's name.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const std::string ext = path.substr(dot + 1);
    // At least two digits must follow the letter: "z01" and "Z100" pass, "z1" is too short, and
    // "zip" fails below at its "i".
    if (ext.size() < 3 || (ext[0] != 'z' && ext[0] != 'Z'))
        return false;
    return ext.find_first_not_of("0123456789", 1) == std::string::npos;
}

std::vector<std::shared_ptr<CBkArchiveRecord>> WholeArchives(const CBkProjectArchives& group) {
    // A copy of the list, so dropping the volumes here leaves the group's own list as it was.
    std::vector<std::shared_ptr<CBkArchiveRecord>> archives = group.GetArchives();
    std::erase_if(archives, [](const auto& archive) { return IsSplitVolume(archive->GetPath()); });
    return archives;
}

uint64_t ArchiveBytesOnDisk(const std::string& path) {
    uint64_t total = 0;
    // Without the archive's own file the result is 0, even if volumes are still beside it.
    if (!FileSize(path, total))
        return 0;
    uint64_t volume = 0;
    // The condition also fetches the size. The first number with no regular file ends the sum, so
    // volume 3 is not counted when volume 2 is missing.
    for (uint32_t n = 1; FileSize(platform::ArchiveSplitVolumePath(path, n), volume); ++n)
        total += volume;
    return total;
}

int ArchiveContents::Ratio() const {
    if (unpacked == 0)
        return 100;
    // Both sums may be many gigabytes: the quotient is taken before the percentage would overflow.
    const unsigned __int128 percent = static_cast<unsigned __int128>(compressed) * 100 / unpacked;
    // Rounded down, and held at 100 for entries that grew when packed: 1 of 3 bytes gives 33, 110
    // of 100 gives 100.
    return static_cast<int>(percent > 100 ? 100 : percent);
}

ArchiveContents SumArchiveContents(const std::string& path, const ContentsProgress& progress) {
    ArchiveContents sums;
    if (!platform::PathExists(path))
        return sums;
    platform::ArchiveObject archive;
    try {
        if (!archive.ArchiveOpen(path, platform::ArchiveOpenMode::readOnly))
            return sums;
        sums.entries = archive.ArchiveGetEntryCount();
    } catch (const platform::CZipException&) {
        archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
        return {};
    }
    platform::ArchiveEntryInfo info;
    for (uint64_t i = 0; i < sums.entries; ++i) {
        if (archive.ArchiveGetEntryInfo(info, i)) {
            sums.compressed += info.m_uComprSize;
            sums.unpacked += info.m_uUncomprSize;
            if (info.IsDirectory())
                ++sums.folders;
        }
        // Counts a skipped entry too, so that a full walk ends with walked equal to entries.
        sums.walked = i + 1;
        if (progress && !progress(sums))
            break;
    }
    archive.ArchiveClose(platform::ArchiveCloseMode::afterException);
    return sums;
}

std::string ContentsText(uint64_t files, uint64_t folders) {
    std::string text = std::to_string(files) + " Files";
    if (folders > 0)
        text += ", " + std::to_string(folders) + " carpeta(s)";
    return text;
}

GroupSums SumArchives(const std::vector<std::shared_ptr<CBkArchiveRecord>>& archives,
                      const std::function<bool(const GroupSums&)>& keepGoing) {
    GroupSums sums;
    for (const auto& archive : archives) {
        // Asked with the totals of the archives already finished, before the disk is read for the
        // next one.
        if (keepGoing && !keepGoing(sums))
            break;
        const uint64_t size = ArchiveBytesOnDisk(archive->GetPath());
        if (!archive->IsSaved()) {
            // An unsaved archive is added here and again to the totals below: the unsaved figures
            // are a part of the whole ones.
            sums.unsavedSize += size;
            ++sums.unsavedCount;
        }
        sums.size += size;
        ++sums.count;
    }
    return sums;
}

}  // namespace engine
