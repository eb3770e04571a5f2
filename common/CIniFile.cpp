#include "common/CIniFile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/PathText.h"
#include "common/SizeDateText.h"
#include "platform/core/FileUtil.h"
#include "platform/core/TextParts.h"

namespace {

// A line break inside a section name, key or value would end the line early, and what follows it
// would be read back as lines of their own (a section, a key the caller never wrote). The text is
// kept on one line, with a blank for each CR and LF; `storage` holds the copy when one is needed.
std::string_view OneLine(std::string_view text, std::string& storage) {
    if (text.find_first_of("\r\n") == std::string_view::npos)
        return text;
    storage.assign(text);
    for (char& c : storage) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return storage;
}

// The name of a section's line "[name]". The last character closes the name whatever it is:
// stored files rely on nothing better (a catalogue's folder names may hold "]" and ";"). A line
// that does not end in "]" but holds one followed by blanks alone or by a comment (";") is read as
// other INI readers read it, as the name before that "]" (the last such one).
std::string_view SectionNameOf(std::string_view line) {
    if (line.size() < 2)
        return {};
    if (line.back() != ']') {
        for (size_t close = line.rfind(']'); close != std::string_view::npos && close > 0;
             close = line.rfind(']', close - 1)) {
            const std::string_view after = platform::TrimSpace(line.substr(close + 1));
            if (after.empty() || after.front() == ';')
                return line.substr(1, close - 1);
        }
    }
    return line.substr(1, line.size() - 2);
}

// The writer gathers lines into blocks of this size, so that a large file costs neither one system
// call per line nor a second copy of the whole file in memory.
constexpr size_t kWriterBlockSize = 64 * 1024;

}  // namespace

CIniFile::CIniFile(std::string path, bool load) : m_path(std::move(path)) {
    if (load)
        Load();
}

bool CIniFile::Load() { return Loaded(platform::ReadWholeFile(m_path, m_sizeLimit)); }

bool CIniFile::LoadIn(const platform::HeldFolder& folder) {
    if (!folder.IsOpen())
        return Loaded(platform::Error("reading", m_path, EBADF));
    return Loaded(platform::ReadWholeFileIn(*folder.Descriptor(), common::GetFileNameExt(m_path), m_path, m_sizeLimit));
}

bool CIniFile::Loaded(const platform::Result<std::string>& content) {
    Clear();
    m_lookedUp.clear();
    m_lookedUpKeys.clear();
    m_badFormatLine = 0;
    m_error = content.GetError();
    if (!content) {
        m_loadStatus = LoadStatus::CannotOpen;
        return false;
    }
    m_loadStatus = LoadStatus::Loaded;
    // A UTF-8 byte-order mark, as some text editors save, is no part of the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string_view text = *content;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    Parse(text);
    return true;
}

void CIniFile::Parse(std::string_view content) {
    CZkStringList* current = nullptr;
    int64_t lineNumber = 0;
    // The next LF, kept from line to line so that a file of lone CRs is not searched to its end
    // for every line.
    const char* newline = nullptr;
    while (!content.empty()) {
        // CR LF, LF and a lone CR (files from old editors) all end a line. Found with memchr: a
        // catalogue has a million lines, and find_first_of looks each character up in its set.
        const char* const begin = content.data();
        const char* const stop = begin + content.size();
        if (!newline || newline < begin) {
            newline = static_cast<const char*>(std::memchr(begin, '\n', content.size()));
            if (!newline)
                newline = stop;
        }
        const char* const lineStop = newline;
        const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<size_t>(lineStop - begin)));
        const char* const at = cr ? cr : lineStop;
        const size_t end = at == stop ? std::string_view::npos : static_cast<size_t>(at - begin);
        const std::string_view raw = content.substr(0, end);
        size_t next = end == std::string_view::npos ? content.size() : end + 1;
        if (end != std::string_view::npos && content[end] == '\r' && next < content.size() && content[next] == '\n')
            ++next;
        content.remove_prefix(next);
        std::string_view line = raw;
        ++lineNumber;

        line = platform::TrimSpace(line, platform::TrimEnds::Front);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            current = AddSection(std::string(SectionNameOf(line)));
        } else if (current) {
            // The item's integer keeps the line number for GetSourceLine.
            current->AddItem(std::string(line), static_cast<intptr_t>(lineNumber));
        } else {
            m_loadStatus = LoadStatus::BadFormat;
            m_badFormatLine = lineNumber;
            return;
        }
    }
}

int64_t CIniFile::GetSourceLine(std::string_view section, int index) const {
    const CZkStringList* lines = Lookup(section);
    return lines && lines->IsValidIndex(index) ? static_cast<int64_t>(lines->GetValue(index)) : 0;
}

bool CIniFile::WriteAll() {
    Writer writer;
    bool ok = m_folder.IsOpen() ? writer.OpenIn(m_folder, m_path, m_fileMode) : writer.Open(m_path, m_fileMode);
    for (size_t s = 0; ok && s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        ok = writer.Section(section.name);
        for (int i = 0; ok && i < section.lines->GetCount(); ++i)
            ok = writer.Line(section.lines->GetItem(i).GetText());
    }
    ok = ok && writer.Commit();
    m_error = ok ? platform::Error() : writer.GetError();
    return ok;
}

bool CIniFile::Writer::Open(const std::string& path, platform::FileMode mode, platform::AtomicFile::Durability durability) {
    return Begin(m_file.Open(path, mode, durability), platform::AtomicFile::NameCheck::wholePath);
}

bool CIniFile::Writer::OpenIn(const platform::HeldFolder& folder, const std::string& path, platform::FileMode mode) {
    return Begin(m_file.OpenIn(folder.Descriptor(), path, mode), platform::AtomicFile::NameCheck::inFolder);
}

bool CIniFile::Writer::Begin(bool opened, platform::AtomicFile::NameCheck check) {
    m_block.clear();
    m_block.reserve(kWriterBlockSize + 4096);
    m_inSection = false;
    m_check = check;
    m_open = opened;
    return m_open;
}

bool CIniFile::Writer::Put(std::string_view a, std::string_view b, std::string_view c) {
    if (!m_open)
        return false;
    m_block.append(a).append(b).append(c).append("\r\n");
    return m_block.size() < kWriterBlockSize || Flush();
}

bool CIniFile::Writer::Flush() {
    m_open = m_file.Write(m_block);
    m_block.clear();
    return m_open;
}

bool CIniFile::Writer::Section(std::string_view name) {
    if (m_inSection && !Put(""))
        return false;
    m_inSection = true;
    std::string storage;
    return Put("[", OneLine(name, storage), "]");
}

bool CIniFile::Writer::Entry(std::string_view key, std::string_view value) {
    std::string keyStorage;
    std::string valueStorage;
    return Put(OneLine(key, keyStorage), "=", OneLine(value, valueStorage));
}

bool CIniFile::Writer::Line(std::string_view text) { return Put(text); }

bool CIniFile::Writer::Lines(std::string_view lines) {
    if (!m_open)
        return false;
    if (m_block.size() + lines.size() < kWriterBlockSize) {
        m_block.append(lines);
        return true;
    }
    // a large block goes out as it is, after what was gathered before it
    if (!Flush())
        return false;
    m_open = m_file.Write(lines);
    return m_open;
}

bool CIniFile::Writer::Commit() {
    if (m_inSection && !Put(""))
        return false;
    m_inSection = false;
    const bool ok = m_open && Flush() && m_file.Commit(nullptr, nullptr, m_check);
    m_open = false;
    return ok;
}

bool CIniFile::Save() { return WriteAll(); }

// The catalogue was written in place so that readers could keep the file open meanwhile; replacing
// the file by rename keeps that possible here and leaves a whole catalogue after a crash.
bool CIniFile::SaveDirect() { return WriteAll(); }

void CIniFile::Clear() {
    m_sections.clear();
    m_sectionIndex.clear();
    m_cachedName.clear();
    m_cachedLines = nullptr;
}

CZkStringList* CIniFile::Lookup(std::string_view name) const {
    std::string storage;
    name = OneLine(name, storage);
    const auto found = m_sectionIndex.find(name);
    if (found != m_sectionIndex.end()) {
        NoteLookup(name, {}, true);
        return found->second;
    }
    NoteLookup(name, {}, false);
    return nullptr;
}

int CIniFile::FindKeyIn(const CZkStringList& lines, std::string_view section, std::string_view key) const {
    std::string storage;
    key = OneLine(key, storage);
    const int index = lines.FindKey(key);
    NoteLookup(section, key, index >= 0);
    return index;
}

void CIniFile::NoteLookup(std::string_view section, std::string_view key, bool found) const {
    if (!m_noteLookups)
        return;
    std::string both(section);
    both += '\n';
    both += key;
    if (m_lookedUpKeys.insert(std::move(both)).second)
        m_lookedUp.push_back({std::string(section), std::string(key), found});
}

CZkStringList* CIniFile::AddSection(std::string name) {
    m_sections.push_back({std::move(name), std::make_unique<CZkStringList>()});
    CZkStringList* lines = m_sections.back().lines.get();
    m_sectionIndex.try_emplace(m_sections.back().name, lines);
    return lines;
}

CZkStringList* CIniFile::GetSection(std::string_view name, bool create) {
    if (CZkStringList* lines = Lookup(name); lines || !create)
        return lines;
    std::string storage;
    return AddSection(std::string(OneLine(name, storage)));
}

const CZkStringList* CIniFile::GetSection(std::string_view name) const { return Lookup(name); }

CZkStringList* CIniFile::FindSection(std::string_view name, bool create) {
    if (m_cachedLines && name == m_cachedName)
        return m_cachedLines;
    CZkStringList* lines = GetSection(name, create);
    if (lines) {
        m_cachedName = name;
        m_cachedLines = lines;
    }
    return lines;
}

const CZkStringList* CIniFile::FindSection(std::string_view name) const {
    if (m_cachedLines && name == m_cachedName)
        return m_cachedLines;
    CZkStringList* lines = Lookup(name);
    if (lines) {
        m_cachedName = name;
        m_cachedLines = lines;
    }
    return lines;
}

std::string CIniFile::ReadEntry(std::string_view section, std::string_view key) const {
    const CZkStringList* lines = FindSection(section);
    const int index = lines ? FindKeyIn(*lines, section, key) : -1;
    if (index < 0)
        return std::string();
    const std::string text = lines->GetItem(index).GetText();
    const size_t equals = text.find('=');
    return equals == std::string::npos ? std::string() : text.substr(equals + 1);
}

void CIniFile::WriteEntry(std::string_view section, std::string_view key, std::string_view value) {
    std::string keyStorage;
    std::string valueStorage;
    FindSection(section, true)->GetEntry(OneLine(key, keyStorage)).SetValue(OneLine(value, valueStorage));
}

bool CIniFile::KeyExists(std::string_view section, std::string_view key) const {
    const CZkStringList* lines = FindSection(section);
    return lines && FindKeyIn(*lines, section, key) >= 0;
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    const std::string value = ReadEntry(section, key);
    return value.empty() ? defaultValue : common::StrToIntDef(value, 0);
}

void CIniFile::SetInt(std::string_view section, std::string_view key, int value) {
    WriteEntry(section, key, std::to_string(value));
}

int64_t CIniFile::GetInt64(std::string_view section, std::string_view key, int64_t defaultValue) const {
    const std::string value = ReadEntry(section, key);
    return value.empty() ? defaultValue : common::StrToInt64Def(value, 0);
}

void CIniFile::SetInt64(std::string_view section, std::string_view key, int64_t value) {
    WriteEntry(section, key, std::to_string(value));
}

bool CIniFile::GetBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const std::string value = ReadEntry(section, key);
    return value.empty() ? defaultValue : value == "1";
}

void CIniFile::SetBool(std::string_view section, std::string_view key, bool value) {
    WriteEntry(section, key, value ? "1" : "0");
}

std::string CIniFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    std::string value = ReadEntry(section, key);
    return value.empty() ? std::string(defaultValue) : value;
}

void CIniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    WriteEntry(section, key, value);
}
