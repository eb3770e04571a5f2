#pragma once
// The request of one restore, built the same way by the restore window and the restore without
// windows: the archive to start from (given, or picked by hand), where its chain is read from (the
// project's target, the configured drives, the place of an archive picked by hand) and the mode
// that follows from what was given. The window shows what the builder holds while the person
// chooses; each caller then adds the destination, the options, the password and who answers the
// questions to the request it builds.

#include <memory>
#include <string>

#include "engine/restore/RestoreRequest.h"
#include "projects/project/CBkProjectTarget.h"

class CBkArchiveIndex;
class CBkArchiveRecord;
class CBkProjectArchives;
class CBkProjectManager;
class CZkBkConfig;

namespace engine {

// The name an archive picked by hand must match: "<project>_*.zip" for one project's archives
// (a project given), else "*.zip".
std::string ArchiveNamePattern(const std::string& projectName);
// Whether the file name (without its folder) matches the pattern, as the shell's wildcards do
// (without regard to case).
bool IsArchiveName(const std::string& fileName, const std::string& pattern);

class RestoreRequestBuilder {
public:
    // What a restore starts from: an archive of the program's backup folder (mode 0), one project's
    // archives (mode 1, its group), or neither (mode 2, any project's); and the program's parts
    // that tell where the archives are: the project's own target (the manager), the configured
    // drives (the configuration), the backup folder (the index). Any of them may be null.
    struct Start {
        CBkProjectManager* manager = nullptr;
        CZkBkConfig* config = nullptr;
        CBkArchiveIndex* index = nullptr;
        std::shared_ptr<CBkArchiveRecord> archive;
        std::shared_ptr<CBkProjectArchives> group;
    };

    explicit RestoreRequestBuilder(const Start& start);
    // An archive file restored from where it lies, its folder read as a folder (mode 2).
    static RestoreRequestBuilder ForArchiveFile(const std::string& path);

    RestoreMode Mode() const { return m_mode; }
    // The project of modes 0 and 1 (empty in mode 2).
    const std::string& ProjectName() const { return m_projectName; }
    const CBkProjectTarget& Target() const { return m_target; }
    // The folder the archive is read from, ended by "/".
    const std::string& SourcePath() const { return m_sourcePath; }
    // The archive to start from: the one picked by hand, else the one given (null before either).
    const std::shared_ptr<CBkArchiveRecord>& Archive() const { return m_picked ? m_picked : m_given; }

    // The pattern an archive picked by hand must match in this mode.
    std::string NamePattern() const;
    // An archive picked by hand: false, changing nothing, when its file name does not fit
    // NamePattern. A network share is then read as a folder; any other place through the drive
    // that holds it.
    bool TakeArchive(const std::string& path);

    // The request: the archive, the project's group, the mode and the source; the rest as a
    // request starts.
    RestoreRequest Request() const;

private:
    RestoreRequestBuilder() = default;
    void TakeTarget(const Start& start);

    RestoreMode m_mode = RestoreMode::RemovableAny;
    std::shared_ptr<CBkArchiveRecord> m_given;
    std::shared_ptr<CBkArchiveRecord> m_picked;
    std::shared_ptr<CBkProjectArchives> m_group;
    std::string m_projectName;
    CBkProjectTarget m_target;
    std::string m_sourcePath;
};

}  // namespace engine
