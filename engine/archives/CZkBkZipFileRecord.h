#pragma once
// One row of the archive windows: an entry of the archive the viewer opened, or a file of the
// catalogue the browser opened, with the archive of the chain that holds it. Rows come by the
// million, so a row is one compact record (the whole name in one text, the file name found by
// its start) and every text a list shows is made from it when the list asks. The browser's rows
// are records of this class too, in place of CZkBkZipBrowserRow.

#include <cstdint>
#include <string>
#include <string_view>

class CBkFileTypeList;

// Where a browser row's file lies in the backup chain; the viewer's rows are all InArchive.
enum class ZipRowArchive : uint8_t {
    InArchive = 0,    // the viewer's own archive
    Current = 1,      // the newest archive of the chain
    Older = 2,        // an older archive that was found
    OlderMissing = 3, // an older archive that is neither beside the opened one nor in the index
};

struct CZkBkZipFileRecord {
    std::string name;          // the whole name in the archive, '/' between folders
    uint64_t size = 0;         // uncompressed
    uint64_t compressed = 0;
    int64_t modified = 0;      // seconds since 1970
    uint32_t attributes = 0;   // the Windows attribute word
    uint32_t crc = 0;
    uint32_t index = 0;        // viewer: the entry's index; browser: the position in catalogue order
    uint32_t nameStart = 0;    // where the file name starts in `name`
    uint16_t flags = 0;        // the entry's general-purpose flag word (bit 0: encrypted)
    uint16_t archive = 0;      // browser: the chain archive number (1 = oldest); viewer: 0
    ZipRowArchive where = ZipRowArchive::InArchive;

    // Sets the name and finds the file name in it.
    void SetName(std::string whole);
    std::string_view Path() const { return std::string_view(name).substr(0, nameStart); }  // with its '/'
    std::string_view FileName() const { return std::string_view(name).substr(nameStart); }
    bool IsEncrypted() const { return flags & 1; }
    // A folder entry: its name ends with '/' and it has no file name of its own.
    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
    // What the list shows: a file's name and folder; a folder entry's own name (without its '/')
    // and the folder it lies in.
    std::string_view ShownName() const;
    std::string_view ShownPath() const;
    bool IsHidden() const { return attributes & 0x2; }
};

namespace engine {

// A count written "%I64d"-style and grouped in threes from the right with blanks: 1 234 567.
std::string GroupedCount(uint64_t value);
// The letters "r", "a", "h", "s" for the attribute bits 0x1, 0x20, 0x2, 0x4, in that order.
std::string AttributeLetters(uint32_t attributes);
// The extension of a file name with its dot; empty when it has none.
std::string_view FileExtension(std::string_view fileName);
// The name without its extension.
std::string_view FileStem(std::string_view fileName);
// The type column: empty without an extension, else the description the list gives "*.ext", or
// "File 'ext'" when it gives none.
std::string TypeText(std::string_view fileName, const CBkFileTypeList* types);

}  // namespace engine
