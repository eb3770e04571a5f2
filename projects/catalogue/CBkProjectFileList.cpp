#include "projects/catalogue/CBkProjectFileList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "common/CIniFile.h"
#include "common/CZkProgressSink.h"
#include "common/FilesFolders.h"
#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "projects/archives/ArchiveNames.h"
#include "projects/catalogue/CatalogueText.h"

namespace {

const char* const kGeneral = "General";
const char* const kFolders = "Folders";

std::string Numbered(const char* key, size_t i) { return key + std::to_string(i); }

// Sink values are 32-bit: a total that does not fit stays at the largest one.
int ProgressTotal(int folderCount) {
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(folderCount) * 10000, INT_MAX));
}

}  // namespace

CBkProjectFileList::CBkProjectFileList(void* owner) : m_ownerReference(owner) {}

CBkProjectFileList::~CBkProjectFileList() { Clear(); }

void CBkProjectFileList::Clear() {
    Name.clear();
    Archives.clear();
    m_namingTimes.clear();
    Folders.clear();
}

CBkFileListFolder* CBkProjectFileList::FindFolderById(uint32_t id) const {
    for (const auto& folder : Folders) {
        if (folder->Id == id)
            return folder.get();
    }
    return nullptr;
}

bool CBkProjectFileList::IsArchiveUsed(int archiveNumber) const {
    for (const auto& folder : Folders) {
        if (folder->IsArchiveUsed(archiveNumber))
            return true;
    }
    return false;
}

bool CBkProjectFileList::PurgeDeleted() {
    bool removed = false;
    for (const auto& folder : Folders)
        removed = folder->PurgeDeleted() || removed;
    return removed;
}

bool CBkProjectFileList::Load(const std::string& path) { return LoadFrom(path, nullptr); }

bool CBkProjectFileList::LoadIn(const platform::HeldFolder& folder, const std::string& name) {
    if (!folder.IsOpen()) {
        Clear();
        m_warnings.clear();
        m_error = platform::Error("reading", folder.PathOf(name), EBADF);
        return false;
    }
    return LoadFrom(folder.PathOf(name), folder.Descriptor());
}

bool CBkProjectFileList::LoadFrom(const std::string& path, const std::shared_ptr<const platform::UniqueFd>& folder) {
    Clear();
    m_error = {};
    m_warnings.clear();
    // Read in one pass without the File lines; each root folder's File lines are read when it loads.
    CatalogueText text(path, m_blockSize);
    text.ReadIn(folder);
    text.Load(platform::kCatalogueFileLimit);
    const CIniFile& ini = text.Keyed();
    bool result = true;
    int damagedFolders = 0;
    const auto damaged = [&](const platform::Error& error) {
        if (!m_error.IsSet())
            m_error = error;
        ++damagedFolders;
        result = false;
    };
    // Damage found in the file's text, named by the file.
    const auto damagedText = [&](const std::string& reason) { damaged(platform::Error("", path, reason)); };
    const auto exists = [&] {
        return folder ? platform::QueryPathIn(*folder, common::GetFileNameExt(path), path).Ok() : common::FileExists(path);
    };
    if (text.GetLoadStatus() == CIniFile::LoadStatus::CannotOpen && exists())
        damaged(text.GetError());
    else if (text.GetLoadStatus() == CIniFile::LoadStatus::BadFormat)
        damagedText("línea " + std::to_string(text.GetBadFormatLine()) + ": texto antes de la primera sección");
    // Every save writes the count of root folders: a file without it (emptied, or text of something
    // else) is damage, not the empty catalogue of a project that never ran, which has no file at all.
    else if (text.GetLoadStatus() == CIniFile::LoadStatus::Loaded && !ini.KeyExists(kFolders, "Count"))
        damagedText("no contiene un catálogo: falta [Folders] Count");

    Name = ini.GetString(kGeneral, "Name", "");
    // A count promises one line of its section per item, so a larger one is damage; following it
    // would run for ages and fill the memory with empty items.
    const auto countWithin = [&](const char* section, const char* key) {
        const int count = ini.GetInt(section, key, 0);
        const int lineCount = text.LineCount(section);
        if (count >= 0 && count <= lineCount)
            return count;
        // A negative count read as none would let the next save empty the catalogue.
        damagedText(std::string("[") + section + "] " + key + " vale " + std::to_string(count) +
                    (count < 0 ? ", menos de cero" : " pero la sección solo tiene " + std::to_string(lineCount) + " líneas"));
        return count < 0 ? 0 : lineCount;
    };
    const int archiveCount = countWithin(kGeneral, "ArchivesCount");
    for (int i = 1; i <= archiveCount; ++i) {
        if (common::PollCancel(m_sink))
            return false;
        Archives.push_back(ini.GetString(kGeneral, Numbered("Archive_", static_cast<size_t>(i)), ""));
        if (Archives.back().empty())
            damagedText("falta [General] Archive_" + std::to_string(i));
    }
    PwdExists = ini.GetBool(kGeneral, "PwdExists", false) ? 1 : 0;
    const int folderCount = countWithin(kFolders, "Count");

    if (m_sink) {
        const int total = ProgressTotal(folderCount);
        m_sink->Notify(CZkProgressSink::kPartCount, std::string(), 1);
        m_sink->Notify(CZkProgressSink::kRestart, std::string(), total);
        m_sink->SetText(0, "Loading file list : '" + path + "'");
        m_sink->Notify(CZkProgressSink::kStageStart, path, total);
    }

    for (int i = 1; i <= folderCount; ++i) {
        if (common::PollCancel(m_sink)) {
            result = false;
            break;
        }
        const std::string key = Numbered("Folder_", static_cast<size_t>(i));
        const std::string value = ini.GetString(kFolders, key, "");
        if (value.empty()) {
            damagedText("falta [Folders] " + key);
            continue;
        }
        const size_t semicolon = value.find(';');
        const uint32_t id = static_cast<uint32_t>(common::StrToInt64Def(value.substr(0, semicolon), 0));
        // Everything after the first ";" is the path, so a path may hold ";".
        std::string folderPath = semicolon == std::string::npos ? std::string() : value.substr(semicolon + 1);
        auto folder = std::make_unique<CBkFileListFolder>(this, std::move(folderPath), id);
        const bool loaded = folder->LoadSection(text, key);
        const std::vector<std::string> warnings = folder->TakeWarnings();
        m_warnings.insert(m_warnings.end(), warnings.begin(), warnings.end());
        if (loaded) {
            Folders.push_back(std::move(folder));
        } else if (!folder->GetError().IsSet()) {
            result = false;  // cancelled
            break;
        } else {
            damaged(folder->GetError());
        }
    }
    // The first fault whole, its codes kept, and how many more there are.
    if (const int more = damagedFolders - 1; more > 0)
        m_error = platform::Error(m_error.Action(), m_error.Path(), m_error.SystemCode(), m_error.ReasonCode(),
                                  m_error.ReasonDetail() + " (y " + std::to_string(more) +
                                      (more == 1 ? " fallo más)" : " fallos más)"));
    if (m_sink)
        m_sink->Notify(CZkProgressSink::kStageEnd, std::string(), 0);
    return result;
}

platform::Time CBkProjectFileList::ArchiveNamingTime(int number) const {
    if (m_namingTimes.size() != Archives.size()) {
        // "<project>_mMM-DD-YYYY_HH#MM#SS.zip": the time is the 19 characters before ".zip"
        constexpr size_t kTimeLength = 19;
        constexpr size_t kAfterTime = 4;
        m_namingTimes.clear();
        for (const std::string& name : Archives) {
            const bool named = name.size() >= kTimeLength + kAfterTime + 2 &&
                               name.compare(name.size() - kTimeLength - kAfterTime - 2, 2, "_m") == 0;
            const platform::Time time =
                named ? projects::ParseArchiveTime(std::string_view(name).substr(name.size() - kTimeLength - kAfterTime,
                                                                                  kTimeLength))
                      : platform::Time();
            // a time that does not read gives 1970 or nothing: no naming time then
            m_namingTimes.push_back(time.IsValid() && time.Seconds() > 0 ? time : platform::Time(platform::Time::kInvalid));
        }
    }
    if (number < 1 || static_cast<size_t>(number) > m_namingTimes.size())
        return platform::Time(platform::Time::kInvalid);
    return m_namingTimes[static_cast<size_t>(number) - 1];
}

bool CBkProjectFileList::Save(const std::string& path, const std::string& archivePath,
                              platform::AtomicFile::Durability durability) {
    m_error = {};
    const std::string archiveName = common::GetFileNameExt(archivePath);
    const bool newArchive = archiveName != Name;
    if (newArchive) {
        Name = archiveName;
        Archives.push_back(archiveName);
    }
    const size_t archiveCount = Archives.size();
    if (newArchive) {
        // Not stopped by a cancel request, unlike StampArchiveNumber: the archive exists by now, and a
        // catalogue that names it with some of its files unstamped would send their restore to the
        // next archive of the chain.
        for (const auto& folder : Folders) {
            for (CBkFileEntry& entry : folder->EditEntries()) {
                if (entry.ArchiveNumber == 0)
                    entry.ArchiveNumber = static_cast<int32_t>(archiveCount);
            }
        }
    }

    // Written as it is produced: the text of a large catalogue is never held whole beside its entries.
    CIniFile::Writer out;
    try {
        bool ok = out.Open(path, platform::AtomicFile::kKeepMode, durability) && out.Section(kGeneral) && out.Entry("Name", Name) &&
                  out.Entry("ArchivesCount", std::to_string(static_cast<int>(archiveCount)));
        for (size_t i = 1; ok && i <= archiveCount; ++i)
            ok = out.Entry(Numbered("Archive_", i), Archives[i - 1]);
        ok = ok && out.Entry("PwdExists", PwdExists != 0 ? "1" : "0") && out.Section(kFolders) &&
             out.Entry("Count", std::to_string(static_cast<int>(Folders.size())));
        for (size_t i = 1; ok && i <= Folders.size(); ++i) {
            const CBkFileListFolder& folder = *Folders[i - 1];
            ok = out.Entry(Numbered("Folder_", i), std::to_string(static_cast<int32_t>(folder.Id)) + ";" + folder.Path);
        }
        for (size_t i = 1; ok && i <= Folders.size(); ++i)
            ok = Folders[i - 1]->SaveSection(out, Numbered("Folder_", i));
        if (!(ok && out.Commit())) {
            m_error = out.GetError();
            return false;
        }
    } catch (const std::exception& error) {
        // Out of memory, most likely: the writer is discarded with its temporary file.
        m_error = platform::Error("", path, error.what());
        return false;
    }
    return true;
}
