#pragma once
// A catalogue file read in one pass, a block at a time, without its File lines: every other line by
// section and key, as the settings reader (CIniFile) would give it with its line number, and where
// each run of File lines lies in the file. A root folder's File lines are read from there when the
// folder is loaded, each straight into its entry, so that the text of a catalogue is never held
// whole nor a string made per line.
//
// A run is what the writer puts in a section: lines "File_<n>=..." with n counting up by one, no other
// line of the section between them. A key that only looks like one ("File_01") is an ordinary line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/CIniFile.h"
#include "platform/core/Error.h"
#include "platform/core/FileReader.h"
#include "projects/catalogue/CatalogueLineReader.h"

class CatalogueText {
public:
    struct FileRun {
        uint64_t offset = 0;  // where its first line begins in the file
        int64_t line = 0;     // that line's number
        int first = 0;        // the number of its first File key
        int count = 0;
        int keyedBefore = 0;  // the section's other lines before it
    };
    // The line after a run, for the message that names it; line 0 when the section ends with the run.
    struct Following {
        int64_t line = 0;
        std::string key;  // the text before its "=" (none: empty)
    };

    // The lines of one run in order, each without its leading blanks (blank and comment lines between
    // them skipped, as the settings reader skips them), with their line numbers.
    class RunLines {
    public:
        RunLines(platform::FileReader& file, const FileRun& run, size_t blockSize);
        // False at the end of the file or of the section (the file changed since it was read), or on
        // a read error (GetError says why).
        bool Next(std::string_view& line, int64_t& lineNumber);
        const platform::Error& GetError() const { return m_lines.GetError(); }

    private:
        CatalogueLineReader m_lines;
    };

    explicit CatalogueText(std::string path, size_t blockSize = CatalogueLineReader::kBlockSize);

    // Reads the file. The outcome is that of CIniFile::Load with the same size limit: a file that cannot
    // be read leaves nothing (CannotOpen, GetError says why), a line before the first section stops the
    // reading (BadFormat).
    void Load(uint64_t sizeLimit);
    // Load reads the file by its name in the folder open on `folder` (one held since it was
    // checked: HeldFolder), never through the folder's path; the path still names it.
    void ReadIn(std::shared_ptr<const platform::UniqueFd> folder) { m_folder = std::move(folder); }
    CIniFile::LoadStatus GetLoadStatus() const { return m_status; }
    int64_t GetBadFormatLine() const { return m_badFormatLine; }
    const platform::Error& GetError() const { return m_error; }
    const std::string& GetPath() const { return m_keyed.GetPath(); }

    // The lines other than File lines, read by section and key; GetSourceLine gives their numbers.
    const CIniFile& Keyed() const { return m_keyed; }
    // The number of lines of the first section of that name, File lines included; 0 without one.
    int LineCount(std::string_view section) const;
    // The section's runs in the order they lie in the file.
    std::span<const FileRun> FileRuns(std::string_view section) const;
    // The section's first run that begins with File_0; null when there is none.
    const FileRun* FirstFileRun(std::string_view section) const;
    // The line that follows `run`, one of the section's runs.
    Following After(std::string_view section, const FileRun& run) const;
    RunLines ReadRun(const FileRun& run) { return RunLines(m_file, run, m_blockSize); }

private:
    struct Runs {
        std::vector<FileRun> runs;
        int lines = 0;
    };

    const Runs* FindRuns(std::string_view section) const;
    void AddFileLine(Runs& runs, int number, const CZkStringList& keyed, const CatalogueLineReader& lines);

    CIniFile m_keyed;
    size_t m_blockSize;
    platform::FileReader m_file;
    std::shared_ptr<const platform::UniqueFd> m_folder;  // ReadIn's, else none
    std::unordered_map<std::string, Runs> m_runs;  // by section
    CIniFile::LoadStatus m_status = CIniFile::LoadStatus::NotLoaded;
    int64_t m_badFormatLine = 0;
    platform::Error m_error;
};
