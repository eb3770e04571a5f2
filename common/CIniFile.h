#pragma once
// The program's reader and writer of INI-format text files: every settings and data file goes through
// it. The whole file is held in memory as sections of lines (key=value); callers read and write typed
// values by section and key and then save the whole file at once. No escaping, no quoting, and
// comments do not survive a save; a CR or LF in a section name, key or value is stored as a blank,
// so every entry stays one line. One thread at a time; no locking: the readers are const but share
// a cache of the section found last, so not even two readers may run at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/CZkStringList.h"
#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/FileUtil.h"
#include "platform/core/HeldFolder.h"

class CIniFile {
public:
    // The text the windows show when a file had lines before its first section.
    static constexpr const char* kBadFormatMessage = "Bad format IniFile";

    enum class LoadStatus {
        NotLoaded,   // Load has not run
        Loaded,      // the file was read completely
        CannotOpen,  // the file could not be read; the object is empty (GetError says why)
        BadFormat,   // a line stood before the first section: parsing stopped there (GetBadFormatLine)
    };

    // With `load`, reads the file at once; a missing file simply gives an empty object.
    explicit CIniFile(std::string path, bool load = false);
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    const std::string& GetPath() const { return m_path; }

    // Replaces the content by the file's; a UTF-8 byte-order mark at its start is passed over (a save
    // writes none). False only when the file cannot be read; a bad format still
    // gives true, and GetLoadStatus tells the caller, who shows kBadFormatMessage where there is a window.
    bool Load();
    // The same for the file of the path's last part in `folder`, held open (HeldFolder): read
    // through its descriptor, whatever stands at the folder's path now.
    bool LoadIn(const platform::HeldFolder& folder);
    // The largest file Load reads (platform::kSettingsFileLimit unless set); a larger one, or one that
    // is not a regular file, cannot be opened.
    void SetSizeLimit(uint64_t bytes) { m_sizeLimit = bytes; }
    LoadStatus GetLoadStatus() const { return m_loadStatus; }
    // The 1-based number of the line that stood before any section; 0 unless the status is BadFormat.
    int64_t GetBadFormatLine() const { return m_badFormatLine; }
    // The 1-based line of the loaded file that line `index` of the first section called `section` was
    // read from, for error messages; 0 for a line added since the load, or when there is no such line.
    int64_t GetSourceLine(std::string_view section, int index) const;

    // Writes "[name]", the section's lines and an empty line for every section, each line ended by
    // CR LF, to a temporary file that replaces the old one only when everything was written: a failed
    // save leaves the old file as it was. False on failure (GetError says why).
    bool Save();
    // The catalogue's save. It writes the same bytes the same safe way as Save.
    bool SaveDirect();
    // The permission bits every later save gives the file (files that hold a password: 0600). By
    // default a new file gets 0666 less the umask and an existing file keeps its mode.
    void SetFileMode(platform::FileMode mode) { m_fileMode = mode; }
    // Every later save makes and names the file in `folder`, held open since the program's start,
    // through its descriptor: whatever comes to stand at the folder's path afterwards (another
    // user's folder, a link) gets nothing, and the file goes where the folder went. The path still
    // names the file in errors; its last part is the file's name in the folder.
    void SaveIn(platform::HeldFolder folder) { m_folder = std::move(folder); }
    // The last failed Load or Save; none after a success.
    const platform::Error& GetError() const { return m_error; }

    // Writes a file of this format as its lines are produced, for files too large to be held whole (a
    // catalogue of hundreds of thousands of files): the bytes Save writes for the same sections and
    // lines, written the same safe way (Save itself writes through it). It does not look for keys or
    // sections written twice: the caller writes each once. After a failure every call returns false
    // and writes nothing; an uncommitted file is discarded, leaving the old one as it was.
    class Writer {
    public:
        Writer() = default;
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        bool Open(const std::string& path, platform::FileMode mode = platform::AtomicFile::kKeepMode,
                  platform::AtomicFile::Durability durability = platform::AtomicFile::Durability::crashSafe);
        // The same for the file `path` names in `folder`, held open (SaveIn): made and named through
        // its descriptor, and looked for after its naming only there, whatever the folder's path holds.
        bool OpenIn(const platform::HeldFolder& folder, const std::string& path,
                    platform::FileMode mode = platform::AtomicFile::kKeepMode);
        // "[name]"; the section before it ends with its empty line.
        bool Section(std::string_view name);
        // key=value, each kept on one line as WriteEntry keeps them.
        bool Entry(std::string_view key, std::string_view value);
        // A line as given, whose text the caller knows to hold no line break.
        bool Line(std::string_view text);
        // Whole lines as given, each ended by CR LF, whose texts the caller knows to hold no other
        // line break.
        bool Lines(std::string_view lines);
        // Ends the last section and puts the file in place of the old one.
        bool Commit();
        const platform::Error& GetError() const { return m_file.GetError(); }

    private:
        bool Begin(bool opened, platform::AtomicFile::NameCheck check);
        bool Put(std::string_view a, std::string_view b = {}, std::string_view c = {});
        bool Flush();

        platform::AtomicFile m_file;
        platform::AtomicFile::NameCheck m_check = platform::AtomicFile::NameCheck::wholePath;
        std::string m_block;
        bool m_open = false;
        bool m_inSection = false;
    };

    void Clear();

    // The first section of that name (names compare exactly); when there is none and `create` is set,
    // a new empty section appended at the end. Null otherwise. The lists stay owned by the file.
    CZkStringList* GetSection(std::string_view name, bool create);
    const CZkStringList* GetSection(std::string_view name) const;
    // GetSection behind a cache of the section found last, for runs of reads in one section.
    CZkStringList* FindSection(std::string_view name, bool create);
    const CZkStringList* FindSection(std::string_view name) const;

    // The sections in the file's order, a name written twice included (GetSection finds its first).
    size_t GetSectionCount() const { return m_sections.size(); }
    const std::string& GetSectionName(size_t index) const { return m_sections[index].name; }
    const CZkStringList& GetSectionLines(size_t index) const { return *m_sections[index].lines; }
    // The value of the first line of the section that matches the key; empty when either is missing.
    std::string ReadEntry(std::string_view section, std::string_view key) const;
    // Replaces the first matching line by key=value or appends it, creating the section when needed.
    void WriteEntry(std::string_view section, std::string_view key, std::string_view value);
    // True when the key is present, even with an empty value.
    bool KeyExists(std::string_view section, std::string_view key) const;

    // A name a read looked for: a section (key empty), or a key of a section that is there, and
    // whether it was found. Noted only while NoteLookedUpNames is on, so that a reader that must
    // tell a name written in another way from one that is absent, or find it written another way
    // beside itself (a project file's), can look at the file's names afterwards; lookups stay exact.
    // Each name once, in the order first looked for; a Load forgets them.
    struct LookedUpName {
        std::string section;
        std::string key;
        bool found = false;
    };
    void NoteLookedUpNames(bool on) { m_noteLookups = on; }
    const std::vector<LookedUpName>& GetLookedUpNames() const { return m_lookedUp; }

    // A value that is missing or empty gives the default. Numbers are read as C atoi reads them.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    void SetInt(std::string_view section, std::string_view key, int value);
    int64_t GetInt64(std::string_view section, std::string_view key, int64_t defaultValue) const;
    void SetInt64(std::string_view section, std::string_view key, int64_t value);
    // Only the exact text "1" is true.
    bool GetBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void SetBool(std::string_view section, std::string_view key, bool value);
    // The value as stored, not trimmed.
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    void SetString(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Section {
        std::string name;
        std::unique_ptr<CZkStringList> lines;
    };

    void Parse(std::string_view content);
    // Load's work on what was read of the file.
    bool Loaded(const platform::Result<std::string>& content);
    CZkStringList* Lookup(std::string_view name) const;
    // The section's line of the key; -1 when it has none. Noted when lookups are noted.
    int FindKeyIn(const CZkStringList& lines, std::string_view section, std::string_view key) const;
    void NoteLookup(std::string_view section, std::string_view key, bool found) const;
    CZkStringList* AddSection(std::string name);
    bool WriteAll();

    std::string m_path;
    platform::HeldFolder m_folder;  // where saves go, when held (SaveIn)
    std::vector<Section> m_sections;
    // The first section of each name, for lookups in files of many sections (a catalogue's folders).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, CZkStringList*, NameHash, std::equal_to<>> m_sectionIndex;
    // The section found last. A cache only: readers that are const fill it too.
    mutable std::string m_cachedName;
    mutable CZkStringList* m_cachedLines = nullptr;
    mutable std::vector<LookedUpName> m_lookedUp;
    // "section\nkey" of each name in m_lookedUp (no name holds a line break), to note each once.
    mutable std::unordered_set<std::string> m_lookedUpKeys;
    bool m_noteLookups = false;
    LoadStatus m_loadStatus = LoadStatus::NotLoaded;
    int64_t m_badFormatLine = 0;
    platform::Error m_error;
    platform::FileMode m_fileMode = static_cast<platform::FileMode>(-1);
    uint64_t m_sizeLimit = platform::kSettingsFileLimit;
};
