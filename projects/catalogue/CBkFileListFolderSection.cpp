// The stored form of one catalogue root folder: a section of LastFilesList.lst.

#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "common/CIniFile.h"
#include "common/CZkProgressSink.h"
#include "common/SizeDateText.h"
#include "platform/core/LocalTimeCache.h"
#include "platform/core/Thread.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CatalogueText.h"
#include "projects/catalogue/CBkProjectFileList.h"

namespace {

constexpr std::string_view kFileKeyPrefix = "File_";

// FileKey(i) appended to `out`, without a text of its own: the lines come by the million.
void AppendFileKey(std::string& out, int i) {
    char digits[16];
    out.append(kFileKeyPrefix).append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
}

std::string FileKey(int i) {
    std::string key;
    AppendFileKey(key, i);
    return key;
}

// key == FileKey(i), without making the text.
bool IsFileKey(std::string_view key, int i) {
    if (!key.starts_with(kFileKeyPrefix))
        return false;
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    return key.substr(kFileKeyPrefix.size()) == std::string_view(digits, static_cast<size_t>(end - digits));
}

}  // namespace

bool CBkFileListFolder::FailSection(const CatalogueText& text, const std::string& section, int64_t lineNumber,
                                    const std::string& reason) {
    const std::string where = lineNumber > 0 ? "línea " + std::to_string(lineNumber) + ": " : std::string();
    m_error = platform::Error("", text.GetPath(), where + "[" + section + "] " + reason);
    return false;
}

bool CBkFileListFolder::LoadSection(CatalogueText& text, const std::string& section) {
    Clear();
    m_error = {};
    try {
        const CIniFile& ini = text.Keyed();
        const CZkStringList* lines = ini.GetSection(section);
        if (!lines)
            return FailSection(text, section, 0, "falta la sección");
        // The line of a key, for the message that names it.
        const auto lineOf = [&](const char* key) { return ini.GetSourceLine(section, lines->FindKey(key)); };
        const int lineCount = text.LineCount(section);
        const int version = ini.GetInt(section, "Ver", 100);
        const int nameCount = ini.GetInt(section, "NamesCount", 0);
        // Each name takes a line: a larger count is damage, and following it would fill the memory.
        if (nameCount > lineCount)
            return FailSection(text, section, lineOf("NamesCount"),
                               "NamesCount vale " + std::to_string(nameCount) + " pero la sección solo tiene " +
                                   std::to_string(lineCount) + " líneas");
        if (nameCount < 0)
            return FailSection(text, section, lineOf("NamesCount"), "la cantidad de nombres es negativa");
        for (int i = 0; i < nameCount; ++i) {
            if (Cancelled())
                return false;
            const std::string key = "FolderName_" + std::to_string(i);
            const std::string value = ini.GetString(section, key, "");
            // A name read as blank would be saved as blank: the folder's files would lose their names.
            if (value.empty())
                return FailSection(text, section, 0, "falta " + key);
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
            return FailSection(text, section, lineOf("Count"), "la cantidad de archivos es negativa");
        if (count == 0) {
            if (ownerSink)
                ownerSink->Notify(CZkProgressSink::kStep, std::string(), 1000);
            return true;
        }
        const int64_t base = m_owner ? static_cast<int64_t>(m_owner->Folders.size()) * 10000 : 0;
        const CatalogueText::FileRun* run = text.FirstFileRun(section);
        if (!run)
            return FailSection(text, section, 0, "Count vale " + std::to_string(count) + " pero no hay línea File_0");

        // Each warning names its line: a few are named, the rest counted.
        constexpr int kNamedRefusals = 20;
        int refused = 0;
        int lastStep = -1;
        // The File lines follow one another as the writer put them, from File_0 on; each is read from
        // the file and made into its entry where it lies in the block read, and checking each key
        // finds a line that went missing.
        CatalogueText::RunLines runLines = text.ReadRun(*run);
        platform::LocalTimeCache times;
        for (int i = 0; i < count; ++i) {
            if (Cancelled())
                return false;
            std::string_view line;
            int64_t lineNumber = 0;
            if (i == run->count) {
                // The run ends before the count: the line after it is not File_<i>.
                const CatalogueText::Following next = text.After(section, *run);
                if (next.line == 0)
                    return FailSection(text, section, 0,
                                       "Count vale " + std::to_string(count) + " pero falta la línea " + FileKey(i));
                return FailSection(text, section, next.line, "se esperaba " + FileKey(i) + ", se encontró \"" + next.key + "\"");
            }
            if (!runLines.Next(line, lineNumber)) {
                if (runLines.GetError().IsSet())
                    return FailSection(text, section, 0, runLines.GetError().Text());
                return FailSection(text, section, 0,
                                   "Count vale " + std::to_string(count) + " pero falta la línea " + FileKey(i));
            }
            const size_t equals = line.find('=');
            const std::string_view foundKey = equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
            if (!IsFileKey(foundKey, i))
                return FailSection(text, section, lineNumber, "se esperaba " + FileKey(i) + ", se encontró \"" + std::string(foundKey) + "\"");
            const std::string_view value = line.substr(equals + 1);
            if (value.empty())
                return FailSection(text, section, lineNumber, FileKey(i) + " está vacío");
            CBkFileLine parsed;
            if (const platform::Status status = CBkFileEntry::ParseLine(value, version, &times, parsed); !status)
                return FailSection(text, section, lineNumber, FileKey(i) + ": " + status.GetError().Text());
            CBkFileFacts& entry = parsed.facts;
            if (m_owner && (entry.ArchiveNumber < 0 ||
                            entry.ArchiveNumber > static_cast<int64_t>(m_owner->Archives.size())))
                return FailSection(text, section, lineNumber,
                                   FileKey(i) + ": el número de archivo " + std::to_string(entry.ArchiveNumber) +
                                       " no está en la cadena");
            if (version < 103) {
                entry.FolderHash = HashText(parsed.folder);
                entry.NameHash = HashText(parsed.name);
            }
            // A step only when the position moves: the sink publishes each one to the run's state.
            if (const int step = static_cast<int>(base + (static_cast<int64_t>(i) + 1) * 10000 / count);
                ownerSink && step != lastStep) {
                ownerSink->Notify(CZkProgressSink::kStep, std::string(), step);
                lastStep = step;
            }
            if (!CBkFileEntry::StaysInsideRoot(parsed.folder, parsed.name, Path)) {
                // Restoring it would write outside the folder chosen for the restore.
                if (++refused <= kNamedRefusals)
                    Warn(text.GetPath() + ": línea " + std::to_string(lineNumber) + ": [" + section + "] " + FileKey(i) +
                         ": el nombre \"" + std::string(parsed.folder).append(parsed.name) +
                         "\" sale de su carpeta raíz; se omite la entrada");
                continue;
            }
            AppendEntry(entry, parsed.folder, parsed.name);
        }
        if (refused > kNamedRefusals)
            Warn(text.GetPath() + ": [" + section + "] " + std::to_string(refused - kNamedRefusals) +
                 " entradas más salen de su carpeta raíz y se omiten");
        return true;
    } catch (const std::exception& error) {
        return FailSection(text, section, 0, error.what());
    }
}

namespace {

// A large catalogue's File lines are made on up to this many threads...
constexpr unsigned kSaveThreads = 4;
// ... each making this many at a time (about 100 bytes each), so that a save holds a few megabytes
// of them whatever the catalogue's size ...
constexpr size_t kLinesPerThread = 16384;
// ... once there are this many; fewer are made on the saving thread alone.
constexpr size_t kLinesForThreads = 8192;

// The File lines of `count` entries from `from`, the first numbered `first`, each ended by CR LF.
void AppendFileLines(CBkFileListFolder::EntryList::const_iterator from, size_t count, int first, std::string& out) {
    platform::LocalTimeCache times;
    for (size_t n = 0; n < count; ++n, ++from) {
        AppendFileKey(out, first + static_cast<int>(n));
        out.push_back('=');
        from->AppendLine(out, &times);
        out.append("\r\n");
    }
}

}  // namespace

bool CBkFileListFolder::SaveSection(CIniFile::Writer& out, const std::string& section) const {
    bool ok = out.Section(section) && out.Entry("Ver", std::to_string(CBkFileEntry::kCurrentVersion)) &&
              out.Entry("NamesCount", std::to_string(static_cast<int>(Names.size())));
    for (size_t i = 0; ok && i < Names.size(); ++i)
        ok = out.Entry("FolderName_" + std::to_string(i),
                       std::to_string(Names[i].ArchiveNumber) + ";\"" + Names[i].Name + "\"");
    ok = ok && out.Entry("Count", std::to_string(static_cast<int>(m_entries.size())));
    // The names the scan keeps hold no line break, so the File lines go out as they are made: the
    // entries cut into consecutive runs, one per thread, the runs written in order.
    const size_t total = m_entries.size();
    const unsigned threads = total >= kLinesForThreads ? std::clamp(platform::UsableCores(), 1u, kSaveThreads) : 1;
    struct Run {
        EntryList::const_iterator from;
        size_t count = 0;
        int first = 0;
        std::string lines;
        std::exception_ptr failure;
    };
    std::vector<Run> runs(threads);
    auto next = m_entries.cbegin();
    size_t made = 0;
    while (ok && made < total) {
        const size_t perThread = std::min(kLinesPerThread, (total - made + threads - 1) / threads);
        size_t cut = 0;
        for (; cut < threads && made < total; ++cut) {
            Run& run = runs[cut];
            run.from = next;
            run.count = std::min(perThread, total - made);
            run.first = static_cast<int>(made);
            run.lines.clear();
            run.lines.reserve(run.count * 128);
            std::advance(next, run.count);
            made += run.count;
        }
        const auto make = [](Run& run) {
            try {
                AppendFileLines(run.from, run.count, run.first, run.lines);
            } catch (...) {
                run.failure = std::current_exception();
            }
        };
        std::vector<std::thread> helpers;
        helpers.reserve(cut);  // only a thread's start may fail below: every one started is joined
        for (size_t t = 1; t < cut; ++t) {
            try {
                helpers.emplace_back(make, std::ref(runs[t]));
            } catch (const std::system_error&) {
                make(runs[t]);  // no thread to be had: made here
            }
        }
        make(runs[0]);
        for (std::thread& helper : helpers)
            helper.join();
        for (size_t t = 0; ok && t < cut; ++t) {
            if (runs[t].failure)
                std::rethrow_exception(runs[t].failure);
            ok = out.Lines(runs[t].lines);
        }
    }
    return ok;
}
