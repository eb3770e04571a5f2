// The stored form of one catalogue root folder: a section of LastFilesList.lst.

#include <charconv>
#include <stdexcept>

#include "common/CIniFile.h"
#include "common/CZkProgressSink.h"
#include "common/SizeDateText.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace {

std::string FileKey(int i) { return "File_" + std::to_string(i); }

// key == FileKey(i), without making the text: the lines come by the million.
bool IsFileKey(std::string_view key, int i) {
    constexpr std::string_view kPrefix = "File_";
    if (!key.starts_with(kPrefix))
        return false;
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    return key.substr(kPrefix.size()) == std::string_view(digits, static_cast<size_t>(end - digits));
}

}  // namespace

bool CBkFileListFolder::FailSection(const CIniFile& ini, const std::string& section, int lineIndex,
                                    const std::string& reason) {
    const int64_t lineNumber = ini.GetSourceLine(section, lineIndex);
    const std::string where = lineNumber > 0 ? "line " + std::to_string(lineNumber) + ": " : std::string();
    m_error = platform::Error("", ini.GetPath(), where + "[" + section + "] " + reason);
    return false;
}

bool CBkFileListFolder::LoadSection(CIniFile& ini, const std::string& section) {
    Clear();
    m_error = {};
    try {
        CZkStringList* lines = ini.GetSection(section, false);
        if (!lines)
            return FailSection(ini, section, -1, "the section is missing");
        const int version = ini.GetInt(section, "Ver", 100);
        const int nameCount = ini.GetInt(section, "NamesCount", 0);
        // Each name takes a line: a larger count is damage, and following it would fill the memory.
        if (nameCount > lines->GetCount())
            return FailSection(ini, section, lines->FindKey("NamesCount"),
                               "NamesCount is " + std::to_string(nameCount) + " but the section has only " +
                                   std::to_string(lines->GetCount()) + " lines");
        if (nameCount < 0)
            return FailSection(ini, section, lines->FindKey("NamesCount"), "the name count is negative");
        for (int i = 0; i < nameCount; ++i) {
            if (Cancelled())
                return false;
            const std::string key = "FolderName_" + std::to_string(i);
            const std::string value = ini.GetString(section, key, "");
            // A name read as blank would be saved as blank: the folder's files would lose their names.
            if (value.empty())
                return FailSection(ini, section, -1, key + " is missing");
            CBkFolderName name;
            name.ArchiveNumber = common::StrToIntDef(value.substr(0, value.find(';')), 0);
            const size_t open = value.find('"');
            const size_t close = value.rfind('"');
            if (open != std::string::npos && close > open)
                name.Name = value.substr(open + 1, close - open - 1);
            Names.push_back(std::move(name));
        }

        CZkProgressSink* ownerSink = m_owner ? m_owner->GetSink() : nullptr;
        const int count = ini.GetInt(section, "Count", 0);
        if (count < 0)
            return FailSection(ini, section, lines->FindKey("Count"), "the file count is negative");
        if (count == 0) {
            if (ownerSink)
                ownerSink->Notify(CZkProgressSink::kStep, std::string(), 1000);
            return true;
        }
        const int64_t base = m_owner ? static_cast<int64_t>(m_owner->Folders.size()) * 10000 : 0;
        const int first = lines->FindKey("File_0");
        if (first < 0)
            return FailSection(ini, section, -1, "Count is " + std::to_string(count) + " but there is no File_0 line");

        // Each warning names its line, which takes a read of the file: a few are named, the rest counted.
        constexpr int kNamedRefusals = 20;
        int refused = 0;
        int lastStep = -1;
        // The File lines follow one another as the writer put them; taking them by position spares a
        // key search per line, and checking each key finds a line that went missing.
        for (int i = 0; i < count; ++i) {
            if (Cancelled())
                return false;
            const int index = first + i;
            if (!lines->IsValidIndex(index))
                return FailSection(ini, section, -1, "Count is " + std::to_string(count) + " but the " + FileKey(i) +
                                                         " line is missing");
            // Each line is let go once read: a large catalogue is not held twice, as text and as entries.
            const std::string text = lines->TakeText(index);
            const size_t equals = text.find('=');
            const std::string_view foundKey =
                equals == std::string::npos ? std::string_view() : std::string_view(text).substr(0, equals);
            if (!IsFileKey(foundKey, i))
                return FailSection(ini, section, index, FileKey(i) + " expected, found \"" + std::string(foundKey) + "\"");
            const std::string_view value = std::string_view(text).substr(equals + 1);
            if (value.empty())
                return FailSection(ini, section, index, FileKey(i) + " is empty");
            CBkFileEntry entry;
            if (const platform::Status parsed = entry.FromLine(value, version); !parsed)
                return FailSection(ini, section, index, FileKey(i) + ": " + parsed.GetError().Text());
            if (m_owner && (entry.ArchiveNumber < 0 ||
                            entry.ArchiveNumber > static_cast<int64_t>(m_owner->Archives.size())))
                return FailSection(ini, section, index,
                                   FileKey(i) + ": archive number " + std::to_string(entry.ArchiveNumber) +
                                       " is not in the chain");
            if (version < 103)
                SetHashes(entry);
            // A step only when the position moves: the sink publishes each one to the run's state.
            if (const int step = static_cast<int>(base + (static_cast<int64_t>(i) + 1) * 10000 / count);
                ownerSink && step != lastStep) {
                ownerSink->Notify(CZkProgressSink::kStep, std::string(), step);
                lastStep = step;
            }
            if (!entry.StaysInsideRoot(Path)) {
                // Restoring it would write outside the folder chosen for the restore.
                if (++refused <= kNamedRefusals) {
                    std::string where = ini.GetPath();
                    if (const int64_t lineNumber = ini.GetSourceLine(section, index); lineNumber > 0)
                        where += ": line " + std::to_string(lineNumber);
                    Warn(where + ": [" + section + "] " + FileKey(i) + ": the name \"" + entry.Folder +
                         entry.FileName + "\" leads outside its root folder; the entry is left out");
                }
                continue;
            }
            AppendEntry(std::move(entry));
        }
        if (refused > kNamedRefusals)
            Warn(ini.GetPath() + ": [" + section + "] " + std::to_string(refused - kNamedRefusals) +
                 " more entries lead outside their root folder and are left out");
        return true;
    } catch (const std::exception& error) {
        return FailSection(ini, section, -1, error.what());
    }
}

bool CBkFileListFolder::SaveSection(CIniFile::Writer& out, const std::string& section) const {
    bool ok = out.Section(section) && out.Entry("Ver", std::to_string(CBkFileEntry::kCurrentVersion)) &&
              out.Entry("NamesCount", std::to_string(static_cast<int>(Names.size())));
    for (size_t i = 0; ok && i < Names.size(); ++i)
        ok = out.Entry("FolderName_" + std::to_string(i),
                       std::to_string(Names[i].ArchiveNumber) + ";\"" + Names[i].Name + "\"");
    ok = ok && out.Entry("Count", std::to_string(static_cast<int>(m_entries.size())));
    // The names the scan keeps hold no line break, so the File lines go out as they are made.
    std::string line;
    int i = 0;
    for (auto entry = m_entries.begin(); ok && entry != m_entries.end(); ++entry) {
        line.assign(FileKey(i++)).append("=").append(entry->ToLine());
        ok = out.Line(line);
    }
    return ok;
}
