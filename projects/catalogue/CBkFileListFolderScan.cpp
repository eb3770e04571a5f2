// What a backup takes: the files of one directory, classified by the masks and options of the folder
// entry that governs it, and compared with the previous catalogue by date or by content.

#include <cerrno>
#include <climits>
#include <optional>
#include <string_view>
#include <zlib.h>

#include "common/CZkProgressSink.h"
#include "common/PathText.h"
#include "common/SpanishErrors.h"
#include "common/SpanishReasons.h"
#include "common/TimeSizeSystem.h"
#include "platform/core/DirectoryListAhead.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/ExclusiveOpen.h"
#include "platform/core/FileAttributes.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileReader.h"
#include "platform/core/FileUtil.h"
#include "platform/core/OpenFileLimit.h"
#include "platform/core/TempFiles.h"
#include "platform/core/Time.h"
#include "platform/core/WriteTimeStep.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"
#include "projects/catalogue/FileRules.h"
#include "projects/project/CBkFolderItem.h"
#include "projects/project/CBkRootItem.h"

using projects::EntryState;
using projects::TimeMode;
using projects::UpdateMode;

namespace {

constexpr uint32_t kOptionsCompression = projects::DetectChanges::kCompressionMask;

// A name that the catalogue's line format cannot carry back: a line break ends the line, and the
// sequence ";" is what separates the quoted name from its folder (a name ending in "; makes that
// sequence with the quote that closes it).
bool StorableName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string_view::npos && name.find("\";\"") == std::string_view::npos &&
           !name.ends_with("\";");
}

// Opens `dir` to be listed, again each time it finds no descriptor free and `giveBack` gave some back.
bool OpenListing(platform::DirectoryReader& reader, const std::string& dir, const std::function<bool()>& giveBack) {
    while (!reader.Open(dir)) {
        if (!giveBack || !platform::IsWantOfDescriptors(reader.GetError().SystemCode()) || !giveBack())
            return false;
    }
    return true;
}

}  // namespace

platform::Time projects::LastWriteTime(int64_t utc, int64_t nanoseconds, TimeMode timeMode) {
    if (timeMode == TimeMode::Utc)
        return platform::Time(utc);
    // Some file systems keep times that no file time can hold: those stay as they are.
    constexpr int64_t kUnitsPerSecond = static_cast<int64_t>(common::kFileTimeUnitsPerSecond);
    constexpr int64_t kSecondsBefore1970 = static_cast<int64_t>(common::kFileTimeOf1970) / kUnitsPerSecond;
    if (utc < -kSecondsBefore1970 || utc > INT64_MAX / kUnitsPerSecond - kSecondsBefore1970 - 1)
        return platform::Time(utc);
    const int64_t units = (utc + kSecondsBefore1970) * kUnitsPerSecond + nanoseconds / 100;
    int64_t converted = 0;
    if (common::FileTimeToUnixTime(static_cast<uint64_t>(units), converted, false))
        return platform::Time(converted);
    return platform::Time(utc);
}

bool CBkFileListFolder::ScanDirectory(const std::string& dir, TimeMode timeMode, std::vector<std::string>* subfolders,
                                      platform::DirectoryListing* listedAhead,
                                      const std::function<bool()>& giveBack) {
    platform::DirectoryReader reader;
    const auto listingError = [&]() -> const platform::Error& {
        return listedAhead ? listedAhead->GetError() : reader.GetError();
    };
    if (listedAhead ? !listedAhead->Opened() : !OpenListing(reader, dir, giveBack)) {
        Warn(common::SpanishErrorText(listingError()));
        return false;
    }
    const std::string folder = common::GetRelativeDir(dir, Path);
    const bool storableFolder = StorableName(folder);
    platform::DirectoryItem item;
    while (listedAhead ? listedAhead->Next(item) : reader.Next(item)) {
        if (Cancelled())
            return false;
        // A file or folder of the form of the program's temporary ones (a save or a restore on its
        // way, or what a killed one left for the next sweep) is no person's file: never stored.
        if (platform::IsTempFileName(item.name))
            continue;
        if (item.kind == platform::DirectoryItem::Kind::Directory) {
            // A link to a folder is never walked: it could lead out of the root or round in a loop.
            if (subfolders && !item.isLink)
                subfolders->push_back(std::move(item.name));
            continue;
        }
        if (item.kind == platform::DirectoryItem::Kind::Other) {
            // Nothing a backup could store: said, unless it was only deleted since the listing.
            if (item.isLink && item.error != 0)
                Warn("Se omite el enlace [" + dir + item.name + "]: no lleva a ninguna parte (" +
                     common::SpanishErrorText(platform::Error("", "", item.error)) + ")");
            else if (item.error != ENOENT)
                Warn("Se omite [" + dir + item.name + "]: no es un archivo normal (una FIFO, un socket o un dispositivo)");
            continue;
        }
        if (item.isLink && item.kind == platform::DirectoryItem::Kind::File &&
            !platform::MayFollowLink(item.linkOwner, item.owner)) {
            Warn("Se omite el enlace [" + dir + item.name + "]: " +
                 common::SpanishWords(platform::ErrorReason::LinkNotFollowed));
            continue;
        }
        if (!storableFolder || !StorableName(item.name)) {
            Warn(dir + item.name +
                 ": el nombre lleva un salto de línea o \";\" (o termina en \";) y no se puede guardar en el catálogo");
            continue;
        }
        CBkFileFacts entry;
        if (item.kind == platform::DirectoryItem::Kind::Unknown) {
            // It is there but cannot be queried now: the change test keeps its catalogued version.
            entry.Attributes = platform::kInvalidAttributes;
            Warn(common::SpanishErrorText(platform::Error("reading", dir + item.name, item.error)));
        } else {
            entry.Size = static_cast<int64_t>(item.size);
            entry.Time = projects::LastWriteTime(item.mtimeSeconds, item.mtimeNanoseconds, timeMode);
            entry.Attributes = platform::AttributeWord(item.name, item.mode);
            entry.Identity = item.identity;
            entry.ThroughLink = item.isLink;
        }
        AppendEntry(entry, folder, item.name);
    }
    if (listingError().IsSet()) {
        Warn(common::SpanishErrorText(listingError()));
        return false;
    }
    return true;  // an empty folder was listed too: its files are gone, not unknown
}

bool CBkFileListFolder::ScanFolder(const CBkFolderItem* item, TimeMode timeMode) {
    if (!item || !item->GetOwner())
        return false;
    return ScanDirectory(item->GetOwner()->GetRootPath() + item->RelativePath, timeMode);
}

void CBkFileListFolder::ClassifyEntry(CBkFileEntry& entry, const CBkFolderItem& item, bool withPrevious) const {
    if (withPrevious) {
        entry.State = projects::ClassifyByRules(entry, item);
        return;
    }
    if (item.ExcludeList.Match(entry.FileName, true) >= 0) {
        entry.State = EntryState::Excluded;
        return;
    }
    // Without a previous catalogue the first matching type decides, and a selected file is Unchanged.
    const int type = item.IncludeList.Match(entry.FileName, true);
    const bool hiddenRefused =
        type >= 0 && projects::IsHiddenEntry(entry) && (item.IncludeList[type].flags & projects::DetectChanges::kHiddenFiles) == 0;
    entry.State = type < 0 || hiddenRefused ? EntryState::NotSelected : EntryState::Unchanged;
}

// Times are kept to the second: a file changed in the second the run read it, after the read, keeps
// the time the catalogue has. Such a file is taken again: its time is not before the second the
// run that stored it was named in (before it read any file), and not after now (a time ahead of the
// clock is not one a read can have met). A file system that keeps times in steps of several seconds
// (FAT: two) shows a write of the naming second as the step's first second, which may lie before
// it: there the rule takes the whole step.
bool CBkFileListFolder::ReadInItsOwnSecond(const CBkFileEntry& catalogued, const CBkFileListFolder& previous,
                                           const CBkFileEntry& file) const {
    const CBkProjectFileList* list = previous.GetOwner();
    if (!list || !catalogued.Time.IsValid())
        return false;
    const platform::Time named = list->ArchiveNamingTime(catalogued.ArchiveNumber);
    if (!named.IsValid() || catalogued.Time <= named - platform::kLargestWriteTimeStep ||
        catalogued.Time > platform::Time::Now())
        return false;
    // a step shorter than the distance needs no look at the file system
    return catalogued.Time >= named ||
           named - catalogued.Time < platform::WriteTimeStep(Path + file.Folder + file.FileName);
}

bool CBkFileListFolder::CompareEntry(CBkFileEntry& entry, const CBkFolderItem& item, CBkFileListFolder& previous,
                                     bool folderListed) {
    // A State above NotSelected names the include type that took the file (a list changed meanwhile
    // falls back to the folder's own options).
    const int type = projects::IncludeTypeOf(entry.State);
    const bool byType = type >= 0 && type < item.IncludeList.GetSize();
    const uint32_t options = byType ? static_cast<uint32_t>(item.IncludeList[type].flags) : item.uDetectChanges;
    entry.Compression = static_cast<uint16_t>(options & kOptionsCompression);
    if (entry.Compression == 0)
        entry.Compression = static_cast<uint16_t>(item.uDetectChanges & kOptionsCompression);
    const CBkFileEntry* catalogued = folderListed ? previous.FindEntry(entry.Folder, entry.FileName) : nullptr;
    const bool known = catalogued != nullptr;
    // A file that is there but cannot be read now is not taken; its catalogued version stays, so the
    // chain still restores it.
    const auto unreadable = [&entry, known] {
        entry.State = known ? EntryState::Unchanged : EntryState::NotSelected;
        return false;
    };
    if (entry.Attributes == platform::kInvalidAttributes)
        return unreadable();
    // Made only for a test that opens the file: an unchanged file compared by date needs none.
    const auto path = [this, &entry] { return Path + entry.Folder + entry.FileName; };
    if ((options & projects::DetectChanges::kByContent) != 0 && !ComputeCrc(entry, path()))
        return unreadable();

    if (!known) {
        entry.State = EntryState::New;
    } else {
        entry.State = EntryState::Unchanged;
        if ((options & projects::DetectChanges::kByDate) != 0) {
            // A catalogued time in the hour the clock repeats names two instants: either is the file's.
            const bool changed = ((options & projects::DetectChanges::kNewerDateOnly) != 0 ? entry.Time > catalogued->Time
                                                                                  : entry.Time != catalogued->Time) &&
                                 !platform::SameOnLocalClock(entry.Time, catalogued->Time);
            if (changed || entry.Size != catalogued->Size || ReadInItsOwnSecond(*catalogued, previous, entry))
                entry.State = EntryState::New;
        }
        if (entry.State != EntryState::New && (options & projects::DetectChanges::kByContent) != 0 &&
            (entry.Size != catalogued->Size || entry.Crc != catalogued->Crc))
            entry.State = EntryState::New;
    }

    if (entry.State > EntryState::Unchanged && (options & projects::DetectChanges::kOpenFiles) == 0) {
        if (const platform::Status free = platform::TestExclusiveOpen(path()); !free) {
            Warn(common::SpanishErrorText(free.GetError()));
            return unreadable();
        }
    }
    return true;
}

bool CBkFileListFolder::Update(const CBkFolderItem* item, UpdateMode mode, CBkFileListFolder* previous) {
    if (!item)
        return false;
    if (m_entries.empty())
        return true;

    for (CBkFileEntry& entry : m_entries) {
        if (Cancelled())
            return false;
        if ((mode == UpdateMode::KeepSelected && entry.State > EntryState::NotSelected) ||
            (mode == UpdateMode::KeepRejected && entry.State < EntryState::NotSelected))
            continue;
        ClassifyEntry(entry, *item, previous != nullptr);
    }
    if (!previous)
        return true;

    bool result = true;
    // A folder the catalogue does not list yet holds none of these files: they are not looked up
    // one by one (a first run's whole tree).
    std::optional<std::string_view> lastFolder;
    bool folderListed = false;
    for (CBkFileEntry& entry : m_entries) {
        if (Cancelled())
            return false;
        if (!projects::TakenByRules(entry, entry.State, *item)) {
            // A hidden file that "all files" would take counts as one left out.
            if (entry.State == EntryState::NotSelected && item->iIncludeMethod == projects::IncludeMethod::All)
                result = false;
            if (entry.State > EntryState::NotSelected)
                entry.State = EntryState::NotSelected;
            continue;
        }
        if (const std::string_view folder = entry.Folder; lastFolder != folder) {
            lastFolder = folder;
            folderListed = previous->FindEntry(folder, std::string_view()) != nullptr;
        }
        if (!CompareEntry(entry, *item, *previous, folderListed)) {
            if (Cancelled())
                return false;
            result = false;
        }
    }

    for (EntryPos pos = m_entries.begin(); pos != m_entries.end();) {
        if (Cancelled())
            return false;
        const bool drop =
            pos->State <= EntryState::NotSelected || (pos->State == EntryState::Unchanged && !GetKeepUnchanged());
        pos = drop ? EraseEntry(pos) : std::next(pos);
    }
    return result;
}

bool CBkFileListFolder::ComputeCrc(CBkFileEntry& entry, const std::string& path) {
    entry.Crc = 0;
    platform::FileReader file;
    if (!file.Open(path)) {
        Warn(common::SpanishErrorText(file.GetError()));
        return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char block[4096];
    for (;;) {
        const long n = file.Read(block, sizeof block);
        if (n < 0) {
            // A read error ends the test: the file counts as not readable.
            Warn(common::SpanishErrorText(file.GetError()));
            return false;
        }
        if (Cancelled())
            return false;
        if (n == 0)
            break;
        crc = crc32(crc, block, static_cast<uInt>(n));
    }
    entry.Crc = static_cast<uint32_t>(crc);
    return true;
}
