/*
 * Reads a catalogue once and splits its items in two: ordinary ones go into the keyed settings,
 * while File_<n> lines are only counted and noted as runs, each with the place in the file where
 * it starts. RunLines reads lines again from such a place, so Load need not keep their text. The
 * number of keyed items ahead of a run, keyedBefore, preserves the order between the two kinds,
 * and After uses it to tell what follows a run.
 */
#include "projects/catalogue/CatalogueText.h"

#include <charconv>

#include "common/PathText.h"
#include "platform/core/TextParts.h"

namespace {

enum class LineKind { Skipped, Section, Item };

// What the settings reader makes of a line: blank and comment lines are skipped, "[" opens a section,
// anything else is an item; `text` is the line without its leading blanks.
LineKind Classify(std::string_view raw, std::string_view& text) {
    text = platform::TrimSpace(raw, platform::TrimEnds::Front);
    if (text.empty() || text.front() == ';')
        return LineKind::Skipped;
    return text.front() == '[' ? LineKind::Section : LineKind::Item;
}

// The n of a line "File_<n>=...", n written as the writer writes it (no sign, no leading zero).
bool FileKeyNumber(std::string_view text, int& number) {
    constexpr std::string_view kPrefix = "File_";
    if (!text.starts_with(kPrefix))
        return false;
    const char* const digits = text.data() + kPrefix.size();
    const char* const end = text.data() + text.size();
    // from_chars would accept a minus sign, so the first character has to be a digit.
    if (digits == end || *digits < '0' || *digits > '9')
        return false;
    const auto [ptr, ec] = std::from_chars(digits, end, number);
    // File_0= and File_12= pass; File_01= and a number too large for int do not, and Load keeps
    // such lines as keyed items. `number` may have been written even when the result is false.
    return ec == std::errc() && ptr != end && *ptr == '=' && (*digits != '0' || ptr == digits + 1);
}

}  // namespace

CatalogueText::RunLines::RunLines(platform::FileReader& file, const FileRun& run, size_t blockSize)
    : m_lines(file, run.offset, run.line, blockSize) {}

// False at the next section, at the end of the file and on a read error alike. The run's count is
// not looked at, so the caller has to stop by itself; after a section line, a further call would
// go on into that section's items.
bool CatalogueText::RunLines::Next(std::string_view& line, int64_t& lineNumber) {
    std::string_view raw;
    while (m_lines.Next(raw)) {
        switch (Classify(raw, line)) {
        case LineKind::Skipped:
            continue;
        case LineKind::Section:
            return false;
        case LineKind::Item:
            lineNumber = m_lines.LineNumber();
            return true;
        }
    }
    return false;
}

CatalogueText::CatalogueText(std::string path, size_t blockSize) : m_keyed(std::move(path)), m_blockSize(blockSize) {}

void CatalogueText::AddFileLine(Runs& runs, int number, const CZkStringList& keyed, const CatalogueLineReader& lines) {
    ++runs.lines;
    if (!runs.runs.empty()) {
        FileRun& last = runs.runs.back();
        // After first 5 and count 3, File_8 joins the run (8 - 3 is 5) and File_9 opens a new one.
        // A keyed item in between also ends the run; blank and comment lines do not, as RunLines
        // skips them too.
        if (last.keyedBefore == keyed.GetCount() && number - last.count == last.first) {
            ++last.count;
            return;
        }
    }
    runs.runs.push_back(FileRun{lines.LineOffset(), lines.LineNumber(), number, 1, keyed.GetCount()});
}

void CatalogueText::Load(uint64_t sizeLimit) {
    m_keyed.Clear();
    m_runs.clear();
    m_badFormatLine = 0;
    m_error = {};
    const bool opened = m_folder ? m_file.OpenIn(*m_folder, common::GetFileNameExt(GetPath()), GetPath(), sizeLimit)
                                 : m_file.Open(GetPath(), sizeLimit);
    if (!opened) {
        m_error = m_file.GetError();
        m_status = CIniFile::LoadStatus::CannotOpen;
        return;
    }
    m_status = CIniFile::LoadStatus::Loaded;
    CatalogueLineReader lines(m_file, 0, 1, m_blockSize);
    bool inSection = false;
    // The section the lines go to; none in a later section of a name already read, which no lookup
    // ever reaches.
    CZkStringList* keyed = nullptr;
    Runs* runs = nullptr;
    std::string_view raw;
    std::string_view text;
    while (lines.Next(raw)) {
        const LineKind kind = Classify(raw, text);
        if (kind == LineKind::Skipped)
            continue;
        if (kind == LineKind::Section) {
            // The last character closes the name whatever it is; stored files rely on nothing better.
            const std::string_view name = text.size() < 2 ? std::string_view() : text.substr(1, text.size() - 2);
            inSection = true;
            keyed = m_keyed.GetSection(name) ? nullptr : m_keyed.GetSection(name, true);
            runs = keyed ? &m_runs[std::string(name)] : nullptr;
            continue;
        }
        if (!inSection) {
            m_status = CIniFile::LoadStatus::BadFormat;
            m_badFormatLine = lines.LineNumber();
            return;
        }
        if (!keyed)
            continue;
        // A keyed item carries its line number as its value, which After reads back.
        if (int number = 0; FileKeyNumber(text, number))
            AddFileLine(*runs, number, *keyed, lines);
        else
            keyed->AddItem(std::string(text), static_cast<intptr_t>(lines.LineNumber()));
    }
    if (lines.GetError().IsSet()) {
        // As a file that could not be read whole: nothing of it is used.
        m_keyed.Clear();
        m_runs.clear();
        m_error = lines.GetError();
        m_status = CIniFile::LoadStatus::CannotOpen;
    }
}

const CatalogueText::Runs* CatalogueText::FindRuns(std::string_view section) const {
    const auto found = m_runs.find(std::string(section));
    return found == m_runs.end() ? nullptr : &found->second;
}

// Counts items of both kinds; blank lines, comments and the lines of a repeated section are not
// included.
int CatalogueText::LineCount(std::string_view section) const {
    const CZkStringList* keyed = m_keyed.GetSection(section);
    const Runs* runs = FindRuns(section);
    return (keyed ? keyed->GetCount() : 0) + (runs ? runs->lines : 0);
}

std::span<const CatalogueText::FileRun> CatalogueText::FileRuns(std::string_view section) const {
    const Runs* runs = FindRuns(section);
    return runs ? std::span<const FileRun>(runs->runs) : std::span<const FileRun>();
}

// File_0 cannot join an earlier run, since 0 less a count of at least 1 is negative, so comparing
// `first` is enough to find it.
const CatalogueText::FileRun* CatalogueText::FirstFileRun(std::string_view section) const {
    for (const FileRun& run : FileRuns(section)) {
        if (run.first == 0)
            return &run;
    }
    return nullptr;
}

// `run` has to be the element inside this section's FileRuns, not a copy, because its neighbour is
// reached through its address. Equal keyedBefore means that no keyed item lies between the two
// runs. Otherwise the item at index keyedBefore comes next: with two items ahead of the run, that
// is index 2, the first one added after it. An empty result means that the run ends the section.
CatalogueText::Following CatalogueText::After(std::string_view section, const FileRun& run) const {
    const std::span<const FileRun> runs = FileRuns(section);
    const FileRun* next = &run + 1;
    if (next < runs.data() + runs.size() && next->keyedBefore == run.keyedBefore)
        return {next->line, "File_" + std::to_string(next->first)};
    const CZkStringList* keyed = m_keyed.GetSection(section);
    if (!keyed || !keyed->IsValidIndex(run.keyedBefore))
        return {};
    const std::string text = keyed->GetItem(run.keyedBefore).GetText();
    const size_t equals = text.find('=');
    return {static_cast<int64_t>(keyed->GetValue(run.keyedBefore)),
            equals == std::string::npos ? std::string() : text.substr(0, equals)};
}
