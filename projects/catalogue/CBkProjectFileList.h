#pragma once
// The catalogue of one backup project (LastFilesList.lst): for every root folder, every file that the
// project's backups hold and the archive that holds its current version, with the ordered list of the
// archives of the backup chain. Used by one thread at a time; nothing here locks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/FileUtil.h"
#include "platform/core/HeldFolder.h"
#include "platform/core/Time.h"
#include "projects/catalogue/CBkFileListFolder.h"
#include "projects/catalogue/CatalogueLineReader.h"

class CZkProgressSink;

class CBkProjectFileList {
public:
    // `owner` is kept for the creator and never used here.
    explicit CBkProjectFileList(void* owner = nullptr);
    ~CBkProjectFileList();
    CBkProjectFileList(const CBkProjectFileList&) = delete;
    CBkProjectFileList& operator=(const CBkProjectFileList&) = delete;

    void SetProgress(CZkProgressSink* sink) { m_sink = sink; }
    CZkProgressSink* GetSink() const { return m_sink; }
    void* GetOwnerReference() const { return m_ownerReference; }

    // Reads the catalogue file. A missing file gives an empty catalogue and true. False when the work
    // was cancelled, or when the file exists but cannot be read or is damaged (an empty file or one
    // without the count of root folders included): GetError then says where (the damaged root folders
    // are left out, the others are loaded).
    bool Load(const std::string& path);
    // The same for the file `name` in `folder` (held since it was checked), read relative to it,
    // never through the folder's path.
    bool LoadIn(const platform::HeldFolder& folder, const std::string& name);
    // The size of the blocks Load reads the file in (tests make it small, to put block edges
    // everywhere).
    void SetBlockSize(size_t bytes) { m_blockSize = bytes; }
    // Registers the archive (its file name) when it is not the last one named, stamps the entries not
    // yet stored with its number, and writes the catalogue to `path`, replacing the file only when the
    // whole of it was written. False (GetError says why) when it could not be written.
    // A catalogue written as a run's scratch file, which is flushed to the disk only where it is put
    // in place (platform::ReplaceFileWith), is written failure-safe: a power cut before that leaves
    // the old catalogue, and the scratch file is swept by the next run.
    bool Save(const std::string& path, const std::string& archivePath,
              platform::AtomicFile::Durability durability = platform::AtomicFile::Durability::crashSafe);
    void Clear();

    CBkFileListFolder* FindFolderById(uint32_t id) const;
    bool IsArchiveUsed(int archiveNumber) const;
    // The name restore knows it by: true when a file entry of any root folder carries the archive
    // number (false once the progress sink reports a cancel).
    bool HasState(int archiveNumber) const { return IsArchiveUsed(archiveNumber); }
    bool PurgeDeleted();
    // The time in the name of archive `number` (1-based): the second the run that wrote it was named
    // in, before it read any of its files. Invalid when there is no such archive or its name holds no
    // time.
    platform::Time ArchiveNamingTime(int number) const;

    const platform::Error& GetError() const { return m_error; }
    // Problems with single entries met by Load (unsafe names left out), for the caller's log.
    const std::vector<std::string>& GetWarnings() const { return m_warnings; }

    std::string Name;                   // the archive the catalogue was saved for last
    std::vector<std::string> Archives;  // archive number n is Archives[n - 1]
    uint8_t PwdExists = 0;
    std::vector<std::unique_ptr<CBkFileListFolder>> Folders;

private:
    // Load's work: the file at `path`, or (with `folder`) by its name in that folder.
    bool LoadFrom(const std::string& path, const std::shared_ptr<const platform::UniqueFd>& folder);

    void* m_ownerReference;
    CZkProgressSink* m_sink = nullptr;
    size_t m_blockSize = CatalogueLineReader::kBlockSize;
    platform::Error m_error;
    std::vector<std::string> m_warnings;
    // ArchiveNamingTime of each archive, made again when Archives has changed in length (Clear,
    // which a load starts with, drops it: a list read anew may have as many archives).
    mutable std::vector<platform::Time> m_namingTimes;
};
