#pragma once
// Where the data of an entry being added comes from: a file or folder on disk, or bytes in
// memory. The entry writer reads either as the top of its stream stack.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/core/ExclusiveOpen.h"
#include "platform/core/FileVersion.h"
#include "platform/core/FileVersionRead.h"
#include "platform/core/UniqueFd.h"
#include "platform/zip/ZipFormat.h"
#include "platform/zip/ZipStream.h"

namespace platform::zip {

class ZipEntrySource : public ZipInStream {
public:
    // Reads again from the first byte: an entry whose compressed form did not pay is stored.
    virtual void Rewind() = 0;
    // The entry's data were written with this CRC-32 (ZipEntryRecord::contentCrc): a source may
    // refuse them yet, as a read refuses a changed file.
    virtual void ConfirmWritten(uint32_t contentCrc) { (void)contentCrc; }
};

// A file or folder on disk. A failure to open, stat or read it throws CZipException fileError naming
// the file and the system's reason. A file is read as one version (platform::FileVersionReader): up
// to the size its open saw, never further, and each pass over its data ends with a look at the
// file. A file that only grew, or lost its name, gave one version it had; one cut or rewritten
// meanwhile did not, and the read that met its end throws CZipException fileChanged naming it (its
// entry holds no one version of it), unless TakeChangedAsRead: then what was read is given as read.
class ZipFileSource : public ZipEntrySource {
public:
    // Refuses at once (never waits on) anything that is neither a regular file nor a folder.
    explicit ZipFileSource(const std::string& path);
    // The regular file at path, already open: its head first, then the rest from the descriptor
    // (which must stay open while the source is used; its owner closes it). A head shorter than the
    // open test reads, and not shorter than the size it found, is the whole file, not read again
    // (the look at the file after it tells whether the file is still that).
    ZipFileSource(const std::string& path, const ExclusiveReadFile& opened);
    // A folder as its caller found it (not opened here): mode, time and owner as given.
    ZipFileSource(const std::string& path, mode_t mode, time_t modificationTime, ZipUnixOwner owner);
    ~ZipFileSource() override;
    ZipFileSource(const ZipFileSource&) = delete;
    ZipFileSource& operator=(const ZipFileSource&) = delete;

    const std::string& Path() const { return m_path; }
    bool IsFolder() const;
    mode_t Mode() const { return m_mode; }
    uint64_t Size() const { return m_size; }  // when opened: a file may still grow
    time_t ModificationTime() const { return m_modificationTime; }
    ZipUnixOwner Owner() const { return m_owner; }

    size_t Read(uint8_t* data, size_t size) override;  // a folder has no data
    void Rewind() override;
    // A file that grew while it was read is the version its open saw only while the bytes read are
    // still its first bytes (a file cut and written anew, larger, looks grown too): they are read
    // again and their CRC-32 compared; others differ, the read was no one version of the file.
    void ConfirmWritten(uint32_t contentCrc) override;

    // The last read of a file that keeps changing: a pass that meets a change ends as read.
    void TakeChangedAsRead(bool take) { m_takeChangedAsRead = take; }
    // What the last pass that reached the file's end read, and how the file changed meanwhile.
    const FileVersionRead& LastRead() const { return m_lastRead; }

private:
    // At the end of a pass over a file's data: the look at the file; throws fileChanged when what
    // was read is no one version of it (unless it is to be taken as read).
    void EndOfVersion();

    std::string m_path;
    UniqueFd m_ownFd;  // when the source opened the file itself
    FileVersionReader m_reader;
    mode_t m_mode = 0;
    uint64_t m_size = 0;
    time_t m_modificationTime = 0;
    ZipUnixOwner m_owner;
    bool m_takeChangedAsRead = false;
    FileVersionRead m_lastRead;
};

// Bytes in memory, which must outlive the source.
class ZipMemorySource : public ZipEntrySource {
public:
    explicit ZipMemorySource(std::string_view data) : m_data(data) {}
    size_t Read(uint8_t* data, size_t size) override;
    void Rewind() override { m_position = 0; }

private:
    std::string_view m_data;
    size_t m_position = 0;
};

}  // namespace platform::zip
