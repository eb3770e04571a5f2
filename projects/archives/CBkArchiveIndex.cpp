/*
 * Rebuilds the list of backup folders and their archives, keeps it in step with the disk, and
 * writes it back. Load must run first: it sets m_folder, which SaveLocked writes to, and it reads
 * the locations before the archive paths because each record looks up its location while it is
 * constructed. Save and ChangeLocation both write through SaveLocked, straight from m_locations
 * and m_stored. Rescan walks a location's sub-folders and leaves the comparison to the project
 * groups, or to SyncRecords for split archives. ClearTemp works on copies of the settings and
 * empties one temporary folder after another. Failures that end an operation go to m_error, lesser
 * ones through Warn to m_warnings.
 */
#include "projects/archives/CBkArchiveIndex.h"

#include <algorithm>

#include "common/CIniFile.h"
#include "common/CLogFile.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "common/SpanishErrors.h"
#include "platform/core/DirectoryReader.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Mounts.h"
#include "platform/core/Places.h"
#include "platform/core/TextParts.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/archives/CBkProjectArchives.h"
#include "projects/config/CZkBkConfig.h"
#include "projects/stored/RenameAside.h"

namespace {

constexpr const char* kLocationSection = "BkFolderLocation";
// ClearTemp appends this name to the chosen folder and to each location's Temp folder, so what
// lies beside it there is not touched.
constexpr const char* kTempName = "$QuentoBackup";
// LoadPaths and SaveLocked both walk this list, so a kind missing here would be neither written
// nor read back. Each value also serves as an index into m_stored.
constexpr ArchiveRecordKind kKinds[] = {ArchiveRecordKind::Archive, ArchiveRecordKind::DiskSet,
                                        ArchiveRecordKind::SplitArchive};

// Compares by identity, not by path, and leaves the list as it is when the item is not in it.
// Dropping the entry may destroy the record if the list held the last reference, so a caller that
// still needs it must hold its own.
template <class T>
void Erase(std::vector<std::shared_ptr<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; }), list.end());
}

// A folder text in one spelling: "." and doubled separators gone, one trailing '/'.
std::string NormalFolder(const std::string& text) {
    return common::AddBackslash(platform::NormalPath(text));
}

// An absolute path without "." or ".." components, as BkFiles.lst must name files.
bool IsPlainAbsolutePath(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    // Repeated '/' part nothing; a trailing '/' leaves an empty last part, which names no file.
    for (size_t start = 1; start < path.size();) {
        // Without a further '/' find gives npos and min turns that into the end of the text. For
        // "/bk//a" the parts are "bk" (1 to 3), an empty one at 4 and "a" (5 to 6); start then
        // becomes 7 and the loop ends.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name(path.data() + start, end - start);
        // Only a whole part counts: "..x" and ".git" are ordinary names and pass.
        if (name == "." || name == "..")
            return false;
        start = end + 1;
    }
    // The root "/" is accepted, while "/bk/" is refused. A caller with a folder text therefore
    // strips the trailing '/' first, as LoadLocations does.
    return path.size() == 1 || path.back() != '/';
}

// The real sub-folders of a folder (links to folders are never followed).
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    platform::DirectoryReader reader;
    // A folder that cannot be opened gives the same empty list as one without sub-folders; callers
    // cannot tell the two apart.
    if (!reader.Open(folder, platform::DirectoryReader::Detail::KindOnly))
        return names;
    platform::DirectoryItem item;
    while (reader.Next(item)) {
        if (item.kind == platform::DirectoryItem::Kind::Directory && !item.isLink)
            names.push_back(item.name);
    }
    return names;
}

// Works byte by byte, which is enough for its one use, the comparison with "DISKS" and "TEMP". The
// lambda takes an unsigned char because toupper is undefined for negative values, which a plain
// char above 127 may have.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(toupper(c)); });
    return text;
}

// True when the mount found for the path starts at the path itself; a path for which no mount is
// found counts as no mount point. The trailing '/' is stripped first so that both spellings of a
// folder compare equal.
bool IsMountPoint(const std::string& path) {
    const std::optional<platform::MountInfo> mount = platform::FindMount(path);
    return mount && mount->mountPoint == common::RemoveBackslash(path);
}

}  // namespace

// The mutex lives in a shared pointer because every record made for this index copies it: a record
// still held elsewhere can lock it after the index is gone. The configuration is kept as a plain
// pointer and must outlive the index.
CBkArchiveIndex::CBkArchiveIndex(CZkBkConfig* configuration, CLogFile* log)
    : m_lock(std::make_shared<std::recursive_mutex>()), m_configuration(configuration), m_log(log) {}

// Groups and split archives may live on with other holders; Clear sets the plain index pointers of
// those still listed to null before this object goes.
CBkArchiveIndex::~CBkArchiveIndex() { Clear(); }

// ---- Load and save ---------------------------------------------------------------------------

bool CBkArchiveIndex::Load() {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    std::string backupFolder;
    {
        std::lock_guard<std::recursive_mutex> config(m_configuration->GetLock());
        backupFolder = m_configuration->BackupFolder;
        // The default is written back into the configuration, so that later readers such as
        // ClearTemp get the same folder as this index.
        if (backupFolder.empty()) {
            backupFolder = common::AddBackslash(platform::ProgramHome()) + "Backup/";
            m_configuration->BackupFolder = backupFolder;
        }
    }
    backupFolder = common::AddBackslash(backupFolder);
    Clear();
    // An error left from an earlier operation would make the test below take a merely missing
    // BkFiles.lst for a damaged one.
    m_error = platform::Error();

    const std::string path = backupFolder + kFileName;
    // The same flag tells CIniFile whether to read: with no file there the object starts empty,
    // and the reads further down give their defaults.
    bool result = common::FileExists(path);
    CIniFile file(path, result);
    if (result && file.GetLoadStatus() != CIniFile::LoadStatus::Loaded) {
        m_error = file.GetError().IsSet() ? file.GetError() : platform::Error("reading", path, CIniFile::kBadFormatMessage);
        result = false;
    } else if (result && !file.KeyExists(kLocationSection, "FoldersCount")) {
        // Every save writes the locations: a file without them (emptied, or text of something else)
        // holds no index.
        m_error = platform::Error("reading", path, "no contiene un índice de archivos");
        result = false;
    }
    // Without a file result is false too, but no error is set: that is a normal first start with
    // nothing to keep aside.
    if (!result && m_error.IsSet()) {
        // The file is the only record of the unsaved archives: the next save must not write over it.
        KeepAside(path);
        // Emptied so that LoadLocations and LoadPaths read counts of 0 and not the remains of a
        // damaged file.
        file.Clear();
    }

    LoadLocations(file);

    m_folder = backupFolder;
    // The current folder must be a listed location before LoadPaths runs, even when the file does
    // not name it: a record whose folder matches no location gets the id 0 and is dropped.
    m_currentLocationId = FindProject(m_folder);
    if (m_currentLocationId == 0) {
        // 0 is FindProject's answer for an unlisted folder and so cannot serve as an id.
        m_currentLocationId = projects::GetUniqueTime(m_locations);
        m_locations.push_back({m_currentLocationId, m_folder, false});
    }
    LoadPaths(file);
    // False does not mean an unusable index: the current location is set up by now, and archives
    // can be added and scanned for.
    return result;
}

void CBkArchiveIndex::LoadLocations(CIniFile& file) {
    // Each location's temporary folder is emptied at start-up: only a folder named plainly (absolute,
    // no "." or ".." part) is taken, so that no text leads the clean-up anywhere else.
    std::vector<std::string> empty;
    // The count comes from the file, so it is bounded before it drives the loop.
    const int32_t count = projects::BoundedCount(file.GetInt(kLocationSection, "FoldersCount", 0));
    for (int32_t i = 0; i < count; ++i) {
        const std::string key = "Folder_" + std::to_string(i);
        const std::string value = file.GetString(kLocationSection, key, "");
        // A missing key reads as an empty text as well, so a count larger than the entries really
        // present ends up here.
        if (value.empty()) {
            empty.push_back(key);
            continue;
        }
        // An entry reads "id;folder". For "7;/mnt/a;b/" the separator is at 1, the id is 7 and the
        // folder "/mnt/a;b/". Without a ";" the folder stays empty and the entry is refused below.
        const size_t separator = value.find(';');
        // The folder is everything after the first ";": a folder name may hold one itself.
        const std::string folder = separator == std::string::npos ? std::string() : value.substr(separator + 1);
        if (!IsPlainAbsolutePath(common::RemoveBackslash(folder))) {
            Warn("ubicación " + key + " descartada, no es una carpeta absoluta sin partes \".\" ni \"..\": " + value);
            continue;
        }
        // Text that is no number gives 0, and the location then gets a fresh id instead of being
        // lost.
        int32_t id = common::StrToIntDef(std::string_view(value).substr(0, separator), 0);
        if (id == 0)
            id = projects::GetUniqueTime(m_locations);
        m_locations.push_back({id, common::AddBackslash(folder), false});
    }
    if (!empty.empty()) {
        // One line for them all: a damaged count may announce thousands.
        constexpr size_t kNamed = 10;
        std::string keys;
        // With 12 empty keys the first ten are named and " y 2 más" follows.
        for (size_t i = 0; i < std::min(empty.size(), kNamed); ++i)
            keys += (i ? " " : "") + empty[i];
        if (empty.size() > kNamed)
            keys += " y " + std::to_string(empty.size() - kNamed) + " más";
        Warn("ubicación descartada, vacía: " + keys);
    }
}

void CBkArchiveIndex::LoadPaths(CIniFile& file) {
    // Each path must lie where its kind belongs inside a listed location: the archive manager
    // deletes what the index lists, and a damaged or planted file must not lead it elsewhere.
    for (const ArchiveRecordKind kind : kKinds) {
        const projects::ArchiveRecordForm& form = projects::FormOf(kind);
        const int32_t count = projects::BoundedCount(file.GetInt(form.indexSection, "Count", 0));
        for (int32_t i = 0; i < count; ++i) {
            const std::string path = file.GetString(form.indexSection, form.indexPrefix + std::to_string(i), "");
            // An archive that has vanished is dropped without a warning, unlike one in the wrong
            // place.
            if (!common::FileExists(path))
                continue;
            // The constructor finds m_locationId by comparing folder texts with m_locations, which
            // is why the locations are loaded first.
            auto record = std::make_shared<CBkArchiveRecord>(kind, this, path);
            // The location is matched by text alone, so the path must be free of ".." for the
            // match to mean anything. For "/bk/DISKS/s1/SHDiskSet.dat" the file name fits, and
            // going up two folders gives "/bk/DISKS", whose last part is the setParent "DISKS".
            const bool inPlace =
                IsPlainAbsolutePath(path) && record->m_locationId != 0 &&
                (!form.fileName || common::GetFileNameExt(path) == form.fileName) &&
                (!form.setParent || platform::LastPart(platform::FolderOf(platform::FolderOf(path))) == form.setParent);
            if (!inPlace) {
                Warn(form.droppedText + path);
                continue;
            }
            // Stands for plain archives, whose Refresh only reads the size. The kinds with a
            // description file take the flag from its flSaved entry once that file is read.
            record->m_saved = false;
            if (!record->Refresh())
                continue;
            // Split archives have no projectOf, as they belong to no single project; they go
            // straight into their stored list.
            if (form.projectOf)
                GetProject(form.projectOf(path), true)->Add(record);
            else
                m_stored[static_cast<size_t>(kind)].push_back(record);
        }
    }
}

bool CBkArchiveIndex::Save() {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return SaveLocked();
}

// The caller must hold the index lock. Section names, prefixes and numbering come from the same
// forms that LoadPaths uses, so both sides change together.
bool CBkArchiveIndex::SaveLocked() {
    const std::string path = m_folder + kFileName;
    // The old content is not read, so entries that have left the lists do not survive in the new
    // file.
    CIniFile file(path, false);
    file.SetInt(kLocationSection, "FoldersCount", static_cast<int>(m_locations.size()));
    for (size_t i = 0; i < m_locations.size(); ++i) {
        CBkFolderLocation& location = m_locations[i];
        if (location.Id == 0)
            location.Id = projects::GetUniqueTime(m_locations);
        file.SetString(kLocationSection, "Folder_" + std::to_string(i), std::to_string(location.Id) + ";" + location.Folder);
    }
    for (const ArchiveRecordKind kind : kKinds) {
        const projects::ArchiveRecordForm& form = projects::FormOf(kind);
        const auto& list = StoredList(kind);
        file.SetInt(form.indexSection, "Count", static_cast<int>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            file.SetString(form.indexSection, form.indexPrefix + std::to_string(i), list[i]->m_path);
    }
    if (file.Save())
        return true;
    // Set only on failure: after a success m_error may still hold an earlier one, so the return
    // value has to be checked first.
    m_error = file.GetError();
    return false;
}

// ---- Groups, archives, locations ---------------------------------------------------------------

bool CBkArchiveIndex::AddArchive(const std::string& projectName, const std::string& path) {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    // The group is created before the archive is looked at, so it stays in the index, possibly
    // empty, even when this call returns false.
    const auto group = GetProject(projectName, true);
    // A scan may have found the archive in the folder before the run got here: the run's archive
    // is the same file, and it is new, so the one entry turns unsaved.
    if (const std::shared_ptr<CBkArchiveRecord> known = group->FindArchive(path)) {
        if (!known->Refresh())
            return false;
        // The record is already listed in its group, so SetSaved also puts it on the index's
        // unsaved list.
        known->SetSaved(false);
        return true;
    }
    auto entry = std::make_shared<CBkArchiveRecord>(ArchiveRecordKind::Archive, this, path);
    // Set directly, since the record belongs to no group yet; Add then receives it already marked
    // as unsaved.
    entry->m_saved = false;
    if (!entry->Refresh())
        return false;
    group->Add(entry);
    return true;
}

std::shared_ptr<CBkProjectArchives> CBkArchiveIndex::GetProject(const std::string& name, bool create) {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    for (const auto& group : m_groups) {
        if (group->m_name == name)
            return group;
    }
    if (!create)
        return nullptr;
    m_groups.push_back(std::make_shared<CBkProjectArchives>(this, name));
    return m_groups.back();
}

bool CBkArchiveIndex::RemoveProject(const std::shared_ptr<CBkProjectArchives>& group, bool force) {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    const auto found = std::find(m_groups.begin(), m_groups.end(), group);
    // A null group or one no longer listed counts as removed, so repeating the call does no harm.
    if (!group || found == m_groups.end())
        return true;
    if (group->HasUnsaved()) {
        if (!force)
            return false;
        // A group that leaves the index takes its unsaved items with it: the index keeps no
        // reference into a group it no longer lists.
        group->ForEachRecord([this](const auto& record) { ForgetStored(record.get()); });
    }
    m_groups.erase(found);
    // The group and its records may live on in a window; with the pointer null, SetSaved on one of
    // them no longer changes this index's lists.
    group->m_index = nullptr;
    return true;
}

int32_t CBkArchiveIndex::FindProject(const std::string& folder) const {
    if (folder.empty())
        return 0;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    // A plain text comparison: "/bk" finds "/bk/", but "/bk/./" does not. ChangeLocation therefore
    // brings its folder into the normal spelling first.
    const std::string wanted = common::AddBackslash(folder);
    for (const CBkFolderLocation& location : m_locations) {
        if (location.Folder == wanted)
            return location.Id;
    }
    return 0;
}

std::string CBkArchiveIndex::GetFolder() const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return m_folder;
}

int32_t CBkArchiveIndex::GetCurrentLocationId() const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return m_currentLocationId;
}

void CBkArchiveIndex::GetLocations(std::vector<CBkFolderLocation>& locations) const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    locations = m_locations;
}

std::shared_ptr<CBkArchiveRecord> CBkArchiveIndex::FindSplitArchive(const std::string& path) const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    for (const auto& splitArchive : m_stored[static_cast<size_t>(ArchiveRecordKind::SplitArchive)]) {
        if (splitArchive->m_path == path)
            return splitArchive;
    }
    return nullptr;
}

void CBkArchiveIndex::AddSplitArchive(const std::shared_ptr<CBkArchiveRecord>& splitArchive) {
    // Other kinds are refused because SaveLocked writes this whole list under the split archives'
    // section. There is no check for duplicates; FindSplitArchive tells whether a path is listed.
    if (!splitArchive || splitArchive->m_kind != ArchiveRecordKind::SplitArchive)
        return;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    StoredList(ArchiveRecordKind::SplitArchive).push_back(splitArchive);
}

void CBkArchiveIndex::RemoveSplitArchive(const std::shared_ptr<CBkArchiveRecord>& splitArchive) {
    if (!splitArchive)
        return;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    ForgetStored(splitArchive.get());
}

// Leaves m_folder and m_currentLocationId as they were; Load sets both again after calling this.
void CBkArchiveIndex::Clear() {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    for (const auto& group : m_groups) {
        group->RemoveAll();
        group->m_index = nullptr;
    }
    // Only split archives are given an index pointer by their constructor, so the other two lists
    // need no such step. It must come before the lists are cleared, while the records can still be
    // reached.
    for (const auto& splitArchive : StoredList(ArchiveRecordKind::SplitArchive))
        splitArchive->m_index = nullptr;
    m_groups.clear();
    for (auto& list : m_stored)
        list.clear();
    m_locations.clear();
}

// Hands out the list itself, so the caller must hold the index lock for as long as it uses the
// reference. CopyOfStored is for everyone else.
std::vector<std::shared_ptr<CBkArchiveRecord>>& CBkArchiveIndex::StoredList(ArchiveRecordKind kind) {
    return m_stored[static_cast<size_t>(kind)];
}

std::vector<std::shared_ptr<CBkArchiveRecord>> CBkArchiveIndex::CopyOfStored(ArchiveRecordKind kind) const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return m_stored[static_cast<size_t>(kind)];
}

// Does nothing when the record is not on the list of its kind; RemoveProject relies on that,
// calling it for saved and unsaved records alike.
void CBkArchiveIndex::ForgetStored(const CBkArchiveRecord* record) { Erase(StoredList(record->m_kind), record); }

std::vector<std::shared_ptr<CBkProjectArchives>> CBkArchiveIndex::GetGroups() const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return m_groups;
}

std::vector<std::shared_ptr<CBkArchiveRecord>> CBkArchiveIndex::GetUnsavedArchives() const {
    return CopyOfStored(ArchiveRecordKind::Archive);
}

std::vector<std::shared_ptr<CBkArchiveRecord>> CBkArchiveIndex::GetUnsavedDiskSets() const {
    return CopyOfStored(ArchiveRecordKind::DiskSet);
}

std::vector<std::shared_ptr<CBkArchiveRecord>> CBkArchiveIndex::GetSplitArchives() const {
    return CopyOfStored(ArchiveRecordKind::SplitArchive);
}

platform::Error CBkArchiveIndex::GetError() const {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    return m_error;
}

std::vector<std::string> CBkArchiveIndex::TakeWarnings() {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    // Handing over and emptying are one step under the lock, so each warning is delivered once.
    return std::exchange(m_warnings, {});
}

void CBkArchiveIndex::KeepAside(const std::string& path) {
    const platform::Result<std::string> aside = projects::RenameAside(path, [&path](int n) {
        // GCC 12 false positive: -Wrestrict inside std::string's insert, inlined at -O2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        return path + ".damaged" + (n ? "." + std::to_string(n) : "");
#pragma GCC diagnostic pop
    });
    // Both texts quote m_error, so Load sets it before calling this. A failed rename is only
    // reported; loading continues with empty lists.
    if (aside)
        Warn("dañado, guardado aparte como " + *aside + " (" + common::SpanishErrorText(m_error) +
             "); los archivos que listaba se encuentran de nuevo al explorar las carpetas");
    else
        Warn("dañado (" + common::SpanishErrorText(m_error) + ") y no se pudo guardar aparte: " + common::SpanishErrorText(aside.GetError()));
}

// The caller must hold the index lock, which guards m_warnings; ClearTemp takes it just for this
// call.
void CBkArchiveIndex::Warn(const std::string& text) {
    m_warnings.push_back(text);
    if (m_log)
        m_log->AddLine("Índice de archivos: " + text);
}

// ---- Changing the location ---------------------------------------------------------------------

bool CBkArchiveIndex::ChangeLocation(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    if (folder.empty() || folder.front() != '/') {
        m_error = platform::Error("cambiar la carpeta de copias a", folder, "no es una carpeta absoluta");
        return false;
    }
    const std::string newFolder = NormalFolder(folder);
    // The text comparison misses a link or another route to the same folder, SameFile does not.
    // Going on in that case would save the new BkFiles.lst and then delete that very file as the
    // old one.
    if (newFolder == m_folder || platform::SameFile(newFolder, m_folder))
        return true;
    bool created = false;
    if (!common::IsValidPath(newFolder)) {
        if (const platform::Status made = platform::MakeFolder(common::RemoveBackslash(newFolder)); !made) {
            m_error = platform::Error("creating", newFolder, made.GetError().SystemCode());
            return false;
        }
        created = true;
    }

    // SaveLocked writes from the members, so they have to change before the save; these copies
    // bring them back if it fails.
    const std::string oldFolder = m_folder;
    const int32_t oldCurrentId = m_currentLocationId;
    const std::vector<CBkFolderLocation> oldLocations = m_locations;
    m_folder = newFolder;
    m_currentLocationId = FindProject(newFolder);
    if (m_currentLocationId == 0) {
        m_currentLocationId = projects::GetUniqueTime(m_locations);
        m_locations.push_back({m_currentLocationId, newFolder, false});
    }
    // The old BkFiles.lst is the only record of the unsaved archives until the new one is whole.
    if (!SaveLocked()) {
        m_folder = oldFolder;
        m_currentLocationId = oldCurrentId;
        m_locations = oldLocations;
        // Only a folder made by this call is taken away again; one that existed before stays, even
        // if empty.
        if (created)
            (void)platform::RemoveFolder(common::RemoveBackslash(newFolder));  // empty: it was made just now
        return false;
    }
    // A missing old file is no failure: nothing may have been saved there yet.
    if (const platform::Status removed = platform::RemoveFile(oldFolder + kFileName);
        !removed && removed.GetError().SystemCode() != ENOENT)
        Warn(common::SpanishErrorText(removed.GetError()));
    // The old location leaves the list only when its folder was empty and could be removed;
    // otherwise its archives stay reachable there.
    if (common::IsDirEmpty(oldFolder) && platform::RemoveFolder(common::RemoveBackslash(oldFolder))) {
        const auto old = std::find_if(m_locations.begin(), m_locations.end(),
                                      [&](const CBkFolderLocation& l) { return l.Folder == oldFolder; });
        if (old != m_locations.end())
            m_locations.erase(old);
        // The first save still listed the old location, hence a second one. By now the move itself
        // has succeeded, so a failure here is only a warning and the result remains true.
        if (!SaveLocked())
            Warn(common::SpanishErrorText(m_error));
    }
    return true;
}

// ---- Temporary folders -------------------------------------------------------------------------

bool CBkArchiveIndex::ClearTemp() {
    std::vector<CBkFolderLocation> locations;
    int32_t currentId = 0;
    {
        // Copied out and released before the configuration's lock is taken, because the index lock
        // must not be held while waiting for that one.
        std::lock_guard<std::recursive_mutex> hold(*m_lock);
        locations = m_locations;
        currentId = m_currentLocationId;
    }
    auto tempType = projects::TempFolderType::System;
    std::string chosenFolder;
    std::string backupFolder;
    {
        std::lock_guard<std::recursive_mutex> config(m_configuration->GetLock());
        tempType = m_configuration->iTempType;
        chosenFolder = m_configuration->sTempFolder;
        backupFolder = m_configuration->BackupFolder;
    }
    const std::string selected = CZkBkConfig::GetTempFolderOf(tempType, backupFolder, chosenFolder);

    // Only the program's own "$QuentoBackup" folders: a backup folder or a chosen folder may be a
    // drive root or the home folder, whose other contents are the user's.
    struct Candidate {
        std::string folder;
        bool remove;
    };
    // The flag says whether the folder itself goes after it is emptied: it stays only where the
    // configuration currently puts temporary files.
    std::vector<Candidate> candidates{
        {CZkBkConfig::GetSystemTempFolder(), tempType != projects::TempFolderType::System}};
    if (!chosenFolder.empty())
        candidates.push_back({common::AddBackslash(chosenFolder) + kTempName + "/",
                              tempType != projects::TempFolderType::InChosenFolder});
    for (const CBkFolderLocation& location : locations) {
        const std::string temp = location.Folder + "Temp";
        // NoFollow makes a link show up as a link, so that the next test can skip it instead of
        // working in its target.
        const platform::Result<platform::PathInfo> info = platform::QueryPath(temp, platform::Links::NoFollow);
        if (!info)
            continue;
        if (info->kind == platform::PathInfo::Kind::Link || IsMountPoint(temp)) {
            std::lock_guard<std::recursive_mutex> hold(*m_lock);
            Warn("carpeta temporal no vaciada, es un enlace u otro sistema de archivos: " + temp);
            continue;
        }
        // In the backup-folder mode only the current location keeps its folder; those under the
        // other locations are removed.
        candidates.push_back({temp + "/" + kTempName + "/",
                              !(tempType == projects::TempFolderType::InBackupFolder && location.Id == currentId)});
    }

    bool result = true;
    std::vector<std::string> done;
    for (const Candidate& candidate : candidates) {
        const std::string folder = NormalFolder(candidate.folder);
        // Two routes may lead to one folder: the chosen folder "/bk/Temp" and the location "/bk/"
        // both give "/bk/Temp/$QuentoBackup/". It is handled once, under the flag of the first
        // route.
        if (std::find(done.begin(), done.end(), folder) != done.end())
            continue;
        done.push_back(folder);
        // The call stands left of && so that the remaining folders are still cleared after a
        // failure. The comparison with the selected folder keeps that one in place even if the
        // route that came first asked for its removal.
        result = ClearTempFolder(folder, candidate.remove && folder != NormalFolder(selected)) && result;
    }
    return result;
}

bool CBkArchiveIndex::ClearTempFolder(const std::string& folder, bool removeFolder) {
    const std::string path = common::RemoveBackslash(folder);
    // A folder that is not there needs no clearing and counts as success.
    if (!platform::QueryPath(path, platform::Links::NoFollow))
        return true;
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    // Both tests come before the first deletion, so a refused folder keeps its whole content.
    if (!platform::IsOwnFolder(path) || IsMountPoint(path)) {
        Warn("carpeta temporal no vaciada, no es una carpeta propia del programa: " + path);
        return false;
    }
    bool result = true;
    if (!common::DeleteDirTree(folder)) {
        Warn("carpeta temporal no vaciada del todo: " + path);
        result = false;
    }
    // The default Status stands for success when the folder is to stay. Removal is tried even
    // after an incomplete clean-up, so one folder may give two warnings.
    if (const platform::Status removed = removeFolder ? platform::RemoveFolder(path) : platform::Status(); !removed) {
        Warn("carpeta temporal no eliminada: " + common::SpanishErrorText(removed.GetError()));
        result = false;
    }
    return result;
}

// ---- Scans ----------------------------------------------------------------------------------

void CBkArchiveIndex::Refresh(int32_t locationId, bool force) {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    Rescan(locationId, force);
}

void CBkArchiveIndex::Rescan(int32_t locationId, bool force) {
    std::lock_guard<std::recursive_mutex> hold(*m_lock);
    if (locationId == -1)
        locationId = m_currentLocationId;
    for (size_t i = 0; i < m_locations.size(); ++i) {
        // A copy, so that it stays valid whatever the scan does to m_locations; the Scanned mark
        // is therefore set through the index below.
        const CBkFolderLocation location = m_locations[i];
        if ((locationId != 0 && locationId != location.Id) || (!force && location.Scanned))
            continue;
        const std::vector<std::string> folders = SubFolders(location.Folder);
        for (const std::string& name : folders) {
            // Any spelling of the two reserved names, such as "Temp" or "disks", is kept from
            // becoming a project, while split archives are looked for only under the exact name
            // "DISKS".
            const std::string upper = Upper(name);
            if (upper != "DISKS" && upper != "TEMP")
                GetProject(name, true)->Scan(location.Id);
        }
        if (std::find(folders.begin(), folders.end(), "DISKS") != folders.end()) {
            const std::string disks = location.Folder + "DISKS/";
            std::vector<std::string> paths;
            // The description file's presence is not tested here: for a path not yet listed,
            // SyncRecords adds a record only if its Refresh succeeds.
            for (const std::string& name : SubFolders(disks))
                paths.push_back(disks + name + "/" + projects::FormOf(ArchiveRecordKind::SplitArchive).fileName);
            // SyncRecords takes the list by value, so the callback can add to and remove from the
            // real list while the copy is being walked.
            projects::SyncRecords(StoredList(ArchiveRecordKind::SplitArchive), ArchiveRecordKind::SplitArchive, this,
                                  location.Id, paths, [this](const std::shared_ptr<CBkArchiveRecord>& record, bool add) {
                                      add ? AddSplitArchive(record) : RemoveSplitArchive(record);
                                  });
        }
        m_locations[i].Scanned = true;
    }
}
